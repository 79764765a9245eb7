/*
 * Checks the day-key helpers under a fixed time zone. Keys are zero-padded local calendar dates
 * and are parsed strictly back to the local start of the day. Other cases add calendar days across
 * daylight-saving changes, handle a day that begins after a midnight gap, and number weekdays from
 * Sunday. The test case holds a Berlin guard for its whole run, and single tests nest other guards
 * inside it, so expected values hold whatever zone the process started in. Many checks compare the
 * date and instant forms, or parse and then render, so both directions must agree.
 */
#include "model/daykeys.h"
#include "support/timezoneguard.h"

#include <QTest>
#include <QTimeZone>

#include <ctime>

namespace {

// Builds a wall-clock time in the process's local zone, which is Berlin while the guard is held.
// The default arguments give local midnight.
QDateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

} // namespace

class DayKeysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The cases below are written for Berlin's calendar, whatever TZ the run has.
    void initTestCase() { m_berlin.emplace("Europe/Berlin"); }
    // Releasing the guard undoes its zone change. The nested guards below are expected to behave
    // the same way.
    void cleanupTestCase() { m_berlin.reset(); }
    void keyCoversTheWholeLocalDay_data();
    void keyCoversTheWholeLocalDay();
    void instantsInOtherSpecsUseTheLocalDay();
    void parseAcceptsOnlyStrictKeys_data();
    void parseAcceptsOnlyStrictKeys();
    void parsedKeyIsLocalMidnightAndRoundTrips();
    void addingCalendarDaysAcrossDaylightSaving_data();
    void addingCalendarDaysAcrossDaylightSaving();
    void dayStartingAfterMidnightGap();
    void timeZoneChangeTakesEffectAtNextCall();
    void addingOutOfRangeKeepsTheDay();
    void weekdayNumbersStartOnSunday_data();
    void weekdayNumbersStartOnSunday();

private:
    // The guard is held in an optional so that the zone is set in initTestCase and released in
    // cleanupTestCase rather than at construction.
    std::optional<TimeZoneGuard> m_berlin;
};

void DayKeysTest::keyCoversTheWholeLocalDay_data()
{
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<QString>("key");
    // Every row expects one key for instants across a single local day, including both edges. The
    // row for year 987 expects four digits with a leading zero.
    QTest::newRow("midnight") << local(2026, 3, 7) << QStringLiteral("2026-03-07");
    QTest::newRow("noon") << local(2026, 3, 7, 12) << QStringLiteral("2026-03-07");
    QTest::newRow("last second") << local(2026, 3, 7, 23, 59, 59) << QStringLiteral("2026-03-07");
    QTest::newRow("second before midnight") << local(2026, 3, 8).addSecs(-1) << QStringLiteral("2026-03-07");
    QTest::newRow("year start") << local(2026, 1, 1) << QStringLiteral("2026-01-01");
    QTest::newRow("small year") << local(987, 6, 5, 4) << QStringLiteral("0987-06-05");
    // On the spring-forward day, 03:30 exists after the jump and still belongs to that day.
    QTest::newRow("spring-forward day") << local(2026, 3, 29, 3, 30) << QStringLiteral("2026-03-29");
}

void DayKeysTest::keyCoversTheWholeLocalDay()
{
    QFETCH(QDateTime, instant);
    QFETCH(QString, key);
    QCOMPARE(dayKey(instant), key);
    // The date overload must give the same key as the instant overload.
    QCOMPARE(dayKey(instant.date()), key);
}

void DayKeysTest::instantsInOtherSpecsUseTheLocalDay()
{
    // 23:30 UTC on 7 March is already 8 March in Berlin (UTC+1).
    const QDateTime utc(QDate(2026, 3, 7), QTime(23, 30), Qt::UTC);
    QCOMPARE(dayKey(utc), QStringLiteral("2026-03-08"));
    // 00:30 at +10:00 on 8 March is 14:30 UTC on 7 March, which is 15:30 on 7 March in Berlin, so
    // the key names the 7th.
    const QDateTime offset(QDate(2026, 3, 8), QTime(0, 30), QTimeZone(10 * 3600));
    QCOMPARE(dayKey(offset), QStringLiteral("2026-03-07"));
    // An invalid QDateTime gives an empty key rather than a date.
    QCOMPARE(dayKey(QDateTime()), QString());
}

// Only texts made of a four-digit year, a two-digit month and a two-digit day, in ASCII digits,
// with no sign or padding, that name a real calendar date are accepted.
void DayKeysTest::parseAcceptsOnlyStrictKeys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: refused
    QTest::newRow("plain") << QStringLiteral("2026-02-03") << QDate(2026, 2, 3);
    QTest::newRow("leap day") << QStringLiteral("2024-02-29") << QDate(2024, 2, 29);
    QTest::newRow("early year") << QStringLiteral("0987-06-05") << QDate(987, 6, 5);
    QTest::newRow("30 February") << QStringLiteral("2026-02-30") << QDate();
    QTest::newRow("29 February, no leap year") << QStringLiteral("2026-02-29") << QDate();
    QTest::newRow("month 13") << QStringLiteral("2026-13-01") << QDate();
    QTest::newRow("month 0") << QStringLiteral("2026-00-10") << QDate();
    QTest::newRow("day 0") << QStringLiteral("2026-01-00") << QDate();
    // QDate has no year zero, so "0000" is refused even though it has the right shape.
    QTest::newRow("year 0") << QStringLiteral("0000-01-01") << QDate();
    QTest::newRow("empty") << QString() << QDate();
    QTest::newRow("short parts") << QStringLiteral("2026-2-3") << QDate();
    QTest::newRow("short parts padded") << QStringLiteral("2026-2-03 ") << QDate();
    QTest::newRow("leading space") << QStringLiteral(" 2026-02-03") << QDate();
    QTest::newRow("trailing space") << QStringLiteral("2026-02-03 ") << QDate();
    QTest::newRow("trailing text") << QStringLiteral("2026-02-03T00:00") << QDate();
    QTest::newRow("slashes") << QStringLiteral("2026/02/03") << QDate();
    QTest::newRow("signed year") << QStringLiteral("+026-02-03") << QDate();
    QTest::newRow("signed month") << QStringLiteral("2026-+2-03") << QDate();
    QTest::newRow("full-width digits") << QStringLiteral("２０２６-02-03") << QDate();
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("٢٠٢٦-02-03") << QDate();
}

void DayKeysTest::parseAcceptsOnlyStrictKeys()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const std::optional<QDateTime> parsed = parseDayKey(text);
    const std::optional<QDate> parsedDate = parseDayKeyDate(text);
    // Both parsers must accept and refuse exactly the same texts, and accepted texts must give the
    // expected date.
    QCOMPARE(parsed.has_value(), date.isValid());
    QCOMPARE(parsedDate.has_value(), date.isValid());
    if (date.isValid()) {
        QCOMPARE(*parsedDate, date);
        QCOMPARE(parsed->date(), date);
    }
}

void DayKeysTest::parsedKeyIsLocalMidnightAndRoundTrips()
{
    // Parsing yields the instant at which local midnight falls. In Berlin's winter time (UTC+1)
    // that is 23:00 UTC the day before. Rendering that instant gives back the same key, and
    // startOfLocalDay of any time on that day lands on the same instant.
    const std::optional<QDateTime> start = parseDayKey(u"2026-02-03");
    QVERIFY(start);
    QCOMPARE(start->toLocalTime(), local(2026, 2, 3));
    QCOMPARE(start->toUTC(), QDateTime(QDate(2026, 2, 2), QTime(23, 0), Qt::UTC));
    QCOMPARE(dayKey(*start), QStringLiteral("2026-02-03"));
    QCOMPARE(startOfLocalDay(local(2026, 2, 3, 17, 45)), *start);
}

void DayKeysTest::addingCalendarDaysAcrossDaylightSaving_data()
{
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<int>("days");
    QTest::addColumn<QDateTime>("expected");
    // hoursBetweenStarts is the real elapsed time between the start of the input's day and the
    // result. It is 23 when the spring day loses an hour and 25 when the autumn day repeats one.
    QTest::addColumn<int>("hoursBetweenStarts");
    // Berlin: summer time from 29 March 2026, winter time from 25 October 2026.
    QTest::newRow("back over spring change") << local(2026, 3, 30, 10) << -1 << local(2026, 3, 29) << 23;
    QTest::newRow("back over autumn change") << local(2026, 10, 26, 0, 30) << -1 << local(2026, 10, 25) << 25;
    QTest::newRow("forward over spring change")
        << local(2026, 3, 29, 23, 59) << 1 << local(2026, 3, 30) << 23;
    // Seven days back across the spring change is 7 × 24 = 168 hours minus the lost hour, which
    // gives 167.
    QTest::newRow("a week back") << local(2026, 4, 2, 8) << -7 << local(2026, 3, 26) << 167;
    QTest::newRow("zero days") << local(2026, 10, 25, 18) << 0 << local(2026, 10, 25) << 0;
    // From 31 December 2024, 31 days reach 31 January and 28 more reach 28 February 2025, which is
    // not a leap year. The sixtieth day is therefore 1 March, with no clock change on the way, so
    // the elapsed time is exactly 60 × 24 hours.
    QTest::newRow("leap year end") << local(2024, 12, 31, 12) << 60 << local(2025, 3, 1) << 60 * 24;
}

void DayKeysTest::addingCalendarDaysAcrossDaylightSaving()
{
    QFETCH(QDateTime, instant);
    QFETCH(int, days);
    QFETCH(QDateTime, expected);
    QFETCH(int, hoursBetweenStarts);
    // dayByAdding counts calendar days and returns the start of the resulting local day. In Berlin
    // that start is always midnight, and the distance is measured from start to start, not from
    // the input's time of day.
    const QDateTime result = dayByAdding(days, instant);
    QCOMPARE(result, expected);
    QCOMPARE(result.time(), QTime(0, 0));
    // abs turns backward rows into positive hour counts, so the data can list them as positive.
    const qint64 seconds = std::abs(startOfLocalDay(instant).secsTo(result));
    QCOMPARE(seconds, qint64(hoursBetweenStarts) * 3600);
}

void DayKeysTest::dayStartingAfterMidnightGap()
{
    // São Paulo moved its clocks from 00:00 to 01:00 on 4 November 2018, so
    // that day started at 01:00 local time.
    const TimeZoneGuard zone("America/Sao_Paulo");
    const std::optional<QDateTime> start = parseDayKey(u"2018-11-04");
    QVERIFY(start);
    // The parsed start is the first instant that exists on that day, 01:00. At São Paulo's UTC−3
    // this is 03:00 UTC.
    QCOMPARE(start->time(), QTime(1, 0));
    QCOMPARE(dayKey(*start), QStringLiteral("2018-11-04"));
    // Adding one day from noon on the previous day lands on the same 01:00 start. Stepping back
    // one day from that start reaches the previous day's key.
    QCOMPARE(dayByAdding(1, local(2018, 11, 3, 12)), *start);
    QCOMPARE(dayKey(dayByAdding(-1, *start)), QStringLiteral("2018-11-03"));
    QCOMPARE(start->toUTC(), QDateTime(QDate(2018, 11, 4), QTime(3, 0), Qt::UTC));
}

void DayKeysTest::timeZoneChangeTakesEffectAtNextCall()
{
    // One UTC noon falls on different local dates. At +14 it is 02:00 on 2 June, a Tuesday, which
    // is number 3 when Sunday counts as 1. At −11 it is 01:00 on 1 June.
    const QDateTime instant(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    {
        const TimeZoneGuard zone("Pacific/Kiritimati"); // UTC+14
        QCOMPARE(dayKey(instant), QStringLiteral("2026-06-02"));
        QCOMPARE(weekdayNumber(instant), 3);
    }
    {
        const TimeZoneGuard zone("Pacific/Pago_Pago"); // UTC-11
        QCOMPARE(dayKey(instant), QStringLiteral("2026-06-01"));
        // At UTC−11, local midnight on 1 June is 11:00 UTC.
        QCOMPARE(parseDayKey(u"2026-06-01")->toUTC(), QDateTime(QDate(2026, 6, 1), QTime(11, 0), Qt::UTC));
    }
    // Once both inner guards are gone, Berlin is in force again. Summer time makes UTC noon 14:00
    // on 1 June, and the TZ check confirms that the outer setting came back.
    QCOMPARE(dayKey(instant), QStringLiteral("2026-06-01"));
    QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Berlin"));
}

void DayKeysTest::addingOutOfRangeKeepsTheDay()
{
    const QDateTime instant = local(2026, 3, 7, 15);
    // A day count too large to reach any representable date leaves the day unchanged and returns
    // its start, in both directions.
    QCOMPARE(dayByAdding(std::numeric_limits<qint64>::max(), instant), local(2026, 3, 7));
    QCOMPARE(dayByAdding(std::numeric_limits<qint64>::min(), instant), local(2026, 3, 7));
}

// Weekdays are numbered 1 for Sunday through 7 for Saturday. 8 March 2026 is a Sunday.
void DayKeysTest::weekdayNumbersStartOnSunday_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("number");
    QTest::newRow("Sunday") << QDate(2026, 3, 8) << 1;
    QTest::newRow("Monday") << QDate(2026, 3, 9) << 2;
    QTest::newRow("Friday") << QDate(2026, 3, 13) << 6;
    QTest::newRow("Saturday") << QDate(2026, 3, 7) << 7;
}

void DayKeysTest::weekdayNumbersStartOnSunday()
{
    QFETCH(QDate, date);
    QFETCH(int, number);
    QCOMPARE(weekdayNumber(date), number);
    // The instant overload must give the same number right up to the last second of the local day,
    // 86 399 seconds after its start.
    QCOMPARE(weekdayNumber(date.startOfDay().addSecs(86399)), number);
}

QTEST_GUILESS_MAIN(DayKeysTest)
#include "tst_daykeys.moc"
