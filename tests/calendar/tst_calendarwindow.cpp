// Moving the calendar window through time: pages follow one another, the
// window never shows a day that a day key cannot name, and back at today it
// follows the days again.
#include "calendar/calendarwindowposition.h"
#include "model/daykeys.h"

#include <QTest>

namespace {

// Every weekday stays visible, so no day is skipped and the tests expect past + 1 + future dates
// in the window: 15 for window(7, 7) and 21 for window(10, 10).
TrevalinCalendarConfig window(qint64 past, qint64 future)
{
    TrevalinCalendarConfig calendar;
    calendar.pastDays = past;
    calendar.futureDays = future;
    calendar.visibleWeekdays = { 1, 2, 3, 4, 5, 6, 7 };
    return calendar;
}

} // namespace

class CalendarWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pagesStayWithinDayKeys_data();
    void pagesStayWithinDayKeys();
    void goToKeepsTheWindowWithinDayKeys_data();
    void goToKeepsTheWindowWithinDayKeys();
    void backAtTodayFollowsTheDays();
};

void CalendarWindowTest::pagesStayWithinDayKeys_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<qint64>("pages");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QDate>("anchor");
    // One page is the whole window, 7 + 1 + 7 = 15 days, so a page back from 2026-12-14 puts the
    // anchor on 2026-11-29.
    QTest::newRow("a page back") << QDate(2026, 12, 14) << qint64(-1) << true << QDate(2026, 11, 29);
    // From 9999-12-09 a page forward anchors on 9999-12-24, and its last visible day is
    // 9999-12-31; one day later the next window would reach into year 10000, so the move is
    // refused.
    QTest::newRow("last page before year 10000")
        << QDate(9999, 12, 9) << qint64(1) << true << QDate(9999, 12, 24);
    QTest::newRow("no page into year 10000")
        << QDate(9999, 12, 10) << qint64(1) << false << QDate(9999, 12, 10);
    // A page back from 1000-01-20 would anchor on 1000-01-05, with its first visible day in year
    // 999, so the position stays put.
    QTest::newRow("no page before year 1000")
        << QDate(1000, 1, 20) << qint64(-1) << false << QDate(1000, 1, 20);
    // The largest qint64 page count must be refused without overflowing, leaving the position on
    // today.
    QTest::newRow("absurd count")
        << QDate(2026, 12, 14) << std::numeric_limits<qint64>::max() << false << QDate(2026, 12, 14);
}

void CalendarWindowTest::pagesStayWithinDayKeys()
{
    QFETCH(QDate, today);
    QFETCH(qint64, pages);
    QFETCH(bool, moved);
    QFETCH(QDate, anchor);
    CalendarWindowPosition position;
    QCOMPARE(position.movePages(pages, window(7, 7), today), moved);
    QCOMPARE(position.anchorDay(today), anchor);
    // A refused move leaves the window following today; a made move detaches it.
    QCOMPARE(position.followsToday(), !moved);
    const QList<QDateTime> dates = position.visibleDates(today.startOfDay(), window(7, 7));
    QCOMPARE(dates.size(), 15);
    QVERIFY(localDate(dates.first()) >= CalendarWindowPosition::firstDay());
    QVERIFY(localDate(dates.last()) <= CalendarWindowPosition::lastDay());
    // Index 7 is the anchor, because seven past days come before it.
    QCOMPARE(localDate(dates.at(7)), anchor);
}

void CalendarWindowTest::goToKeepsTheWindowWithinDayKeys_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("anchor");
    QTest::newRow("an ordinary day") << QDate(2020, 2, 29) << QDate(2020, 2, 29);
    // 1000-01-03 is moved forward to 1000-01-11, so ten past days start the window on 1000-01-01;
    // a late day is moved back the same way so the window ends on 9999-12-31.
    QTest::newRow("too early: the first window") << QDate(1000, 1, 3) << QDate(1000, 1, 11);
    QTest::newRow("too late: the last window") << QDate(9999, 12, 30) << QDate(9999, 12, 21);
}

void CalendarWindowTest::goToKeepsTheWindowWithinDayKeys()
{
    QFETCH(QDate, day);
    QFETCH(QDate, anchor);
    const QDate today(2026, 12, 14);
    CalendarWindowPosition position;
    position.goTo(day, window(10, 10), today);
    QCOMPARE(position.anchorDay(today), anchor);
    const QList<QDateTime> dates = position.visibleDates(today.startOfDay(), window(10, 10));
    QCOMPARE(dates.size(), 21);
    QCOMPARE(localDate(dates.first()), anchor.addDays(-10));
}

void CalendarWindowTest::backAtTodayFollowsTheDays()
{
    const QDate today(2026, 12, 14);
    CalendarWindowPosition position;
    // Each page is 3 + 1 + 3 = 7 days, so two pages back from 2026-12-14 land on 2026-11-30.
    QVERIFY(position.movePages(-2, window(3, 3), today));
    QCOMPARE(position.anchorDay(today), QDate(2026, 11, 30));
    QVERIFY(!position.followsToday());
    // A window moved to other days stays on them past midnight.
    QCOMPARE(position.anchorDay(today.addDays(1)), QDate(2026, 11, 30));

    // Two pages forward come back to exactly today, which makes the window follow the days again.
    QVERIFY(position.movePages(2, window(3, 3), today));
    QVERIFY(position.followsToday());
    QCOMPARE(position.anchorDay(today.addDays(1)), today.addDays(1));

    // goTo behaves the same way: any other day detaches the window, and today reattaches it.
    position.goTo(QDate(2001, 1, 1), window(3, 3), today);
    QVERIFY(!position.followsToday());
    position.goTo(today, window(3, 3), today);
    QVERIFY(position.followsToday());
}

QTEST_GUILESS_MAIN(CalendarWindowTest)
#include "tst_calendarwindow.moc"
