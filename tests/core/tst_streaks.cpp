// Streak lengths walk the history map instead of looking every day up; these
// cases pin the walk to the plain day-by-day rule, especially where keys that
// name no day sit between real ones.
#include "core/calendarwindow.h"
#include "core/model/daykeys.h"

#include <QRandomGenerator>
#include <QTest>

using DayStates = QMap<QString, QString>; // day key -> state

namespace {

const QString inProgress = QStringLiteral("in-progress");

// The rule as stated: look each day up by its key until one is not progress.
int referenceStreak(const TrackedProject &project, const QDateTime &date,
    const QList<TrevalinStatusDefinition> &statuses)
{
    const auto isProgress = [&](QDate day) {
        const auto entry = project.entries.constFind(dayKey(day));
        return entry != project.entries.cend() && countsAsProgress(entry->state.rawValue, statuses);
    };
    QDate day = startOfLocalDay(date).date();
    if (!isProgress(day)) {
        day = day.addDays(-1);
        if (!isProgress(day))
            return 0;
    }
    int count = 0;
    while (day.isValid() && count < project.entries.size() && isProgress(day)) {
        ++count;
        day = day.addDays(-1);
    }
    return count;
}

TrackedProject projectWith(const DayStates &states)
{
    TrackedProject project { QUuid::createUuid(), QStringLiteral("Streak"), std::nullopt, {} };
    for (auto state = states.cbegin(); state != states.cend(); ++state)
        project.entries.insert(state.key(), DayEntry { DayState { state.value() }, {} });
    return project;
}

} // namespace

class StreaksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handEditedKeysBetweenDays_data();
    void handEditedKeysBetweenDays();
    void edgesOfTheCalendar_data();
    void edgesOfTheCalendar();
    void randomHistoriesMatchTheDayByDayRule();
};

void StreaksTest::handEditedKeysBetweenDays_data()
{
    QTest::addColumn<DayStates>("states");
    QTest::addColumn<int>("expected");
    const DayStates run = { { QStringLiteral("2026-12-12"), inProgress },
        { QStringLiteral("2026-12-13"), inProgress }, { QStringLiteral("2026-12-14"), inProgress } };

    DayStates between = run;
    // Each sorts between two real days and must neither end nor extend the run.
    between.insert(QStringLiteral("2026-12-12 "), QString());
    between.insert(QStringLiteral("2026-12-13x"), inProgress);
    between.insert(QStringLiteral("2026-12-130"), QStringLiteral("not-needed"));
    QTest::newRow("junk keys between the days") << between << 3;

    DayStates padded = run;
    padded.remove(QStringLiteral("2026-12-13"));
    // Names the 13th to a person, but is not its key.
    padded.insert(QStringLiteral("2026-12-13 "), inProgress);
    QTest::newRow("a gap filled by a look-alike key ends the run") << padded << 1;

    DayStates invalidDate = run;
    invalidDate.remove(QStringLiteral("2026-12-13"));
    invalidDate.insert(QStringLiteral("2026-12-12"), inProgress);
    invalidDate.insert(QStringLiteral("2026-12-13-"), inProgress);
    invalidDate.insert(QStringLiteral("2026-12-1a"), inProgress);
    QTest::newRow("keys that name no day do not bridge a gap") << invalidDate << 1;

    DayStates zeroDay = run;
    zeroDay.insert(QStringLiteral("2026-12-13"), QString());
    zeroDay.insert(QStringLiteral("2026-12-12x"), inProgress);
    QTest::newRow("a zero day ends the run") << zeroDay << 1;
}

void StreaksTest::handEditedKeysBetweenDays()
{
    QFETCH(DayStates, states);
    QFETCH(int, expected);
    const TrackedProject project = projectWith(states);
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 0));
    QCOMPARE(streakLength(project, now, {}), expected);
    QCOMPARE(referenceStreak(project, now, {}), expected);
}

void StreaksTest::edgesOfTheCalendar_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("days");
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
    const QDateTime now = today.startOfDay();
    QCOMPARE(streakLength(project, now, {}), referenceStreak(project, now, {}));
    QCOMPARE(streakLength(project, now, {}), days);
}

void StreaksTest::randomHistoriesMatchTheDayByDayRule()
{
    QRandomGenerator random(2026);
    const QList<TrevalinStatusDefinition> statuses = { TrevalinStatusDefinition { QStringLiteral("deep-work"),
        QStringLiteral("Deep work"), StatusMeaning::complete, {}, {}, {}, std::nullopt } };
    const QStringList states = { inProgress, inProgress, inProgress, QStringLiteral("complete"),
        QStringLiteral("deep-work"), QStringLiteral("not-needed"), QString() };
    const QStringList junk = { QStringLiteral(" "), QStringLiteral("x"), QStringLiteral("0"), QStringLiteral("-") };
    const QDate today(2026, 12, 14);
    for (int round = 0; round < 400; ++round) {
        TrackedProject project = projectWith({});
        const int length = int(random.bounded(40));
        for (int offset = 0; offset < length; ++offset) {
            const QDate day = today.addDays(-offset);
            if (random.bounded(10) < 8)
                project.entries.insert(dayKey(day), DayEntry { DayState { states.at(random.bounded(int(states.size()))) }, {} });
            if (random.bounded(6) == 0)
                project.entries.insert(dayKey(day) + junk.at(random.bounded(int(junk.size()))),
                    DayEntry { DayState { inProgress }, {} });
        }
        const QDateTime now(today, QTime(int(random.bounded(24)), 0));
        QCOMPARE(streakLength(project, now, statuses), referenceStreak(project, now, statuses));
    }
}

QTEST_GUILESS_MAIN(StreaksTest)
#include "tst_streaks.moc"
