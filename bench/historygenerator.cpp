/*
 * Builds repeatable benchmark documents from fixed-seed generators. generateHistory spreads an
 * entry total evenly over projects and walks each one backwards through days, using one shared
 * random stream. generateStreakHistory gives each project an unbroken run of in-progress days
 * bounded by a not-needed day. benchConfiguration pairs a document with a default configuration
 * that carries the same categories.
 */
#include "historygenerator.h"

#include "model/daykeys.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <random>

namespace {

const std::array<const char16_t *, 14> notes = {
    u"Wrote the intro",
    u"Fixed two bugs",
    u"Read chapter 4",
    u"30 min run",
    u"Call with Anna",
    u"Sketches for the café poster",
    u"Übungen 1–3",
    u"Draft sent | waiting for review",
    u"Long evening\nbut done",
    u"Practised scales 🎹",
    u"Refactored the parser",
    u"Only planning today",
    u"Tidied the garden <3",
    u"Reviewed the PR & merged",
};

// Cycles through eight stems and numbers from one, so index 0 gives "Novel 1" and index 8 gives
// "Novel 9".
QString projectName(int index)
{
    static const QStringList stems = { QStringLiteral("Novel"), QStringLiteral("Piano"), QStringLiteral("Running"),
        QStringLiteral("Spanish"), QStringLiteral("Garden"), QStringLiteral("Side project"), QStringLiteral("Reading"),
        QStringLiteral("Thesis") };
    return stems.at(index % stems.size()) + u' ' + QString::number(index + 1);
}

} // namespace

TrevalinDocument generateHistory(qsizetype projects, qsizetype daysPerProject, QDate lastDay)
{
    // Counts below one are raised to one, so the document always has at least one project with at
    // least one entry.
    const qsizetype projectCount = std::max<qsizetype>(1, projects);
    const qsizetype entries = projectCount * std::max<qsizetype>(1, daysPerProject);

    TrevalinDocument document;
    const QStringList categoryNames = { QStringLiteral("Work"), QStringLiteral("Health"), QStringLiteral("Learning"),
        QStringLiteral("Home") };
    const QStringList colors = { QStringLiteral("blue"), QStringLiteral("green"), QStringLiteral("orange"),
        QStringLiteral("#AF52DE") };
    for (qsizetype index = 0; index < categoryNames.size(); ++index) {
        // The ids are fixed UUID text with index + 1 padded to twelve digits in the last group, so
        // the ids are the same on every run.
        document.categories.append(ProjectCategory { QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1")
                                                         .arg(index + 1, 12, 10, QLatin1Char('0'))),
            categoryNames.at(index), CategoryColor { colors.at(index) } });
    }

    // A fixed seed makes every run draw the same rolls and so build the same document.
    std::mt19937 random(8);
    std::uniform_int_distribution<int> percent(0, 99);
    qsizetype remaining = entries;
    for (qsizetype projectIndex = 0; projectIndex < projectCount; ++projectIndex) {
        TrackedProject project;
        project.id = QUuid::fromString(QStringLiteral("10000000-0000-4000-8000-%1").arg(projectIndex + 1, 12, 10,
            QLatin1Char('0')));
        project.name = projectName(int(projectIndex));
        // In each group of five projects, positions 0–3 take the category with that index, and
        // every fifth project (4, 9, …) has none.
        if (projectIndex % 5 != 4)
            project.categoryID = document.categories.at(projectIndex % 5).id;
        // This is the ceiling of the remaining entries over the projects left. For 3 projects of
        // 10 days, 30 remaining over 3 left gives (30 + 2) / 3 = 10.
        const qsizetype quota = std::min(remaining, (remaining + (projectCount - projectIndex) - 1)
                / (projectCount - projectIndex));
        QDate day = lastDay;
        while (project.entries.size() < quota) {
            const int roll = percent(random);
            // The day moves back before the roll is checked, so the first candidate is the day
            // before lastDay, and skipped rolls leave calendar gaps.
            day = day.addDays(-1);
            if (roll < 12)
                continue; // an unrecorded day
            DayEntry entry;
            // Roll bands are 12–73 in-progress, 74–81 complete, 82–87 not-needed and 88–99 no
            // state. The last band always gets a note, and the others get one when a second roll
            // falls below 22.
            if (roll < 74)
                entry.state.rawValue = QStringLiteral("in-progress");
            else if (roll < 82)
                entry.state.rawValue = QStringLiteral("complete");
            else if (roll < 88)
                entry.state.rawValue = QStringLiteral("not-needed");
            // 88..99: a note on a day without progress.
            if (roll >= 88 || percent(random) < 22)
                entry.comment = QString::fromUtf16(notes.at(std::size_t(percent(random)) % notes.size()));
            project.entries.insert(dayKey(day), entry);
        }
        remaining -= quota;
        document.projects.append(std::move(project));
    }
    return document;
}

TrevalinDocument generateStreakHistory(int projects, int minimumStreak, QDate today)
{
    TrevalinDocument document;
    std::mt19937 random(16);
    std::uniform_int_distribution<int> extra(0, minimumStreak);
    for (int index = 0; index < projects; ++index) {
        TrackedProject project;
        project.id = QUuid::fromString(QStringLiteral("20000000-0000-4000-8000-%1").arg(index + 1, 12, 10,
            QLatin1Char('0')));
        project.name = projectName(index);
        // Half the streaks still wait for today's mark.
        QDate day = index % 2 == 0 ? today : today.addDays(-1);
        // The length falls between minimumStreak and twice that. For example, minimumStreak 3 with
        // an extra roll of 2 marks five days, and the day after the loop gets the "Holiday" entry.
        const int length = minimumStreak + extra(random);
        for (int step = 0; step < length; ++step) {
            project.entries.insert(dayKey(day), DayEntry { DayState { QStringLiteral("in-progress") }, {} });
            day = day.addDays(-1);
        }
        project.entries.insert(dayKey(day), DayEntry { DayState { QStringLiteral("not-needed") },
            QStringLiteral("Holiday") });
        document.projects.append(std::move(project));
    }
    return document;
}

TrevalinConfig benchConfiguration(const TrevalinDocument &document, const QString &dataFilePath)
{
    // The generated categories are copied so the configuration lists the ones the projects refer
    // to.
    TrevalinConfig config = defaultConfiguration(dataFilePath);
    config.categories = document.categories;
    config.onboardingCompleted = true;
    return config;
}
