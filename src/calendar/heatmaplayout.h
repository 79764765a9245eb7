#pragma once

#include <QDate>
#include <QList>

#include <optional>

// One calendar year laid out as a contribution heatmap: one column per week,
// one row per weekday, the first row being the first day of the week. Cells
// before 1 January and after 31 December belong to the neighbouring years
// and stay empty.
struct HeatmapLayout
{
    struct Cell
    {
        int column = -1;
        int row = -1;
        friend bool operator==(const Cell &, const Cell &) = default;
    };

    int year = 0;
    Qt::DayOfWeek firstDayOfWeek = Qt::Monday;
    int leadingDays = 0; // empty cells of the first column before 1 January
    int dayCount = 0;    // 365 or 366
    // 53, or 54 when a leap year begins on the last day of the week.
    int columns = 0;

    static constexpr int rows = 7;

    // The day in a cell, or nothing for a cell outside the year.
    std::optional<QDate> dateAt(int column, int row) const;
    // The cell of a day of the year, or nothing for a day of another year.
    std::optional<Cell> cellOf(QDate date) const;
    // The column that holds the 1st of `month` (1 to 12).
    int monthColumn(int month) const;
    // Weekday shown in `row`.
    Qt::DayOfWeek weekdayOfRow(int row) const;
};

// The layout of `year` with weeks starting on `firstDayOfWeek`. A year
// outside 1 to 9999 gives an empty layout (no columns).
HeatmapLayout heatmapLayout(int year, Qt::DayOfWeek firstDayOfWeek);
