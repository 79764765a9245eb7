/*
 * A settings tab heading: a title label stacked above a word-wrapped body-text explanation, with 5
 * px between them. setTexts replaces both texts at once, and the getters read them back from the
 * labels.
 */
#include "ui/settings/settingsheader.h"

#include "ui/common/textstyle.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsHeader::SettingsHeader(QWidget *parent)
    : QWidget(parent)
    , m_title(makeStyledLabel(QString(), TextStyle::title2, false, this))
    , m_explanation(makeStyledLabel(QString(), TextStyle::body, true, this))
{
    m_explanation->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(m_title);
    layout->addWidget(m_explanation);
    // A fixed vertical policy keeps the header at its own height instead of taking spare space.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsHeader::setTexts(const QString &title, const QString &explanation)
{
    m_title->setText(title);
    m_explanation->setText(explanation);
}

QString SettingsHeader::title() const
{
    return m_title->text();
}

QString SettingsHeader::explanation() const
{
    return m_explanation->text();
}
