#pragma once

#include "model/trevalindocument.h"
#include "ui/matrix/daycell.h"

#include <QDateTime>
#include <QList>
#include <QRect>

class QPainter;
class QPalette;
class TrevalinStore;

// One row of the matrix: the project cell followed by one day cell per
// visible date, with a hairline along the bottom.
class ProjectTimelineRow final
{
public:
    struct PaintContext
    {
        const TrevalinStore *store = nullptr;
        const QList<QDateTime> *dates = nullptr;
        QDateTime now;
        const QPalette *palette = nullptr;
        int focusedColumn = -1;   // day column holding keyboard focus, -1 for none
        bool editingName = false; // the rename field covers the name
        QRect exposed;            // only columns meeting this are painted
        // One look per date, worked out once for all rows; empty: per cell.
        QList<DayCell::ColumnLook> columns;
    };

    // `origin` is the top-left corner of the row's project column.
    static void
    paint(QPainter *painter, QPoint origin, const TrackedProject &project, const PaintContext &context);
    static void paintBottomLine(QPainter *painter, QPoint origin, int days, const QPalette &palette);

    ProjectTimelineRow() = delete;
};
