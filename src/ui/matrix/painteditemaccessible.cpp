/*
 * Answers screen-reader queries about one painted item by passing its stored index to a
 * PaintedItemSource; the item has no QObject and no children of its own. Queries that need live
 * data check isValid first and fall back to empty text, an empty rect or list, -1 or a state with
 * only the invalid flag once the parent or the item is gone. Whether the item also acts as a table
 * cell is decided by the source, and the parent interface then stands as the table.
 */
#include "ui/matrix/painteditemaccessible.h"

#include "ui/matrix/painteditemsource.h"

PaintedItemAccessible::PaintedItemAccessible(QAccessibleInterface *parent, PaintedItemSource *source,
    int index)
    : m_parent(parent), m_source(source), m_index(index)
{ }

bool PaintedItemAccessible::isValid() const
{
    // Valid only while the parent interface exists and is valid and the source still accepts the
    // index; most other methods test this before asking the source for data.
    return m_parent && m_parent->isValid() && m_source->isItemValid(m_index);
}

QObject *PaintedItemAccessible::object() const
{
    // The item is painted, not a widget, so no QObject stands behind it.
    return nullptr;
}

QWindow *PaintedItemAccessible::window() const
{
    return m_parent->window();
}

// A leaf: no point inside it resolves to a child.
QAccessibleInterface *PaintedItemAccessible::childAt(int, int) const
{
    return nullptr;
}

QAccessibleInterface *PaintedItemAccessible::parent() const
{
    return m_parent;
}

QAccessibleInterface *PaintedItemAccessible::child(int) const
{
    return nullptr;
}

int PaintedItemAccessible::childCount() const
{
    return 0;
}

int PaintedItemAccessible::indexOfChild(const QAccessibleInterface *) const
{
    return -1;
}

QString PaintedItemAccessible::text(QAccessible::Text t) const
{
    return isValid() ? m_source->itemText(m_index, t) : QString();
}

// Text comes from the source and is not changed through this interface.
void PaintedItemAccessible::setText(QAccessible::Text, const QString &) { }

QRect PaintedItemAccessible::rect() const
{
    return isValid() ? m_source->itemRect(m_index) : QRect();
}

QAccessible::Role PaintedItemAccessible::role() const
{
    return m_source->itemRole(m_index);
}

QAccessible::State PaintedItemAccessible::state() const
{
    // A stale item reports only the invalid flag instead of asking the source about an index it
    // may no longer have.
    if (!isValid()) {
        QAccessible::State gone;
        gone.invalid = true;
        return gone;
    }
    return m_source->itemState(m_index);
}

void *PaintedItemAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The action view is offered for every item; the table-cell view only for valid items the
    // source marks as cells, checked on each cast.
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    if (type == QAccessible::TableCellInterface && isValid() && m_source->isItemTableCell(m_index))
        return static_cast<QAccessibleTableCellInterface *>(this);
    return nullptr;
}

QStringList PaintedItemAccessible::actionNames() const
{
    return isValid() ? m_source->itemActionNames(m_index) : QStringList();
}

void PaintedItemAccessible::doAction(const QString &actionName)
{
    if (isValid())
        m_source->doItemAction(m_index, actionName);
}

QStringList PaintedItemAccessible::keyBindingsForAction(const QString &) const
{
    return {};
}

bool PaintedItemAccessible::isSelected() const
{
    // Read from the full state, whose flags start cleared, so an invalid item never counts as
    // selected.
    return state().selected;
}

QList<QAccessibleInterface *> PaintedItemAccessible::columnHeaderCells() const
{
    return isValid() ? m_source->itemColumnHeaders(m_index) : QList<QAccessibleInterface *>();
}

QList<QAccessibleInterface *> PaintedItemAccessible::rowHeaderCells() const
{
    return isValid() ? m_source->itemRowHeaders(m_index) : QList<QAccessibleInterface *>();
}

int PaintedItemAccessible::columnIndex() const
{
    return isValid() ? m_source->itemColumnIndex(m_index) : -1;
}

int PaintedItemAccessible::rowIndex() const
{
    return isValid() ? m_source->itemRowIndex(m_index) : -1;
}

// Each item spans exactly one row and one column.
int PaintedItemAccessible::columnExtent() const
{
    return 1;
}

int PaintedItemAccessible::rowExtent() const
{
    return 1;
}

// The table is the interface that owns the items, which is the parent given at construction.
QAccessibleInterface *PaintedItemAccessible::table() const
{
    return m_parent;
}
