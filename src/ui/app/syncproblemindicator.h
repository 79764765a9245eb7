#pragma once

#include <QToolButton>

class QAction;
class CopyTexts;
class SyncLink;

// The small tool-bar sign that sync needs a look: a decision to make, a folder
// that cannot be reached, or changes that were overwritten by another computer.
// Clicking it asks for Settings → Storage.
class SyncProblemIndicator final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncProblemIndicator)

public:
    SyncProblemIndicator(const SyncLink *sync, const CopyTexts *texts, QWidget *parent = nullptr);

    // The tool-bar action that carries this button; it is shown only while there is a problem.
    void setToolBarAction(QAction *action);
    bool hasProblem() const;

Q_SIGNALS:
    void storageSettingsRequested();

private:
    void refresh();

    const SyncLink *m_sync;
    const CopyTexts *m_texts;
    QAction *m_action = nullptr;
};
