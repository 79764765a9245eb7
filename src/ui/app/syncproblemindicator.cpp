/*
 * Keeps a tool button's tooltip, accessible name and visibility in step with the sync state. It
 * refreshes on every sync-state change and every copy change. Once a tool-bar action carries the
 * button, that action is shown or hidden instead of the button, because a QToolBar shows and hides
 * the widgets it holds through their actions.
 */
#include "ui/app/syncproblemindicator.h"

#include "copy/copytexts.h"
#include "core/synclink.h"
#include "sync/trevalinsyncstate.h"
#include "ui/common/plaintext.h"
#include "ui/common/symbolicon.h"

#include <QAction>

SyncProblemIndicator::SyncProblemIndicator(const SyncLink *sync, const CopyTexts *texts, QWidget *parent)
    : QToolButton(parent), m_sync(sync), m_texts(texts)
{
    setObjectName(QStringLiteral("syncProblemIndicator"));
    setAutoRaise(true);
    setIcon(symbolIcon(QStringLiteral("exclamationmark.syncfolder")));
    connect(this, &QToolButton::clicked, this, &SyncProblemIndicator::storageSettingsRequested);
    connect(sync, &SyncLink::syncStateChanged, this, &SyncProblemIndicator::refresh);
    connect(texts, &CopyTexts::copyChanged, this, &SyncProblemIndicator::refresh);
    refresh();
}

void SyncProblemIndicator::setToolBarAction(QAction *action)
{
    m_action = action;
    refresh();
}

bool SyncProblemIndicator::hasProblem() const
{
    // Conflict, failed and unavailable count as problems outright; synced, local-only and
    // connecting count only while some changes have been overwritten.
    switch (m_sync->state().kind()) {
    case TrevalinSyncState::Case::conflict:
    case TrevalinSyncState::Case::failed:
    case TrevalinSyncState::Case::unavailable:
        return true;
    case TrevalinSyncState::Case::synced:
    case TrevalinSyncState::Case::localOnly:
    case TrevalinSyncState::Case::connecting:
        break;
    }
    return m_sync->overwrittenChangeCount() > 0;
}

void SyncProblemIndicator::refresh()
{
    const TrevalinSyncState &state = m_sync->state();
    // The tooltip is the title, plus the detail on a second line when there is one; the accessible
    // name takes the title alone.
    QString tip = syncStatusTitle(state, m_texts->catalog());
    if (const std::optional<QString> detail = syncStatusDetail(state, m_texts->catalog()))
        tip += QStringLiteral("\n") + *detail;
    setToolTip(plainToolTip(tip));
    setAccessibleName(syncStatusTitle(state, m_texts->catalog()));
    // Before setToolBarAction runs, the button's own visibility is set; afterwards only the
    // action's visibility changes.
    if (m_action)
        m_action->setVisible(hasProblem());
    else
        setVisible(hasProblem());
}
