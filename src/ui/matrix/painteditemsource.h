#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>
#include <QStringList>

class QAccessibleInterface;

// What a custom-painted widget tells the accessibility layer about the
// items it paints, addressed by index. Implemented by the widget's own
// accessible interface; PaintedItemAccessible forwards to it.
class PaintedItemSource
{
public:
    virtual ~PaintedItemSource() = default;
    virtual bool isItemValid(int index) const = 0;
    virtual QString itemText(int index, QAccessible::Text text) const = 0;
    virtual QRect itemRect(int index) const = 0; // screen coordinates
    virtual QAccessible::Role itemRole(int index) const = 0;
    virtual QAccessible::State itemState(int index) const = 0;
    virtual QStringList itemActionNames(int index) const = 0;
    virtual void doItemAction(int index, const QString &actionName) = 0;

    // Items that are cells of a table: their place and headers. The table
    // is the interface that owns the items.
    virtual bool isItemTableCell(int) const { return false; }
    virtual int itemRowIndex(int) const { return -1; }
    virtual int itemColumnIndex(int) const { return -1; }
    virtual QList<QAccessibleInterface *> itemRowHeaders(int) const { return {}; }
    virtual QList<QAccessibleInterface *> itemColumnHeaders(int) const { return {}; }
};
