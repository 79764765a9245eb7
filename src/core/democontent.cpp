/*
 * Builds sample data for demo mode. demoContent makes two categories, stores them in the
 * configuration, and returns three projects whose in-progress entries are keyed by days counted
 * back from `now`. demoDocument pads that sample set out to a requested project count with renamed
 * copies.
 */
#include "core/democontent.h"

#include "model/daykeys.h"

namespace {

// Key of the day `days` before `now`: 0 is today and 5 is five days back.
QString keyDaysAgo(const QDateTime &now, int days)
{
    return dayKey(dayByAdding(-days, now));
}

// An entry whose state has the raw value "in-progress"; the comment is empty unless one is given.
DayEntry progress(const QString &comment = {})
{
    return DayEntry { DayState { QStringLiteral("in-progress") }, comment };
}

} // namespace

TrevalinDocument demoContent(TrevalinConfig &config, const QDateTime &now)
{
    const ProjectCategory work { QUuid::createUuid(), QStringLiteral("Work"),
        CategoryColor { QStringLiteral("blue") } };
    const ProjectCategory personal { QUuid::createUuid(), QStringLiteral("Personal"),
        CategoryColor { QStringLiteral("purple") } };
    config.categories = { work, personal };

    TrackedProject website { QUuid::createUuid(), QStringLiteral("Launch website"), work.id, {} };
    website.entries.insert(keyDaysAgo(now, 5), progress(QStringLiteral("Initial layout approved")));
    website.entries.insert(keyDaysAgo(now, 0),
        progress(QStringLiteral("Tighten the launch checklist before review.")));

    TrackedProject prototype { QUuid::createUuid(), QStringLiteral("Research prototype"), work.id, {} };
    prototype.entries.insert(keyDaysAgo(now, 4), progress());
    prototype.entries.insert(keyDaysAgo(now, 1), progress(QStringLiteral("Prototype packaged")));

    // Left without entries, so the samples include a project with no history.
    const TrackedProject shelves { QUuid::createUuid(), QStringLiteral("Studio shelves"), personal.id, {} };

    return TrevalinDocument { config.categories, { website, prototype, shelves } };
}

TrevalinDocument demoDocument(TrevalinConfig &config, const QDateTime &now, int projectCount)
{
    TrevalinDocument document = demoContent(config, now);
    const QList<TrackedProject> samples = document.projects;
    // Copies cycle through the samples. With 3 samples and projectCount 5, i runs from 1 to 2 and
    // appends "Launch website 4" and "Research prototype 5". A count at or below 3 adds nothing
    // and never trims the samples.
    for (int i = 1; i <= projectCount - int(samples.size()); ++i) {
        TrackedProject copy = samples.at((i - 1) % samples.size());
        // Each copy gets a fresh id but keeps the sample's category and entries.
        copy.id = QUuid::createUuid();
        copy.name += QLatin1Char(' ') + QString::number(i + int(samples.size()));
        document.projects.append(copy);
    }
    return document;
}
