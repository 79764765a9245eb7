/*
 * Builds the matrix columns by walking day offsets from the capped past span to the capped future
 * span around `now`, keeping only days with a visible weekday.
 */
#include "calendar/calendarwindow.h"

#include "model/daykeys.h"

#include <algorithm>

QList<QDateTime> visibleDates(const QDateTime &now, const TrevalinCalendarConfig &calendar)
{
    // Negative settings count as 0: pastDays 10 with futureDays 3 walks offsets -10 to 3, which is
    // 14 candidate days.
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
