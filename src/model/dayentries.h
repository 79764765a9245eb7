#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <iterator>
#include <utility>

// What happened on a day: "in-progress", "complete", "not-needed", "", or a status id.
struct DayState
{
    QString rawValue;
    friend bool operator==(const DayState &, const DayState &) = default;
};

struct DayEntry
{
    DayState state;
    QString comment;
    friend bool operator==(const DayEntry &, const DayEntry &) = default;
};

Q_DECLARE_TYPEINFO(DayState, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(DayEntry, Q_RELOCATABLE_TYPE);

struct DatedDayEntry
{
    QString key;
    DayEntry entry;
    friend bool operator==(const DatedDayEntry &, const DatedDayEntry &) = default;
};
Q_DECLARE_TYPEINFO(DatedDayEntry, Q_RELOCATABLE_TYPE);

// A project's days: day key -> entry, kept sorted by key (sorted keys are
// chronological). One array instead of a tree node per day: a history of
// years holds a fraction of the memory and loads without an allocation per
// day. Most edits land on the last days, near the end of the array.
// Implicitly shared like the Qt containers; iterators are invalidated by any
// insert or removal.
class DayEntries
{
public:
    using Item = DatedDayEntry;

    template <bool IsConst> class Iterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using difference_type = qsizetype;
        using value_type = DayEntry;
        using ItemType = std::conditional_t<IsConst, const Item, Item>;
        using pointer = std::conditional_t<IsConst, const DayEntry *, DayEntry *>;
        using reference = std::conditional_t<IsConst, const DayEntry &, DayEntry &>;

        Iterator() = default;
        explicit Iterator(ItemType *item) : m_item(item) { }
        // A mutable iterator converts to a read-only one, as with the Qt containers.
        template <bool OtherConst, typename = std::enable_if_t<IsConst && !OtherConst>>
        Iterator(const Iterator<OtherConst> &other) : m_item(other.item())
        { }

        const QString &key() const { return m_item->key; }
        reference value() const { return m_item->entry; }
        reference operator*() const { return m_item->entry; }
        pointer operator->() const { return &m_item->entry; }
        ItemType *item() const { return m_item; }

        Iterator &operator++()
        {
            ++m_item;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++m_item;
            return before;
        }
        Iterator &operator--()
        {
            --m_item;
            return *this;
        }
        Iterator operator--(int)
        {
            Iterator before = *this;
            --m_item;
            return before;
        }
        friend bool operator==(const Iterator &, const Iterator &) = default;

    private:
        ItemType *m_item = nullptr;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    DayEntries() = default;
    DayEntries(std::initializer_list<std::pair<QString, DayEntry>> entries);

    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    void reserve(qsizetype count) { m_items.reserve(count); }

    const_iterator cbegin() const { return const_iterator(m_items.constData()); }
    const_iterator cend() const { return const_iterator(m_items.constData() + m_items.size()); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }
    // Mutable iteration detaches a shared copy first.
    iterator begin() { return iterator(m_items.data()); }
    iterator end() { return iterator(m_items.data() + m_items.size()); }

    // The first entry whose key is not below `key`.
    const_iterator lowerBound(QStringView key) const;
    const_iterator constFind(QStringView key) const;
    iterator find(QStringView key);
    bool contains(QStringView key) const { return constFind(key) != cend(); }
    DayEntry value(QStringView key, const DayEntry &fallback = {}) const;
    QStringList keys() const;

    // Sets the entry of `key`, adding it in order when new.
    iterator insert(const QString &key, DayEntry entry);
    // Same; `hint` is where the key probably belongs (the end while keys
    // arrive sorted), which spares the search.
    iterator insert(const_iterator hint, const QString &key, DayEntry entry);
    // The entry of `key`, added empty when missing.
    DayEntry &operator[](const QString &key);
    qsizetype remove(QStringView key);
    iterator erase(const_iterator position);

    friend bool operator==(const DayEntries &, const DayEntries &) = default;

private:
    qsizetype position(const_iterator it) const { return it.item() - m_items.constData(); }

    QList<Item> m_items;
};
