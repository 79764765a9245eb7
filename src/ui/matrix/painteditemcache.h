#pragma once

#include <QAccessible>
#include <QHash>

class PaintedItemSource;
class QAccessibleInterface;

// Creates the item interfaces of a painted widget on demand and keeps them
// registered until the items they stand for change.
class PaintedItemCache final
{
public:
    PaintedItemCache(QAccessibleInterface *owner, PaintedItemSource *source);
    ~PaintedItemCache();
    Q_DISABLE_COPY_MOVE(PaintedItemCache)

    QAccessibleInterface *item(int index);
    // Index of an item interface of this cache, or -1.
    int indexOf(const QAccessibleInterface *item) const;
    void clear();

private:
    QAccessibleInterface *m_owner;
    PaintedItemSource *m_source;
    QHash<int, QAccessible::Id> m_ids;
};
