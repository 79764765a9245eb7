/*
 * Keeps undo and redo stacks of closure pairs. record pushes onto the done stack and clears redo,
 * merging into the last step when both share a non-empty merge key and the history is not sealed.
 * Nested beginGroup and endGroup calls gather records into one combined step. undo and redo move
 * the last step across while m_applying is set, so anything the step records is ignored, and then
 * seal the history.
 */
#include "core/undohistory.h"

#include <QScopedValueRollback>

namespace {

// Parts run in order to redo, and in reverse to undo.
UndoHistory::Step combined(QList<UndoHistory::Step> parts)
{
    if (parts.size() == 1)
        return parts.takeFirst();
    UndoHistory::Step step;
    step.undo = [parts] {
        for (auto part = parts.crbegin(); part != parts.crend(); ++part)
            part->undo();
    };
    step.redo = [parts] {
        for (const UndoHistory::Step &part : parts)
            part.redo();
    };
    return step;
}

} // namespace

UndoHistory::UndoHistory(QObject *parent) : QObject(parent) { }

void UndoHistory::record(Step step)
{
    if (m_applying)
        return;
    if (m_groupDepth > 0) {
        m_group.append(std::move(step));
        return;
    }
    m_undone.clear();
    if (!m_sealed && !step.mergeKey.isEmpty() && !m_done.isEmpty()
        && m_done.constLast().mergeKey == step.mergeKey) {
        // The first undo of the merged steps is kept; the latest redo.
        m_done.last().redo = std::move(step.redo);
    } else {
        m_done.append(std::move(step));
    }
    // A step without a key seals the history, so a keyed step after it starts afresh.
    m_sealed = m_done.constLast().mergeKey.isEmpty();
    Q_EMIT changed();
}

void UndoHistory::beginGroup()
{
    if (m_applying)
        return;
    ++m_groupDepth;
}

void UndoHistory::endGroup()
{
    if (m_applying || m_groupDepth == 0)
        return;
    if (--m_groupDepth > 0 || m_group.isEmpty())
        return;
    Step step = combined(std::exchange(m_group, {}));
    // A group's step never merges with its neighbours.
    step.mergeKey.clear();
    record(std::move(step));
}

void UndoHistory::seal()
{
    m_sealed = true;
}

void UndoHistory::clear()
{
    m_done.clear();
    m_undone.clear();
    m_sealed = true;
    Q_EMIT changed();
}

void UndoHistory::undo()
{
    move(m_done, m_undone, &Step::undo);
}

void UndoHistory::redo()
{
    move(m_undone, m_done, &Step::redo);
}

void UndoHistory::move(QList<Step> &from, QList<Step> &to, std::function<void()> Step::*run)
{
    if (from.isEmpty() || m_applying)
        return;
    Step step = from.takeLast();
    {
        const QScopedValueRollback applying(m_applying, true);
        (step.*run)();
    }
    to.append(std::move(step));
    m_sealed = true;
    Q_EMIT changed();
}
