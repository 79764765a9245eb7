#include "core/calendarwindow.h"

#include "core/model/daykeys.h"

#include <algorithm>

QList<QDateTime> visibleDates(const QDateTime &now, const TrevalinCalendarConfig &calendar)
{
    const qint64 lower = -std::min(std::max<qint64>(calendar.pastDays, 0), maximumCalendarWindowDays);
    const qint64 upper = std::min(std::max<qint64>(calendar.futureDays, 0), maximumCalendarWindowDays);
    QList<QDateTime> dates;
    if (calendar.visibleWeekdays.empty())
        return dates;
    dates.reserve(upper - lower + 1);
    for (qint64 offset = lower; offset <= upper; ++offset) {
        QDateTime day = dayByAdding(offset, now);
        if (calendar.visibleWeekdays.contains(weekdayNumber(day)))
            dates.append(std::move(day));
    }
    return dates;
}

namespace {

using EntryIterator = QMap<QString, DayEntry>::const_iterator;

bool isProgress(EntryIterator entry, const QMap<QString, DayEntry> &entries,
    const QList<TrevalinStatusDefinition> &statuses)
{
    return entry != entries.cend() && countsAsProgress(entry->state.rawValue, statuses);
}

// Keys of the years 1 to 9999 are four digits wide, so they sort in calendar
// order. Compared as day numbers, which needs no calendar arithmetic.
bool hasOrderedKey(QDate date)
{
    static const qint64 first = QDate(1, 1, 1).toJulianDay();
    static const qint64 last = QDate(9999, 12, 31).toJulianDay();
    const qint64 day = date.toJulianDay();
    return day >= first && day <= last;
}

// The entry of `previous`, the day before the day whose entry is `current`.
// Day keys sort in calendar order, so it is the first entry below `current`
// whose key names a day at all (a key names its day in exactly one way);
// hand-edited keys that name no day may lie in between. Stepping through the
// map this way costs no lookup and no key text per day.
EntryIterator previousEntry(const QMap<QString, DayEntry> &entries, EntryIterator current, QDate day, QDate previous)
{
    if (!hasOrderedKey(day) || !hasOrderedKey(previous))
        return entries.constFind(dayKey(previous));
    while (current != entries.cbegin()) {
        --current;
        if (const std::optional<QDate> named = parseDayKeyDate(current.key()))
            return *named == previous ? current : entries.cend();
    }
    return entries.cend();
}

} // namespace

int streakLength(const TrackedProject &project, const QDateTime &date, const QList<TrevalinStatusDefinition> &statuses)
{
    const QMap<QString, DayEntry> &entries = project.entries;
    QDate day = startOfLocalDay(date).date();
    EntryIterator entry = entries.constFind(dayKey(day));
    if (!isProgress(entry, entries, statuses)) {
        day = day.addDays(-1);
        if (!day.isValid())
            return 0;
        entry = entries.constFind(dayKey(day));
        if (!isProgress(entry, entries, statuses))
            return 0;
    }
    // Each counted day is a distinct entry, so the walk ends after at most
    // that many steps even where the calendar cannot step back any further.
    const qsizetype limit = entries.size();
    int count = 0;
    while (true) {
        ++count;
        const QDate previous = day.addDays(-1);
        if (!previous.isValid() || count >= limit)
            break;
        entry = previousEntry(entries, entry, day, previous);
        if (!isProgress(entry, entries, statuses))
            break;
        day = previous;
    }
    return count;
}
