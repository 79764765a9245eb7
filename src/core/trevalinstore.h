#pragma once

#include "calendar/streaks.h"
#include "config/trevalinconfig.h"
#include "copy/copytexts.h"
#include "core/documentfiles.h"
#include "core/errornotice.h"
#include "core/matrixselection.h"
#include "core/storeenvironment.h"
#include "core/synclink.h"
#include "core/undohistory.h"
#include "model/trevalindocument.h"
#include "platform/trevalinerror.h"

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

class ImportPlan;
struct SyncedState;

// The one object that owns the application's state. Views read its published
// fields, redraw on its change signals and change anything only through its
// operations; every change is on disk before the operation returns (in the
// change journal, or in the files themselves when saving has no delay).
class TrevalinStore final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY windowTitleChanged)

public:
    // Supplying both a document and a configuration skips all loading.
    TrevalinStore(std::optional<TrevalinDocument> document, std::optional<TrevalinConfig> config,
        bool persistenceEnabled, TrevalinStoreEnvironment environment, QObject *parent = nullptr);
    ~TrevalinStore() override;

    // The parts views work with.
    const TrevalinDocument &document() const { return m_document; }
    const TrevalinConfig &config() const { return m_config; }
    const CopyTexts &texts() const { return *m_texts; }
    MatrixSelection &selection() { return *m_selection; }
    const MatrixSelection &selection() const { return *m_selection; }
    ErrorNotice &errors() { return *m_errors; }
    const ErrorNotice &errors() const { return *m_errors; }
    DocumentFiles &files() { return *m_files; }
    const DocumentFiles &files() const { return *m_files; }
    SyncLink &sync() { return *m_sync; }
    const SyncLink &sync() const { return *m_sync; }
    // What this session's operations can take back; empty at start.
    UndoHistory &undoHistory() { return *m_undo; }

    bool persistenceEnabled() const { return m_persistenceEnabled; }
    QDateTime now() const;

    // Start-up and onboarding.
    bool needsOnboarding() const;
    std::optional<int> demoProjectCount() const;

    // Cells.
    std::optional<DayEntry> dayEntry(const QUuid &projectID, const QDateTime &day) const;
    DayMark dayMark(const TrackedProject &project, const QDateTime &day) const;
    // The same for the day with this key (a painter works the keys out once).
    DayMark dayMark(const TrackedProject &project, const QString &dayKey) const;
    // The same for an entry already found (none: the day has no entry).
    DayMark dayMark(const DayEntry *entry) const;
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
    bool hasLocalCustomization() const;

    // Calendar window and streaks.
    QList<QDateTime> visibleDates(const QDateTime &now) const;
    int streakLength(const TrackedProject &project, const QDateTime &date) const;
    int ongoingStreakCount() const;
    QString windowTitle() const;

    // The files as a whole. A save writes (or journals) the state and hands
    // it to sync; false when it failed (and says so).
    bool saveConfiguration(bool markUnsynced);
    bool saveDocument(bool markUnsynced);
    void exportMarkdown();
    void chooseDataLocation();
    void reloadConfiguration();
    // Writes the files now if a rewrite is pending and waits for it.
    void flushSaves();
    // Whether changes are in the journal that the files do not hold yet.
    bool hasPendingSave() const;

    // CSV: export through the save dialog; import of a plan made beforehand,
    // after copying both files into a new folder under "Backups". The backup
    // folder, or nothing after showing why nothing was written.
    void exportCsv();
    std::optional<QString> importDays(const ImportPlan &plan);

    void startCopyRefresh();

Q_SIGNALS:
    void documentChanged();
    // Sent with documentChanged, one or the other: the project list, its
    // names, order or categories may have changed (views re-read it all), or
    // only one project's days did (its row alone needs redrawing).
    void projectsChanged();
    void projectEntriesChanged(const QUuid &projectID);
    // Sent before one project's days are edited in place: a view holding a
    // copy of the project lets go of its days until projectEntriesChanged,
    // or the edit would copy them all.
    void projectDaysAboutToChange(const QUuid &projectID);
    void configChanged();
    void windowTitleChanged();

private:
    void startUp(std::optional<TrevalinDocument> document, std::optional<TrevalinConfig> config);
    void startDemo(int projectCount);
    void publishDocument(const std::optional<QUuid> &changedProject = std::nullopt);
    void publishConfig();
    TrevalinResult<void> adoptSyncedState(const SyncedState &state);
    int projectIndex(const QUuid &projectID) const;
    // Changes the days `keys` of the project at `index` with `edit`, saves,
    // and records the step back (merged with the last one of `mergeKey`).
    void editDays(int index, const QStringList &keys, const std::function<void(DayEntries &)> &edit,
        const QString &mergeKey = {});
    // The operations that take a step back or do it again.
    void restoreDays(const QUuid &projectID, const QList<std::pair<QString, DayEntry>> &days);
    void restoreProject(const TrackedProject &project, qsizetype position);
    void restoreCategory(const ProjectCategory &category, qsizetype position, const QList<QUuid> &projects);
    // Import writes days without editDays: its steps back, from the projects as they were.
    void recordImportStep(const QList<TrackedProject> &before, const QList<QUuid> &changed);

    TrevalinStoreEnvironment m_environment;
    TrevalinDocument m_document;
    TrevalinConfig m_config;
    mutable StreakCache m_streaks; // filled as the title and the rows ask
    bool m_persistenceEnabled = true;
    CopyTexts *m_texts = nullptr;
    ErrorNotice *m_errors = nullptr;
    MatrixSelection *m_selection = nullptr;
    std::unique_ptr<DocumentFiles> m_files;
    SyncLink *m_sync = nullptr;
    UndoHistory *m_undo = nullptr;
};
