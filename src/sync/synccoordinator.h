#pragma once

#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"
#include "platform/trevalinerror.h"
#include "platform/trevalinfilesystem.h"
#include "sync/hybridlogicalclock.h"
#include "sync/syncfields.h"
#include "sync/syncrecord.h"
#include "sync/syncreplica.h"
#include "sync/trevalinsyncstate.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ConfinedFolder;
class TrevalinClock;
class TrevalinFileSystem;
class TrevalinDeviceSettings;
class TrevalinTimer;
class TrevalinTimers;

// Keeps this computer in step with the others through a sync folder. Each
// computer appends its changes, field by field, to its own log
// "Trevalin/<computer id>/changes.jsonl" and reads everyone else's logs from
// where it stopped; merging keeps the newest stamp per field (SyncReplica).
// The store keeps the document and its files; this class decides what a
// change from elsewhere means and tells the store the merged state.
class SyncCoordinator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncCoordinator)

public:
    struct Environment
    {
        std::shared_ptr<TrevalinDeviceSettings> deviceSettings; // the computer id
        std::shared_ptr<TrevalinFileSystem> fileSystem;         // the application folder
        std::shared_ptr<TrevalinClock> clock;
        std::shared_ptr<TrevalinTimers> timers; // empty: the real ones
        QString applicationFolder;              // holds the local sync state
        QString conflictsFolder;
        QString hostName;                                   // written beside the log
        std::chrono::milliseconds settleDelay { 150 };      // file events collected before reading
        std::chrono::milliseconds checkInterval { 30'000 }; // a look for changes that raised no event
        std::chrono::milliseconds retryDelay { 5'000 };     // after the folder was unavailable
        // Local changes collected before appending: a burst of clicks shares one flush to disk.
        std::chrono::milliseconds writeDelay { 300 };
        // Merges into memory only: appends nothing, saves no local sync state, keeps the id.
        bool readOnly = false;
    };

    enum class JoinChoice { mergeBoth, keepThisComputer, useSyncFolder };

    static QString computerIDKey();       // "TrevalinComputerID"
    static QString computerMachineKey();  // "TrevalinComputerMachine": where the id was made
    static QString localStateFileName();  // "TrevalinSyncState.json"
    static QString overwrittenFileName(); // "Overwritten Changes.md"
    static QString refusedFileName();     // "Refused Changes.md"

    SyncCoordinator(Environment environment, QString syncFolder, QObject *parent = nullptr);
    // Appends what is still waiting to be written.
    ~SyncCoordinator() override;

    // What the store holds now, and how it takes a merged state (publish and
    // write its files); both are called on the main thread.
    std::function<const TrevalinDocument &()> document;
    std::function<const TrevalinConfig &()> config;
    std::function<TrevalinResult<void>(const SyncedState &)> adoptState;
    std::function<void(const TrevalinSyncState &)> onStateChange;
    // This computer's changes reached its log.
    std::function<void()> onLocalChangesWritten;

    // Reads the folder and merges at once; then follows its changes.
    void start();
    // The store saved: records what changed since the last call.
    void localStateSaved();
    // Before the store edits one project's days: the next localStateSaved()
    // records the edit's fields without comparing the rest of the state.
    void beginDaysEdit(const ProjectDaysEdit &edit);
    // After the edit and its save, whether or not the save got this far.
    void endDaysEdit();
    void syncNow();
    // Answers the question asked when this computer and the folder hold
    // histories that never met.
    void resolveJoin(JoinChoice choice);
    bool isAwaitingJoinChoice() const { return m_awaitingJoin; }

    QString syncFolder() const { return m_syncFolder; }
    bool isReadOnly() const { return m_environment.readOnly; }
    QString computerID() const { return m_computerID; }
    int overwrittenCount() const { return m_overwrittenCount; }
    const TrevalinSyncState &state() const { return m_state; }
    const SyncReplica &replica() const { return m_replica; }
    // Writes waiting local changes now instead of after the write delay.
    void flush();

private:
    struct LogCursor
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 offset = 0;
        QByteArray tail; // the bytes just before offset
    };

    struct WholeLog
    {
        QString path;
        TrevalinFileVersion version;
        QByteArray text;
    };

    // What one log held that was not applied.
    struct PeerLogReport
    {
        int refused = 0;
        int unknown = 0;
        QStringList refusedLines; // readable, the first few
    };

    // A record stamped too far ahead, waiting for this computer's clock.
    struct DeferredRecord
    {
        QString log;
        qint64 lineStart = 0;
        SyncRecord record;
    };

    void report(const TrevalinSyncState &state);
    void reportInStep();
    // The sync folder, or nothing (then reported unavailable and retried).
    std::optional<ConfinedFolder> openFolder();
    void loadLocalState();
    void saveLocalState();
    void takeNewComputerID();
    // This machine: its unique id and host name.
    QString machine() const;
    QString ownFolder() const;
    QString ownLog() const;
    QStringList listLogs(const ConfinedFolder &folder) const;
    // A log read whole, or nothing (then m_readProblem says why).
    std::optional<WholeLog> readWholeLog(const ConfinedFolder &folder, const QString &log);
    // Logs this computer has read from that are not in `listed`.
    QStringList missingLogs(const QStringList &listed) const;
    // Whether the start may go on without `missing`: only once they stayed away a minute.
    bool acceptMissingLogs(const QStringList &missing);
    // Reports the read problem and tries again later; false.
    bool holdBackStart();
    bool firstSync(ConfinedFolder &folder);
    void readLegacyLayout(ConfinedFolder &folder, SyncReplica &base);
    void scan();
    void watch(const ConfinedFolder &folder, const QStringList &logs);
    SyncedState currentState();
    void record(const QList<SyncFieldChange> &changes);
    // Applies records read from other logs; the merged state goes to the store.
    void merge(const QList<SyncRecord> &records);
    bool adopt(const SyncedState &state);
    // Adopts everything merged over `local`, then writes what waits and the local sync state.
    bool adoptWholeMerge(const SyncedState &local);
    void rememberMergedOffsets();
    void listOverwritten(const QList<SyncOverwrite> &overwrites);
    void writeConflictCopies(const SyncedState &state, const QString &label);
    void republishOwnValues(ConfinedFolder &folder);
    QList<SyncRecord> readNews(const ConfinedFolder &folder, const QString &log);
    // The records of `chunk` (read from `log` at `offset`) that pass the peer
    // checks; the others are counted, listed or kept waiting.
    QList<SyncRecord> checkedRecords(const QString &log, const SyncLogChunk &chunk, qint64 offset);
    // Waiting records whose time has come.
    QList<SyncRecord> takeDueRecords();
    void forgetLogProblems(const QString &log);
    void listRefused();
    using SettingMembers = QHash<QString, QHash<QString, SettingMember>>;
    // The members of every per-member setting as they stand.
    SettingMembers settingMembersNow() const;
    // This computer's members that records merged since `before` replaced without having seen them.
    QList<SyncOverwrite> replacedSettingMembers(const SettingMembers &before) const;
    // Computers of an earlier version take a setting whole, newest first: when
    // what this computer holds differs from the newest whole value, it writes
    // it whole, so they reach the same value.
    void publishMergedSettings();
    std::optional<TrevalinError> peerProblemDetail() const;
    QJsonObject defaultSettings() const;
    QString describeField(const QString &field) const;
    void countOverwritten();

    Environment m_environment;
    QString m_syncFolder;
    QString m_computerID;
    HybridLogicalClock m_clock;
    SyncReplica m_replica;
    SyncedState m_recorded; // the shared state as last recorded or merged
    // An edit begun: m_recorded let go of the document's projects meanwhile.
    std::optional<ProjectDaysEdit> m_daysEdit;
    TrevalinConfig m_settingsOf; // the configuration m_settings were taken from
    QJsonObject m_settings;
    bool m_hasSettings = false;
    QHash<QString, LogCursor> m_logs;
    QHash<QString, qint64> m_savedOffsets; // as in the local sync state: what the local files reflect
    QHash<QString, qint64> m_missingSince; // read before, not there now: since when (ms since the epoch)
    QByteArray m_pending;                  // own lines not yet appended
    qint64 m_ownLogBytes = 0;
    int m_ownLogFormat = 0;           // the newest form this computer's log says it was written in
    QHash<QString, int> m_logFormats; // log -> the form it says it was written in
    bool m_started = false;
    bool m_ready = false; // the folder was read once
    bool m_joined = false;
    bool m_awaitingJoin = false;
    int m_overwrittenCount = 0;
    std::optional<TrevalinError> m_readProblem;  // a log that could not be read in the last look
    QHash<QString, PeerLogReport> m_peerReports; // log -> what it held that was not applied
    QList<DeferredRecord> m_deferred;
    QString m_listedRefused; // the readable list as last written
    TrevalinSyncState m_state = TrevalinSyncState::connecting();
    QFileSystemWatcher m_watcher;
    QHash<QString, QPair<quint64, quint64>> m_watchedFolders; // device and inode when watched
    std::unique_ptr<TrevalinTimer> m_settleTimer;
    std::unique_ptr<TrevalinTimer> m_checkTimer;
    std::unique_ptr<TrevalinTimer> m_retryTimer;
    std::unique_ptr<TrevalinTimer> m_writeTimer;
};
