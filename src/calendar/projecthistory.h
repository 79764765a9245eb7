#pragma once

#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"

#include <QDate>
#include <QList>

#include <optional>

// What the history view shows of one project: its days with progress, the
// streaks and counts, the share of counted days per month and the days of a
// year. Days after today never count: a mark set ahead is not progress yet.

// A run of consecutive calendar days with progress.
struct HistoryRun
{
    QDate first;
    QDate last;
    int length = 0;
    friend bool operator==(const HistoryRun &, const HistoryRun &) = default;
};

struct ProjectHistorySummary
{
    int currentStreak = 0;                // as the matrix row shows it
    std::optional<HistoryRun> longestRun; // the latest of the longest runs
    int daysThisMonth = 0;
    int daysThisYear = 0;
    int daysEver = 0;
    friend bool operator==(const ProjectHistorySummary &, const ProjectHistorySummary &) = default;
};

// One month's bar: how many of its counted days had progress. A day counts
// when it lies between the project's first entry and today, on a visible
// weekday and not on a holiday; progress on a day that does not count is
// still progress, but not part of the share.
struct MonthShare
{
    int month = 0; // 1 to 12
    int countedDays = 0;
    int progressDays = 0;
    // Nothing when no day of the month counts (the future, before the first entry).
    std::optional<double> share() const;
    friend bool operator==(const MonthShare &, const MonthShare &) = default;
};

// A day of the year as the heatmap draws it.
struct HistoryDay
{
    QDate date;
    bool progress = false;
    bool hasEntry = false; // a state or a note, progress or not
    bool hasNote = false;
    bool future = false;
    bool hiddenWeekday = false;
    bool holiday = false;
    friend bool operator==(const HistoryDay &, const HistoryDay &) = default;
};

// The project's entries read once: dates with progress up to today in order,
// and the first day with any entry.
class ProjectHistory final
{
public:
    ProjectHistory(const TrackedProject &project, QDate today,
        const QList<TrevalinStatusDefinition> &statuses);

    const QList<QDate> &progressDays() const { return m_progressDays; }
    std::optional<QDate> firstEntryDay() const { return m_firstEntryDay; }
    // Years from the first entry to today, for moving between years.
    int firstYear() const;

    ProjectHistorySummary summary() const;
    QList<MonthShare> monthShares(int year, const TrevalinCalendarConfig &calendar) const;
    QList<HistoryDay> yearDays(int year, const TrevalinCalendarConfig &calendar) const;

private:
    TrackedProject m_project; // implicitly shared: no copy of the entries
    QDate m_today;
    QList<TrevalinStatusDefinition> m_statuses;
    QList<QDate> m_progressDays;
    std::optional<QDate> m_firstEntryDay;
};
