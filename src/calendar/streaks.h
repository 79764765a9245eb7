#pragma once

#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUuid>

// Length of the run of progress days ending today, or yesterday when today is
// not marked yet.
int streakLength(const TrackedProject &project, QDate today, const QList<TrevalinStatusDefinition> &statuses);
// Same, for the local day of the instant `date`.
int streakLength(const TrackedProject &project, const QDateTime &date,
    const QList<TrevalinStatusDefinition> &statuses);

// Each project's current streak, kept between changes so that a click
// recounts only the project it changed. A streak depends only on the
// project's entries, the statuses and today's date: the owner says which
// project changed, or that everything did; a new local day (a day change or
// a time-zone change that moves the date) starts over on its own.
class StreakCache final
{
public:
    // The statuses or the set of projects changed.
    void forgetAll();
    // The entries of one project changed.
    void forget(const QUuid &projectID);

    int
    streakLength(const TrackedProject &project, QDate today, const QList<TrevalinStatusDefinition> &statuses);
    // The day the kept streaks count up to; invalid before the first count.
    QDate day() const { return m_today; }
    // Number of projects whose streak is not zero.
    int ongoingCount(const QList<TrackedProject> &projects, QDate today,
        const QList<TrevalinStatusDefinition> &statuses);

private:
    void startDay(QDate today);

    QDate m_today;
    QHash<QUuid, int> m_lengths;
    // Projects that changed since the count was taken, and the count
    // without them; none when the count must be taken anew.
    QList<QUuid> m_changed;
    std::optional<int> m_ongoingOfUnchanged;
};
