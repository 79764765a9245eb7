#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// The steps a window session can take back and do again. The store records
// one step per operation, as it makes the change; taking a step back runs
// the store's ordinary operations, so it is saved, journalled and synced as
// a new change like any edit. Steps recorded inside a group are one step.
class UndoHistory final : public QObject
{
    Q_OBJECT

public:
    struct Step
    {
        std::function<void()> undo;
        std::function<void()> redo;
        // Consecutive steps with the same non-empty key are one step (the
        // keystrokes of one note), until the history is sealed.
        QString mergeKey;
    };

    explicit UndoHistory(QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(UndoHistory)

    // Ignored while a step is being taken back or done again: those changes
    // are the step itself. Forgets what could be done again.
    void record(Step step);
    // Steps between begin and end (nested: the outermost) become one step.
    void beginGroup();
    void endGroup();
    // The next step starts afresh even if its merge key is the same.
    void seal();
    void clear();

    bool canUndo() const { return !m_done.isEmpty(); }
    bool canRedo() const { return !m_undone.isEmpty(); }
    bool isApplying() const { return m_applying; }
    qsizetype undoCount() const { return m_done.size(); }
    void undo();
    void redo();

Q_SIGNALS:
    void changed();

private:
    // Takes the last step of `from`, runs its `run` part, and keeps it in `to`.
    void move(QList<Step> &from, QList<Step> &to, std::function<void()> Step::*run);

    QList<Step> m_done;
    QList<Step> m_undone;
    QList<Step> m_group;
    int m_groupDepth = 0;
    bool m_sealed = true;
    bool m_applying = false;
};
