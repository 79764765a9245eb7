// Saving through the change journal: replayed into the loaded files at
// start-up, then one record per save while the files are rewritten off the click.
#include "core/documentfiles.h"

#include "core/backgroundsaver.h"
#include "core/errornotice.h"
#include "files/datamarkdowncodec.h"
#include "platform/trevalinclock.h"
#include "sync/changejournal.h"
#include "sync/syncfields.h"

#include <QFileInfo>

bool DocumentFiles::saveData(const TrevalinDocument &document, const TrevalinConfig &config)
{
    if (recordSave(document, config, true, false))
        return true;
    waitForBackgroundWrite();
    if (!writeData(document, config))
        return false;
    return writeReplayedChanges(document, config);
}

bool DocumentFiles::saveConfiguration(const TrevalinDocument &document, const TrevalinConfig &config)
{
    if (recordSave(document, config, false, true))
        return true;
    waitForBackgroundWrite();
    if (!writeConfiguration(config))
        return false;
    return writeReplayedChanges(document, config);
}

TrevalinResult<void> DocumentFiles::saveMerged(const TrevalinDocument &document, const TrevalinConfig &config)
{
    // Durable in the journal before sync notes what it has read, as the files would be.
    if (recordSave(document, config, true, true))
        return {};
    return writeBoth(document, config);
}

bool DocumentFiles::writeReplayedChanges(const TrevalinDocument &document, const TrevalinConfig &config)
{
    if (m_replayedInMemoryThrough == 0)
        return true;
    // Changes replayed only in memory (the command line) are in the files
    // once both are written; then the journal has served.
    const qint64 through = std::exchange(m_replayedInMemoryThrough, 0);
    const bool both = writeData(document, config) && writeConfiguration(config);
    if (!both) {
        m_replayedInMemoryThrough = through;
        return false;
    }
    if (TrevalinResult<ChangeJournal> journal = ChangeJournal::open(m_environment.applicationFolder, false))
        Q_UNUSED(journal.value().discardThrough(through));
    return true;
}

JournalReplay DocumentFiles::replayJournal(TrevalinDocument &document, TrevalinConfig &config,
    QList<TrevalinError> &notices)
{
    JournalReplay replay;
    const QString folder = m_environment.applicationFolder + u'/' + ChangeJournal::folderName();
    if (!QFileInfo::exists(folder))
        return replay;
    TrevalinResult<ChangeJournal> journal = ChangeJournal::open(m_environment.applicationFolder, false);
    TrevalinResult<JournalContents> contents
        = journal ? journal.value().read() : TrevalinResult<JournalContents>(journal.error());
    if (!contents) {
        notices.append(TrevalinError(QStringLiteral("error.journal.unread"),
            { { QStringLiteral("folder"), folder }, { QStringLiteral("reason"), contents.error() } }));
        return replay;
    }
    const JournalContents &read = contents.value();
    replay.damaged = read.damagedSegment != 0;
    if (replay.damaged) {
        // Read up to the damage and no further; the rest is kept, never applied
        // in part, and moved aside once the files hold what was read.
        notices.append(TrevalinError(QStringLiteral("error.journal.damaged"),
            { { QStringLiteral("reason"), *read.damageReason },
                { QStringLiteral("folder"), folder + QStringLiteral("/Damaged") } }));
    }
    replay.contents = read;
    // Segments left empty by a kill in the middle of an append go too.
    replay.throughSegment = read.lastSegment;
    if (read.records.isEmpty())
        return replay;

    SyncedState state = syncedStateOf(document, config);
    applyFieldChanges(state, read.records);
    TrevalinResult<TrevalinConfig> merged = configurationWith(config, state);
    if (!merged) {
        notices.append(TrevalinError(QStringLiteral("error.journal.unapplied"),
            { { QStringLiteral("folder"), folder }, { QStringLiteral("reason"), merged.error() } }));
        return replay;
    }
    config = std::move(merged).value();
    dropUnknownCategories(state.projects, config.categories);
    document = TrevalinDocument { config.categories, std::move(state.projects) };
    replay.applied = true;
    if (m_environment.quietStartUp)
        m_replayedInMemoryThrough = read.lastSegment;
    return replay;
}

void DocumentFiles::startBackgroundSaving(const JournalReplay &replay, bool startUpWritesSucceeded,
    const TrevalinDocument &document, const TrevalinConfig &config,
    std::function<std::pair<TrevalinDocument, TrevalinConfig>()> snapshot)
{
    if ((replay.throughSegment > 0 || replay.damaged) && startUpWritesSucceeded) {
        // The files hold what the journal said: its whole segments can go, the
        // damaged one and those after it are kept aside.
        TrevalinResult<ChangeJournal> journal = ChangeJournal::open(m_environment.applicationFolder, false);
        const TrevalinResult<QString> archived = journal
            ? journal.value().archiveDamage(replay.contents,
                m_environment.clock->now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")))
            : TrevalinResult<QString>(journal.error());
        if (!archived)
            return; // the journal stops at the damage: every save writes the files
        Q_UNUSED(journal.value().discardThrough(replay.throughSegment));
    } else if (replay.damaged) {
        return; // records after the damage would never be read
    }
    if (!m_environment.saveDelay)
        return;
    TrevalinResult<ChangeJournal> journal = ChangeJournal::open(m_environment.applicationFolder, true);
    if (!journal)
        return; // every save writes the files as it returns
    m_saver = std::make_unique<BackgroundSaver>(std::move(journal).value(), m_environment.fileSystem,
        *m_environment.saveDelay);
    m_saver->recorded = syncedStateOf(document, config);
    m_saver->snapshot = [this, snapshot = std::move(snapshot)] {
        auto [document, config] = snapshot();
        return BackgroundSaver::Snapshot { std::move(document), std::move(config), m_dataFilePath,
            m_configurationFilePath };
    };
    m_saver->onWritten = [this](const TrevalinResult<void> &written) {
        if (!written)
            m_errors.show(ErrorNotice::saveFailedKey, written.error());
    };
}

bool DocumentFiles::recordSave(const TrevalinDocument &document, const TrevalinConfig &config, bool data,
    bool configuration)
{
    if (!m_saver)
        return false;
    SyncedState &recorded = m_saver->recorded;
    const std::optional<ProjectDaysEdit> edit = std::exchange(m_daysEdit, std::nullopt);
    // An edit of days names its fields; the projects are then shared again,
    // so the comparison below finds nothing more in them at once.
    QList<SyncFieldChange> changes
        = edit ? takeEditedProjects(recorded, document.projects, *edit) : QList<SyncFieldChange> {};
    // Only what a save of this kind can have changed is compared again.
    SyncedState now { config.categories, document.projects,
        configuration ? syncedSettingsOf(config) : recorded.settings };
    changes += syncFieldChanges(recorded, now);
    if (!changes.isEmpty()) {
        if (const TrevalinResult<void> appended = m_saver->record(changes); !appended) {
            if (edit)
                restoreProjects(recorded, document.projects, *edit);
            // A record too long for a line, or a journal that cannot be
            // written: both files take the whole state and the journal's
            // records go, so none of them is applied over this change later.
            if (writeBoth(document, config))
                return true;
            // Written the slow way, which reports its own failure; the next
            // record still holds this change.
            return false;
        }
        recorded = std::move(now);
    }
    m_saver->scheduleRewrite(data, configuration);
    return true;
}

void DocumentFiles::beginDaysEdit(const ProjectDaysEdit &edit, const QList<TrackedProject> &projects)
{
    endDaysEdit(projects);
    if (!m_saver)
        return;
    m_saver->releaseSpentState();
    if (letGoOfProjects(m_saver->recorded, projects))
        m_daysEdit = edit;
}

void DocumentFiles::endDaysEdit(const QList<TrackedProject> &projects)
{
    // Not recorded: the next save compares with the state before it.
    if (m_daysEdit)
        restoreProjects(m_saver->recorded, projects, *std::exchange(m_daysEdit, std::nullopt));
}

void DocumentFiles::waitForBackgroundWrite()
{
    if (m_saver)
        m_saver->waitForWrite();
}

void DocumentFiles::filesWrittenDirectly(const TrevalinDocument &document, const TrevalinConfig &config)
{
    if (m_saver) {
        m_saver->filesWrittenElsewhere();
        m_saver->recorded = syncedStateOf(document, config);
        m_daysEdit.reset();
    }
}

void DocumentFiles::flushSaves()
{
    if (m_saver)
        Q_UNUSED(m_saver->flush());
}

bool DocumentFiles::hasPendingSave() const
{
    return m_saver && m_saver->hasPendingWrite();
}
