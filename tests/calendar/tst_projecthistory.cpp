// The history view's year heatmap and figures: the week layout of a year for
// every weekday it can start on, and the counts over gaps, hidden weekdays,
// holidays and days marked ahead of today.
#include "calendar/heatmaplayout.h"
#include "calendar/projecthistory.h"
#include "config/trevalinconfig.h"
#include "model/daykeys.h"

#include <QTest>

using namespace Qt::StringLiterals;

using DayMarks = QMap<QString, QString>; // day key -> "1", "0" or "c"

namespace {

// Status id for progress entries, the ones marked "1".
const QString inProgress = u"in-progress"_s;

// Day keys with "1" for progress, "0" for a zero day with a note, "c" for a status from the configuration.
TrackedProject projectWith(const DayMarks &days)
{
    // The project starts with no entries; the loop below adds one entry per key.
    TrackedProject project { QUuid::createUuid(), u"Thesis"_s, std::nullopt, {} };
    for (auto day = days.cbegin(); day != days.cend(); ++day) {
        // "1" gets the in-progress status, "c" the configured status, and any other mark gets no
        // status with the note "rested".
        if (day.value() == u"1")
            project.entries.insert(day.key(), DayEntry { DayState { inProgress }, {} });
        else if (day.value() == u"c")
            project.entries.insert(day.key(), DayEntry { DayState { u"done-custom"_s }, {} });
        else
            project.entries.insert(day.key(), DayEntry { DayState {}, u"rested"_s });
    }
    return project;
}

// The only configured status: "done-custom", with a complete meaning.
QList<TrevalinStatusDefinition> statuses()
{
    TrevalinStatusDefinition custom;
    custom.id = u"done-custom"_s;
    custom.meaning = StatusMeaning::complete;
    return { custom };
}

// A calendar with all seven weekdays visible, which yearDays then narrows.
TrevalinCalendarConfig everyDay()
{
    TrevalinCalendarConfig calendar;
    calendar.visibleWeekdays = { 1, 2, 3, 4, 5, 6, 7 };
    return calendar;
}

} // namespace

class TestProjectHistory final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutOfAYear_data();
    void layoutOfAYear();
    void everyDayHasOneCell_data();
    void everyDayHasOneCell();
    void layoutOutsideTheCalendar();
    void summary_data();
    void summary();
    void monthShares_data();
    void monthShares();
    void yearDays();
};

// Leading days are the empty cells before 1 January in the first column. The cell count is leading
// days plus days in the year, filled column by column in rows of 7. For example 2025 with weeks
// from Monday: 2 + 365 = 367 cells, so 53 columns, and the last day sits at index 366, column 52,
// row 2.
void TestProjectHistory::layoutOfAYear_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("firstDayOfWeek");
    QTest::addColumn<int>("leadingDays");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("lastColumn");
    QTest::addColumn<int>("lastRow");

    // 2024 to 2030 start on Monday to Sunday in turn (2024 is a leap year).
    QTest::newRow("2024 starts Monday, weeks from Monday, leap")
        << 2024 << int(Qt::Monday) << 0 << 53 << 52 << 1;
    // 2025 starts on a Wednesday, two days after Monday, so it has two leading days.
    QTest::newRow("2025 starts Wednesday") << 2025 << int(Qt::Monday) << 2 << 53 << 52 << 2;
    QTest::newRow("2026 starts Thursday") << 2026 << int(Qt::Monday) << 3 << 53 << 52 << 3;
    QTest::newRow("2027 starts Friday") << 2027 << int(Qt::Monday) << 4 << 53 << 52 << 4;
    QTest::newRow("2022 starts Saturday") << 2022 << int(Qt::Monday) << 5 << 53 << 52 << 5;
    QTest::newRow("2023 starts Sunday") << 2023 << int(Qt::Monday) << 6 << 53 << 52 << 6;
    QTest::newRow("2030 starts Tuesday") << 2030 << int(Qt::Monday) << 1 << 53 << 52 << 1;
    // A leap year that begins on the week's last day spills into a 54th column.
    QTest::newRow("2040 leap, starts Sunday, weeks from Monday")
        << 2040 << int(Qt::Monday) << 6 << 54 << 53 << 0;
    // With weeks from Sunday, Saturday is six days in, so 6 + 366 = 372 cells, one more than 53
    // columns hold, and 31 December lands alone in column 53, row 0.
    QTest::newRow("2028 leap, starts Saturday, weeks from Sunday")
        << 2028 << int(Qt::Sunday) << 6 << 54 << 53 << 0;
    // The same year with weeks from Monday has five leading days, and 5 + 366 = 371 fills exactly
    // 53 columns, ending on row 6.
    QTest::newRow("2028 leap, starts Saturday, weeks from Monday")
        << 2028 << int(Qt::Monday) << 5 << 53 << 52 << 6;
    // 2000 is divisible by 400, so it is a leap year with 366 days.
    QTest::newRow("2000 leap century, starts Saturday") << 2000 << int(Qt::Sunday) << 6 << 54 << 53 << 0;
    // 1900 is divisible by 100 but not by 400, so it has only 365 days.
    QTest::newRow("1900 not leap, starts Monday") << 1900 << int(Qt::Sunday) << 1 << 53 << 52 << 1;
}

void TestProjectHistory::layoutOfAYear()
{
    QFETCH(int, year);
    QFETCH(int, firstDayOfWeek);
    QFETCH(int, leadingDays);
    QFETCH(int, columns);
    QFETCH(int, lastColumn);
    QFETCH(int, lastRow);

    const HeatmapLayout layout = heatmapLayout(year, Qt::DayOfWeek(firstDayOfWeek));
    QCOMPARE(layout.leadingDays, leadingDays);
    QCOMPARE(layout.columns, columns);
    // 1 January always sits in column 0, on the row after the leading days.
    QCOMPARE(layout.cellOf(QDate(year, 1, 1)), (HeatmapLayout::Cell { 0, leadingDays }));
    QCOMPARE(layout.cellOf(QDate(year, 12, 31)), (HeatmapLayout::Cell { lastColumn, lastRow }));
    // The week straddling the new year: its cells before 1 January and
    // after 31 December are empty, the rest of the first column is the year's.
    for (int row = 0; row < leadingDays; ++row)
        QCOMPARE(layout.dateAt(0, row), std::nullopt);
    QCOMPARE(layout.dateAt(0, leadingDays), QDate(year, 1, 1));
    for (int row = lastRow + 1; row < 7; ++row)
        QCOMPARE(layout.dateAt(lastColumn, row), std::nullopt);
    // Cells outside the columns, and days of the neighbouring years, have no counterpart in the
    // layout.
    QCOMPARE(layout.dateAt(columns, 0), std::nullopt);
    QCOMPARE(layout.dateAt(-1, 0), std::nullopt);
    QCOMPARE(layout.cellOf(QDate(year + 1, 1, 1)), std::nullopt);
    QCOMPARE(layout.cellOf(QDate(year - 1, 12, 31)), std::nullopt);
    QCOMPARE(layout.monthColumn(1), 0);
    QCOMPARE(layout.weekdayOfRow(0), Qt::DayOfWeek(firstDayOfWeek));
}

void TestProjectHistory::everyDayHasOneCell_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("firstDayOfWeek");
    // Four years, two of them leap and 2100 a century that is not, each with three week starts:
    // twelve rows.
    for (int year : { 2023, 2024, 2028, 2100 }) {
        for (int weekday : { int(Qt::Monday), int(Qt::Sunday), int(Qt::Saturday) })
            QTest::addRow("%d from %d", year, weekday) << year << weekday;
    }
}

void TestProjectHistory::everyDayHasOneCell()
{
    QFETCH(int, year);
    QFETCH(int, firstDayOfWeek);
    const HeatmapLayout layout = heatmapLayout(year, Qt::DayOfWeek(firstDayOfWeek));
    int days = 0;
    // Walking every cell checks three things: each date sits on its row's weekday, cellOf inverts
    // dateAt, and the count of dates equals the year's length, so no day is missing or doubled.
    for (int column = 0; column < layout.columns; ++column) {
        for (int row = 0; row < HeatmapLayout::rows; ++row) {
            const std::optional<QDate> date = layout.dateAt(column, row);
            if (!date)
                continue;
            ++days;
            QCOMPARE(date->dayOfWeek(), int(layout.weekdayOfRow(row)));
            QCOMPARE(layout.cellOf(*date), (HeatmapLayout::Cell { column, row }));
        }
    }
    QCOMPARE(days, QDate(year, 1, 1).daysInYear());
}

void TestProjectHistory::layoutOutsideTheCalendar()
{
    // Years 0 and 10000 give an empty layout with no columns, and lookups in it find nothing.
    QCOMPARE(heatmapLayout(0, Qt::Monday).columns, 0);
    QCOMPARE(heatmapLayout(10000, Qt::Monday).columns, 0);
    QCOMPARE(heatmapLayout(0, Qt::Monday).dateAt(0, 0), std::nullopt);
    QCOMPARE(heatmapLayout(0, Qt::Monday).cellOf(QDate(1, 1, 1)), std::nullopt);
}

void TestProjectHistory::summary_data()
{
    QTest::addColumn<DayMarks>("days");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("current");
    QTest::addColumn<std::optional<HistoryRun>>("longest");
    QTest::addColumn<int>("thisMonth");
    QTest::addColumn<int>("thisYear");
    QTest::addColumn<int>("ever");

    // 2026-03-10 is a Tuesday, and it is "today" for every row below except the new-year row.
    const QDate today(2026, 3, 10);
    QTest::newRow("no entries") << DayMarks {} << today << 0 << std::optional<HistoryRun>() << 0 << 0 << 0;
    // The progress runs are 1–3 March (3 days), 5 March (1 day) and 9–10 March (2 days). The
    // current streak is the 2 days ending today, and the longest run is the oldest one.
    QTest::newRow("a gap splits the runs, the longer one is older")
        << DayMarks { { u"2026-03-01"_s, u"1"_s }, { u"2026-03-02"_s, u"1"_s }, { u"2026-03-03"_s, u"1"_s },
               { u"2026-03-05"_s, u"1"_s }, { u"2026-03-09"_s, u"1"_s }, { u"2026-03-10"_s, u"1"_s } }
        << today << 2 << std::optional(HistoryRun { QDate(2026, 3, 1), QDate(2026, 3, 3), 3 }) << 6 << 6 << 6;
    // Both runs last 2 days, so the one in January 2026 is chosen. The last progress day is 8
    // January, so there is no current streak.
    QTest::newRow("equal runs: the latest is shown")
        << DayMarks { { u"2025-06-01"_s, u"1"_s }, { u"2025-06-02"_s, u"1"_s }, { u"2026-01-07"_s, u"1"_s },
               { u"2026-01-08"_s, u"1"_s } }
        << today << 0 << std::optional(HistoryRun { QDate(2026, 1, 7), QDate(2026, 1, 8), 2 }) << 0 << 2 << 4;
    // The zero day on the 9th leaves two one-day runs, and the later one, on the 10th, is the run
    // reported.
    QTest::newRow("a zero day with a note breaks a run and is no progress")
        << DayMarks { { u"2026-03-08"_s, u"1"_s }, { u"2026-03-09"_s, u"0"_s }, { u"2026-03-10"_s, u"1"_s } }
        << today << 1 << std::optional(HistoryRun { QDate(2026, 3, 10), QDate(2026, 3, 10), 1 }) << 2 << 2
        << 2;
    // Here the "c" day is treated as progress, so 8–9 March form one run.
    QTest::newRow("a configured status counts as progress")
        << DayMarks { { u"2026-03-08"_s, u"c"_s }, { u"2026-03-09"_s, u"1"_s } } << today << 2
        << std::optional(HistoryRun { QDate(2026, 3, 8), QDate(2026, 3, 9), 2 }) << 2 << 2 << 2;
    // Only 10 March is counted; the days on 11 and 12 March and in 2027 come after today.
    QTest::newRow("days marked ahead of today do not count")
        << DayMarks { { u"2026-03-10"_s, u"1"_s }, { u"2026-03-11"_s, u"1"_s }, { u"2026-03-12"_s, u"1"_s },
               { u"2027-01-01"_s, u"1"_s } }
        << today << 1 << std::optional(HistoryRun { QDate(2026, 3, 10), QDate(2026, 3, 10), 1 }) << 1 << 1
        << 1;
    // Today is 2026-01-02 and not marked, yet the current streak is 3, because the run ends
    // yesterday. Only 1 January falls in this month and this year.
    QTest::newRow("a run across the new year")
        << DayMarks { { u"2025-12-30"_s, u"1"_s }, { u"2025-12-31"_s, u"1"_s }, { u"2026-01-01"_s, u"1"_s } }
        << QDate(2026, 1, 2) << 3 << std::optional(HistoryRun { QDate(2025, 12, 30), QDate(2026, 1, 1), 3 })
        << 1 << 1 << 3;
    // 29 February 2024 links 28 February and 1 March into one run of 3.
    QTest::newRow("a run across 29 February")
        << DayMarks { { u"2024-02-28"_s, u"1"_s }, { u"2024-02-29"_s, u"1"_s }, { u"2024-03-01"_s, u"1"_s } }
        << today << 0 << std::optional(HistoryRun { QDate(2024, 2, 28), QDate(2024, 3, 1), 3 }) << 0 << 0
        << 3;
    // Keys with trailing text, or that name no date at all, are ignored; only 2026-03-09 counts.
    QTest::newRow("keys that name no day are skipped")
        << DayMarks { { u"2026-03-09"_s, u"1"_s }, { u"2026-03-09x"_s, u"1"_s }, { u"someday"_s, u"1"_s } }
        << today << 1 << std::optional(HistoryRun { QDate(2026, 3, 9), QDate(2026, 3, 9), 1 }) << 1 << 1 << 1;
}

void TestProjectHistory::summary()
{
    QFETCH(DayMarks, days);
    QFETCH(QDate, today);
    QFETCH(int, current);
    QFETCH(std::optional<HistoryRun>, longest);
    QFETCH(int, thisMonth);
    QFETCH(int, thisYear);
    QFETCH(int, ever);

    const ProjectHistorySummary summary = ProjectHistory(projectWith(days), today, statuses()).summary();
    QCOMPARE(summary.currentStreak, current);
    QCOMPARE(summary.longestRun, longest);
    QCOMPARE(summary.daysThisMonth, thisMonth);
    QCOMPARE(summary.daysThisYear, thisYear);
    QCOMPARE(summary.daysEver, ever);
}

// These rows show weekday 1 as Sunday: the workdays set {2..6} covers Monday to Friday, and 1
// February 2026, a Sunday, drops out when only those are visible.
void TestProjectHistory::monthShares_data()
{
    QTest::addColumn<DayMarks>("days");
    QTest::addColumn<QList<qint64>>("visibleWeekdays");
    QTest::addColumn<QStringList>("holidays");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("counted");
    QTest::addColumn<int>("progress");

    const QList<qint64> all { 1, 2, 3, 4, 5, 6, 7 };
    const QList<qint64> workdays { 2, 3, 4, 5, 6 };
    // Today is 2026-03-10. February 2026 has 28 days, 20 of them Monday to Friday.
    const DayMarks february { { u"2026-02-01"_s, u"1"_s }, { u"2026-02-02"_s, u"1"_s },
        { u"2026-02-03"_s, u"1"_s }, { u"2026-02-16"_s, u"1"_s } };
    // With every weekday visible, all 28 February days are counted, and all 4 marked days are
    // progress.
    QTest::newRow("every weekday counts") << february << all << QStringList {} << 2 << 28 << 4;
    // Hiding weekends leaves 20 counted days; the progress on Sunday 1 February drops out, leaving
    // 3.
    QTest::newRow("hidden weekends are not counted, a Sunday's progress is left out of the share")
        << february << workdays << QStringList {} << 2 << 20 << 3;
    // Monday 16 February is a holiday, so it drops from both counts: 19 counted days, 2 progress
    // days.
    QTest::newRow("a holiday is not counted")
        << february << workdays << QStringList { u"2026-02-16"_s } << 2 << 19 << 2;
    QTest::newRow("a holiday key that is no day changes nothing")
        << february << workdays << QStringList { u"16.02.2026"_s } << 2 << 20 << 3;
    // The first entry is 20 January, so January counts 20–31, which is 12 days.
    QTest::newRow("days before the first entry are not counted")
        << DayMarks { { u"2026-01-20"_s, u"1"_s } } << all << QStringList {} << 1 << 12 << 1;
    // In March only days 1–10 are counted, because today is the 10th.
    QTest::newRow("the current month counts up to today")
        << DayMarks { { u"2026-01-01"_s, u"1"_s }, { u"2026-03-10"_s, u"1"_s } } << all << QStringList {} << 3
        << 10 << 1;
    QTest::newRow("future months count nothing, even when marked ahead")
        << DayMarks { { u"2026-01-01"_s, u"1"_s }, { u"2026-04-02"_s, u"1"_s } } << all << QStringList {} << 4
        << 0 << 0;
    // The first entry is a zero day in December 2025, so all 31 January days count, even though
    // January's own entries start on the 5th.
    QTest::newRow("a month with a gap")
        << DayMarks { { u"2025-12-01"_s, u"0"_s }, { u"2026-01-05"_s, u"1"_s }, { u"2026-01-06"_s, u"1"_s } }
        << all << QStringList {} << 1 << 31 << 2;
}

void TestProjectHistory::monthShares()
{
    QFETCH(DayMarks, days);
    QFETCH(QList<qint64>, visibleWeekdays);
    QFETCH(QStringList, holidays);
    QFETCH(int, month);
    QFETCH(int, counted);
    QFETCH(int, progress);

    TrevalinCalendarConfig calendar;
    calendar.visibleWeekdays = std::set<qint64>(visibleWeekdays.cbegin(), visibleWeekdays.cend());
    calendar.holidayDates = holidays;
    const QList<MonthShare> shares
        = ProjectHistory(projectWith(days), QDate(2026, 3, 10), statuses()).monthShares(2026, calendar);
    QCOMPARE(shares.size(), 12);
    const MonthShare share = shares.at(month - 1);
    QCOMPARE(share.month, month);
    QCOMPARE(share.countedDays, counted);
    QCOMPARE(share.progressDays, progress);
    // With nothing counted there is no share; otherwise it is progress over counted, for example 3
    // / 20 = 0.15.
    if (counted == 0)
        QCOMPARE(share.share(), std::nullopt);
    else
        QCOMPARE(share.share(), std::optional(double(progress) / double(counted)));
}

void TestProjectHistory::yearDays()
{
    TrevalinCalendarConfig calendar = everyDay();
    calendar.visibleWeekdays.erase(1); // Sundays hidden
    calendar.holidayDates = { u"2026-01-01"_s };
    // The 31 December 2025 entry lies outside the year, and 11 March comes after today, 10 March.
    const TrackedProject project = projectWith({ { u"2026-01-01"_s, u"1"_s }, { u"2026-01-02"_s, u"0"_s },
        { u"2026-03-11"_s, u"1"_s }, { u"2025-12-31"_s, u"1"_s } });
    const QList<HistoryDay> days
        = ProjectHistory(project, QDate(2026, 3, 10), statuses()).yearDays(2026, calendar);
    // 2026 is not a leap year, so one entry for each of its 365 days.
    QCOMPARE(days.size(), 365);
    // 1 January is a holiday and still carries its progress.
    QCOMPARE(days.first(), (HistoryDay { QDate(2026, 1, 1), true, true, false, false, false, true }));
    QCOMPARE(days.at(1), (HistoryDay { QDate(2026, 1, 2), false, true, true, false, false, false }));
    QCOMPARE(days.at(3),
        (HistoryDay { QDate(2026, 1, 4), false, false, false, false, true, false })); // a Sunday
    // Marked ahead: shown as an entry, not as progress.
    QCOMPARE(days.at(69), (HistoryDay { QDate(2026, 3, 11), false, true, false, true, false, false }));
    QCOMPARE(days.last().date, QDate(2026, 12, 31));
    QVERIFY(days.last().future);
    // Only 1 January counts as progress: 2 January is a zero day, 11 March is ahead of today, and
    // the 2025 entry is outside the year.
    int progress = 0;
    for (const HistoryDay &day : days)
        progress += day.progress ? 1 : 0;
    QCOMPARE(progress, 1);
}

QTEST_GUILESS_MAIN(TestProjectHistory)
#include "tst_projecthistory.moc"
