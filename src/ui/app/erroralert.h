#pragma once

#include <QObject>
#include <QPointer>

#include <QMessageBox>
class QWidget;
class TrevalinStore;

// Shows the store's error as an alert over the window while errorMessage
// is set; however the alert is dismissed, the store's error is cleared.
class ErrorAlert final : public QObject
{
    Q_OBJECT

public:
    ErrorAlert(TrevalinStore *store, QWidget *window);

    // The alert on screen, or null.
    QMessageBox *box() const { return m_box.data(); }

private:
    void sync();
    void onFinished();

    TrevalinStore *m_store;
    QWidget *m_window;
    QPointer<QMessageBox> m_box;
    bool m_closingForStore = false;
};
