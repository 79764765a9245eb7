#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class GoToDateDialog;
class QAction;
class TrevalinView;

// The commands that move the matrix through time, for the window's View
// menu: Previous (Page Up), Next (Page Down), Today (Home) and Go to Date…
// (Ctrl+G).
class TimeNavigationActions final : public QObject
{
    Q_OBJECT

public:
    explicit TimeNavigationActions(TrevalinView *view);

    QList<QAction *> actions() const { return { m_previous, m_next, m_today, m_goToDate }; }
    QAction *previousAction() const { return m_previous; }
    QAction *nextAction() const { return m_next; }
    QAction *todayAction() const { return m_today; }
    QAction *goToDateAction() const { return m_goToDate; }
    // The open "Go to Date" dialog, if any.
    GoToDateDialog *goToDateDialog() const;

    void openGoToDate();

private:
    void refresh();

    TrevalinView *m_view;
    QAction *m_previous;
    QAction *m_next;
    QAction *m_today;
    QAction *m_goToDate;
    QPointer<GoToDateDialog> m_dialog;
};
