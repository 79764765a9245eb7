/*
 * Implements the sorted-array map of day keys. Lookups and ordered inserts go through lowerBound,
 * a binary search over the key-ordered items, and iterators are turned into indexes by pointer
 * difference from the array's start. Mutating paths rebuild pointers from that index, because
 * inserting, removing or detaching can move the storage.
 */
#include "model/dayentries.h"

#include <algorithm>

DayEntries::DayEntries(std::initializer_list<std::pair<QString, DayEntry>> entries)
{
    m_items.reserve(qsizetype(entries.size()));
    // Through the end hint a sorted list appends without searching; an out-of-order or repeated
    // key falls back to the ordered insert, where the later entry replaces the earlier.
    for (const auto &[key, entry] : entries)
        insert(cend(), key, entry);
}

DayEntries::const_iterator DayEntries::lowerBound(QStringView key) const
{
    const Item *first = m_items.constData();
    return const_iterator(std::lower_bound(first, first + m_items.size(), key,
        [](const Item &item, QStringView wanted) { return QStringView(item.key) < wanted; }));
}

DayEntries::const_iterator DayEntries::constFind(QStringView key) const
{
    const const_iterator found = lowerBound(key);
    // lowerBound may land on a larger key; only an exact match counts.
    return found != cend() && found.key() == key ? found : cend();
}

DayEntries::iterator DayEntries::find(QStringView key)
{
    // The index comes from the read-only search before data() detaches a shared copy, so the
    // pointer is rebuilt in the detached array; a missing key gives end().
    const qsizetype at = position(constFind(key));
    return iterator(m_items.data() + at);
}

DayEntry DayEntries::value(QStringView key, const DayEntry &fallback) const
{
    const const_iterator found = constFind(key);
    return found != cend() ? *found : fallback;
}

QStringList DayEntries::keys() const
{
    QStringList keys;
    keys.reserve(m_items.size());
    for (const Item &item : m_items)
        keys.append(item.key);
    return keys;
}

DayEntries::iterator DayEntries::insert(const QString &key, DayEntry entry)
{
    const const_iterator found = lowerBound(key);
    const qsizetype at = position(found);
    // An existing key keeps its place and only its entry is replaced, so keys stay unique.
    if (found != cend() && found.key() == key) {
        Item *item = m_items.data() + at;
        item->entry = std::move(entry);
        return iterator(item);
    }
    m_items.insert(at, Item { key, std::move(entry) });
    return iterator(m_items.data() + at);
}

DayEntries::iterator DayEntries::insert(const_iterator hint, const QString &key, DayEntry entry)
{
    // The append is taken only when the key is strictly greater than the last key; an equal key
    // goes to the searching insert and replaces that entry.
    if (hint == cend() && (m_items.isEmpty() || m_items.constLast().key < key)) {
        m_items.emplaceBack(Item { key, std::move(entry) });
        return iterator(m_items.data() + m_items.size() - 1);
    }
    return insert(key, std::move(entry));
}

DayEntry &DayEntries::operator[](const QString &key)
{
    iterator found = find(key);
    // The reference points into the array and stays valid only until the next insert or removal.
    return found != end() ? *found : *insert(key, DayEntry {});
}

qsizetype DayEntries::remove(QStringView key)
{
    const const_iterator found = constFind(key);
    if (found == cend())
        return 0;
    m_items.remove(position(found));
    return 1;
}

DayEntries::iterator DayEntries::erase(const_iterator position)
{
    // The index is taken before remove moves the storage, so the returned iterator names the
    // element that followed, or end().
    const qsizetype at = this->position(position);
    m_items.remove(at);
    return iterator(m_items.data() + at);
}
