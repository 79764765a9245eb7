/*
 * Keeps an optional anchor day that stands in for today. movePages and goTo move the anchor while
 * keeping the whole window inside firstDay..lastDay, and visibleDates rebuilds the columns around
 * it with the same caps as ::visibleDates.
 */
#include "calendar/calendarwindowposition.h"

#include "calendar/calendarwindow.h"
#include "model/daykeys.h"

#include <algorithm>

namespace {

// The same caps as visibleDates, so bounds and columns agree.
qint64 pastSpan(const TrevalinCalendarConfig &calendar)
{
    return std::min(std::max<qint64>(calendar.pastDays, 0), maximumCalendarWindowDays);
}

qint64 futureSpan(const TrevalinCalendarConfig &calendar)
{
    return std::min(std::max<qint64>(calendar.futureDays, 0), maximumCalendarWindowDays);
}

} // namespace

qint64 CalendarWindowPosition::pageLength(const TrevalinCalendarConfig &calendar)
{
    return pastSpan(calendar) + futureSpan(calendar) + 1;
}

QDate CalendarWindowPosition::firstDay()
{
    return { 1000, 1, 1 };
}

QDate CalendarWindowPosition::lastDay()
{
    return { 9999, 12, 31 };
}

QDate CalendarWindowPosition::anchorDay(QDate today) const
{
    return m_anchor.value_or(today);
}

bool CalendarWindowPosition::movePages(qint64 pages, const TrevalinCalendarConfig &calendar, QDate today)
{
    // Far beyond any bound: refused below without overflowing on the way.
    const qint64 span = lastDay().toJulianDay() - firstDay().toJulianDay();
    if (pages > span || pages < -span)
        return false;
    const QDate anchor = anchorDay(today).addDays(pages * pageLength(calendar));
    // The window's past edge must stay on or after firstDay and its future edge on or before
    // lastDay; otherwise the anchor is left unchanged.
    if (!anchor.isValid() || anchor.addDays(-pastSpan(calendar)) < firstDay()
        || anchor.addDays(futureSpan(calendar)) > lastDay())
        return false;
    setAnchor(anchor, today);
    return true;
}

void CalendarWindowPosition::goTo(QDate day, const TrevalinCalendarConfig &calendar, QDate today)
{
    if (!day.isValid())
        return;
    // With pastDays 7, earliest is seven days after firstDay, so the clamped anchor keeps its
    // whole window inside the bounds.
    const QDate earliest = firstDay().addDays(pastSpan(calendar));
    const QDate latest = lastDay().addDays(-futureSpan(calendar));
    setAnchor(std::clamp(day, earliest, latest), today);
}

void CalendarWindowPosition::setAnchor(QDate day, QDate today)
{
    // Back at today the window follows the days again.
    if (day == today)
        m_anchor.reset();
    else
        m_anchor = day;
}

QList<QDateTime>
CalendarWindowPosition::visibleDates(const QDateTime &now, const TrevalinCalendarConfig &calendar) const
{
    if (!m_anchor)
        return ::visibleDates(now, calendar);
    // Shifts `now` by the day difference between its local date and the anchor, so ::visibleDates
    // centres the window on the anchor.
    return ::visibleDates(dayByAdding(localDate(now).daysTo(*m_anchor), now), calendar);
}
