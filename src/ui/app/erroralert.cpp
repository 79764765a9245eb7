#include "ui/app/erroralert.h"

#include "copy/copytexts.h"
#include "core/errornotice.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

ErrorAlert::ErrorAlert(ErrorNotice *errors, const CopyTexts *texts, QWidget *window)
    : QObject(window), m_errors(errors), m_texts(texts), m_window(window)
{
    connect(errors, &ErrorNotice::errorChanged, this, &ErrorAlert::sync);
    connect(texts, &CopyTexts::copyChanged, this, &ErrorAlert::sync);
    sync();
}

void ErrorAlert::sync()
{
    const std::optional<QString> &message = m_errors->message();
    if (!message) {
        if (m_box) {
            // Cleared elsewhere: close without clearing it a second time.
            m_closingForStore = true;
            m_box->done(0);
            m_closingForStore = false;
        }
        return;
    }
    if (!m_box) {
        m_box = new QMessageBox(m_sheet ? m_sheet.data() : m_window);
        m_box->setObjectName(QStringLiteral("errorAlert"));
        m_box->setAttribute(Qt::WA_DeleteOnClose);
        m_box->setIcon(QMessageBox::Warning);
        m_box->setWindowModality(Qt::WindowModal);
        m_box->setTextFormat(Qt::PlainText);
        // Without the style's full-colour picture, like every other button.
        m_box->addButton(QMessageBox::Ok)->setIcon(QIcon());
        connect(m_box, &QDialog::finished, this, &ErrorAlert::onFinished);
    }
    m_box->setWindowTitle(m_errors->title());
    m_box->setText(m_errors->title());
    m_box->setInformativeText(*message);
    // Messages carry paths and file contents: never interpret them as markup.
    for (QLabel *label : m_box->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    if (QAbstractButton *ok = m_box->button(QMessageBox::Ok))
        ok->setText(m_texts->text(QStringLiteral("button.ok")));
    if (!m_box->isVisible())
        m_box->open();
}

void ErrorAlert::onFinished()
{
    if (m_closingForStore)
        return;
    if (m_errors->message())
        m_errors->dismiss();
}

void ErrorAlert::showAbove(QWidget *sheet)
{
    m_sheet = sheet;
    if (!m_box || !sheet || m_box->parentWidget() == sheet)
        return;
    // A dialog stays above its parent; a new parent hides it, so it opens again.
    const bool shown = m_box->isVisible();
    m_box->setParent(sheet, m_box->windowFlags());
    if (shown) {
        m_box->open();
        m_box->raise();
        m_box->activateWindow();
    }
}
