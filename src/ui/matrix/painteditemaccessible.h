/*
 * Declares a screen-reader element for one item that a custom-painted widget draws, identified
 * only by its index in a PaintedItemSource and parented to the widget's own interface. It combines
 * the basic, action and table-cell interfaces so one object lets an assistive tool read the item,
 * trigger it and place it in a grid.
 */
#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>

class PaintedItemSource;

// One painted item (a day cell, a project name, a date) as an element of
// its own for screen readers.
class PaintedItemAccessible final
    : public QAccessibleInterface,
      public QAccessibleActionInterface,
      public QAccessibleTableCellInterface
{
public:
    PaintedItemAccessible(QAccessibleInterface *parent, PaintedItemSource *source, int index);

    // Exposed so a cache can map an interface back to the source and index it stands for.
    PaintedItemSource *source() const { return m_source; }
    int index() const { return m_index; }

    bool isValid() const override;
    QObject *object() const override;
    QWindow *window() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override;
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override;
    int rowExtent() const override;
    QAccessibleInterface *table() const override;

private:
    // The owning widget's interface, returned both as parent and as table; the item turns invalid
    // once it is null or invalid.
    QAccessibleInterface *m_parent;
    // Supplies all item data and carries out actions; PaintedItemCache::indexOf compares it to
    // tell its own items from another source's.
    PaintedItemSource *m_source;
    // The item's place in the source's numbering, fixed for the life of this interface.
    int m_index;
};
