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

bool isProgress(const TrackedProject &project, QDate date, const QList<TrevalinStatusDefinition> &statuses)
{
    const auto entry = project.entries.constFind(dayKey(date));
    return entry != project.entries.cend() && countsAsProgress(entry->state.rawValue, statuses);
}

} // namespace

int streakLength(const TrackedProject &project, const QDateTime &date, const QList<TrevalinStatusDefinition> &statuses)
{
    QDate day = startOfLocalDay(date).date();
    if (!isProgress(project, day, statuses)) {
        day = day.addDays(-1);
        if (!day.isValid() || !isProgress(project, day, statuses))
            return 0;
    }
    // Each counted day is a distinct entry, so the walk ends after at most
    // that many steps even where the calendar cannot step back any further.
    int count = 0;
    const qsizetype limit = project.entries.size();
    while (day.isValid() && count < limit && isProgress(project, day, statuses)) {
        ++count;
        day = day.addDays(-1);
    }
    return count;
}
