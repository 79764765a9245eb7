/*
 * Wraps the onboarding view in a fixed-size, window-modal dialog that ignores every attempt to
 * dismiss it. Only finish sets the flag that lets reject and closeEvent pass through, so finish is
 * the only way this sheet ends.
 */
#include "ui/app/onboardingsheet.h"

#include "core/trevalinstore.h"
#include "ui/onboarding/trevalinonboardingview.h"

#include <QCloseEvent>
#include <QVBoxLayout>

OnboardingSheet::OnboardingSheet(TrevalinStore *store, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("onboardingSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(store->texts().text(QStringLiteral("app.name")));
    m_view = new TrevalinOnboardingView(store, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFixedSize(contentWidth, contentHeight);
}

void OnboardingSheet::finish()
{
    // The flag is set before accept and never cleared, so from here on reject and closeEvent both
    // pass through.
    m_finishing = true;
    accept();
}

void OnboardingSheet::reject()
{
    // Escape and the window manager's close ask to reject: ignored.
    if (m_finishing)
        QDialog::reject();
}

void OnboardingSheet::closeEvent(QCloseEvent *event)
{
    if (m_finishing) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
}
