/*
 * Paints one matrix row: the project cell, then day cells from the first exposed column until a
 * cell starts past the exposed area, then the bottom hairline. Per-date looks and day keys in the
 * context are used where they cover a column; otherwise the cell works out its key, look and mark
 * from the date, config and clock.
 */
#include "ui/matrix/projecttimelinerow.h"

#include "core/trevalinstore.h"
#include "model/daykeys.h"
#include "ui/matrix/daycell.h"
#include "ui/matrix/daycellimages.h"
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
    // The project column is projectColumnWidth wide and is skipped when it lies outside the
    // exposed rect.
    const QRect slot(origin, QSize(projectColumnWidth, rowHeight));
    if (slot.intersects(context.exposed))
        ProjectCell::paint(painter, QRectF(slot), project,
            ProjectCell::streakText(store, context.storeProject ? *context.storeProject : project,
                context.now),
            context.editingName, config, *context.palette);

    const QList<QDateTime> &dates = *context.dates;
    const DayEntries &entries = project.entries;
    // First column meeting the exposed rect: exposed left 300, origin x 0, project column 215 and
    // a day width of 40 give (300 - 215) / 40 = 2; clamped at 0 when the exposed area begins over
    // the project column.
    const int first = qMax(0, (context.exposed.left() - origin.x() - projectColumnWidth) / dayColumnWidth);
    // The columns' keys ascend, so the entries are walked in step with them
    // instead of searched for each cell.
    DayEntries::const_iterator next = entries.cend();
    QString previousKey;
    for (int column = first; column < dates.size(); ++column) {
        const QRect cell(origin.x() + projectColumnWidth + column * dayColumnWidth, origin.y(),
            dayColumnWidth, rowHeight);
        if (cell.left() > context.exposed.right())
            break;
        const QDateTime &day = dates.at(column);
        const QString key = column < context.dayKeys.size() ? context.dayKeys.at(column) : dayKey(day);
        // A fresh search happens on the first column or when keys fail to ascend; otherwise the
        // iterator only moves forward.
        if (previousKey.isNull() || !(previousKey < key))
            next = entries.lowerBound(key);
        while (next != entries.cend() && next.key() < key)
            ++next;
        previousKey = key;
        // An entry exists only when the iterator sits exactly on the key; a missing day passes a
        // null entry to dayMark.
        const bool found = next != entries.cend() && next.key() == key;
        const DayMark mark = store.dayMark(found ? &*next : nullptr);
        // The comment mark is set only for an existing entry whose comment is not empty.
        const DayCell::Marks marks { column == context.focusedColumn, found && !next->comment.isEmpty() };
        const bool known = column < context.columns.size();
        // With a precomputed look and a valid background, the image path draws background and cell
        // together and the rest of the loop is skipped.
        if (known && context.background.isValid()) {
            DayCellImages::paint(painter, cell, context.columns.at(column), mark, marks, *context.palette,
                context.background);
            continue;
        }
        if (context.background.isValid())
            painter->fillRect(cell, context.background);
        if (known)
            DayCell::paint(painter, QRectF(cell), context.columns.at(column), mark, marks, *context.palette);
        else
            DayCell::paint(painter, QRectF(cell), day, mark, marks, config, context.now, *context.palette);
    }
    // The hairline spans the width of all dates, not only the exposed ones.
    paintBottomLine(painter, origin, int(dates.size()), *context.palette);
}

void ProjectTimelineRow::paintBottomLine(QPainter *painter, QPoint origin, int days, const QPalette &palette)
{
    painter->fillRect(
        QRect(origin.x(), origin.y() + rowHeight - separatorThickness, matrixWidth(days), separatorThickness),
        MatrixStyle::withOpacity(MatrixStyle::separator(palette), 0.55));
}
