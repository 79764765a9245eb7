/*
 * Presents the timeline header to assistive technology as a column-header widget. Child index 0 is
 * the project title and index i is date column i - 1, so every geometry query goes through the
 * header's columnRect(index - 1). Child interfaces are handed out by a PaintedItemCache, which
 * calls back into the item methods here. The cache is cleared whenever the header's dates change.
 */
#include "ui/matrix/timelineheaderaccessible.h"

#include "ui/matrix/timelineheader.h"

TimelineHeaderAccessible::TimelineHeaderAccessible(TimelineHeader *header)
    : QAccessibleWidget(header, QAccessible::ColumnHeader), m_items(this, this)
{
    // The header is the connection's context, so the connection ends with it. Clearing discards
    // child interfaces whose indexes refer to the old dates.
    QObject::connect(header, &TimelineHeader::datesChanged, header, [this] { m_items.clear(); });
}

TimelineHeader *TimelineHeaderAccessible::header() const
{
    // The cast holds because the constructor is only ever given a TimelineHeader.
    return static_cast<TimelineHeader *>(widget());
}

QAccessibleInterface *TimelineHeaderAccessible::child(int index) const
{
    // Out-of-range indexes return null before the cache is consulted.
    return index >= 0 && index < childCount() ? m_items.item(index) : nullptr;
}

int TimelineHeaderAccessible::childCount() const
{
    // One child per date, plus one for the title.
    return int(header()->dates().size()) + 1;
}

int TimelineHeaderAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return m_items.indexOf(child);
}

QAccessibleInterface *TimelineHeaderAccessible::childAt(int x, int y) const
{
    // Screen readers ask with global coordinates.
    const QPoint local = header()->mapFromGlobal(QPoint(x, y));
    for (int index = 0; index < childCount(); ++index) {
        // Checks columns in child order, the title first; a point in no column returns null.
        if (header()->columnRect(index - 1).contains(local))
            return m_items.item(index);
    }
    return nullptr;
}

bool TimelineHeaderAccessible::isItemValid(int index) const
{
    // widget() is null once the header is gone, which makes every index invalid.
    return widget() && index >= 0 && index < childCount();
}

QString TimelineHeaderAccessible::itemText(int index, QAccessible::Text text) const
{
    // Only names are reported; every other text role is empty.
    if (text != QAccessible::Name)
        return {};
    return index == 0 ? header()->projectTitle() : header()->dateAccessibleText(index - 1);
}

QRect TimelineHeaderAccessible::itemRect(int index) const
{
    const QRect local = header()->columnRect(index - 1);
    // Translated to global coordinates, since that is what assistive technology expects.
    return { header()->mapToGlobal(local.topLeft()), local.size() };
}

QAccessible::Role TimelineHeaderAccessible::itemRole(int) const
{
    return QAccessible::ColumnHeader;
}

QAccessible::State TimelineHeaderAccessible::itemState(int index) const
{
    QAccessible::State state;
    // A column scrolled out of the header keeps its rectangle but is flagged offscreen and
    // invisible.
    if (!header()->rect().intersects(header()->columnRect(index - 1))) {
        state.offscreen = true;
        state.invisible = true;
    }
    return state;
}

// Header items have no actions, so doItemAction below has nothing to do.
QStringList TimelineHeaderAccessible::itemActionNames(int) const
{
    return {};
}

void TimelineHeaderAccessible::doItemAction(int, const QString &) { }
