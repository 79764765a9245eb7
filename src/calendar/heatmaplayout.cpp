/*
 * Lays out a year as week columns from the weekday of 1 January. A single index, column * 7 + row
 * minus the leading cells, converts between cells and days in both directions.
 */
#include "calendar/heatmaplayout.h"

HeatmapLayout heatmapLayout(int year, Qt::DayOfWeek firstDayOfWeek)
{
    HeatmapLayout layout;
    layout.year = year;
    layout.firstDayOfWeek = firstDayOfWeek;
    const QDate first(year, 1, 1);
    if (year < 1 || year > 9999 || !first.isValid())
        return layout;
    // With 1 January on a Wednesday (3) and weeks starting Monday (1): (3 - 1 + 7) % 7 = 2 leading
    // empty cells.
    layout.leadingDays = (first.dayOfWeek() - int(firstDayOfWeek) + 7) % 7;
    layout.dayCount = first.daysInYear();
    // Ceiling division: 2 leading cells plus 365 days is 367 cells, giving 53 columns.
    layout.columns = (layout.leadingDays + layout.dayCount + HeatmapLayout::rows - 1) / HeatmapLayout::rows;
    return layout;
}

std::optional<QDate> HeatmapLayout::dateAt(int column, int row) const
{
    if (column < 0 || column >= columns || row < 0 || row >= rows)
        return std::nullopt;
    const int index = column * rows + row - leadingDays;
    if (index < 0 || index >= dayCount)
        return std::nullopt;
    return QDate(year, 1, 1).addDays(index);
}

std::optional<HeatmapLayout::Cell> HeatmapLayout::cellOf(QDate date) const
{
    if (!date.isValid() || date.year() != year || columns == 0)
        return std::nullopt;
    const int index = date.dayOfYear() - 1 + leadingDays;
    return Cell { index / rows, index % rows };
}

int HeatmapLayout::monthColumn(int month) const
{
    const std::optional<Cell> cell = cellOf(QDate(year, month, 1));
    return cell ? cell->column : -1;
}

// Row 0 is firstDayOfWeek; with Sunday (7) first, row 1 gives (7 - 1 + 1) % 7 + 1 = 1, Monday.
Qt::DayOfWeek HeatmapLayout::weekdayOfRow(int row) const
{
    return Qt::DayOfWeek((int(firstDayOfWeek) - 1 + row) % 7 + 1);
}
