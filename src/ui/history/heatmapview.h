#pragma once

#include "calendar/heatmaplayout.h"
#include "calendar/projecthistory.h"
#include "config/colorvalues.h"

#include <QList>
#include <QWidget>

class TrevalinStore;

// A year of one project as a contribution heatmap: a column per week, a row
// per weekday, days with progress in the category's colour. Painted, and
// read by screen readers as a table (HeatmapAccessible). With the focus, the
// arrow keys move a current day (a day, a week), Home and End go to the
// year's first and last day; the day's text shows as a tool tip and is
// announced.
class HeatmapView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int cellSize = 13;
    static constexpr int cellGap = 3;

    HeatmapView(TrevalinStore *store, QWidget *parent = nullptr);

    void setYear(const HeatmapLayout &layout, const QList<HistoryDay> &days, const TrevalinColor &tint);
    const HeatmapLayout &layout() const { return m_layout; }
    // The day shown in a cell, or nothing for a cell outside the year.
    std::optional<HistoryDay> dayAt(int row, int column) const;
    // In widget coordinates.
    QRect cellRect(int row, int column) const;
    // What a screen reader says for a cell.
    QString cellText(int row, int column) const;
    QString rowName(int row) const;
    // The day the keyboard is on, always a day of the year shown.
    QDate currentDay() const { return m_current; }
    void setCurrentDay(QDate date);
    QString columnName(int column) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The cells changed: accessibility drops its cell interfaces.
    void cellsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QPoint gridOrigin() const;
    void announceCurrentDay();

    TrevalinStore *m_store;
    HeatmapLayout m_layout;
    QList<HistoryDay> m_days;
    TrevalinColor m_tint;
    QDate m_current;
};
