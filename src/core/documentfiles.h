#pragma once

#include "config/trevalinconfig.h"
#include "core/storeenvironment.h"
#include "model/trevalindocument.h"
#include "platform/trevalinerror.h"
#include "sync/changejournal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class BackgroundSaver;
class ErrorNotice;
class TrevalinSaveDialog;

// What the two files held at start-up, and what start-up has to write back.
struct StartUpFiles
{
    TrevalinDocument document;
    TrevalinConfig config;
    bool configFromFile = false;
    bool configNeedsSave = false;
    bool dataNeedsSave = false;
    bool configRepaired = false;     // an upgraded style or a repaired calendar
    QList<TrevalinError> notices;    // damaged files archived and restored, journal troubles
    QList<TrevalinError> loadErrors; // files left unread and not saved over
};

// What replaying the change journal at start-up did.
struct JournalReplay
{
    bool applied = false;      // records were applied to the state loaded
    qint64 throughSegment = 0; // the last segment applied
    bool damaged = false;      // the reading stopped at a record that does not read
    JournalContents contents;
};

// The data file and the configuration file: where they are, reading them
// with recovery, and writing them, directly or through the change journal.
// saveData and saveConfiguration are the one place a change becomes durable.
class DocumentFiles final
{
public:
    DocumentFiles(const TrevalinStoreEnvironment &environment, ErrorNotice &errors);
    ~DocumentFiles();
    Q_DISABLE_COPY_MOVE(DocumentFiles)

    QString dataFilePath() const { return m_dataFilePath; }
    QString configurationFilePath() const { return m_configurationFilePath; }
    QString defaultDataFilePath() const;
    QString defaultConfigurationFilePath() const;
    QString conflictsFolder() const;
    // A configured data path as a clean absolute path: "~" and "~/…" in the
    // user's home, a relative path beside the configuration, empty the default.
    QString resolveDataFilePath(const QString &configuredPath) const;
    void useDataFile(const QString &path) { m_dataFilePath = path; }
    // The data file chosen on this computer, from the device settings.
    std::optional<QString> chosenDataFilePath() const;

    StartUpFiles loadAtStartUp(const QDateTime &now);
    // The configuration shipped with the program, else the built-in one.
    TrevalinConfig shippedConfiguration() const;

    // Saves after a change: a record in the change journal while background
    // saving runs, else the file written now. A failure is shown and false returned.
    bool saveData(const TrevalinDocument &document, const TrevalinConfig &config);
    bool saveConfiguration(const TrevalinDocument &document, const TrevalinConfig &config);
    // Before an edit of one project's days in `projects`: the next save
    // records the edit's fields without comparing the rest of the state.
    void beginDaysEdit(const ProjectDaysEdit &edit, const QList<TrackedProject> &projects);
    // After the edit and its save, whether or not the save got this far.
    void endDaysEdit(const QList<TrackedProject> &projects);

    // The change journal. Changes journalled after the files were last
    // written are applied to the state loaded; the command line's quiet
    // start-up keeps them in memory until its first save writes both files.
    JournalReplay
    replayJournal(TrevalinDocument &document, TrevalinConfig &config, QList<TrevalinError> &notices);
    // After start-up's own writes: the replayed segments go, and with a save
    // delay later saves are journalled and the files rewritten off the click
    // from `snapshot` (the state as it is then).
    void startBackgroundSaving(const JournalReplay &replay, bool startUpWritesSucceeded,
        const TrevalinDocument &document, const TrevalinConfig &config,
        std::function<std::pair<TrevalinDocument, TrevalinConfig>()> snapshot);
    // Writes the files now if a rewrite is pending and waits for it.
    void flushSaves();
    bool hasPendingSave() const;

    // Write the file safely; a failure is shown and false returned.
    bool writeData(const TrevalinDocument &document, const TrevalinConfig &config, const QString &path);
    bool writeData(const TrevalinDocument &document, const TrevalinConfig &config)
    {
        return writeData(document, config, m_dataFilePath);
    }
    bool writeConfiguration(const TrevalinConfig &config);
    // Both files, failing on the first that cannot be written (nothing
    // shown); a rewrite under way finishes first, and nothing stays pending.
    TrevalinResult<void> writeBoth(const TrevalinDocument &document, const TrevalinConfig &config);
    // A state merged from other computers: journalled like a save while
    // background saving runs, both files rewritten later; else writeBoth.
    TrevalinResult<void> saveMerged(const TrevalinDocument &document, const TrevalinConfig &config);

    void setSaveDialog(TrevalinSaveDialog *dialog) { m_saveDialog = dialog; }
    bool hasSaveDialog() const { return m_saveDialog != nullptr; }
    // Asks for a file and writes `text` there.
    void exportFile(const QByteArray &text, const QString &title, const QString &proposedName);
    // Asks for a file and writes the data file's text there.
    void exportMarkdown(const TrevalinDocument &document, const TrevalinConfig &config, const QString &title,
        const QString &proposedName);
    // Asks for a place, writes the data file there first and remembers it;
    // the new path, or nothing when cancelled or refused.
    std::optional<QString> chooseDataLocation(const TrevalinDocument &document, const TrevalinConfig &config,
        const QString &title, const QString &proposedName);
    // The configuration file as it is now, and the projects of the data file
    // it names when that is another file; nothing after showing a failure.
    std::optional<std::pair<TrevalinConfig, QList<TrackedProject>>> readForReload(
        const QList<TrackedProject> &currentProjects);
    // Forgets the data file chosen on this computer.
    void forgetChosenDataFile();
    // Copies both files as they are now into a new folder named for `stamp`
    // under "Backups"; that folder.
    TrevalinResult<QString> backUpBeforeImport(const QString &stamp);

private:
    // Records a save in the journal and schedules the rewrite; false when
    // the files must be written now instead.
    bool
    recordSave(const TrevalinDocument &document, const TrevalinConfig &config, bool data, bool configuration);
    void waitForBackgroundWrite();
    void filesWrittenDirectly(const TrevalinDocument &document, const TrevalinConfig &config);
    // The command line's replayed changes are in the files once both are written.
    bool writeReplayedChanges(const TrevalinDocument &document, const TrevalinConfig &config);
    // The data file written safely, rendered into it a piece at a time.
    TrevalinResult<void>
    streamData(const TrevalinDocument &document, const TrevalinConfig &config, const QString &path);
    void loadConfiguration(StartUpFiles &files);
    void loadDocument(StartUpFiles &files);

    const TrevalinStoreEnvironment &m_environment;
    ErrorNotice &m_errors;
    QString m_configurationFilePath;
    QString m_dataFilePath;
    TrevalinSaveDialog *m_saveDialog = nullptr;
    std::unique_ptr<BackgroundSaver> m_saver;
    qint64 m_replayedInMemoryThrough = 0; // journal segments only in memory (the command line)
    // An edit begun: the saver's recorded state let go of the document's projects.
    std::optional<ProjectDaysEdit> m_daysEdit;
};
