#pragma once

#include <QWidget>

class QToolButton;
class TrevalinView;

// The buttons in the date header that move the calendar window: back a
// page, back to today, forward a page. They sit at the end of the project
// column's title and scroll sideways with it.
class DateNavigator final : public QWidget
{
    Q_OBJECT

public:
    explicit DateNavigator(TrevalinView *view, QWidget *parent = nullptr);

    QToolButton *previousButton() const { return m_previous; }
    QToolButton *todayButton() const { return m_today; }
    QToolButton *nextButton() const { return m_next; }

    // Texts from the catalog.
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    TrevalinView *m_view;
    QToolButton *m_previous;
    QToolButton *m_today;
    QToolButton *m_next;
};
