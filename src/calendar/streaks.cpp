#include "calendar/streaks.h"

#include "model/daykeys.h"

namespace {

using EntryIterator = DayEntries::const_iterator;

bool isProgress(EntryIterator entry, const DayEntries &entries,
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
EntryIterator previousEntry(const DayEntries &entries, EntryIterator current, QDate day, QDate previous)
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

int streakLength(const TrackedProject &project, QDate today, const QList<TrevalinStatusDefinition> &statuses)
{
    const DayEntries &entries = project.entries;
    QDate day = today;
    if (!day.isValid())
        return 0;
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

int streakLength(const TrackedProject &project, const QDateTime &date,
    const QList<TrevalinStatusDefinition> &statuses)
{
    return streakLength(project, localDate(date), statuses);
}

void StreakCache::forgetAll()
{
    m_lengths.clear();
    m_changed.clear();
    m_ongoingOfUnchanged.reset();
}

void StreakCache::forget(const QUuid &projectID)
{
    const auto known = m_lengths.constFind(projectID);
    if (known == m_lengths.cend())
        return;
    if (m_ongoingOfUnchanged && *known > 0)
        --*m_ongoingOfUnchanged;
    m_lengths.erase(known);
    if (m_ongoingOfUnchanged)
        m_changed.append(projectID);
}

void StreakCache::startDay(QDate today)
{
    if (today == m_today)
        return;
    forgetAll();
    m_today = today;
}

int StreakCache::streakLength(const TrackedProject &project, QDate today,
    const QList<TrevalinStatusDefinition> &statuses)
{
    startDay(today);
    const auto known = m_lengths.constFind(project.id);
    if (known != m_lengths.cend())
        return *known;
    // Kept only by ongoingCount, which keeps the total right and sees
    // whether two projects share an id.
    return ::streakLength(project, today, statuses);
}

int StreakCache::ongoingCount(const QList<TrackedProject> &projects, QDate today,
    const QList<TrevalinStatusDefinition> &statuses)
{
    startDay(today);
    if (!m_ongoingOfUnchanged) {
        int ongoing = 0;
        m_lengths.clear();
        for (const TrackedProject &project : projects) {
            const int length = ::streakLength(project, today, statuses);
            m_lengths.insert(project.id, length);
            ongoing += length > 0 ? 1 : 0;
        }
        // Two projects with one id cannot be kept apart: count them every time.
        if (m_lengths.size() != projects.size()) {
            m_lengths.clear();
            return ongoing;
        }
        m_ongoingOfUnchanged = ongoing;
        return ongoing;
    }
    for (const QUuid &projectID : std::as_const(m_changed)) {
        if (m_lengths.contains(projectID))
            continue;
        const auto project = std::find_if(projects.cbegin(), projects.cend(),
            [&](const TrackedProject &candidate) { return candidate.id == projectID; });
        // Forgotten through forget() alone, a project cannot have vanished;
        // count it anew to be safe rather than guess.
        if (project == projects.cend()) {
            forgetAll();
            return ongoingCount(projects, today, statuses);
        }
        const int length = ::streakLength(*project, today, statuses);
        m_lengths.insert(projectID, length);
        *m_ongoingOfUnchanged += length > 0 ? 1 : 0;
    }
    m_changed.clear();
    return *m_ongoingOfUnchanged;
}
