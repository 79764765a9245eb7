// Cell marking and notes.
#include "core/trevalinstore.h"

#include "model/daykeys.h"

int TrevalinStore::projectIndex(const QUuid &projectID) const
{
    return ::projectIndex(m_document, projectID);
}

std::optional<DayEntry> TrevalinStore::dayEntry(const QUuid &projectID, const QDateTime &day) const
{
    const int index = projectIndex(projectID);
    if (index < 0)
        return std::nullopt;
    const auto &entries = m_document.projects.at(index).entries;
    const auto entry = entries.constFind(dayKey(day));
    if (entry == entries.cend())
        return std::nullopt;
    return *entry;
}

DayMark TrevalinStore::dayMark(const TrackedProject &project, const QDateTime &day) const
{
    return dayMark(project, dayKey(day));
}

DayMark TrevalinStore::dayMark(const TrackedProject &project, const QString &dayKey) const
{
    const auto entry = project.entries.constFind(dayKey);
    const QString state = entry == project.entries.cend() ? QString() : entry->state.rawValue;
    return countsAsProgress(state, m_config.statuses) ? DayMark::progress : DayMark::zero;
}

void TrevalinStore::toggleDayMark(const QUuid &projectID, const QDateTime &day)
{
    const int index = projectIndex(projectID);
    if (index < 0)
        return;
    const DayMark current = dayMark(m_document.projects.at(index), day);
    m_selection->select(projectID, day, false);
    setDayMark(projectID, day, current == DayMark::progress ? DayMark::zero : DayMark::progress);
}

void TrevalinStore::setDayMark(const QUuid &projectID, const QDateTime &day, DayMark mark)
{
    const int index = projectIndex(projectID);
    if (index < 0)
        return;
    auto &entries = m_document.projects[index].entries;
    const QString key = dayKey(day);
    const QString comment = entries.value(key).comment;
    const QString state = mark == DayMark::progress ? QStringLiteral("in-progress") : QString();
    if (!state.isEmpty() || !comment.isEmpty())
        entries.insert(key, DayEntry { DayState { state }, comment });
    else
        entries.remove(key);
    publishDocument(projectID);
    saveDocument(true);
}

void TrevalinStore::resetRangeToZero(const QUuid &projectID, const QDateTime &day, bool after)
{
    const int index = projectIndex(projectID);
    if (index < 0)
        return;
    const QDate anchor = startOfLocalDay(day).date();
    auto &entries = m_document.projects[index].entries;
    const QStringList keys = entries.keys();
    for (const QString &key : keys) {
        // Keys that are not dates are someone's hand edit: leave them alone.
        const std::optional<QDate> date = parseDayKeyDate(key);
        if (!date)
            continue;
        const bool inRange = after ? *date > anchor : *date <= anchor;
        if (!inRange)
            continue;
        const DayEntry entry = entries.value(key);
        if (!countsAsProgress(entry.state.rawValue, m_config.statuses))
            continue;
        if (entry.comment.isEmpty())
            entries.remove(key);
        else
            entries.insert(key, DayEntry { DayState {}, entry.comment });
    }
    publishDocument(projectID);
    saveDocument(true);
}

void TrevalinStore::setNote(const QUuid &projectID, const QDateTime &day, const QString &text)
{
    const int index = projectIndex(projectID);
    if (index < 0)
        return;
    auto &entries = m_document.projects[index].entries;
    const QString key = dayKey(day);
    const QString state = entries.value(key).state.rawValue;
    if (!state.isEmpty())
        entries.insert(key, DayEntry { DayState { state }, text });
    else if (!text.isEmpty())
        entries.insert(key, DayEntry { DayState {}, text });
    else
        entries.remove(key);
    publishDocument(projectID);
    saveDocument(true);
}
