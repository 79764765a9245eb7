#include "ui/matrix/projecttimelinerow.h"

#include "core/trevalinstore.h"
#include "ui/matrix/daycell.h"
#include "ui/matrix/matrixgeometry.h"
#include "ui/matrix/matrixstyle.h"
#include "ui/matrix/projectcell.h"

#include <QPainter>

using namespace MatrixGeometry;

void ProjectTimelineRow::paint(QPainter *painter, QPoint origin, const TrackedProject &project,
    const PaintContext &context)
{
    const TrevalinStore &store = *context.store;
    const TrevalinConfig &config = store.config();
    const QRect slot(origin, QSize(projectColumnWidth, rowHeight));
    if (slot.intersects(context.exposed))
        ProjectCell::paint(painter, QRectF(slot), project, ProjectCell::streakText(store, project),
            context.editingName, config, *context.palette);

    const QList<QDateTime> &dates = *context.dates;
    const int first = qMax(0, (context.exposed.left() - origin.x() - projectColumnWidth) / dayColumnWidth);
    for (int column = first; column < dates.size(); ++column) {
        const QRect cell(origin.x() + projectColumnWidth + column * dayColumnWidth, origin.y(),
            dayColumnWidth, rowHeight);
        if (cell.left() > context.exposed.right())
            break;
        const QDateTime &day = dates.at(column);
        const DayCell::Marks marks { column == context.focusedColumn,
            DayCell::hasNote(store, project.id, day) };
        if (column < context.columns.size())
            DayCell::paint(painter, QRectF(cell), context.columns.at(column), store.dayMark(project, day),
                marks, *context.palette);
        else
            DayCell::paint(painter, QRectF(cell), day, store.dayMark(project, day), marks, config,
                context.now, *context.palette);
    }
    paintBottomLine(painter, origin, int(dates.size()), *context.palette);
}

void ProjectTimelineRow::paintBottomLine(QPainter *painter, QPoint origin, int days, const QPalette &palette)
{
    painter->fillRect(
        QRect(origin.x(), origin.y() + rowHeight - separatorThickness, matrixWidth(days), separatorThickness),
        MatrixStyle::withOpacity(MatrixStyle::separator(palette), 0.55));
}
