#pragma once

#include "model/trevalindocument.h"
#include "ui/matrix/daycell.h"

#include <QColor>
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
        // The row's project as the store holds it, whose streak the store
        // keeps; null: the streak is counted from the row's copy.
        const TrackedProject *storeProject = nullptr;
        QRect exposed; // only columns meeting this are painted
        // One look per date, worked out once for all rows; empty: per cell.
        QList<DayCell::ColumnLook> columns;
        // The day key of each date, likewise: a cell then costs one lookup
        // in its project's entries, not a time-zone conversion and a search
        // of the store's projects.
        QList<QString> dayKeys;
        // What lies behind the cells; when valid and the columns' looks are
        // given, each cell paints it too, so the caller need not.
        QColor background;
    };

    // `origin` is the top-left corner of the row's project column.
    static void
    paint(QPainter *painter, QPoint origin, const TrackedProject &project, const PaintContext &context);
    static void paintBottomLine(QPainter *painter, QPoint origin, int days, const QPalette &palette);

    ProjectTimelineRow() = delete;
};
