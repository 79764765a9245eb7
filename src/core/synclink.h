#pragma once

#include "config/trevalinconfig.h"
#include "core/storeenvironment.h"
#include "model/trevalindocument.h"
#include "platform/trevalinerror.h"
#include "sync/trevalinsyncstate.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ErrorNotice;
class SyncCoordinator;
class TrevalinTimer;
struct ProjectDaysEdit;
struct SyncedState;

// What this computer does with the sync folder: starting and stopping the
// sync coordinator as the folder setting changes, the "unsynced changes"
// flag, and the answers to a join. What changes mean is the coordinator's.
class SyncLink final : public QObject
{
    Q_OBJECT

public:
    // The state the coordinator reads, and how its merged state is taken in.
    struct Document
    {
        std::function<const TrevalinDocument &()> document;
        std::function<const TrevalinConfig &()> config;
        std::function<TrevalinResult<void>(const SyncedState &)> adopt;
    };
    // Read-only merges the other computers' changes into memory and writes
    // nothing: no data file, no log, no local sync state.
    enum class Access { readWrite, readOnly };

    SyncLink(const TrevalinStoreEnvironment &environment, QString conflictsFolder, ErrorNotice &errors,
        Document document, QObject *parent = nullptr);
    ~SyncLink() override;

    const TrevalinSyncState &state() const { return m_state; }
    const std::optional<QString> &activeSyncFolder() const { return m_activeSyncFolder; }
    bool hasUnsyncedChanges() const { return m_hasUnsyncedChanges; }
    std::optional<QString> lastSyncedRevision() const { return m_lastSyncedRevision; }
    SyncCoordinator *coordinator() const { return m_sync.get(); }
    bool isReadOnly() const;
    // Values of this computer replaced by concurrent edits elsewhere, as listed in Conflicts.
    int overwrittenChangeCount() const;

    // The folder from the device settings; empty when sync is off.
    QString syncFolder() const;
    // Previews and demo content never sync.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // Sets ("" clears) the sync folder in the device settings and starts or stops sync at once.
    void setSyncFolder(const QString &folder);
    void start(Access access = Access::readWrite);
    void stop();

    // A change was saved locally: flagged unsynced when asked, and handed on.
    void localStateSaved(bool markUnsynced);
    // Writes the "unsynced changes" flag to the device settings now if they
    // hold another value. With delayed saves the flag is written this way
    // within a second of its change, and at quit.
    void storeUnsyncedFlag();
    // Around an edit of one project's days and its save: the save records
    // the edit's fields alone.
    void beginDaysEdit(const ProjectDaysEdit &edit);
    void endDaysEdit();

    void requestSyncNow();
    // The three answers when this computer and the sync folder hold histories
    // that never met: keep both, keep this computer's, or take the folder's.
    void mergeSyncHistories();
    void keepLocalVersion();
    void useSyncFolderCopy();

    // Longer than the change log's write delay: when the log takes the
    // changes first, the flag is back at its stored value and nothing is written.
    static constexpr std::chrono::milliseconds unsyncedFlagDelay { 1000 };

Q_SIGNALS:
    void syncStateChanged();
    void activeSyncFolderChanged();

private:
    void markUnsynced();
    void unsyncedFlagChanged();

    const TrevalinStoreEnvironment &m_environment;
    QString m_conflictsFolder;
    ErrorNotice &m_errors;
    Document m_document;
    bool m_enabled = true;
    std::unique_ptr<SyncCoordinator> m_sync;
    TrevalinSyncState m_state = TrevalinSyncState::localOnly();
    std::optional<QString> m_activeSyncFolder;
    bool m_hasUnsyncedChanges = false;
    bool m_storedHasUnsyncedChanges = false;            // what the device settings hold
    std::unique_ptr<TrevalinTimer> m_unsyncedFlagTimer; // only with delayed saves
    std::optional<QString> m_lastSyncedRevision;
};
