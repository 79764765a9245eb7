// Cell marking and notes.
#include "core/trevalinstore.h"

#include "model/daykeys.h"
#include "sync/syncfields.h"

using namespace Qt::StringLiterals;

// Callers read a negative result as an id the document does not hold, and every mutator here
// returns early on it.
int TrevalinStore::projectIndex(const QUuid &projectID) const
{
    return ::projectIndex(m_document, projectID);
}

// Returns nothing both for an unknown project and for a day with no stored entry, so a caller
// cannot tell the two apart.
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
    return dayMark(entry == project.entries.cend() ? nullptr : &*entry);
}

// A missing entry reads as an empty state, and the configured statuses decide whether a state
// counts as progress, so any state they count marks the day, not just in-progress.
DayMark TrevalinStore::dayMark(const DayEntry *entry) const
{
    const QStringView state = entry ? QStringView(entry->state.rawValue) : QStringView();
    return countsAsProgress(state, m_config.statuses) ? DayMark::progress : DayMark::zero;
}

void TrevalinStore::toggleDayMark(const QUuid &projectID, const QDateTime &day)
{
    const int index = projectIndex(projectID);
    if (index < 0)
        return;
    // The current mark is read before the selection changes, and the new mark is its opposite:
    // progress goes to zero, anything else goes to progress.
    const DayMark current = dayMark(m_document.projects.at(index), day);
    m_selection->select(projectID, day, false);
    setDayMark(projectID, day, current == DayMark::progress ? DayMark::zero : DayMark::progress);
}

void TrevalinStore::setDayMark(const QUuid &projectID, const QDateTime &day, DayMark mark)
{
    const int index = projectIndex(projectID);
    if (index < 0)
        return;
    const QString key = dayKey(day);
    editDays(index, { key }, [&](DayEntries &entries) {
        const QString comment = entries.value(key).comment;
        // Zero stores an empty state, and the entry is dropped only when the note is empty too. So
        // clearing a marked day whose note is x keeps an entry that holds just x.
        const QString state = mark == DayMark::progress ? QStringLiteral("in-progress") : QString();
        if (!state.isEmpty() || !comment.isEmpty())
            entries.insert(key, DayEntry { DayState { state }, comment });
        else
            entries.remove(key);
    });
}

void TrevalinStore::resetRangeToZero(const QUuid &projectID, const QDateTime &day, bool after)
{
    const int index = projectIndex(projectID);
    if (index < 0)
        return;
    // Range example: with an anchor on the 10th, after picks the 11th onward, otherwise the 10th
    // and everything earlier.
    const QDate anchor = startOfLocalDay(day).date();
    // Keys are gathered from a read-only view before editing, so editDays snapshots exactly these
    // days. The undo step then holds only days that really were progress.
    const DayEntries &entries = std::as_const(m_document.projects).at(index).entries;
    QStringList keys;
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        // Keys that are not dates are someone's hand edit: leave them alone.
        const std::optional<QDate> date = parseDayKeyDate(entry.key());
        if (!date)
            continue;
        const bool inRange = after ? *date > anchor : *date <= anchor;
        if (inRange && countsAsProgress(entry->state.rawValue, m_config.statuses))
            keys.append(entry.key());
    }
    editDays(index, keys, [&](DayEntries &edited) {
        for (const QString &key : std::as_const(keys)) {
            // Each reset day keeps its note, and a day without a note leaves the map.
            const QString comment = edited.value(key).comment;
            if (comment.isEmpty())
                edited.remove(key);
            else
                edited.insert(key, DayEntry { DayState {}, comment });
        }
    });
}

void TrevalinStore::setNote(const QUuid &projectID, const QDateTime &day, const QString &text)
{
    const int index = projectIndex(projectID);
    if (index < 0)
        return;
    const QString key = dayKey(day);
    // The keystrokes of one note are one step back.
    editDays(
        index, { key },
        [&](DayEntries &entries) {
            // The mark is read from the entry at edit time, so changing the note never changes the
            // mark, and an empty note on a marked day keeps the entry.
            const QString state = entries.value(key).state.rawValue;
            if (!state.isEmpty())
                entries.insert(key, DayEntry { DayState { state }, text });
            else if (!text.isEmpty())
                entries.insert(key, DayEntry { DayState {}, text });
            else
                entries.remove(key);
        },
        u"note "_s + projectID.toString() + u' ' + key);
}

// Snapshots the listed keys and runs the edit in place between the journal's and sync's begin and
// end calls. It then publishes and saves, and records an undo step only if some listed key
// changed. Keys must name every day the edit may touch, since only those are snapshotted.
void TrevalinStore::editDays(int index, const QStringList &keys,
    const std::function<void(DayEntries &)> &edit, const QString &mergeKey)
{
    const TrackedProject &project = std::as_const(m_document.projects).at(index);
    const QUuid projectID = project.id;
    ProjectDaysEdit change { projectID, {}, index };
    // An absent day is snapshotted as an empty DayEntry, and restoreDays turns that back into a
    // removal.
    for (const QString &key : keys)
        change.before.append({ key, project.entries.value(key) });
    // The journal's and sync's last recorded states let go of the projects
    // they share with the document, so the edit changes this project's days
    // in place instead of copying them all.
    if (m_persistenceEnabled) {
        m_files->beginDaysEdit(change, m_document.projects);
        m_sync->beginDaysEdit(change);
    }
    // Emitted before the entries change, so listeners still see the old days.
    Q_EMIT projectDaysAboutToChange(projectID);
    edit(m_document.projects[index].entries);
    publishDocument(projectID);
    saveDocument(true);
    if (m_persistenceEnabled) {
        m_files->endDaysEdit(m_document.projects);
        m_sync->endDaysEdit();
    }

    QList<std::pair<QString, DayEntry>> after;
    const DayEntries &edited = std::as_const(m_document.projects).at(index).entries;
    for (const auto &[key, entry] : std::as_const(change.before))
        after.append({ key, edited.value(key) });
    // An edit that leaves every listed day as it was records nothing, for example setting a note
    // to its current text.
    if (after == change.before)
        return;
    m_undo->record({ [this, projectID, before = change.before] { restoreDays(projectID, before); },
        [this, projectID, after] { restoreDays(projectID, after); }, mergeKey });
}

void TrevalinStore::restoreDays(const QUuid &projectID, const QList<std::pair<QString, DayEntry>> &days)
{
    // Looks the project up by id rather than by a stored index, since projects may have moved
    // since the step was recorded.
    const int index = projectIndex(projectID);
    if (index < 0)
        return;
    QStringList keys;
    for (const auto &[key, entry] : days)
        keys.append(key);
    editDays(index, keys, [&](DayEntries &entries) {
        // An entry with neither state nor note is how a day without one reads.
        for (const auto &[key, entry] : days) {
            if (entry.state.rawValue.isEmpty() && entry.comment.isEmpty())
                entries.remove(key);
            else
                entries.insert(key, entry);
        }
    });
}
