/*
 * Provides static helpers for one matrix cell: painting, the texts for tooltips and screen
 * readers, and the context menu. Painting happens in two stages. columnLook() first works out a
 * day column's tint and leading divider, which are the same in every row. The look-based paint()
 * then draws one cell from that look, its mark and its overlays. The day-based paint() and
 * paintDivider() run the first stage themselves on every call. The texts come from CopyTexts keys.
 * The menu actions either call the functions the caller supplies or call the store through a
 * guarded pointer.
 */
#include "ui/matrix/daycell.h"

#include "config/colorvalues.h"
#include "core/trevalinstore.h"
#include "model/daykeys.h"
#include "ui/common/appearance.h"
#include "ui/common/daymarkbadge.h"
#include "ui/common/plaintext.h"
#include "ui/common/symbolicon.h"
#include "ui/matrix/dateheadercell.h"
#include "ui/matrix/matrixgeometry.h"
#include "ui/matrix/matrixstyle.h"

#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPointer>

// Cutting the time back to the start of the local day means two moments on the same local day
// produce the same cell identity.
CellSelection DayCell::identity(const QUuid &projectID, const QDateTime &day)
{
    return { projectID, startOfLocalDay(day) };
}

// A day that has an entry with an empty comment counts as having no note.
bool DayCell::hasNote(const TrevalinStore &store, const QUuid &projectID, const QDateTime &day)
{
    const std::optional<DayEntry> entry = store.dayEntry(projectID, day);
    return entry && !entry->comment.isEmpty();
}

// Works out the column look on every call; a caller painting many rows can compute it once and use
// the look-based overload.
void DayCell::paint(QPainter *painter, const QRectF &rect, const QDateTime &day, DayMark mark, Marks marks,
    const TrevalinConfig &config, const QDateTime &now, const QPalette &palette)
{
    paint(painter, rect, columnLook(day, config, now, palette), mark, marks, palette);
}

DayCell::ColumnLook DayCell::columnLook(const QDateTime &day, const TrevalinConfig &config,
    const QDateTime &now, const QPalette &palette)
{
    // The palette decides whether the dark or the light variant of each configured colour is
    // resolved.
    const bool dark = isDarkAppearance(palette);
    ColumnLook look;
    // The tint may be fully transparent, and paint() then skips filling it.
    look.tint = dayColumnTint(day, config, false, now).resolved(dark);
    // Today's column gets a 2-px divider in the configured today colour. Every other day gets a
    // thinner divider in the separator colour.
    if (DateHeaderCell::isToday(day, now)) {
        look.divider = MatrixStyle::withOpacity(resolveColor(config.colors.today).resolved(dark), 0.72);
        look.dividerWidth = 2;
    } else {
        look.divider = MatrixStyle::withOpacity(MatrixStyle::separator(palette), 0.55);
        look.dividerWidth = MatrixGeometry::separatorThickness;
    }
    return look;
}

// Draws in this order: tint, badge, note dot, focus ring, then the divider. Because the divider
// comes last, it stays visible on the left edge even over the tint.
void DayCell::paint(QPainter *painter, const QRectF &rect, const ColumnLook &look, DayMark mark, Marks marks,
    const QPalette &palette)
{
    // Most columns have no tint; filling with nothing still costs a pass over the cell.
    if (look.tint.alpha() > 0)
        painter->fillRect(rect, look.tint);
    const bool dark = isDarkAppearance(palette);
    DayMarkBadge::paint(painter, rect, mark, dark);
    // save() and restore() only run when there is an overlay to draw, and they keep the
    // antialiasing setting from reaching the caller's painter.
    if (marks.noted || marks.focused) {
        const QRectF badge = DayMarkBadge::square(rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (marks.noted)
            paintNoteDot(painter, badge, mark, dark);
        if (marks.focused) {
            // Right outside the badge, so it meets the badge and the cell's background.
            const QColor behind = MatrixStyle::composite(look.tint, MatrixStyle::textBackground(palette));
            const QColor ring
                = MatrixStyle::focusRing(palette, { behind, DayMarkBadge::fillColor(mark, dark) });
            // A pen is centred on its path, so the rectangle grows outward by half the pen width.
            // With a width of 2, it grows 1 px on each side and the corner radius grows by 1, so
            // the inner edge of the ring meets the badge.
            const qreal half = focusRingWidth / 2;
            painter->setPen(QPen(ring, focusRingWidth));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(badge.adjusted(-half, -half, half, half),
                DayMarkBadge::cornerRadius + half, DayMarkBadge::cornerRadius + half);
        }
        painter->restore();
    }
    // The divider is a full-height strip along the cell's left edge, dividerWidth wide.
    painter->fillRect(QRectF(rect.left(), rect.top(), look.dividerWidth, rect.height()), look.divider);
}

void DayCell::paintNoteDot(QPainter *painter, const QRectF &badge, DayMark mark, bool dark)
{
    // A dot in the badge's top-right corner, in the colour of its digit.
    const qreal radius = 2.5;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(DayMarkBadge::textColor(mark, dark));
    // The dot's centre is 7 px in from the badge's right edge and 7 px down from its top edge.
    painter->drawEllipse(QPointF(badge.right() - 7, badge.top() + 7), radius, radius);
    painter->restore();
}

// Draws the same divider that paint() puts at a cell's left edge, for rows that have no marks.
void DayCell::paintDivider(QPainter *painter, const QRectF &rect, const QDateTime &day,
    const TrevalinConfig &config, const QDateTime &now, const QPalette &palette)
{
    const ColumnLook look = columnLook(day, config, now, palette);
    painter->fillRect(QRectF(rect.left(), rect.top(), look.dividerWidth, rect.height()), look.divider);
}

QString DayCell::toolTip(const CopyTexts &texts, DayMark mark)
{
    // A progress mark takes the progress text, and every other mark takes the zero text.
    return texts.text(mark == DayMark::progress
            ? QStringLiteral("mac.cell.mark.progress")
            : QStringLiteral("mac.cell.mark.zero"));
}

QString DayCell::accessibleName(const CopyTexts &texts, const TrackedProject &project, const QDateTime &day)
{
    // The day is converted to local time and then formatted as a long date in the user's locale.
    const QString date = QLocale().toString(day.toLocalTime().date(), QLocale::LongFormat);
    return texts.text(QStringLiteral("cell.accessibility"),
        { { QStringLiteral("project"), project.name }, { QStringLiteral("date"), date } });
}

QString DayCell::accessibleValue(const CopyTexts &texts, DayMark mark, bool hasNote)
{
    // Made of the mark's raw value, a comma and the tooltip text. When the day has a note, the
    // catalog's note template wraps the whole string as its "state".
    const QString value = dayMarkRawValue(mark) + QStringLiteral(", ") + toolTip(texts, mark);
    if (!hasNote)
        return value;
    return texts.text(QStringLiteral("cell.hasNote"), { { QStringLiteral("state"), value } });
}

QString DayCell::accessibleHint(const CopyTexts &texts)
{
    return texts.text(QStringLiteral("mac.cell.mark.toggle.hint"));
}

QString DayCell::accessibleDescription(const TrevalinStore &store, const QUuid &projectID,
    const QDateTime &day, DayMark mark)
{
    const QString state = toolTip(store.texts(), mark);
    // Looks the entry up itself because it needs the note's text, not only whether a note exists.
    const std::optional<DayEntry> entry = store.dayEntry(projectID, day);
    if (!entry || entry->comment.isEmpty())
        return state;
    return store.texts().text(QStringLiteral("cell.note.accessibility"),
        { { QStringLiteral("state"), state }, { QStringLiteral("note"), entry->comment } });
}

// The menu is the context object of each connection, so every connection made here ends when the
// menu is destroyed.
void DayCell::populateContextMenu(QMenu *menu, TrevalinStore *store, const TrackedProject &project,
    const QDateTime &day, const MenuActions &actions)
{
    QAction *toggle = menu->addAction(menuText(store->texts().text(QStringLiteral("mac.cell.mark.toggle"))));
    // The std::function is copied into the lambda, so the caller's MenuActions need not outlive
    // this call.
    QObject::connect(toggle, &QAction::triggered, menu, [toggleAction = actions.toggle] { toggleAction(); });
    menu->addSeparator();

    // The label reads "edit" when the day already has a non-empty note, and "add" otherwise.
    const QString noteKey
        = hasNote(*store, project.id, day) ? QStringLiteral("note.edit") : QStringLiteral("note.add");
    QAction *note
        = menu->addAction(symbolIcon(QStringLiteral("note.text")), menuText(store->texts().text(noteKey)));
    QObject::connect(note, &QAction::triggered, menu, [open = actions.openNote] { open(); });

    QMenu *reset = menu->addMenu(symbolIcon(QStringLiteral("eraser")),
        menuText(store->texts().text(QStringLiteral("mac.cell.mark.reset"))));
    // A QPointer goes null if the store is destroyed, so an action triggered after that does
    // nothing.
    const QPointer<TrevalinStore> target(store);
    const QUuid projectID = project.id;
    QAction *through
        = reset->addAction(menuText(store->texts().text(QStringLiteral("mac.cell.mark.reset.through"))));
    // Calls resetRangeToZero with false as its third argument; the "after" entry below passes
    // true.
    QObject::connect(through, &QAction::triggered, menu, [target, projectID, day] {
        if (target)
            target->resetRangeToZero(projectID, day, false);
    });
    QAction *after
        = reset->addAction(menuText(store->texts().text(QStringLiteral("mac.cell.mark.reset.after"))));
    QObject::connect(after, &QAction::triggered, menu, [target, projectID, day] {
        if (target)
            target->resetRangeToZero(projectID, day, true);
    });
}
