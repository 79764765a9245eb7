// Streak lengths walk the history map instead of looking every day up; these
// cases pin the walk to the plain day-by-day rule, especially where keys that
// name no day sit between real ones. The store keeps each project's streak
// between clicks; its counts must equal a fresh count after every change.
#include "calendar/streaks.h"
#include "model/daykeys.h"
#include "support/core/storefixture.h"
#include "support/timezoneguard.h"

#include <ctime>

#include <QRandomGenerator>
#include <QTest>

using DayStates = QMap<QString, QString>; // day key -> state

namespace {

// State string for every run these cases build; each expectation relies on it counting as progress
// even when no custom statuses are passed.
const QString inProgress = QStringLiteral("in-progress");

// The rule as stated: look each day up by its key until one is not progress.
int referenceStreak(const TrackedProject &project, const QDateTime &date,
    const QList<TrevalinStatusDefinition> &statuses)
{
    // True only when the exact key dayKey gives for the day is present and its state counts as
    // progress; keys that merely resemble a day key are never looked up.
    const auto isProgress = [&](QDate day) {
        const auto entry = project.entries.constFind(dayKey(day));
        return entry != project.entries.cend() && countsAsProgress(entry->state.rawValue, statuses);
    };
    // Starts from the date of the local day containing the given moment.
    QDate day = startOfLocalDay(date).date();
    // If today is not progress, a run that ended yesterday is still live, so counting starts from
    // yesterday; if neither day is progress, the streak is 0. Example: progress on the 12th and
    // 13th with now on the 14th gives 2.
    if (!isProgress(day)) {
        day = day.addDays(-1);
        if (!isProgress(day))
            return 0;
    }
    int count = 0;
    // Each counted day needs its own entry, so the count can never exceed the entry count; isValid
    // stops the walk if addDays leaves QDate's range.
    while (day.isValid() && count < project.entries.size() && isProgress(day)) {
        ++count;
        day = day.addDays(-1);
    }
    return count;
}

// Builds a project with a fresh id and no category, one entry per map pair with the value as its
// state and an empty note.
TrackedProject projectWith(const DayStates &states)
{
    TrackedProject project { QUuid::createUuid(), QStringLiteral("Streak"), std::nullopt, {} };
    for (auto state = states.cbegin(); state != states.cend(); ++state)
        project.entries.insert(state.key(), DayEntry { DayState { state.value() }, {} });
    return project;
}

// One change a user or the clock makes, applied to the store under test.
struct Step
{
    // toggle, note and resetBefore act on a day counted back from the clock's now; remove and
    // category act on a project; add uses text as the name; advanceMinutes and zone move the
    // clock.
    enum Kind { toggle, note, resetBefore, remove, category, add, advanceMinutes, zone };
    Kind kind;
    // Clamped to the last project when applied, so steps still target a project after deletions
    // shrink the list.
    int project = 0; // index into the store's projects
    int value = 0;   // days before today, or minutes for the clock
    QString text;    // the note, or the time zone
};
using Steps = QList<Step>;

// Toggles the mark on the day that lies daysAgo days before now.
Step toggleDay(int project, int daysAgo)
{
    return { Step::toggle, project, daysAgo, {} };
}
Step advance(int minutes)
{
    return { Step::advanceMinutes, 0, minutes, {} };
}

// Four projects: a run through today, a run through yesterday, a run broken
// two days ago, and a project with a note-only day on today.
TrevalinDocument streakDocument(QDate today, const ProjectCategory &category)
{
    // Novel alone gets the category, so the category steps have projects without one to change.
    TrevalinDocument document;
    document.categories = { category };
    // Both bounds are inclusive: run(0, 6) marks today and the six days before it, 7 days in all.
    const auto run = [&](int from, int to) {
        DayEntries entries;
        for (int daysAgo = from; daysAgo <= to; ++daysAgo)
            entries.insert(dayKey(today.addDays(-daysAgo)), DayEntry { DayState { inProgress }, {} });
        return entries;
    };
    document.projects.append({ QUuid::createUuid(), QStringLiteral("Novel"), category.id, run(0, 6) });
    document.projects.append({ QUuid::createUuid(), QStringLiteral("Piano"), std::nullopt, run(1, 3) });
    // Days 1 and 2 are missing, so this run is not ongoing and the fresh count is 0.
    document.projects.append({ QUuid::createUuid(), QStringLiteral("Running"), std::nullopt, run(3, 9) });
    TrackedProject noted { QUuid::createUuid(), QStringLiteral("Garden"), std::nullopt, run(1, 1) };
    // The note-only entry has an empty state, so today is not progress and Garden's streak falls
    // back to yesterday, giving 1.
    noted.entries.insert(dayKey(today), DayEntry { DayState {}, QStringLiteral("Only planning") });
    document.projects.append(noted);
    return document;
}

} // namespace

// Registers Step with the meta-type system so Steps can be held in a QTest data column and read
// back with QFETCH.
Q_DECLARE_METATYPE(Step)

class StreaksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handEditedKeysBetweenDays_data();
    void handEditedKeysBetweenDays();
    void edgesOfTheCalendar_data();
    void edgesOfTheCalendar();
    void randomHistoriesMatchTheDayByDayRule();
    void keptStreaksMatchAFreshCount_data();
    void keptStreaksMatchAFreshCount();
    void projectsSharingAnIdAreCountedApart();
};

void StreaksTest::handEditedKeysBetweenDays_data()
{
    QTest::addColumn<DayStates>("states");
    QTest::addColumn<int>("expected");
    // With now on the 14th, these three days give a streak of 3.
    const DayStates run = { { QStringLiteral("2026-12-12"), inProgress },
        { QStringLiteral("2026-12-13"), inProgress }, { QStringLiteral("2026-12-14"), inProgress } };

    // QMap orders keys as strings, so each added key lands between real day keys in the map's
    // order.
    DayStates between = run;
    // Each sorts between two real days and must neither end nor extend the run.
    between.insert(QStringLiteral("2026-12-12 "), QString());
    between.insert(QStringLiteral("2026-12-13x"), inProgress);
    between.insert(QStringLiteral("2026-12-130"), QStringLiteral("not-needed"));
    QTest::newRow("junk keys between the days") << between << 3;

    DayStates padded = run;
    // With the 13th removed, today's entry stands alone, so the look-alike key leaves the count at
    // 1.
    padded.remove(QStringLiteral("2026-12-13"));
    // Names the 13th to a person, but is not its key.
    padded.insert(QStringLiteral("2026-12-13 "), inProgress);
    QTest::newRow("a gap filled by a look-alike key ends the run") << padded << 1;

    DayStates invalidDate = run;
    invalidDate.remove(QStringLiteral("2026-12-13"));
    invalidDate.insert(QStringLiteral("2026-12-12"), inProgress);
    invalidDate.insert(QStringLiteral("2026-12-13-"), inProgress);
    invalidDate.insert(QStringLiteral("2026-12-1a"), inProgress);
    // Key variants that name no day, placed next to the removed 13th, must not let the count cross
    // from the 14th to the 12th.
    QTest::newRow("keys that name no day do not bridge a gap") << invalidDate << 1;

    DayStates zeroDay = run;
    // An empty state on the 13th stops the run after today even though a progress key sorting just
    // after the 12th exists.
    zeroDay.insert(QStringLiteral("2026-12-13"), QString());
    zeroDay.insert(QStringLiteral("2026-12-12x"), inProgress);
    QTest::newRow("a zero day ends the run") << zeroDay << 1;
}

void StreaksTest::handEditedKeysBetweenDays()
{
    QFETCH(DayStates, states);
    QFETCH(int, expected);
    const TrackedProject project = projectWith(states);
    // Fixes today as the 14th, the last day of every run above.
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 0));
    // Both the walk and the lookup rule must give the row's number, so the data itself is also
    // checked.
    QCOMPARE(streakLength(project, now, {}), expected);
    QCOMPARE(referenceStreak(project, now, {}), expected);
}

void StreaksTest::edgesOfTheCalendar_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("days");
    // QDate has no year 0, so stepping back from year 1 moves straight into year -1.
    QTest::newRow("from year 1 into the years before it") << QDate(1, 1, 3) << 6;
    QTest::newRow("across the year 1000") << QDate(1000, 1, 2) << 5;
    QTest::newRow("from year 10000 into 9999") << QDate(10000, 1, 2) << 5;
}

void StreaksTest::edgesOfTheCalendar()
{
    QFETCH(QDate, today);
    QFETCH(int, days);
    TrackedProject project = projectWith({});
    for (int offset = 0; offset < days; ++offset)
        project.entries.insert(dayKey(today.addDays(-offset)), DayEntry { DayState { inProgress }, {} });
    // The first moment of today, so the count is taken right at the day's start.
    const QDateTime now = today.startOfDay();
    QCOMPARE(streakLength(project, now, {}), referenceStreak(project, now, {}));
    // Every offset from today back is marked, so the whole run must count.
    QCOMPARE(streakLength(project, now, {}), days);
}

void StreaksTest::randomHistoriesMatchTheDayByDayRule()
{
    // A fixed seed makes every round the same on each run, so a failing history can be reproduced.
    QRandomGenerator random(2026);
    // A custom status whose meaning is complete, so the random states include one that only the
    // statuses list defines.
    const QList<TrevalinStatusDefinition> statuses = { TrevalinStatusDefinition { QStringLiteral("deep-work"),
        QStringLiteral("Deep work"), StatusMeaning::complete, {}, {}, {}, std::nullopt } };
    // in-progress fills three of the seven slots so progress runs form often; the empty string
    // gives days with an empty state.
    const QStringList states = { inProgress, inProgress, inProgress, QStringLiteral("complete"),
        QStringLiteral("deep-work"), QStringLiteral("not-needed"), QString() };
    const QStringList junk
        = { QStringLiteral(" "), QStringLiteral("x"), QStringLiteral("0"), QStringLiteral("-") };
    const QDate today(2026, 12, 14);
    for (int round = 0; round < 400; ++round) {
        TrackedProject project = projectWith({});
        // Lengths run from 0 to 39, so empty histories are included.
        const int length = int(random.bounded(40));
        for (int offset = 0; offset < length; ++offset) {
            const QDate day = today.addDays(-offset);
            // About eight days in ten get a real entry, leaving gaps that end runs.
            if (random.bounded(10) < 8)
                project.entries.insert(dayKey(day),
                    DayEntry { DayState { states.at(random.bounded(int(states.size()))) }, {} });
            // About one day in six also gets a progress entry under the day key plus a junk
            // suffix, which must never count.
            if (random.bounded(6) == 0)
                project.entries.insert(dayKey(day) + junk.at(random.bounded(int(junk.size()))),
                    DayEntry { DayState { inProgress }, {} });
        }
        // A random hour varies where in the day the count is taken.
        const QDateTime now(today, QTime(int(random.bounded(24)), 0));
        QCOMPARE(streakLength(project, now, statuses), referenceStreak(project, now, statuses));
    }
}

void StreaksTest::keptStreaksMatchAFreshCount_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<Steps>("steps");
    const QDateTime monday(QDate(2026, 12, 14), QTime(10, 30));
    QTest::newRow("clicks on today and yesterday")
        << monday
        << Steps { toggleDay(1, 0), toggleDay(0, 0), toggleDay(0, 0), toggleDay(2, 2), toggleDay(2, 1),
               toggleDay(1, 1), toggleDay(3, 0), toggleDay(1, 1) };
    QTest::newRow("notes keep or leave progress")
        << monday
        << Steps { { Step::note, 0, 0, QStringLiteral("Wrote the intro") }, toggleDay(0, 0),
               { Step::note, 0, 0, QString() }, { Step::note, 3, 0, QString() }, toggleDay(3, 0),
               { Step::note, 2, 1, QStringLiteral("Rest day") }, toggleDay(2, 1) };
    QTest::newRow("resetting the days before a day")
        << monday
        << Steps { { Step::resetBefore, 0, 2, {} }, toggleDay(0, 1), { Step::resetBefore, 1, 0, {} } };
    QTest::newRow("deleting and adding projects")
        << monday
        << Steps { { Step::remove, 0, 0, {} }, toggleDay(0, 0), { Step::add, 0, 0, QStringLiteral("Thesis") },
               toggleDay(3, 0), toggleDay(3, 1), { Step::remove, 1, 0, {} }, toggleDay(2, 0) };
    QTest::newRow("category changes")
        << monday
        << Steps { { Step::category, 1, 0, {} }, toggleDay(2, 0), { Step::category, 2, 0, {} },
               toggleDay(2, 0) };
    QTest::newRow("midnight ends yesterday's runs")
        << QDateTime(QDate(2026, 12, 14), QTime(23, 50))
        << Steps { advance(5), toggleDay(1, 0), advance(10), toggleDay(1, 1), advance(24 * 60),
               toggleDay(0, 0), advance(24 * 60) };
    // Europe/Berlin skips 02:00-03:00 on 29 March and repeats 02:00-03:00 on 25 October 2026.
    QTest::newRow("the spring daylight-saving change")
        << QDateTime(QDate(2026, 3, 28), QTime(23, 30))
        << Steps { toggleDay(0, 0), advance(45), toggleDay(1, 0), advance(150), toggleDay(2, 1),
               advance(21 * 60), toggleDay(0, 0), advance(60) };
    QTest::newRow("the autumn daylight-saving change")
        << QDateTime(QDate(2026, 10, 24), QTime(23, 30))
        << Steps { toggleDay(0, 0), advance(60), toggleDay(1, 0), advance(120), toggleDay(3, 1),
               advance(23 * 60), toggleDay(2, 0), advance(30) };
    QTest::newRow("a time zone change moves the date")
        << QDateTime(QDate(2026, 12, 14), QTime(20, 0))
        << Steps { toggleDay(1, 0), { Step::zone, 0, 0, QStringLiteral("Pacific/Auckland") }, toggleDay(0, 0),
               { Step::zone, 0, 0, QStringLiteral("America/Los_Angeles") }, toggleDay(2, 0),
               { Step::zone, 0, 0, QStringLiteral("Europe/Berlin") } };
}

void StreaksTest::keptStreaksMatchAFreshCount()
{
    QFETCH(QDateTime, start);
    QFETCH(Steps, steps);
    // Held for the whole test, across every TZ change the zone steps make.
    const TimeZoneGuard zoneGuard;
    StoreFixture fixture;
    fixture.clock->setNow(start);
    const ProjectCategory category { QUuid::createUuid(), QStringLiteral("Work"),
        CategoryColor { QStringLiteral("blue") } };
    TrevalinConfig config = defaultConfiguration(fixture.dataPath());
    config.categories = { category };
    config.onboardingCompleted = true;
    // The document is built for the start date, so its runs line up with the clock's first today.
    TrevalinStore store(streakDocument(start.date(), category), config, false, fixture.environment());

    // Recounts each project with the lookup rule and the store's own statuses, then checks the
    // store's kept length, its ongoing count and that the window title shows that count.
    const auto compare = [&](const QString &when) {
        const QDateTime now = fixture.clock->now();
        const QList<TrackedProject> &projects = store.document().projects;
        int ongoing = 0;
        for (const TrackedProject &project : projects) {
            const int fresh = referenceStreak(project, now, store.config().statuses);
            // A project is ongoing when its fresh streak is above 0.
            ongoing += fresh > 0 ? 1 : 0;
            if (store.streakLength(project, now) != fresh)
                QFAIL(qPrintable(
                    QStringLiteral("%1: %2 kept %3, counted %4")
                        .arg(when, project.name)
                        .arg(store.streakLength(project, now))
                        .arg(fresh)));
        }
        if (store.ongoingStreakCount() != ongoing)
            QFAIL(qPrintable(
                QStringLiteral("%1: %2 ongoing kept, %3 counted")
                    .arg(when)
                    .arg(store.ongoingStreakCount())
                    .arg(ongoing)));
        QVERIFY(store.windowTitle().contains(QString::number(ongoing)));
    };

    compare(QStringLiteral("at the start"));
    int changedCounts = 0;
    for (qsizetype index = 0; index < steps.size(); ++index) {
        const Step &step = steps.at(index);
        // Taken before the step so the loop can tell whether the step moved the ongoing count.
        const int before = store.ongoingStreakCount();
        const QList<TrackedProject> &projects = store.document().projects;
        // Clamps the index: after one deletion three projects remain, so index 3 targets index 2.
        const QUuid projectID = projects.at(std::min<qsizetype>(step.project, projects.size() - 1)).id;
        const QDateTime now = fixture.clock->now();
        switch (step.kind) {
        case Step::toggle:
            store.toggleDayMark(projectID, dayByAdding(-step.value, now));
            break;
        case Step::note:
            store.setNote(projectID, dayByAdding(-step.value, now), step.text);
            break;
        case Step::resetBefore:
            // Resets the days before the chosen day; resetBefore 0 from today touches every
            // earlier day.
            store.resetRangeToZero(projectID, dayByAdding(-step.value, now), false);
            break;
        case Step::remove:
            store.deleteProject(projectID);
            break;
        case Step::category:
            store.assignCategory(category.id, projectID);
            break;
        case Step::add:
            QVERIFY(store.addProject(step.text));
            break;
        case Step::advanceMinutes:
            // Moves the clock only; the store's kept streaks must follow without any click, as
            // when midnight ends Piano's run that ended yesterday.
            fixture.clock->setNow(now.addSecs(qint64(step.value) * 60));
            break;
        case Step::zone: {
            // The same instant, read again as the system clock would in the new zone.
            const qint64 instant = now.toMSecsSinceEpoch();
            // Sets TZ and calls tzset so local conversions of the moment read in the new zone.
            qputenv("TZ", step.text.toLatin1());
            tzset();
            // Rebuilding from milliseconds reads the instant in local time, so the local date can
            // move with no time passing.
            fixture.clock->setNow(QDateTime::fromMSecsSinceEpoch(instant));
            break;
        }
        }
        // Checks after every step, and the message carries the step number for a failure.
        compare(QStringLiteral("after step %1").arg(index + 1));
        // Counts the steps that changed the ongoing count.
        changedCounts += store.ongoingStreakCount() != before ? 1 : 0;
    }
    // Every case moves the count at least once, so a count that never changes fails it.
    QVERIFY(changedCounts > 0);
}

void StreaksTest::projectsSharingAnIdAreCountedApart()
{
    // A hand edit can give two projects one id; neither may show the other's streak.
    StoreFixture fixture;
    const QDate today = fixture.clock->now().date();
    const ProjectCategory category { QUuid::createUuid(), QStringLiteral("Work"),
        CategoryColor { QStringLiteral("blue") } };
    TrevalinDocument document = streakDocument(today, category);
    // Running takes Novel's id, so any per-id state the store keeps would mix the two projects.
    document.projects[2].id = document.projects[0].id;
    TrevalinConfig config = defaultConfiguration(fixture.dataPath());
    config.onboardingCompleted = true;
    TrevalinStore store(document, config, false, fixture.environment());
    // Each round toggles today on Novel: 7 days through today, 6 after unmarking today (run
    // through yesterday), then 7 again.
    for (int round = 0; round < 3; ++round) {
        // Novel, Piano and Garden are ongoing and Running is not; Novel stays ongoing through
        // yesterday when today is unmarked, so the count stays 3.
        QCOMPARE(store.ongoingStreakCount(), 3);
        const QList<TrackedProject> &projects = store.document().projects;
        QCOMPARE(store.streakLength(projects.at(0), fixture.clock->now()), round % 2 == 0 ? 7 : 6);
        // Running shares Novel's id but must keep its own count of 0.
        QCOMPARE(store.streakLength(projects.at(2), fixture.clock->now()), 0);
        store.toggleDayMark(projects.at(0).id, fixture.clock->now());
    }
}

// Runs the test slots without a GUI application; the moc include supplies the meta-object that
// makes the slots callable.
QTEST_GUILESS_MAIN(StreaksTest)
#include "tst_streaks.moc"
