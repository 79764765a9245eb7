/*
 * Owns the SyncCoordinator for the folder stored in the device settings, builds its environment
 * from the store's, and wires its callbacks back into signals and the unsynced flag. The flag
 * lives both in memory and in the device settings; with delayed saves a one-shot timer batches its
 * writes, and otherwise each change is written at once. Join answers, sync-now requests and
 * days-edit brackets are forwarded only while a coordinator exists.
 */
#include "core/synclink.h"

#include "core/errornotice.h"
#include "platform/storednames.h"
#include "platform/trevalindevicesettings.h"
#include "platform/trevalintimer.h"
#include "sync/synccoordinator.h"

#include <QSysInfo>

using namespace std::chrono_literals;

SyncLink::SyncLink(const TrevalinStoreEnvironment &environment, QString conflictsFolder, ErrorNotice &errors,
    Document document, QObject *parent)
    : QObject(parent)
    , m_environment(environment)
    , m_conflictsFolder(std::move(conflictsFolder))
    , m_errors(errors)
    , m_document(std::move(document))
{
    const TrevalinDeviceSettings &settings = *m_environment.deviceSettings;
    const QVariant revision = settings.value(StoredNames::lastSyncedRevisionKey);
    // Only a stored string counts as a revision; any other value leaves it empty.
    if (revision.typeId() == QMetaType::QString)
        m_lastSyncedRevision = revision.toString();
    m_hasUnsyncedChanges = settings.value(StoredNames::hasUnsyncedChangesKey).toBool();
    // Both start equal, so nothing is written until the flag actually changes.
    m_storedHasUnsyncedChanges = m_hasUnsyncedChanges;
    // A settings file is written whole and flushed: several times a click's
    // own save, and with sync on the flag would flip at every pause.
    if (m_environment.saveDelay) {
        TrevalinTimers &timers = m_environment.timers ? *m_environment.timers : systemTimers();
        m_unsyncedFlagTimer = timers.create(unsyncedFlagDelay, TrevalinTimers::Repeat::once, [this] {
            storeUnsyncedFlag();
        });
    }
}

SyncLink::~SyncLink()
{
    // Its last log write may clear the flag, which is then stored.
    m_sync.reset();
    storeUnsyncedFlag();
}

bool SyncLink::isReadOnly() const
{
    return m_sync && m_sync->isReadOnly();
}

int SyncLink::overwrittenChangeCount() const
{
    return m_sync ? m_sync->overwrittenCount() : 0;
}

QString SyncLink::syncFolder() const
{
    return m_environment.deviceSettings->value(StoredNames::syncFolderKey).toString();
}

void SyncLink::setSyncFolder(const QString &folder)
{
    const QString trimmed = folder.trimmed();
    // Not stored, the choice would quietly end with this run: said at once.
    (void)writeDeviceSetting(*m_environment.deviceSettings, StoredNames::syncFolderKey,
        trimmed.isEmpty() ? QVariant() : QVariant(trimmed), m_errors);
    // When disabled, as for previews and demo content, the folder is still stored but sync is not
    // started.
    if (!m_enabled)
        return;
    // Another folder is another set of logs: joined anew.
    stop();
    if (!trimmed.isEmpty())
        start();
}

void SyncLink::stop()
{
    m_sync.reset();
    if (m_activeSyncFolder) {
        m_activeSyncFolder.reset();
        Q_EMIT activeSyncFolderChanged();
    }
    if (m_state != TrevalinSyncState::localOnly()) {
        m_state = TrevalinSyncState::localOnly();
        Q_EMIT syncStateChanged();
    }
}

void SyncLink::start(Access access)
{
    const QString folder = syncFolder().trimmed();
    // Calling start while a coordinator runs does nothing, which is why setSyncFolder stops first.
    if (!m_enabled || m_sync || folder.isEmpty())
        return;

    SyncCoordinator::Environment environment;
    environment.deviceSettings = m_environment.deviceSettings;
    environment.fileSystem = m_environment.fileSystem;
    environment.clock = m_environment.clock;
    environment.timers = m_environment.timers;
    environment.applicationFolder = m_environment.applicationFolder;
    environment.conflictsFolder = m_conflictsFolder;
    environment.hostName
        = m_environment.hostName.isEmpty() ? QSysInfo::machineHostName() : m_environment.hostName;
    // Only the first configured delay is used, and an empty list gives the default; for example,
    // no retry delays gives 5000 ms.
    environment.retryDelay = m_environment.syncRetryDelays.value(0, 5000ms);
    environment.settleDelay = m_environment.syncDiscoveryDelays.value(0, 150ms);
    environment.readOnly = access == Access::readOnly;
    m_sync = std::make_unique<SyncCoordinator>(environment, folder);

    // These functions return the store's current document and config each time they are called,
    // rather than copies taken here.
    m_sync->document = m_document.document;
    m_sync->config = m_document.config;
    m_sync->adoptState = m_document.adopt;
    // A state equal to the current one sends no signal.
    m_sync->onStateChange = [this](const TrevalinSyncState &state) {
        if (m_state == state)
            return;
        m_state = state;
        Q_EMIT syncStateChanged();
    };
    // Once the coordinator has written local changes to the log, the unsynced flag is cleared.
    m_sync->onLocalChangesWritten = [this] {
        if (!m_hasUnsyncedChanges)
            return;
        m_hasUnsyncedChanges = false;
        unsyncedFlagChanged();
    };
    m_activeSyncFolder = folder;
    Q_EMIT activeSyncFolderChanged();
    m_sync->start();
}

void SyncLink::localStateSaved(bool markUnsynced)
{
    // The flag is set even when no coordinator is running, so it records changes made while sync
    // is off.
    if (markUnsynced)
        this->markUnsynced();
    if (m_sync)
        m_sync->localStateSaved();
}

void SyncLink::beginDaysEdit(const ProjectDaysEdit &edit)
{
    if (m_sync)
        m_sync->beginDaysEdit(edit);
}

void SyncLink::endDaysEdit()
{
    if (m_sync)
        m_sync->endDaysEdit();
}

void SyncLink::markUnsynced()
{
    m_hasUnsyncedChanges = true;
    unsyncedFlagChanged();
}

void SyncLink::unsyncedFlagChanged()
{
    // With no timer (saves without delay) the flag is written at once. It is also written at once
    // when it is back at its stored value; that call just stops any pending timer and writes
    // nothing.
    if (!m_unsyncedFlagTimer || m_hasUnsyncedChanges == m_storedHasUnsyncedChanges) {
        storeUnsyncedFlag();
        return;
    }
    // Not restarted by later changes: stored within a second of the first.
    if (!m_unsyncedFlagTimer->isActive())
        m_unsyncedFlagTimer->start();
}

void SyncLink::storeUnsyncedFlag()
{
    // Stopping the timer first means a direct call also cancels the pending delayed write.
    if (m_unsyncedFlagTimer)
        m_unsyncedFlagTimer->stop();
    if (m_hasUnsyncedChanges == m_storedHasUnsyncedChanges)
        return;
    // A failed write keeps the flag in memory; the next change or quit tries again.
    if (writeDeviceSetting(*m_environment.deviceSettings, StoredNames::hasUnsyncedChangesKey,
            m_hasUnsyncedChanges, m_errors))
        m_storedHasUnsyncedChanges = m_hasUnsyncedChanges;
}

void SyncLink::requestSyncNow()
{
    if (m_sync)
        m_sync->syncNow();
}

void SyncLink::mergeSyncHistories()
{
    if (m_sync)
        m_sync->resolveJoin(SyncCoordinator::JoinChoice::mergeBoth);
}

void SyncLink::keepLocalVersion()
{
    if (m_sync)
        m_sync->resolveJoin(SyncCoordinator::JoinChoice::keepThisComputer);
}

void SyncLink::useSyncFolderCopy()
{
    if (m_sync)
        m_sync->resolveJoin(SyncCoordinator::JoinChoice::useSyncFolder);
}
