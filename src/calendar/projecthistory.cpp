/*
 * Derives a project's history figures. The constructor collects, in key order, the first entry day
 * up to today and every progress day up to today. summary and monthShares work from those, while
 * yearDays walks the entries again for notes and entry marks. Holiday keys are parsed on each
 * call, and those that name no day are dropped.
 */
#include "calendar/projecthistory.h"

#include "calendar/streaks.h"
#include "model/daykeys.h"

#include <QSet>

#include <algorithm>

namespace {

QSet<QDate> holidaySet(const TrevalinCalendarConfig &calendar)
{
    QSet<QDate> holidays;
    for (const QString &key : calendar.holidayDates) {
        if (const std::optional<QDate> date = parseDayKeyDate(key))
            holidays.insert(*date);
    }
    return holidays;
}

bool containsDay(const QList<QDate> &days, QDate date)
{
    // Needs m_progressDays sorted ascending, which the constructor's key-order walk provides.
    return std::binary_search(days.cbegin(), days.cend(), date);
}

} // namespace

std::optional<double> MonthShare::share() const
{
    // No share when no day counted, such as a month wholly before the first entry or after today.
    if (countedDays <= 0)
        return std::nullopt;
    return double(progressDays) / double(countedDays);
}

ProjectHistory::ProjectHistory(const TrackedProject &project, QDate today,
    const QList<TrevalinStatusDefinition> &statuses)
    : m_project(project), m_today(today), m_statuses(statuses)
{
    m_progressDays.reserve(project.entries.size());
    // Day keys sort in calendar order; keys that name no day are hand edits and skipped.
    for (auto entry = project.entries.cbegin(); entry != project.entries.cend(); ++entry) {
        const std::optional<QDate> date = parseDayKeyDate(entry.key());
        // The first entry day is the earliest entry up to today, whether or not it counts as
        // progress; later entries are ignored.
        if (!date || *date > today)
            continue;
        if (!m_firstEntryDay)
            m_firstEntryDay = *date;
        if (countsAsProgress(entry->state.rawValue, statuses))
            m_progressDays.append(*date);
    }
}

int ProjectHistory::firstYear() const
{
    return m_firstEntryDay ? m_firstEntryDay->year() : m_today.year();
}

ProjectHistorySummary ProjectHistory::summary() const
{
    ProjectHistorySummary summary;
    summary.currentStreak = streakLength(m_project, m_today, m_statuses);
    summary.daysEver = int(m_progressDays.size());
    std::optional<HistoryRun> run;
    for (const QDate &day : m_progressDays) {
        if (day.year() == m_today.year()) {
            ++summary.daysThisYear;
            if (day.month() == m_today.month())
                ++summary.daysThisMonth;
        }
        // A run grows only when a day directly follows the previous progress day: progress on the
        // 3rd, 4th and 6th gives a run of 2, then a run of 1.
        if (run && run->last.addDays(1) == day) {
            run->last = day;
            ++run->length;
        } else {
            run = HistoryRun { day, day, 1 };
        }
        // With `>=`, a later run of equal length replaces the longest one.
        if (!summary.longestRun || run->length >= summary.longestRun->length)
            summary.longestRun = run;
    }
    return summary;
}

QList<MonthShare> ProjectHistory::monthShares(int year, const TrevalinCalendarConfig &calendar) const
{
    QList<MonthShare> shares;
    const QSet<QDate> holidays = holidaySet(calendar);
    for (int month = 1; month <= 12; ++month) {
        MonthShare share;
        share.month = month;
        const QDate first(year, month, 1);
        // A month with an invalid first day, or a project with no entry up to today, is added with
        // zero counts, so share() gives none.
        if (!first.isValid() || !m_firstEntryDay) {
            shares.append(share);
            continue;
        }
        for (QDate day = first; day.month() == month && day.year() == year; day = day.addDays(1)) {
            // Only days from the first entry to today count, and hidden weekdays and holidays are
            // excluded, so countedDays is the share's denominator.
            if (day < *m_firstEntryDay || day > m_today)
                continue;
            if (!calendar.visibleWeekdays.contains(weekdayNumber(day)) || holidays.contains(day))
                continue;
            ++share.countedDays;
            if (containsDay(m_progressDays, day))
                ++share.progressDays;
        }
        shares.append(share);
    }
    return shares;
}

QList<HistoryDay> ProjectHistory::yearDays(int year, const TrevalinCalendarConfig &calendar) const
{
    QList<HistoryDay> days;
    const QDate first(year, 1, 1);
    if (!first.isValid())
        return days;
    days.reserve(first.daysInYear());
    const QSet<QDate> holidays = holidaySet(calendar);
    // Walks the year's entries in step with the days instead of looking each key up.
    auto entry = m_project.entries.lowerBound(dayKey(first));
    for (QDate day = first; day.isValid() && day.year() == year; day = day.addDays(1)) {
        HistoryDay shown;
        shown.date = day;
        shown.future = day > m_today;
        shown.hiddenWeekday = !calendar.visibleWeekdays.contains(weekdayNumber(day));
        shown.holiday = holidays.contains(day);
        const QString key = dayKey(day);
        // Passes keys that sort before this day, including keys that name no day.
        while (entry != m_project.entries.cend() && entry.key() < key)
            ++entry;
        if (entry != m_project.entries.cend() && entry.key() == key) {
            shown.hasEntry = true;
            shown.hasNote = !entry->comment.isEmpty();
            // A future day never shows progress, even when it has an entry.
            shown.progress = !shown.future && countsAsProgress(entry->state.rawValue, m_statuses);
        }
        days.append(shown);
    }
    return days;
}
