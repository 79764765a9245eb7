/*
 * Keeps one registered PaintedItemAccessible per item index, creating it on first request and
 * deleting all of them through the QAccessible registry on clear or destruction.
 */
#include "ui/matrix/painteditemcache.h"

#include "ui/matrix/painteditemaccessible.h"

PaintedItemCache::PaintedItemCache(QAccessibleInterface *owner, PaintedItemSource *source)
    : m_owner(owner), m_source(source)
{ }

PaintedItemCache::~PaintedItemCache()
{
    clear();
}

QAccessibleInterface *PaintedItemCache::item(int index)
{
    const auto found = m_ids.constFind(index);
    if (found != m_ids.cend())
        return QAccessible::accessibleInterface(*found);
    auto *created = new PaintedItemAccessible(m_owner, m_source, index);
    // Only the registry id is kept; lookups and deletion both go through QAccessible with that id.
    m_ids.insert(index, QAccessible::registerAccessibleInterface(created));
    return created;
}

int PaintedItemCache::indexOf(const QAccessibleInterface *item) const
{
    const auto *painted = dynamic_cast<const PaintedItemAccessible *>(item);
    // Interfaces of another class, or items of a different source, do not belong to this cache and
    // yield -1.
    if (!painted || painted->source() != m_source)
        return -1;
    return painted->index();
}

void PaintedItemCache::clear()
{
    for (const QAccessible::Id id : std::as_const(m_ids))
        QAccessible::deleteAccessibleInterface(id);
    m_ids.clear();
}
