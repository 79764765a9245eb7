#include "ui/app/syncproblemindicator.h"

#include "core/trevalinstore.h"
#include "sync/trevalinsyncstate.h"
#include "ui/common/plaintext.h"
#include "ui/common/symbolicon.h"

#include <QAction>

SyncProblemIndicator::SyncProblemIndicator(TrevalinStore *store, QWidget *parent)
    : QToolButton(parent), m_store(store)
{
    setObjectName(QStringLiteral("syncProblemIndicator"));
    setAutoRaise(true);
    setIcon(symbolIcon(QStringLiteral("exclamationmark.syncfolder")));
    connect(this, &QToolButton::clicked, this, &SyncProblemIndicator::storageSettingsRequested);
    connect(store, &TrevalinStore::syncStateChanged, this, &SyncProblemIndicator::refresh);
    connect(store, &TrevalinStore::copyChanged, this, &SyncProblemIndicator::refresh);
    refresh();
}

void SyncProblemIndicator::setToolBarAction(QAction *action)
{
    m_action = action;
    refresh();
}

bool SyncProblemIndicator::hasProblem() const
{
    switch (m_store->syncState().kind()) {
    case TrevalinSyncState::Case::conflict:
    case TrevalinSyncState::Case::failed:
    case TrevalinSyncState::Case::unavailable:
        return true;
    case TrevalinSyncState::Case::synced:
    case TrevalinSyncState::Case::localOnly:
    case TrevalinSyncState::Case::connecting:
        break;
    }
    return m_store->overwrittenChangeCount() > 0;
}

void SyncProblemIndicator::refresh()
{
    const TrevalinSyncState &state = m_store->syncState();
    QString tip = syncStatusTitle(state, m_store->copy());
    if (const std::optional<QString> detail = syncStatusDetail(state, m_store->copy()))
        tip += QStringLiteral("\n") + *detail;
    setToolTip(plainToolTip(tip));
    setAccessibleName(syncStatusTitle(state, m_store->copy()));
    if (m_action)
        m_action->setVisible(hasProblem());
    else
        setVisible(hasProblem());
}
