#pragma once

#include <QObject>
#include <QPointer>

#include <QMessageBox>
class QWidget;
class CopyTexts;
class ErrorNotice;

// Shows the error notice as an alert over the window while it has a
// message; however the alert is dismissed, the notice is cleared.
class ErrorAlert final : public QObject
{
    Q_OBJECT

public:
    ErrorAlert(ErrorNotice *errors, const CopyTexts *texts, QWidget *window);

    // The alert on screen, or null.
    QMessageBox *box() const { return m_box.data(); }
    // While `sheet` (a dialog over the window) is open, the alert shows over
    // it, the one on screen now too: else the sheet would hide it.
    void showAbove(QWidget *sheet);

private:
    void sync();
    void onFinished();

    ErrorNotice *m_errors;
    const CopyTexts *m_texts;
    QWidget *m_window;
    QPointer<QWidget> m_sheet;
    QPointer<QMessageBox> m_box;
    bool m_closingForStore = false;
};
