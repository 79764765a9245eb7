/*
 * Checks the configuration rules as pure functions on values built from defaultConfiguration. It
 * covers the default statuses and their names from the built-in catalog, which state ids
 * countsAsProgress treats as progress, how normalizeCalendar clamps the day window and keeps a
 * visible weekday in it, and how upgradeTodayColor moves an old today colour by style revision. It
 * also covers the enums' name conversions and the colour presets with their copy keys. Each paired
 * slot applies one function to a row and compares every field it should change and the fields it
 * should leave alone.
 */
#include "config/trevalinconfig.h"
#include "copy/trevalincopycatalog.h"

#include <QElapsedTimer>
#include <QTest>

using Weekdays = std::set<qint64>;
// Registers std::set<qint64> with the meta-type system so that it can serve as a QTest data
// column.
Q_DECLARE_METATYPE(Weekdays)

namespace {

// A status whose id doubles as its name, with a fixed icon and colour, so that only the meaning
// varies between rows.
TrevalinStatusDefinition status(const QString &id, StatusMeaning meaning)
{
    return { id, id, meaning, StatusSymbolSource::namedIcon, QStringLiteral("star"),
        QStringLiteral("#123456"), {} };
}

QDateTime localNoon(QDate date)
{
    return QDateTime(date, QTime(12, 0), Qt::LocalTime);
}

} // namespace

class ConfigTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultsUseBuiltInNames();
    void progressRule_data();
    void progressRule();
    void normalizeCalendar_data();
    void normalizeCalendar();
    void normalizeHugeWindowIsBoundedAndKeepsStoredValue();
    void todayColorUpgrade_data();
    void todayColorUpgrade();
    void caseNames();
    void presetsAndCopyKeys();
};

void ConfigTest::defaultsUseBuiltInNames()
{
    // The path given is stored unchanged as the data file path.
    const TrevalinConfig config = defaultConfiguration(QStringLiteral("/data/Trevalin.md"));
    QCOMPARE(config.statuses.size(), 3);
    // The default name is the built-in copy text, which reads in English.
    QCOMPARE(config.statuses[0].name, builtInCopyText(QStringLiteral("settings.status.default.inProgress")));
    QCOMPARE(config.statuses[0].name, QStringLiteral("Work in progress"));
    QCOMPARE(config.statuses[1].name, QStringLiteral("Complete"));
    QCOMPARE(config.statuses[2].name, QStringLiteral("No work needed"));
    QCOMPARE(config.statuses[2].fillColorHex, QStringLiteral("#8E8E93"));
    // All seven weekdays are visible; the normalizing rows below show that 1 is Sunday and 7 is
    // Saturday.
    QCOMPARE(config.calendar.visibleWeekdays, Weekdays({ 1, 2, 3, 4, 5, 6, 7 }));
    QCOMPARE(config.calendar.holidayStyle.representation, DayRepresentation::tinted);
    QCOMPARE(config.storage.dataFilePath, QStringLiteral("/data/Trevalin.md"));
    QCOMPARE(config.onboardingCompleted, false);
    // A fresh configuration is already at style revision 2, the revision upgradeTodayColor leaves
    // behind.
    QCOMPARE(config.styleRevision, 2);
    // Every state the defaults define counts as the built-in rule says.
    for (const TrevalinStatusDefinition &definition : config.statuses)
        QCOMPARE(countsAsProgress(definition.id, config.statuses), definition.id != u"not-needed");
}

void ConfigTest::progressRule_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QList<TrevalinStatusDefinition>>("statuses");
    QTest::addColumn<bool>("progress");
    const QList<TrevalinStatusDefinition> none;
    // Without definitions, only the built-in ids in-progress and complete count; empty text,
    // not-needed, unknown ids and a wrong case do not.
    QTest::newRow("empty") << QString() << none << false;
    QTest::newRow("not-needed") << QStringLiteral("not-needed") << none << false;
    QTest::newRow("in-progress without statuses") << QStringLiteral("in-progress") << none << true;
    QTest::newRow("complete without statuses") << QStringLiteral("complete") << none << true;
    QTest::newRow("unknown id") << QStringLiteral("blocked") << none << false;
    QTest::newRow("case matters") << QStringLiteral("Complete") << none << false;
    // A definition decides an unknown id by its meaning: in progress and complete count, while not
    // needed and day only do not.
    QTest::newRow("custom in progress")
        << QStringLiteral("focus") << QList { status(QStringLiteral("focus"), StatusMeaning::inProgress) }
        << true;
    QTest::newRow("custom complete")
        << QStringLiteral("done") << QList { status(QStringLiteral("done"), StatusMeaning::complete) }
        << true;
    QTest::newRow("custom not needed")
        << QStringLiteral("rest") << QList { status(QStringLiteral("rest"), StatusMeaning::notNeeded) }
        << false;
    QTest::newRow("custom day only")
        << QStringLiteral("trip") << QList { status(QStringLiteral("trip"), StatusMeaning::dayOnly) }
        << false;
    // With two definitions of one id, the first decides.
    QTest::newRow("first of two with the same id decides")
        << QStringLiteral("x")
        << QList { status(QStringLiteral("x"), StatusMeaning::dayOnly),
               status(QStringLiteral("x"), StatusMeaning::complete) }
        << false;
    // Built-in ids are decided before definitions: a definition cannot make complete stop
    // counting, nor make not-needed count.
    QTest::newRow("built-in complete wins over a status")
        << QStringLiteral("complete")
        << QList { status(QStringLiteral("complete"), StatusMeaning::notNeeded) } << true;
    QTest::newRow("built-in not-needed wins over a status")
        << QStringLiteral("not-needed")
        << QList { status(QStringLiteral("not-needed"), StatusMeaning::inProgress) } << false;
}

void ConfigTest::progressRule()
{
    QFETCH(QString, state);
    QFETCH(QList<TrevalinStatusDefinition>, statuses);
    QFETCH(bool, progress);
    QCOMPARE(countsAsProgress(state, statuses), progress);
}

void ConfigTest::normalizeCalendar_data()
{
    QTest::addColumn<qint64>("pastDays");
    QTest::addColumn<qint64>("futureDays");
    QTest::addColumn<Weekdays>("weekdays");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<qint64>("expectedPast");
    QTest::addColumn<qint64>("expectedFuture");
    QTest::addColumn<Weekdays>("expectedWeekdays");
    QTest::addColumn<bool>("changed");

    const Weekdays all { 1, 2, 3, 4, 5, 6, 7 };
    const Weekdays workdays { 2, 3, 4, 5, 6 };
    const QDate saturday(2026, 3, 7);
    const QDate wednesday(2026, 3, 11);
    QTest::newRow("defaults unchanged")
        << qint64(7) << qint64(7) << all << wednesday << qint64(7) << qint64(7) << all << false;
    // A negative window is clamped to zero and reported as a change.
    QTest::newRow("negative past")
        << qint64(-3) << qint64(7) << all << wednesday << qint64(0) << qint64(7) << all << true;
    QTest::newRow("negative future")
        << qint64(2) << qint64(-1) << all << wednesday << qint64(2) << qint64(0) << all << true;
    // Weekday numbers outside 1 to 7 are dropped.
    QTest::newRow("out-of-range weekdays dropped")
        << qint64(7) << qint64(7) << Weekdays { 0, 8, 3 } << wednesday << qint64(7) << qint64(7)
        << Weekdays { 3 } << true;
    // With a zero window only today is shown, and today's Saturday, 7, is not in the set, so it is
    // added.
    QTest::newRow("workdays on a Saturday, zero window")
        << qint64(0) << qint64(0) << workdays << saturday << qint64(0) << qint64(0)
        << Weekdays { 2, 3, 4, 5, 6, 7 } << true;
    // An empty set gains today's weekday, 4 for Wednesday, and nothing else.
    QTest::newRow("empty set gains only today")
        << qint64(7) << qint64(7) << Weekdays {} << wednesday << qint64(7) << qint64(7) << Weekdays { 4 }
        << true;
    QTest::newRow("zero window, no weekday")
        << qint64(0) << qint64(0) << Weekdays {} << saturday << qint64(0) << qint64(0) << Weekdays { 7 }
        << true;
    // Two days back from Wednesday reaches Monday, 2, so a visible weekday lies in the window and
    // the set is kept.
    QTest::newRow("Monday two days back is in the window")
        << qint64(2) << qint64(0) << Weekdays { 2 } << wednesday << qint64(2) << qint64(0) << Weekdays { 2 }
        << false;
    // Friday lies outside a window of two days back and none ahead, so Wednesday, 4, is added
    // beside it.
    QTest::newRow("Friday outside a short window")
        << qint64(2) << qint64(0) << Weekdays { 6 } << wednesday << qint64(2) << qint64(0)
        << Weekdays { 4, 6 } << true;
    // Two days ahead of Wednesday reaches Friday, so nothing changes.
    QTest::newRow("Friday two days ahead")
        << qint64(0) << qint64(2) << Weekdays { 6 } << wednesday << qint64(0) << qint64(2) << Weekdays { 6 }
        << false;
}

void ConfigTest::normalizeCalendar()
{
    QFETCH(qint64, pastDays);
    QFETCH(qint64, futureDays);
    QFETCH(Weekdays, weekdays);
    QFETCH(QDate, today);
    QFETCH(qint64, expectedPast);
    QFETCH(qint64, expectedFuture);
    QFETCH(Weekdays, expectedWeekdays);
    QFETCH(bool, changed);

    TrevalinCalendarConfig calendar = defaultConfiguration(QString()).calendar;
    calendar.pastDays = pastDays;
    calendar.futureDays = futureDays;
    calendar.visibleWeekdays = weekdays;
    // A copy taken before the call, to show that the holidays and the weekday style are left
    // alone.
    const TrevalinCalendarConfig untouched = calendar;
    QCOMPARE(::normalizeCalendar(calendar, localNoon(today)), changed);
    QCOMPARE(calendar.pastDays, expectedPast);
    QCOMPARE(calendar.futureDays, expectedFuture);
    QCOMPARE(calendar.visibleWeekdays, expectedWeekdays);
    QCOMPARE(calendar.holidayDates, untouched.holidayDates);
    QCOMPARE(calendar.weekdayStyle, untouched.weekdayStyle);
}

void ConfigTest::normalizeHugeWindowIsBoundedAndKeepsStoredValue()
{
    TrevalinCalendarConfig calendar = defaultConfiguration(QString()).calendar;
    // Windows far beyond a week, one of them at the qint64 limit, with no weekday visible.
    calendar.pastDays = 100000000;
    calendar.futureDays = std::numeric_limits<qint64>::max();
    calendar.visibleWeekdays = {};
    QElapsedTimer timer;
    timer.start();
    QVERIFY(::normalizeCalendar(calendar, localNoon(QDate(2026, 3, 11))));
    // One second bounds the call; a day-by-day walk over this window could not finish within it.
    QVERIFY2(timer.elapsed() < 1000, "the window must not be walked day by day");
    // The stored window values stay as given; only the weekday set gains Wednesday, 4.
    QCOMPARE(calendar.pastDays, 100000000);
    QCOMPARE(calendar.futureDays, std::numeric_limits<qint64>::max());
    QCOMPARE(calendar.visibleWeekdays, Weekdays({ 4 }));
    // A second call finds nothing to change and returns false.
    QVERIFY(!::normalizeCalendar(calendar, localNoon(QDate(2026, 3, 11))));
}

void ConfigTest::todayColorUpgrade_data()
{
    QTest::addColumn<QString>("today");
    QTest::addColumn<std::optional<qint64>>("revision");
    QTest::addColumn<QString>("expectedToday");
    QTest::addColumn<bool>("upgraded");
    const std::optional<qint64> none;
    // The old blue, in either case, with no revision or with revision 1, becomes the yellow.
    QTest::newRow("old blue, no revision")
        << QStringLiteral("#0A84FF") << none << QStringLiteral("#FFD60A") << true;
    QTest::newRow("old blue lower case")
        << QStringLiteral("#0a84ff") << none << QStringLiteral("#FFD60A") << true;
    QTest::newRow("revision 1")
        << QStringLiteral("#0A84FF") << std::optional<qint64>(1) << QStringLiteral("#FFD60A") << true;
    // Without a revision, even an own colour counts as upgraded: the colour is kept but the
    // revision is set.
    QTest::newRow("own colour kept")
        << QStringLiteral("#123456") << none << QStringLiteral("#123456") << true;
    // From revision 2 on nothing is touched, not even the old blue.
    QTest::newRow("revision 2 keeps lower-case blue")
        << QStringLiteral("#0a84ff") << std::optional<qint64>(2) << QStringLiteral("#0a84ff") << false;
    QTest::newRow("later revision")
        << QStringLiteral("#0A84FF") << std::optional<qint64>(5) << QStringLiteral("#0A84FF") << false;
}

void ConfigTest::todayColorUpgrade()
{
    QFETCH(QString, today);
    QFETCH(std::optional<qint64>, revision);
    QFETCH(QString, expectedToday);
    QFETCH(bool, upgraded);
    TrevalinConfig config = defaultConfiguration(QString());
    config.colors.today = today;
    config.styleRevision = revision;
    QCOMPARE(upgradeTodayColor(config), upgraded);
    QCOMPARE(config.colors.today, expectedToday);
    // Upgraded configurations end at revision 2 and the others keep theirs. Every row that is not
    // upgraded carries a revision, so *revision is only read when one is there.
    QCOMPARE(config.styleRevision, upgraded ? 2 : *revision);
    // The selection colour keeps the old blue; the upgrade changes only the today colour.
    QCOMPARE(config.colors.selection, QStringLiteral("#0A84FF"));
}

void ConfigTest::caseNames()
{
    // The meaning is tolerant, the other two are strict and case-sensitive.
    QCOMPARE(statusMeaningFromName(u"inProgress"), StatusMeaning::inProgress);
    QCOMPARE(statusMeaningFromName(u"complete"), StatusMeaning::complete);
    QCOMPARE(statusMeaningFromName(u"notNeeded"), StatusMeaning::notNeeded);
    // Unknown meaning names, a wrong case among them, fall back to dayOnly instead of failing.
    QCOMPARE(statusMeaningFromName(u"custom"), StatusMeaning::dayOnly);
    QCOMPARE(statusMeaningFromName(u"InProgress"), StatusMeaning::dayOnly);
    QCOMPARE(statusMeaningName(StatusMeaning::dayOnly), QStringLiteral("dayOnly"));
    QCOMPARE(statusMeaningName(StatusMeaning::notNeeded), QStringLiteral("notNeeded"));

    QCOMPARE(symbolSourceFromName(u"emoji"), StatusSymbolSource::emoji);
    // sfSymbol reads as namedIcon; unknown and wrongly cased sources give no value.
    QCOMPARE(symbolSourceFromName(u"sfSymbol"), StatusSymbolSource::namedIcon);
    QCOMPARE(symbolSourceFromName(u"image"), std::nullopt);
    QCOMPARE(symbolSourceFromName(u"Emoji"), std::nullopt);

    // Each representation survives a round trip through its name.
    for (const DayRepresentation representation :
        { DayRepresentation::standard, DayRepresentation::tinted, DayRepresentation::dimmed })
        QCOMPARE(representationFromName(representationName(representation)), representation);
    QCOMPARE(representationName(DayRepresentation::dimmed), QStringLiteral("dimmed"));
    // Representation names are case-sensitive, and the empty name gives no value.
    QCOMPARE(representationFromName(u"Tinted"), std::nullopt);
    QCOMPARE(representationFromName(u""), std::nullopt);
}

void ConfigTest::presetsAndCopyKeys()
{
    QCOMPARE(representationCopyKey(DayRepresentation::tinted),
        QStringLiteral("settings.calendar.representation.tinted"));
    // The list compare also checks the order of the five presets.
    const QList<TrevalinColorPreset> expected {
        { QStringLiteral("color.green"), QStringLiteral("#34C759") },
        { QStringLiteral("color.orange"), QStringLiteral("#FF9500") },
        { QStringLiteral("color.red"), QStringLiteral("#FF3B30") },
        { QStringLiteral("color.yellow"), QStringLiteral("#FFD60A") },
        { QStringLiteral("color.blue"), QStringLiteral("#0A84FF") },
    };
    QCOMPARE(colorPresets(), expected);
    // Every preset's copy key must exist in the built-in catalog, and a failure names the key.
    for (const TrevalinColorPreset &preset : colorPresets())
        QVERIFY2(builtInCopyCatalog().strings.contains(preset.copyKey), qPrintable(preset.copyKey));
}

QTEST_GUILESS_MAIN(ConfigTest)
#include "tst_config.moc"
