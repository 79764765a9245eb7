#pragma once

#include "config/trevalinconfig.h"

#include <QDate>
#include <QDateTime>
#include <QList>

#include <optional>

// Where the matrix's calendar window stands: around today, or moved to
// another day to look back or ahead. It lives as long as the window that
// shows it and is never saved; streaks and the title keep counting from today.
class CalendarWindowPosition final
{
public:
    // Days a page moves: the whole window, hidden weekdays included, so that
    // pages follow one another without a gap or an overlap.
    static qint64 pageLength(const TrevalinCalendarConfig &calendar);
    // The days a day key's "yyyy-MM-dd" can name; no shown day leaves them.
    static QDate firstDay();
    static QDate lastDay();

    bool followsToday() const { return !m_anchor; }
    // The day that stands where today stands in the window around today.
    QDate anchorDay(QDate today) const;

    // Moves the window `pages` pages (negative: back in time). Returns false,
    // and stays, when the window would show a day outside firstDay..lastDay.
    bool movePages(qint64 pages, const TrevalinCalendarConfig &calendar, QDate today);
    // Puts `day` where today stands, as near as the bounds allow.
    void goTo(QDate day, const TrevalinCalendarConfig &calendar, QDate today);
    void returnToToday() { m_anchor.reset(); }

    // The matrix columns (see visibleDates) around the anchor day.
    QList<QDateTime> visibleDates(const QDateTime &now, const TrevalinCalendarConfig &calendar) const;

    bool operator==(const CalendarWindowPosition &other) const = default;

private:
    void setAnchor(QDate day, QDate today);

    std::optional<QDate> m_anchor; // none: the window follows today, also past midnight
};
