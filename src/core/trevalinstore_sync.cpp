// Sync integration: starting the engine, judging snapshots, conflicts.
#include "core/trevalinstore.h"

#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "files/saferecovery.h"
#include "platform/trevalinfilesystem.h"
#include "platform/trevalinuserdefaults.h"
#include "sync/syncfolderbackend.h"
#include "sync/trevalincloudsync.h"

#include <QRegularExpression>

namespace {

const QString syncFolderKey = QStringLiteral("TrevalinSyncFolder");
const QString lastSyncedRevisionKey = QStringLiteral("TrevalinLastSyncedRevision");
const QString hasUnsyncedChangesKey = QStringLiteral("TrevalinHasUnsyncedChanges");
const QString syncFailedKey = QStringLiteral("error.sync.title");

// The revision comes from another computer and becomes part of a file name:
// only a plain UUID is used as is.
QString conflictSuffix(const std::optional<QString> &revision)
{
    static const QRegularExpression plainUuid(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (revision && plainUuid.match(*revision).hasMatch())
        return *revision;
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

void dropUnknownCategories(QList<TrackedProject> &projects, const QList<ProjectCategory> &categories)
{
    for (TrackedProject &project : projects) {
        if (!project.categoryID)
            continue;
        const bool known = std::any_of(categories.cbegin(), categories.cend(),
            [&](const ProjectCategory &category) { return category.id == *project.categoryID; });
        if (!known)
            project.categoryID.reset();
    }
}

} // namespace

QString TrevalinStore::syncFolder() const
{
    return m_environment.userDefaults->value(syncFolderKey).toString();
}

void TrevalinStore::setSyncFolder(const QString &folder)
{
    const QString trimmed = folder.trimmed();
    if (trimmed.isEmpty())
        m_environment.userDefaults->remove(syncFolderKey);
    else
        m_environment.userDefaults->setValue(syncFolderKey, trimmed);
    if (!m_persistenceEnabled)
        return;
    if (trimmed.isEmpty()) {
        stopCloudSync();
        return;
    }
    // Choosing another folder is what an account change is to the engine.
    if (auto *folderBackend = m_cloudSync ? qobject_cast<SyncFolderBackend *>(m_cloudSync->backend()) : nullptr) {
        folderBackend->syncFolderChanged();
        return;
    }
    stopCloudSync();
    startCloudSync();
}

void TrevalinStore::stopCloudSync()
{
    m_cloudSync.reset();
    m_pendingConflictSnapshot.reset();
    if (m_cloudDirectoryURL) {
        m_cloudDirectoryURL.reset();
        Q_EMIT cloudDirectoryChanged();
    }
    if (m_syncState != TrevalinSyncState::localOnly()) {
        m_syncState = TrevalinSyncState::localOnly();
        Q_EMIT syncStateChanged();
    }
}

void TrevalinStore::startCloudSync()
{
    if (!m_persistenceEnabled || m_cloudSync)
        return;
    if (syncFolder().trimmed().isEmpty() && !m_environment.makeSyncBackend)
        return;
    const TrevalinResult<QByteArray> dataText = renderDataText();
    const TrevalinResult<QByteArray> configurationText = renderConfigurationMarkdown(m_config);
    if (!dataText || !configurationText) {
        m_syncState = TrevalinSyncState::failed(!dataText ? dataText.error().description : configurationText.error().description);
        Q_EMIT syncStateChanged();
        return;
    }

    std::unique_ptr<TrevalinSyncBackend> backend = m_environment.makeSyncBackend
        ? m_environment.makeSyncBackend()
        : std::make_unique<SyncFolderBackend>(m_environment.userDefaults);
    m_cloudSync = std::make_unique<TrevalinCloudSync>(std::move(backend),
        m_environment.syncRetryDelays.isEmpty() ? TrevalinCloudSync::shippedRetryDelays() : m_environment.syncRetryDelays,
        m_environment.syncDiscoveryDelays.isEmpty() ? TrevalinCloudSync::shippedDiscoveryDelays()
                                                    : m_environment.syncDiscoveryDelays);

    const QPointer<TrevalinStore> self(this);
    m_cloudSync->onStateChange = [self](const TrevalinSyncState &state) {
        if (!self || self->m_syncState == state)
            return;
        self->m_syncState = state;
        Q_EMIT self->syncStateChanged();
    };
    m_cloudSync->onCloudDirectoryChange = [self](const std::optional<QString> &folder) {
        if (!self)
            return;
        self->m_cloudDirectoryURL = folder;
        Q_EMIT self->cloudDirectoryChanged();
    };
    m_cloudSync->onRevisionCommitted = [self](const QString &revision) {
        if (!self)
            return;
        self->m_lastSyncedRevision = revision;
        self->m_environment.userDefaults->setValue(lastSyncedRevisionKey, revision);
        self->m_hasUnsyncedChanges = false;
        self->m_environment.userDefaults->setValue(hasUnsyncedChangesKey, false);
    };
    m_cloudSync->onSnapshot = [self](const TrevalinCloudSnapshot &snapshot) {
        return self && self->applyCloudSnapshot(snapshot, false);
    };
    m_cloudSync->pendingDataMarkdown = dataText.value();
    m_cloudSync->pendingConfigurationMarkdown = configurationText.value();
    m_cloudSync->observeIdentityChanges();
    m_cloudSync->connect();
}

bool TrevalinStore::applyCloudSnapshot(const TrevalinCloudSnapshot &snapshot, bool force)
{
    const auto fail = [this](const QString &description) {
        m_syncState = TrevalinSyncState::failed(description);
        Q_EMIT syncStateChanged();
        showError(syncFailedKey, description);
        return false;
    };

    TrevalinConfig config = m_config;
    if (snapshot.configurationMarkdown) {
        TrevalinResult<TrevalinConfig> parsed = parseConfigurationMarkdown(*snapshot.configurationMarkdown);
        if (!parsed)
            return fail(parsed.error().description);
        config = std::move(parsed).value();
        // The data location belongs to this computer, never to the cloud.
        config.storage.dataFilePath = m_config.storage.dataFilePath;
    }
    const bool styleUpgraded = upgradeTodayColor(config);
    normalizeCalendar(config.calendar, now());

    QList<TrackedProject> projects = m_document.projects;
    if (snapshot.dataMarkdown) {
        TrevalinResult<TrevalinDocument> parsed = parseDataMarkdown(*snapshot.dataMarkdown);
        if (!parsed)
            return fail(parsed.error().description);
        projects = std::move(parsed).value().projects;
    }
    dropUnknownCategories(projects, config.categories);

    enum class Decision { apply, pushLocal, conflict };
    Decision decision = Decision::apply;
    if (!force) {
        if (config == m_config && config.categories == m_document.categories && projects == m_document.projects)
            decision = Decision::apply;
        else if (m_hasUnsyncedChanges && m_lastSyncedRevision && snapshot.revision && *m_lastSyncedRevision == *snapshot.revision)
            decision = Decision::pushLocal;
        else if (m_hasUnsyncedChanges)
            decision = Decision::conflict;
        else if (m_lastSyncedRevision)
            decision = Decision::apply;
        else if (!hasLocalCustomization())
            decision = Decision::apply;
        else
            decision = Decision::conflict;
    }

    switch (decision) {
    case Decision::pushLocal: {
        const TrevalinResult<QByteArray> dataText = renderDataText();
        const TrevalinResult<QByteArray> configurationText = renderConfigurationMarkdown(m_config);
        if (!dataText)
            return fail(dataText.error().description);
        if (!configurationText)
            return fail(configurationText.error().description);
        if (m_cloudSync) {
            m_cloudSync->pendingDataMarkdown = dataText.value();
            m_cloudSync->pendingConfigurationMarkdown = configurationText.value();
            m_cloudSync->pushPendingMarkdown();
        }
        return true;
    }
    case Decision::conflict: {
        const TrevalinResult<void> written = writeConflictCopies(snapshot);
        if (!written)
            return fail(written.error().description);
        m_pendingConflictSnapshot = snapshot;
        m_syncState = TrevalinSyncState::conflict(QStringLiteral("sync.detail.conflict"));
        Q_EMIT syncStateChanged();
        return false;
    }
    case Decision::apply:
        break;
    }

    m_config = std::move(config);
    m_document = TrevalinDocument { m_config.categories, std::move(projects) };
    publishConfig();
    publishDocument();
    const TrevalinResult<void> written = writeLocalFiles();
    if (!written)
        return fail(written.error().description);
    m_pendingConflictSnapshot.reset();
    m_hasUnsyncedChanges = false;
    m_environment.userDefaults->setValue(hasUnsyncedChangesKey, false);
    if (snapshot.revision) {
        m_lastSyncedRevision = snapshot.revision;
        m_environment.userDefaults->setValue(lastSyncedRevisionKey, *snapshot.revision);
    }
    if (styleUpgraded) {
        const TrevalinResult<QByteArray> configurationText = renderConfigurationMarkdown(m_config);
        if (!configurationText)
            return fail(configurationText.error().description);
        if (m_cloudSync) {
            m_cloudSync->pendingConfigurationMarkdown = configurationText.value();
            m_cloudSync->pushPendingMarkdown();
        }
    }
    m_syncState = TrevalinSyncState::synced(now());
    Q_EMIT syncStateChanged();
    return true;
}

TrevalinResult<void> TrevalinStore::writeLocalFiles()
{
    const TrevalinResult<QByteArray> dataText = renderDataText();
    if (!dataText)
        return dataText.error();
    const TrevalinResult<QByteArray> configurationText = renderConfigurationMarkdown(m_config);
    if (!configurationText)
        return configurationText.error();
    if (const TrevalinResult<void> written = writeDataFileSafely(dataText.value(), m_dataURL, *m_environment.fileSystem); !written)
        return written;
    return writeConfigurationFileSafely(configurationText.value(), m_configurationURL, *m_environment.fileSystem);
}

TrevalinResult<void> TrevalinStore::writeConflictCopies(const TrevalinCloudSnapshot &snapshot)
{
    TrevalinFileSystem &fileSystem = *m_environment.fileSystem;
    const QString folder = conflictsFolder();
    if (const TrevalinResult<void> created = fileSystem.createDirectory(folder); !created)
        return created;
    const QString suffix = conflictSuffix(snapshot.revision);
    if (snapshot.dataMarkdown) {
        const TrevalinResult<void> written = fileSystem.writeFileAtomically(
            folder + QStringLiteral("/Trevalin-iCloud-") + suffix + QStringLiteral(".md"), *snapshot.dataMarkdown);
        if (!written)
            return written;
    }
    if (snapshot.configurationMarkdown) {
        return fileSystem.writeFileAtomically(
            folder + QStringLiteral("/TrevalinConfig-iCloud-") + suffix + QStringLiteral(".md"), *snapshot.configurationMarkdown);
    }
    return {};
}

bool TrevalinStore::hasLocalCustomization() const
{
    if (!m_document.projects.isEmpty() || !m_config.categories.isEmpty() || m_config.onboardingCompleted == true)
        return true;
    const TrevalinConfig defaults = defaultConfiguration(m_config.storage.dataFilePath);
    return m_config.statuses != defaults.statuses || m_config.colors != defaults.colors
        || m_config.calendar != defaults.calendar;
}

void TrevalinStore::requestSyncNow()
{
    if (m_cloudSync)
        m_cloudSync->syncNow();
}

void TrevalinStore::keepLocalVersion()
{
    m_pendingConflictSnapshot.reset();
    const TrevalinResult<QByteArray> dataText = renderDataText();
    const TrevalinResult<QByteArray> configurationText = renderConfigurationMarkdown(m_config);
    if (!dataText || !configurationText) {
        showError(syncFailedKey, !dataText ? dataText.error().description : configurationText.error().description);
        return;
    }
    markUnsynced();
    if (m_cloudSync) {
        m_cloudSync->pendingDataMarkdown = dataText.value();
        m_cloudSync->pendingConfigurationMarkdown = configurationText.value();
        m_cloudSync->pushPendingMarkdown();
    }
}

void TrevalinStore::useCloudCopy()
{
    if (!m_pendingConflictSnapshot)
        return;
    const TrevalinCloudSnapshot snapshot = *m_pendingConflictSnapshot;
    m_pendingConflictSnapshot.reset();
    applyCloudSnapshot(snapshot, true);
}
