#pragma once

#include "calendar/streaks.h"
#include "config/trevalinconfig.h"
#include "copy/trevalincopycatalog.h"
#include "model/trevalindocument.h"
#include "platform/trevalinerror.h"
#include "sync/changejournal.h"
#include "sync/trevalinsyncstate.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BackgroundSaver;
class DataMarkdownRenderer;
class ImportPlan;
class QNetworkAccessManager;
class TrevalinAppInfo;
class TrevalinClock;
class TrevalinFileSystem;
class TrevalinSaveDialog;
class TrevalinTimers;
class SyncCoordinator;
struct SyncedState;
class TrevalinDeviceSettings;

// The operating-system services the store works with. The application passes
// the real ones (TrevalinStoreEnvironment::system()); tests pass temporary
// folders, in-memory defaults and a settable clock.
struct TrevalinStoreEnvironment
{
    std::shared_ptr<TrevalinFileSystem> fileSystem;
    std::shared_ptr<TrevalinDeviceSettings> deviceSettings;
    std::shared_ptr<TrevalinAppInfo> appInfo;
    std::shared_ptr<TrevalinClock> clock;
    QString applicationFolder; // holds Trevalin.md, TrevalinConfig.md and "Conflicts"
    QString homeFolder;        // expands "~" in configured paths
    QStringList arguments;     // launch arguments ("--demo", "--demo-large")
    // Sync timings: the first retry delay is how long an unavailable sync
    // folder waits before the next try (empty: 5 s); the first discovery delay
    // is how long file events are collected before the logs are read (empty: 150 ms).
    QList<std::chrono::milliseconds> syncRetryDelays;
    QList<std::chrono::milliseconds> syncDiscoveryDelays;
    QString hostName; // names this computer beside its change log; empty: the system's
    std::chrono::milliseconds copyRefreshTimeout { 8000 };
    std::shared_ptr<TrevalinTimers> timers; // for sync and the copy refresh; empty: the real ones
    // The command line's start-up: loads with recovery (a damaged file is
    // still archived and its backup restored) but creates and repairs no
    // file and starts neither sync nor the copy refresh.
    bool quietStartUp = false;
    // With a delay, a save records the change in the change journal before it
    // returns and rewrites the files on a worker thread within the delay
    // (the application); without one, every save writes the files before it
    // returns (tests, previews).
    std::optional<std::chrono::milliseconds> saveDelay;
    static constexpr std::chrono::milliseconds applicationSaveDelay { 250 };

    static TrevalinStoreEnvironment system(const QStringList &arguments);
};

// The one object that owns the application's state. Views read its published
// fields, redraw on its change signals and change anything only through its
// operations; every change is on disk before the operation returns (in the
// change journal, or in the files themselves when saving has no delay).
class TrevalinStore final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString errorTitle READ errorTitle NOTIFY errorChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorChanged)
    Q_PROPERTY(bool isComposingEmptyNote READ isComposingEmptyNote WRITE setComposingEmptyNote NOTIFY
            selectionChanged)
    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY windowTitleChanged)

public:
    // Supplying both a document and a configuration skips all loading.
    TrevalinStore(std::optional<TrevalinDocument> document, std::optional<TrevalinConfig> config,
        bool persistenceEnabled, TrevalinStoreEnvironment environment, QObject *parent = nullptr);
    ~TrevalinStore() override;

    // Published state.
    const TrevalinDocument &document() const { return m_document; }
    const TrevalinConfig &config() const { return m_config; }
    const TrevalinCopyCatalog &copy() const { return m_copy; }
    const std::optional<CellSelection> &selection() const { return m_selection; }
    bool isComposingEmptyNote() const { return m_isComposingEmptyNote; }
    QString errorTitle() const { return m_errorTitle; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    const TrevalinSyncState &syncState() const { return m_syncState; }
    const std::optional<QString> &activeSyncFolder() const { return m_activeSyncFolder; }

    // Plain state.
    QString configurationFilePath() const { return m_configurationFilePath; }
    QString dataFilePath() const { return m_dataFilePath; }
    QString defaultDataFilePath() const;
    QString defaultConfigurationFilePath() const;
    QString conflictsFolder() const;
    bool persistenceEnabled() const { return m_persistenceEnabled; }
    bool hasUnsyncedChanges() const { return m_hasUnsyncedChanges; }
    std::optional<QString> lastSyncedRevision() const { return m_lastSyncedRevision; }
    SyncCoordinator *syncCoordinator() const { return m_sync.get(); }
    // Values of this computer replaced by concurrent edits elsewhere, as listed in Conflicts.
    int overwrittenChangeCount() const;
    QDateTime now() const;
    // Text of a copy key in the active catalog.
    QString text(const QString &key, const CopyPlaceholders &placeholders = {}) const;

    // Views that own a file-save dialog hand it over; without one export and
    // choosing a location do nothing.
    void setSaveDialog(TrevalinSaveDialog *dialog) { m_saveDialog = dialog; }

    // Start-up and onboarding.
    bool needsOnboarding() const;
    std::optional<int> demoProjectCount() const;
    QString resolveDataFilePath(const QString &configuredPath, const QString &defaultPath) const;

    // Cells.
    std::optional<DayEntry> dayEntry(const QUuid &projectID, const QDateTime &day) const;
    DayMark dayMark(const TrackedProject &project, const QDateTime &day) const;
    void selectCell(const QUuid &projectID, const QDateTime &day, bool composingEmptyNote);
    bool selectionShowsNote() const;
    void setComposingEmptyNote(bool composing);
    void toggleDayMark(const QUuid &projectID, const QDateTime &day);
    void setDayMark(const QUuid &projectID, const QDateTime &day, DayMark mark);
    void resetRangeToZero(const QUuid &projectID, const QDateTime &day, bool after);
    void setNote(const QUuid &projectID, const QDateTime &day, const QString &text);

    // Projects and categories.
    QList<TrackedProject> orderedProjects() const;
    bool addProject(const QString &name);
    bool renameProject(const QUuid &projectID, const QString &name);
    void deleteProject(const QUuid &projectID);
    void assignCategory(const std::optional<QUuid> &categoryID, const QUuid &projectID);
    std::optional<QUuid> addCategory(const QString &name, const CategoryColor &color);
    void updateCategory(const ProjectCategory &category);
    void deleteCategory(const QUuid &categoryID);
    void reconcileCategories();
    void resetColorsToDefaults();
    bool
    completeOnboarding(const QStringList &names, const QList<QList<bool>> &worked, const QDateTime &today);
    // Settings views assign a changed record and save it (marked unsynced).
    void setColors(const TrevalinColors &colors);
    void setCalendar(TrevalinCalendarConfig calendar); // normalised before saving

    // Calendar window and streaks.
    QList<QDateTime> visibleDates(const QDateTime &now) const;
    int streakLength(const TrackedProject &project, const QDateTime &date) const;
    int ongoingStreakCount() const;
    QString windowTitle() const;

    // Persistence.
    // False when the save failed (and says so).
    bool saveConfiguration(bool markUnsynced);
    bool saveDocument(bool markUnsynced);
    void exportMarkdown();
    void chooseDataLocation();
    void reloadConfiguration();
    std::optional<QString> chosenDataFilePath();
    void dismissError();
    // Writes the files now if a rewrite is pending and waits for it.
    void flushSaves();
    // Whether changes are in the journal that the files do not hold yet.
    bool hasPendingSave() const;

    // CSV: export through the save dialog; import of a plan made beforehand,
    // after copying both files into a new folder under "Backups". The backup
    // folder, or nothing after showing why nothing was written.
    void exportCsv();
    std::optional<QString> importDays(const ImportPlan &plan);

    // Sync. Read-only merges the other computers' changes into memory and
    // writes nothing: no data file, no log, no local sync state.
    enum class SyncAccess { readWrite, readOnly };
    void startSync(SyncAccess access = SyncAccess::readWrite);
    void requestSyncNow();
    // The three answers when this computer and the sync folder hold histories
    // that never met: keep both, keep this computer's, or take the folder's.
    void mergeSyncHistories();
    void keepLocalVersion();
    void useSyncFolderCopy();
    bool hasLocalCustomization() const;
    // Sets ("" clears) the sync folder in the device settings and starts or stops sync at once.
    void setSyncFolder(const QString &folder);
    QString syncFolder() const;

    void startCopyRefresh();

Q_SIGNALS:
    void documentChanged();
    // Sent with documentChanged, one or the other: the project list, its
    // names, order or categories may have changed (views re-read it all), or
    // only one project's days did (its row alone needs redrawing).
    void projectsChanged();
    void projectEntriesChanged(const QUuid &projectID);
    void configChanged();
    void copyChanged();
    void selectionChanged();
    void errorChanged();
    void syncStateChanged();
    void activeSyncFolderChanged();
    void windowTitleChanged();

private:
    struct StartupFlags;
    void startUp(std::optional<TrevalinDocument> document, std::optional<TrevalinConfig> config);
    void startDemo(int projectCount);
    void publishDocument(const std::optional<QUuid> &changedProject = std::nullopt);
    void publishConfig();
    void showError(const QString &titleKey, const QString &message);
    TrevalinResult<void> writeLocalFiles();
    // The change journal: replayed at start-up, then recording each save.
    struct JournalReplay
    {
        bool applied = false;      // records were applied to the state loaded
        qint64 throughSegment = 0; // the last segment applied
        bool damaged = false;      // the reading stopped at a record that does not read
        JournalContents contents;
    };
    void replayJournal(TrevalinDocument &document, TrevalinConfig &config, QStringList &notices,
        JournalReplay &replay);
    void startBackgroundSaving(const JournalReplay &replay, bool startUpWritesSucceeded);
    // Records a save in the journal and schedules the rewrite; false when
    // the files must be written now instead.
    bool recordSave(bool data, bool configuration);
    void waitForBackgroundWrite();
    void filesWrittenDirectly();
    TrevalinResult<void> adoptSyncedState(const SyncedState &state);
    void markUnsynced();
    // Writes (an invalid value removes) a per-device setting; a failure is
    // shown like a failed save and false returned, the value kept for this run.
    bool writeDeviceSetting(const QString &key, const QVariant &value);
    TrevalinResult<QByteArray> renderDataText();
    // Renders and safely writes the data file to `path`; the text written, or
    // nothing after showing the failure.
    std::optional<QByteArray> writeDocument(const QString &path);
    void announceSave(const QByteArray *dataText, const QByteArray *configurationText);
    void stopSync();
    int projectIndex(const QUuid &projectID) const;

    TrevalinStoreEnvironment m_environment;
    TrevalinDocument m_document;
    TrevalinConfig m_config;
    mutable StreakCache m_streaks; // filled as the title and the rows ask
    TrevalinCopyCatalog m_copy;
    std::optional<CellSelection> m_selection;
    bool m_isComposingEmptyNote = false;
    QString m_errorTitle;
    std::optional<QString> m_errorMessage;
    TrevalinSyncState m_syncState = TrevalinSyncState::localOnly();
    std::optional<QString> m_activeSyncFolder;

    QString m_configurationFilePath;
    QString m_dataFilePath;
    bool m_persistenceEnabled = true;
    std::unique_ptr<SyncCoordinator> m_sync;
    // Every save renders the whole data file; this copies unchanged projects.
    std::unique_ptr<DataMarkdownRenderer> m_dataRenderer;
    std::unique_ptr<BackgroundSaver> m_saver;
    qint64 m_replayedInMemoryThrough = 0; // journal segments only in memory (the command line)
    bool m_hasUnsyncedChanges = false;
    bool m_unsyncedFlagNotStored = false; // the last write of the flag failed
    std::optional<QString> m_lastSyncedRevision;
    std::optional<QString> m_chosenDataFilePath;
    TrevalinSaveDialog *m_saveDialog = nullptr;
    QNetworkAccessManager *m_network = nullptr;
};
