// Sync integration: the store hands its saved state to the sync coordinator
// and takes the merged state back; the coordinator decides what changes mean.
#include "core/trevalinstore.h"

#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "files/saferecovery.h"
#include "platform/storednames.h"
#include "platform/trevalindevicesettings.h"
#include "platform/trevalinfilesystem.h"
#include "sync/synccoordinator.h"
#include "sync/syncfields.h"

#include <QSysInfo>

using namespace std::chrono_literals;

namespace {

const QString syncFailedKey = QStringLiteral("error.sync.title");

} // namespace

QString TrevalinStore::syncFolder() const
{
    return m_environment.deviceSettings->value(StoredNames::syncFolderKey).toString();
}

void TrevalinStore::setSyncFolder(const QString &folder)
{
    const QString trimmed = folder.trimmed();
    if (trimmed.isEmpty())
        m_environment.deviceSettings->remove(StoredNames::syncFolderKey);
    else
        m_environment.deviceSettings->setValue(StoredNames::syncFolderKey, trimmed);
    if (!m_persistenceEnabled)
        return;
    // Another folder is another set of logs: joined anew.
    stopSync();
    if (!trimmed.isEmpty())
        startSync();
}

void TrevalinStore::stopSync()
{
    m_sync.reset();
    if (m_activeSyncFolder) {
        m_activeSyncFolder.reset();
        Q_EMIT activeSyncFolderChanged();
    }
    if (m_syncState != TrevalinSyncState::localOnly()) {
        m_syncState = TrevalinSyncState::localOnly();
        Q_EMIT syncStateChanged();
    }
}

void TrevalinStore::startSync(SyncAccess access)
{
    const QString folder = syncFolder().trimmed();
    if (!m_persistenceEnabled || m_sync || folder.isEmpty())
        return;

    SyncCoordinator::Environment environment;
    environment.deviceSettings = m_environment.deviceSettings;
    environment.fileSystem = m_environment.fileSystem;
    environment.clock = m_environment.clock;
    environment.timers = m_environment.timers;
    environment.applicationFolder = m_environment.applicationFolder;
    environment.conflictsFolder = conflictsFolder();
    environment.hostName
        = m_environment.hostName.isEmpty() ? QSysInfo::machineHostName() : m_environment.hostName;
    environment.retryDelay = m_environment.syncRetryDelays.value(0, 5000ms);
    environment.settleDelay = m_environment.syncDiscoveryDelays.value(0, 150ms);
    environment.readOnly = access == SyncAccess::readOnly;
    m_sync = std::make_unique<SyncCoordinator>(environment, folder);

    m_sync->document = [this]() -> const TrevalinDocument & { return m_document; };
    m_sync->config = [this]() -> const TrevalinConfig & { return m_config; };
    m_sync->adoptState = [this](const SyncedState &state) { return adoptSyncedState(state); };
    m_sync->onStateChange = [this](const TrevalinSyncState &state) {
        if (m_syncState == state)
            return;
        m_syncState = state;
        Q_EMIT syncStateChanged();
    };
    m_sync->onLocalChangesWritten = [this] {
        if (!m_hasUnsyncedChanges)
            return;
        m_hasUnsyncedChanges = false;
        m_environment.deviceSettings->setValue(StoredNames::hasUnsyncedChangesKey, false);
    };
    m_activeSyncFolder = folder;
    Q_EMIT activeSyncFolderChanged();
    m_sync->start();
}

void TrevalinStore::announceSave(const QByteArray *dataText, const QByteArray *configurationText)
{
    Q_UNUSED(dataText);
    Q_UNUSED(configurationText);
    if (m_sync)
        m_sync->localStateSaved();
}

TrevalinResult<void> TrevalinStore::adoptSyncedState(const SyncedState &state)
{
    TrevalinResult<TrevalinConfig> config = configurationWith(m_config, state);
    if (!config) {
        showError(syncFailedKey, config.error().description);
        return config.error();
    }
    TrevalinConfig merged = std::move(config).value();
    normalizeCalendar(merged.calendar, now());
    const bool configChanged = !(merged == m_config);
    m_config = std::move(merged);
    m_document = TrevalinDocument { m_config.categories, state.projects };
    if (m_selection && projectIndex(m_selection->projectID) < 0) {
        m_selection.reset();
        m_isComposingEmptyNote = false;
        Q_EMIT selectionChanged();
    }
    if (configChanged)
        publishConfig();
    publishDocument();
    if (m_sync && m_sync->isReadOnly())
        return {};
    const TrevalinResult<void> written = writeLocalFiles();
    if (!written)
        showError(syncFailedKey, written.error().description);
    return written;
}

TrevalinResult<void> TrevalinStore::writeLocalFiles()
{
    waitForBackgroundWrite(); // an older state must not land after this one
    const TrevalinResult<QByteArray> dataText = renderDataText();
    if (!dataText)
        return dataText.error();
    const TrevalinResult<QByteArray> configurationText = renderConfigurationMarkdown(m_config);
    if (!configurationText)
        return configurationText.error();
    if (const TrevalinResult<void> written
        = writeDataFileSafely(dataText.value(), m_dataFilePath, *m_environment.fileSystem);
        !written)
        return written;
    TrevalinResult<void> written = writeConfigurationFileSafely(configurationText.value(),
        m_configurationFilePath, *m_environment.fileSystem);
    if (written)
        filesWrittenDirectly();
    return written;
}

bool TrevalinStore::hasLocalCustomization() const
{
    if (!m_document.projects.isEmpty() || !m_config.categories.isEmpty()
        || m_config.onboardingCompleted == true)
        return true;
    const TrevalinConfig defaults = defaultConfiguration(m_config.storage.dataFilePath);
    return m_config.statuses != defaults.statuses || m_config.colors != defaults.colors
        || m_config.calendar != defaults.calendar;
}

int TrevalinStore::overwrittenChangeCount() const
{
    return m_sync ? m_sync->overwrittenCount() : 0;
}

void TrevalinStore::requestSyncNow()
{
    if (m_sync)
        m_sync->syncNow();
}

void TrevalinStore::mergeSyncHistories()
{
    if (m_sync)
        m_sync->resolveJoin(SyncCoordinator::JoinChoice::mergeBoth);
}

void TrevalinStore::keepLocalVersion()
{
    if (m_sync)
        m_sync->resolveJoin(SyncCoordinator::JoinChoice::keepThisComputer);
}

void TrevalinStore::useSyncFolderCopy()
{
    if (m_sync)
        m_sync->resolveJoin(SyncCoordinator::JoinChoice::useSyncFolder);
}
