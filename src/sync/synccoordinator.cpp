/*
 * Keeps this computer's edits in step with other computers' edits through a shared folder. Each
 * computer appends stamped field records to its own Trevalin/<id>/changes.jsonl and reads the
 * others' logs. firstSync reads every log whole and applies the part the local files already
 * reflect as history. It then records local differences as this computer's edits and merges the
 * rest; later scans read each log only past its cursor. record() stamps and applies changes and
 * queues their lines in m_pending, which flush() appends. Saved offsets, the own log's size and
 * the joined flag persist in a local state file across starts.
 */
#include "sync/synccoordinator.h"

#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "platform/confinedfolder.h"
#include "platform/storednames.h"
#include "platform/trevalinclock.h"
#include "platform/trevalindevicesettings.h"
#include "platform/trevalinfilesystem.h"
#include "platform/trevalintimer.h"
#include "sync/peerrecordcheck.h"
#include "sync/syncfieldpath.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSysInfo>
#include <QThread>
#include <QTimeZone>
#include <QUuid>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

// Off unless QT_LOGGING_RULES="trevalin.sync.debug=true": what was read and recorded, for
// finding out afterwards why a value won.
Q_LOGGING_CATEGORY(syncLog, "trevalin.sync", QtWarningMsg)

namespace {

const QString rootFolder = u"Trevalin"_s;
const QString logFileName = u"changes.jsonl"_s;
const QString computerFileName = u"Computer.md"_s;
const QString legacyFolder = u"Documents/Trevalin"_s;
// Stamps of what an old-layout folder held: older than any logged change.
const QString legacyComputer = u"legacy-layout"_s;
// Old-layout Markdown files larger than this are not read.
constexpr qint64 legacyFileLimit = 256LL * 1024 * 1024;
// Far beyond any real history (about two million changes).
constexpr qint64 logFileLimit = 256LL * 1024 * 1024;
// Bytes before a read offset remembered, to tell a log delivered again
// with more lines (a new file with the same beginning) from a different one.
constexpr qsizetype tailBytes = 64;

bool isLogName(const QString &name)
{
    // A file-sync service's own copy of a log on concurrent writes is read as one more log.
    return name == logFileName
        || (name.startsWith(u"changes.sync-conflict-"_s) && name.endsWith(u".jsonl"_s));
}

// Temporaries of file-sync services (".syncthing.*.tmp", "~syncthing~*") and hidden names.
bool isServiceName(const QString &name)
{
    // Also used to refuse a stored computer id, so this computer's own folder is never one that
    // listLogs skips.
    return name.startsWith(u'.') || name.startsWith(u'~');
}

// Renders a value for the readable lists: texts in quotes, null or undefined as "nothing",
// booleans and numbers as words and digits, arrays and objects as compact JSON.
QString valueText(const QJsonValue &value)
{
    if (value.isString())
        return u"“"_s + value.toString() + u"”"_s;
    if (value.isNull() || value.isUndefined())
        return u"nothing"_s;
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    if (value.isDouble())
        return QString::number(value.toDouble());
    const QJsonDocument document
        = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// One line of the Markdown list: no line breaks from values may start a new item.
QString oneLine(QString text)
{
    text.replace(u'\n', u' ').replace(u'\r', u' ');
    return text;
}

} // namespace

QString SyncCoordinator::computerIDKey()
{
    return StoredNames::computerIDKey;
}

QString SyncCoordinator::computerMachineKey()
{
    return StoredNames::computerMachineKey;
}

QString SyncCoordinator::localStateFileName()
{
    return u"TrevalinSyncState.json"_s;
}

QString SyncCoordinator::overwrittenFileName()
{
    return u"Overwritten Changes.md"_s;
}

QString SyncCoordinator::refusedFileName()
{
    return u"Refused Changes.md"_s;
}

SyncCoordinator::SyncCoordinator(Environment environment, QString syncFolder, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)), m_syncFolder(std::move(syncFolder))
{
    m_computerID = m_environment.deviceSettings->value(computerIDKey()).toString();
    // A stored id that is empty, contains a slash, or starts with a dot or tilde cannot name a
    // folder that listLogs reads, so a fresh id is taken.
    if (m_computerID.isEmpty() || m_computerID.contains(u'/') || isServiceName(m_computerID))
        takeNewComputerID();
    m_clock.setComputer(m_computerID);

    // Without injected timers, system timers are used.
    if (!m_environment.timers)
        m_environment.timers = std::make_shared<SystemTimers>();
    TrevalinTimers &timers = *m_environment.timers;
    using Repeat = TrevalinTimers::Repeat;
    // Each watcher event below starts the settle timer, which scans once after settleDelay. The
    // check timer scans every checkInterval in any case, the retry timer scans once after a failed
    // step, and the write timer flushes pending lines.
    m_settleTimer = timers.create(m_environment.settleDelay, Repeat::once, [this] { scan(); });
    m_checkTimer = timers.create(m_environment.checkInterval, Repeat::repeatedly, [this] { scan(); });
    m_retryTimer = timers.create(m_environment.retryDelay, Repeat::once, [this] { scan(); });
    m_writeTimer = timers.create(m_environment.writeDelay, Repeat::once, [this] { flush(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settleTimer->start(); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_settleTimer->start(); });
    // Reads the overwrite list now, so the count is shown from the first report.
    countOverwritten();
}

SyncCoordinator::~SyncCoordinator()
{
    // Before start() nothing has been read or queued, because record() needs m_ready, which only
    // firstSync sets.
    if (!m_started)
        return;
    // Flushing first lets saveLocalState store an own log size that includes the lines just
    // appended.
    flush();
    if (m_joined)
        saveLocalState();
}

void SyncCoordinator::report(const TrevalinSyncState &state)
{
    // Listeners hear only real changes: a state with the same kind, text and error as the current
    // one is dropped.
    if (state.kind() == m_state.kind() && state.text() == m_state.text() && state.error() == m_state.error())
        return;
    m_state = state;
    if (onStateChange)
        onStateChange(m_state);
}

void SyncCoordinator::reportInStep()
{
    // One detail is shown, in this precedence: an open join question, then a read problem, then
    // skipped peer records, then the count of overwritten changes.
    if (m_awaitingJoin) {
        report(TrevalinSyncState::conflict(u"sync.detail.join"_s));
        return;
    }
    if (m_readProblem) {
        report(TrevalinSyncState::failed(*m_readProblem));
        return;
    }
    if (std::optional<TrevalinError> problems = peerProblemDetail()) {
        report(TrevalinSyncState::synced(m_environment.clock->now(), std::move(*problems)));
        return;
    }
    // Three listed overwrites, for example, give the detail "sync.detail.overwritten:3".
    const QString detail = m_overwrittenCount > 0
        ? u"sync.detail.overwritten:"_s + QString::number(m_overwrittenCount)
        : QString();
    report(TrevalinSyncState::synced(m_environment.clock->now(), detail));
}

std::optional<ConfinedFolder> SyncCoordinator::openFolder()
{
    // Opened anew each time: a folder deleted and made again is a different folder.
    TrevalinResult<ConfinedFolder> folder = ConfinedFolder::open(m_syncFolder, false);
    if (!folder) {
        // Gone, or not there yet: tried again after a while.
        report(TrevalinSyncState::unavailable(u"sync.detail.notReady"_s));
        m_retryTimer->start();
        return std::nullopt;
    }
    return std::move(folder).value();
}

QString SyncCoordinator::ownFolder() const
{
    return rootFolder + u'/' + m_computerID;
}

QString SyncCoordinator::ownLog() const
{
    return ownFolder() + u'/' + logFileName;
}

void SyncCoordinator::takeNewComputerID()
{
    const QString previous = m_computerID;
    // A random uuid, in lower case and without braces; the clock takes it as its computer name, so
    // every new stamp carries it.
    m_computerID = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    qCDebug(syncLog) << "computer id" << previous << "replaced by" << m_computerID;
    // In read-only mode the new id lives only in memory.
    if (!m_environment.readOnly) {
        m_environment.deviceSettings->setValue(computerIDKey(), m_computerID);
        m_environment.deviceSettings->setValue(computerMachineKey(), machine());
    }
    m_clock.setComputer(m_computerID);
    // The new id's log does not exist yet, so its size starts at zero, and its format at zero
    // makes the next flush write the format line first.
    m_ownLogBytes = 0;
    m_ownLogFormat = 0;
}

QString SyncCoordinator::machine() const
{
    // machineUniqueId reads /etc/machine-id; the host name tells apart clones that share it.
    return QString::fromLatin1(QSysInfo::machineUniqueId()) + u' ' + m_environment.hostName;
}

void SyncCoordinator::loadLocalState()
{
    // Reset first, so a missing, unreadable or foreign state file leaves an unjoined computer with
    // no saved offsets.
    m_joined = false;
    m_ownLogBytes = 0;
    m_savedOffsets.clear();
    m_missingSince.clear();
    const QString path = m_environment.applicationFolder + u'/' + localStateFileName();
    if (!m_environment.fileSystem->fileExists(path))
        return;
    const TrevalinResult<QByteArray> bytes = m_environment.fileSystem->readFile(path);
    if (!bytes)
        return;
    const QJsonObject object = QJsonDocument::fromJson(bytes.value()).object();
    // The state of another sync folder or computer says nothing about this one.
    if (object.value(u"folder"_s).toString() != m_syncFolder
        || object.value(u"computer"_s).toString() != m_computerID)
        return;
    m_joined = object.value(u"joined"_s).toBool();
    // JSON holds these sizes as doubles, which are exact up to 2^53, far above logFileLimit.
    m_ownLogBytes = qint64(object.value(u"ownLogBytes"_s).toDouble());
    m_ownLogFormat = object.value(u"ownLogFormat"_s).toInt();
    const QJsonObject offsets = object.value(u"offsets"_s).toObject();
    for (auto it = offsets.begin(); it != offsets.end(); ++it)
        m_savedOffsets.insert(it.key(), qint64(it.value().toDouble()));
    const QJsonObject missing = object.value(u"missingSince"_s).toObject();
    for (auto it = missing.begin(); it != missing.end(); ++it)
        m_missingSince.insert(it.key(), qint64(it.value().toDouble()));
}

void SyncCoordinator::saveLocalState()
{
    if (m_environment.readOnly)
        return;
    QJsonObject offsets;
    for (auto it = m_savedOffsets.cbegin(); it != m_savedOffsets.cend(); ++it)
        offsets.insert(it.key(), double(it.value()));
    QJsonObject object {
        { u"folder"_s, m_syncFolder },
        { u"computer"_s, m_computerID },
        { u"joined"_s, m_joined },
        { u"ownLogBytes"_s, double(m_ownLogBytes) },
        { u"ownLogFormat"_s, m_ownLogFormat },
        { u"offsets"_s, offsets },
    };
    // Present only while some log is waiting out its grace period.
    if (!m_missingSince.isEmpty()) {
        QJsonObject missing;
        for (auto it = m_missingSince.cbegin(); it != m_missingSince.cend(); ++it)
            missing.insert(it.key(), double(it.value()));
        object.insert(u"missingSince"_s, missing);
    }
    // A failure only costs a re-read at the next start.
    (void)m_environment.fileSystem->createDirectory(m_environment.applicationFolder);
    (void)m_environment.fileSystem->writeFileAtomically(
        m_environment.applicationFolder + u'/' + localStateFileName(),
        QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QStringList SyncCoordinator::listLogs(const ConfinedFolder &folder) const
{
    QStringList logs;
    // Looks only at Trevalin/<computer>/ folders one level deep, and in each only at files whose
    // names isLogName accepts.
    const TrevalinResult<QList<ConfinedFolder::Entry>> computers = folder.entries(rootFolder);
    if (!computers)
        return logs;
    for (const ConfinedFolder::Entry &computer : computers.value()) {
        if (!computer.isFolder || isServiceName(computer.name))
            continue;
        const QString path = rootFolder + u'/' + computer.name;
        const TrevalinResult<QList<ConfinedFolder::Entry>> files = folder.entries(path);
        if (!files)
            continue;
        for (const ConfinedFolder::Entry &file : files.value()) {
            if (!file.isFolder && isLogName(file.name))
                logs.append(path + u'/' + file.name);
        }
    }
    // Sorted, so every look reads the logs in the same order whatever order the folder lists them
    // in.
    logs.sort();
    return logs;
}

void SyncCoordinator::start()
{
    m_started = true;
    std::optional<ConfinedFolder> folder = openFolder();
    if (!folder)
        return;
    firstSync(*folder);
}

std::optional<SyncCoordinator::WholeLog>
SyncCoordinator::readWholeLog(const ConfinedFolder &folder, const QString &log)
{
    // A file-sync service replaces a log while it is looked at; a moment later it reads.
    constexpr int attempts = 3;
    // Up to three tries, 20 ms apart. A log whose version cannot be read fails that try without a
    // read, and the last failure becomes m_readProblem.
    for (int attempt = 1;; ++attempt) {
        const std::optional<TrevalinFileVersion> version = folder.fileVersion(log);
        TrevalinResult<QByteArray> bytes = version
            ? folder.readFile(log, 0, logFileLimit)
            : TrevalinResult<QByteArray>(
                TrevalinError(u"error.sync.unreadableLog"_s, { { u"path"_s, m_syncFolder + u'/' + log } }));
        if (bytes)
            return WholeLog { log, *version, std::move(bytes).value() };
        if (attempt == attempts) {
            m_readProblem = bytes.error();
            return std::nullopt;
        }
        QThread::msleep(20);
    }
}

QStringList SyncCoordinator::missingLogs(const QStringList &listed) const
{
    QStringList missing;
    for (auto it = m_savedOffsets.cbegin(); it != m_savedOffsets.cend(); ++it) {
        // A log counts as missing only if it is another computer's and something was merged from
        // it (saved offset above 0); a log never read is simply not there yet.
        if (it.value() > 0 && it.key() != ownLog() && !listed.contains(it.key()))
            missing.append(it.key());
    }
    return missing;
}

bool SyncCoordinator::acceptMissingLogs(const QStringList &missing)
{
    // A log that stays away is taken as deleted: its values stand in the
    // local files, and this computer publishes them again as its own.
    constexpr qint64 graceMs = 60'000;
    const qint64 now = m_environment.clock->nowMSecsSinceEpoch();
    // Drops the noted time of every log that is back, so a later disappearance starts its minute
    // anew.
    for (auto it = m_missingSince.begin(); it != m_missingSince.end();)
        it = missing.contains(it.key()) ? std::next(it) : m_missingSince.erase(it);
    bool waiting = false;
    for (const QString &log : missing) {
        // A log first seen missing gets `since` = now. One missing for 30 s keeps the start
        // waiting; one missing for 61 s is taken as deleted.
        const qint64 since = m_missingSince.value(log, now);
        m_missingSince.insert(log, since);
        if (now - since < graceMs) {
            waiting = true;
            m_readProblem
                = TrevalinError(u"error.sync.missingLog"_s, { { u"path"_s, m_syncFolder + u'/' + log } });
        }
    }
    if (!missing.isEmpty())
        qCDebug(syncLog)
            << "start: noted logs missing:" << missing << (waiting ? "waiting" : "taken as deleted");
    if (waiting) {
        saveLocalState(); // the minute counts across starts of the command line too
        // Returning false leaves m_readProblem set for holdBackStart to report.
        return false;
    }
    // Every missing log has outlasted its grace period, so its offset is dropped and it no longer
    // counts as merged.
    for (const QString &log : missing) {
        m_savedOffsets.remove(log);
        m_missingSince.remove(log);
    }
    return true;
}

bool SyncCoordinator::holdBackStart()
{
    qCDebug(syncLog) << "start: held back:" << (m_readProblem ? m_readProblem->inEnglish() : QString());
    // Shows the read problem as a failure and tries again after retryDelay. It always returns
    // false, so firstSync can return its result directly.
    report(TrevalinSyncState::failed(m_readProblem.value_or(TrevalinError())));
    m_retryTimer->start();
    return false;
}

bool SyncCoordinator::firstSync(ConfinedFolder &folder)
{
    // Each attempt starts again from the saved state, since a held-back start decided nothing.
    m_readProblem.reset();
    loadLocalState();
    // Every log is read before anything is decided: with one missing, the
    // values merged from it earlier would look like this computer's edits.
    QStringList logs;
    QStringList missing;
    // Lists up to five times, 20 ms apart, before missing logs are judged.
    for (int attempt = 1;; ++attempt) {
        logs = listLogs(folder);
        missing = missingLogs(logs);
        if (missing.isEmpty() || attempt == 5)
            break;
        QThread::msleep(20); // a file-sync service takes a log away while it replaces it
    }
    if (!acceptMissingLogs(missing))
        return holdBackStart();
    QList<WholeLog> wholeLogs;
    std::optional<TrevalinError> unreadable;
    for (const QString &log : std::as_const(logs)) {
        std::optional<WholeLog> whole = readWholeLog(folder, log);
        if (!whole) {
            // A log nothing was merged from yet holds back only itself: it is
            // read again at every look. One merged before holds the start back,
            // or its values in the local files would pass for this computer's.
            const std::optional<TrevalinFileVersion> version = folder.fileVersion(log);
            if (log == ownLog() || m_savedOffsets.value(log, 0) > 0 || !version)
                return holdBackStart();
            // Only the last such problem is kept; it is shown after the start and does not stop
            // it.
            unreadable = m_readProblem;
            m_readProblem.reset();
            // Enters with the file's identity but no text, so its cursor offset is 0 and the next
            // scan reads it from the start.
            wholeLogs.append(
                WholeLog { log, TrevalinFileVersion { version->device, version->inode, 0, 0 }, {} });
            continue;
        }
        wholeLogs.append(std::move(*whole));
    }
    // The id was made on another machine: a copied home folder, which must
    // not write under the original's id. On the same machine, entries beyond
    // the saved size are this computer's own, appended before it was killed.
    // Without a machine noted (an older version) longer means copied.
    const QString madeOn = m_environment.deviceSettings->value(computerMachineKey()).toString();
    const std::optional<TrevalinFileVersion> own = folder.fileVersion(ownLog());
    // With no machine noted, an own log counts as a copy when this computer never joined or the
    // log grew past the saved size: a saved 1,000 bytes against a 1,200-byte log is copied.
    const bool copied
        = madeOn.isEmpty() ? own && (!m_joined || own->size > m_ownLogBytes) : madeOn != machine();
    // An own log that exists before this computer has joined is not continued either; a new id is
    // taken in both cases.
    if (copied || (own && !m_joined)) {
        const QString previous = ownLog();
        // Only the part this computer wrote counts as history of the old log. With a saved 1,000
        // of 1,200 bytes, the last 200 are read as news from it; unjoined, all of it is news.
        const qint64 written = m_joined ? m_ownLogBytes : 0;
        takeNewComputerID();
        // What this computer wrote there is its history; the rest is news.
        if (own)
            m_savedOffsets.insert(previous, std::min(written, own->size));
    } else if (madeOn.isEmpty() && !m_environment.readOnly) {
        // Same machine, with no machine noted yet: it is noted now, so later starts can tell a
        // copy.
        m_environment.deviceSettings->setValue(computerMachineKey(), machine());
    }

    const bool fresh = !m_joined;
    qCDebug(syncLog) << "start: computer" << m_computerID << (fresh ? "joins" : "rejoins") << "with"
                     << logs.size() << "logs";
    SyncReplica base;
    QList<SyncRecord> later;
    m_logs.clear();
    m_logFormats.clear();
    m_peerReports.clear();
    m_deferred.clear();
    for (const WholeLog &whole : std::as_const(wholeLogs)) {
        const QString &log = whole.path;
        const QByteArray &text = whole.text;
        const bool own = log == ownLog();
        // What the local files already reflect is history; the rest is news.
        const qint64 known
            = own || fresh ? text.size() : std::min<qint64>(m_savedOffsets.value(log, 0), text.size());
        // `known` is the whole text for the own log or a first join, and otherwise the saved
        // offset capped at the text's size, because the log may have shrunk. History is parsed
        // from that prefix.
        const SyncLogChunk history = takeSyncRecords(QByteArrayView(text).first(known));
        // History is applied at once: the local files already reflect it, so it only builds the
        // replica and advances the clock.
        for (const SyncRecord &record : checkedRecords(log, history, 0)) {
            m_clock.observe(record.stamp);
            (void)base.apply(record, m_computerID);
        }
        // The news starts where history parsing stopped (`consumed`), not at `known`.
        const SyncLogChunk news = takeSyncRecords(QByteArrayView(text).sliced(history.consumed));
        qCDebug(syncLog)
            << "start:" << log << "size" << text.size() << "noted" << m_savedOffsets.value(log, -1)
            << "history" << history.records.size() << "news" << news.records.size();
        const QList<SyncRecord> checkedNews = checkedRecords(log, news, history.consumed);
        // News advances the clock before local differences are recorded below, so those are
        // stamped after every news record; the news itself is applied further down.
        for (const SyncRecord &record : checkedNews)
            m_clock.observe(record.stamp);
        later += checkedNews;
        const qint64 offset = history.consumed + news.consumed;
        // The cursor keeps the log's identity, the offset reached and up to tailBytes bytes before
        // it, which readNews compares to recognise the same log delivered anew.
        m_logs.insert(log,
            LogCursor { whole.version.device, whole.version.inode, offset,
                text.left(offset).right(tailBytes) });
        if (own) {
            // The baseline a later scan compares against to notice another program appending under
            // this id.
            m_ownLogBytes = text.size();
            // A line cut short by a crash must not swallow the next one.
            if (!text.isEmpty() && !text.endsWith('\n'))
                m_pending.append('\n');
        }
    }
    // Only a computer joining for the first time takes in the old-layout files.
    if (fresh)
        readLegacyLayout(folder, base);
    m_replica = std::move(base);
    m_ready = true;
    m_readProblem = unreadable;
    listRefused();

    const SyncedState local = currentState();
    // A first join, with nothing written here yet and projects on both sides: if the folder's
    // projects differ from the local ones, the user is asked.
    if (fresh && m_ownLogBytes == 0 && !local.projects.isEmpty() && hasProjects(m_replica)) {
        const SyncedState folderState = syncedStateFrom(m_replica, local, {}, true);
        if (folderState.projects != local.projects) {
            // Histories that never met: ask before either side replaces anything.
            m_awaitingJoin = true;
            m_recorded = local;
            reportInStep();
            watch(folder, logs);
            m_checkTimer->start();
            return true;
        }
    }

    QList<SyncFieldChange> changes;
    // A first join compares against empty categories and projects with default settings, so
    // settings left at their defaults produce no change.
    if (fresh) {
        // A computer new to this folder adds what it has and the folder lacks;
        // it never deletes what it never had.
        changes = syncFieldChanges(SyncedState { {}, {}, defaultSettings() }, local);
        changes.removeIf([&](const SyncFieldChange &change) {
            const SyncFieldValue *known = m_replica.field(change.field);
            // With no projects it has nothing to say yet: its settings must not
            // replace those of computers whose logs have not arrived.
            return (known && known->value == change.value)
                || (local.projects.isEmpty() && change.field.startsWith(u"setting/"_s));
        });
    } else {
        // Local edits made while sync was off or the program closed are what
        // the local files hold beyond the logged history.
        const SyncedState history
            = syncedStateFrom(m_replica, SyncedState { {}, {}, defaultSettings() }, {}, true);
        // The logged history, over defaults and without the news, is what the local files would
        // hold had nothing been edited without logging.
        changes = syncFieldChanges(history, local);
        // A value the unread part of a log carries came from there: files
        // written by a merge that was cut off before its read offsets were
        // noted. Stamped anew as this computer's, it would beat a newer edit.
        QHash<QString, QList<QJsonValue>> unread;
        for (const SyncRecord &record : std::as_const(later))
            unread[record.field].append(record.value);
        // The count before filtering, for the debug line only.
        const qsizetype found = changes.size();
        changes.removeIf([&](const SyncFieldChange &change) {
            const auto values = unread.constFind(change.field);
            return values != unread.cend() && values->contains(change.value);
        });
        if (found > 0)
            qCDebug(syncLog) << "start: local files differ from the logged history in" << found << "fields,"
                             << found - changes.size() << "of them values from unread records";
    }
    for (const SyncFieldChange &change : std::as_const(changes))
        qCDebug(syncLog) << "start: recorded as this computer's:" << change.field << change.value;
    // Local differences are recorded before the news is applied, with stamps later than every news
    // record the clock has seen.
    record(changes);
    m_joined = true;

    QList<SyncOverwrite> overwrites;
    // Setting members as they stand before the news, so the members of this computer that the news
    // replaces can be listed.
    const SettingMembers membersBefore = settingMembersNow();
    for (const SyncRecord &record : std::as_const(later)) {
        const SyncReplica::Outcome outcome = m_replica.apply(record, m_computerID);
        if (outcome.overwritten)
            overwrites.append(*outcome.overwritten);
        overwrites += outcome.hidden;
    }
    overwrites += replacedSettingMembers(membersBefore);
    listOverwritten(overwrites);
    // Writes the merged state into the local files and saves the offsets; only on success are the
    // merged settings published and the lines flushed.
    const bool adopted = adoptWholeMerge(local);
    if (adopted) {
        publishMergedSettings();
        flush();
    }
    watch(folder, logs);
    m_checkTimer->start();
    // A failed adoption or append has said so; a problem of an earlier look is over.
    if (adopted && (m_pending.isEmpty() || m_environment.readOnly))
        reportInStep();
    return true;
}

QJsonObject SyncCoordinator::defaultSettings() const
{
    // The defaults depend on the configured data file path, so they are built from it.
    return syncedSettingsOf(defaultConfiguration(config().storage.dataFilePath));
}

void SyncCoordinator::readLegacyLayout(ConfinedFolder &folder, SyncReplica &base)
{
    const QString dataPath = legacyFolder + u"/Trevalin.md"_s;
    const QString configurationPath = legacyFolder + u"/TrevalinConfig.md"_s;
    const std::optional<TrevalinFileVersion> dataVersion = folder.fileVersion(dataPath);
    const std::optional<TrevalinFileVersion> configurationVersion = folder.fileVersion(configurationPath);
    SyncedState legacy;
    bool any = false;
    // Each old file counts only if it is read and parsed; a damaged one is passed over without a
    // report.
    if (dataVersion) {
        const TrevalinResult<QByteArray> text = folder.readFile(dataPath, 0, legacyFileLimit);
        if (text) {
            if (TrevalinResult<TrevalinDocument> parsed = parseDataMarkdown(text.value())) {
                legacy.projects = parsed.value().projects;
                legacy.categories = parsed.value().categories;
                any = true;
            }
        }
    }
    if (configurationVersion) {
        const TrevalinResult<QByteArray> text = folder.readFile(configurationPath, 0, legacyFileLimit);
        if (text) {
            if (TrevalinResult<TrevalinConfig> parsed = parseConfigurationMarkdown(text.value())) {
                // When both files parse, the configuration file's categories replace the data
                // file's.
                legacy.categories = parsed.value().categories;
                legacy.settings = syncedSettingsOf(parsed.value());
                any = true;
            }
        }
    }
    if (!any)
        return;
    // Every computer reading the same files makes the same records, so they
    // agree on this history; the modification time (which file-sync services
    // carry across) lets a newer copy win over an older one.
    const auto stampOf = [](const std::optional<TrevalinFileVersion> &version) {
        // Milliseconds from nanoseconds by integer division: 1,500,000,000 ns gives a wall time of
        // 1,500. A missing file gives 0.
        return HlcStamp { version ? version->modifiedNanoseconds / 1'000'000 : 0, 0, legacyComputer };
    };
    const HlcStamp dataStamp = stampOf(dataVersion);
    // Without a configuration file, categories and settings take the data file's time.
    const HlcStamp configurationStamp = stampOf(configurationVersion ? configurationVersion : dataVersion);
    for (const SyncFieldChange &change : syncFieldChanges(SyncedState {}, legacy)) {
        // Project fields take the data file's stamp; categories and settings take the
        // configuration's.
        const HlcStamp stamp = change.field.startsWith(u"project/"_s) ? dataStamp : configurationStamp;
        (void)base.apply(SyncRecord { change.field, change.value, stamp, {} }, m_computerID);
    }
}

SyncedState SyncCoordinator::currentState()
{
    const TrevalinConfig &configuration = config();
    // Rendering the settings costs more than comparing the configuration.
    if (!m_hasSettings || !(configuration == m_settingsOf)) {
        m_settings = syncedSettingsOf(configuration);
        m_settingsOf = configuration;
        m_hasSettings = true;
    }
    return SyncedState { configuration.categories, document().projects, m_settings };
}

void SyncCoordinator::record(const QList<SyncFieldChange> &changes)
{
    if (changes.isEmpty())
        return;
    // One wall reading serves the whole batch, so the clock's counter orders the changes within
    // it: three changes at a new millisecond get counters 0, 1 and 2.
    const qint64 wall = m_environment.clock->nowMSecsSinceEpoch();
    for (const SyncFieldChange &change : changes) {
        // `replaces` starts as the replica's current stamp for the field, that is, the value this
        // change overwrites.
        SyncRecord record { change.field, change.value, m_clock.next(wall), m_replica.stampOf(change.field) };
        // A deletion says how much of its object it had seen, so a computer whose
        // later edits it hides can tell and list them.
        const QString object = SyncReplica::objectOf(change.field);
        if (change.value == QJsonValue(true) && isDeletionPath(change.field, object))
            record.replaces = std::max(record.replaces, m_replica.newestEdit(object));
        (void)m_replica.apply(record, m_computerID);
        // The lines wait in m_pending until the write timer or a direct flush appends them; a
        // failed append keeps them.
        m_pending += encodeSyncRecord(record);
    }
    // Each record restarts the write delay before the append.
    m_writeTimer->start();
}

void SyncCoordinator::localStateSaved()
{
    // Saves made before the first sync, while unjoined, or while the join question is open record
    // nothing; the first sync or the join compares the whole state instead.
    if (!m_ready || !m_joined || m_awaitingJoin)
        return;
    // An edit of days names its fields; the projects are then shared again,
    // so the comparison below finds nothing more in them at once.
    if (m_daysEdit)
        record(takeEditedProjects(m_recorded, document().projects, *std::exchange(m_daysEdit, std::nullopt)));
    const SyncedState now = currentState();
    // m_recorded is the state last recorded or adopted, so each save records only the fields that
    // differ from it.
    if (now == m_recorded)
        return;
    record(syncFieldChanges(m_recorded, now));
    m_recorded = now;
}

void SyncCoordinator::beginDaysEdit(const ProjectDaysEdit &edit)
{
    // An edit still open is ended first, which puts its projects back into m_recorded.
    endDaysEdit();
    if (!m_ready || !m_joined || m_awaitingJoin)
        return;
    // The edit is kept only when letGoOfProjects returns true; otherwise the next save compares
    // the whole state as usual.
    if (letGoOfProjects(m_recorded, document().projects))
        m_daysEdit = edit;
}

void SyncCoordinator::endDaysEdit()
{
    // Not recorded (its save failed): the next save compares with the state before it.
    if (m_daysEdit)
        restoreProjects(m_recorded, document().projects, *std::exchange(m_daysEdit, std::nullopt));
}

void SyncCoordinator::flush()
{
    // Stopped first, so a direct flush is not followed by a timed one with nothing to write.
    m_writeTimer->stop();
    if (m_pending.isEmpty() || m_environment.readOnly)
        return;
    std::optional<ConfinedFolder> folder = openFolder();
    if (!folder)
        return;
    // Computer.md is written once, for a person looking at the folder; a failed write is ignored,
    // and the next flush tries again.
    if (!folder->fileVersion(ownFolder() + u'/' + computerFileName)) {
        const QString text = u"# Trevalin computer\n\n- Host: "_s + oneLine(m_environment.hostName)
            + u"\n- Created: "_s + m_environment.clock->now().toString(Qt::ISODate) + u"\n- Computer id: "_s
            + m_computerID
            + u"\n\nTrevalin appends this computer's changes to changes.jsonl beside this file; "
              "other computers only read it.\n"_s;
        (void)folder->writeFileAtomically(ownFolder() + u'/' + computerFileName, text.toUtf8());
    }
    // Said once per log before the first line this version writes into it.
    const bool sayFormat = m_ownLogFormat < syncLogFormat;
    // The format line carries stamp 0; checkedRecords takes it as the log's format and never
    // applies it as a change.
    if (sayFormat)
        m_pending.prepend(encodeSyncRecord(
            SyncRecord { syncLogFormatField, syncLogFormat, HlcStamp { 0, 0, m_computerID }, {} }));
    const TrevalinResult<void> appended = folder->appendToFile(ownLog(), m_pending);
    if (!appended) {
        // Taken back off, so the next try prepends it again exactly once.
        if (sayFormat)
            m_pending.remove(0, m_pending.indexOf('\n') + 1);
        // Kept and tried again; the local files hold the changes meanwhile.
        report(TrevalinSyncState::failed(appended.error()));
        m_retryTimer->start();
        return;
    }
    // Counts exactly what this program appended, so scan() can tell when another writer grew the
    // log.
    m_ownLogBytes += m_pending.size();
    m_pending.clear();
    // Noted in the local state at once, so a restart does not announce the format again.
    if (sayFormat) {
        m_ownLogFormat = syncLogFormat;
        saveLocalState();
    }
    // Only a failure or unavailability is cleared here; any other state waits for the next full
    // report.
    if (m_state.kind() == TrevalinSyncState::Case::failed
        || m_state.kind() == TrevalinSyncState::Case::unavailable)
        reportInStep();
    if (onLocalChangesWritten)
        onLocalChangesWritten();
}

void SyncCoordinator::syncNow()
{
    scan();
}

QList<SyncRecord> SyncCoordinator::readNews(const ConfinedFolder &folder, const QString &log)
{
    const std::optional<TrevalinFileVersion> version = folder.fileVersion(log);
    if (!version)
        return {}; // gone: what it said stays merged
    LogCursor &cursor = m_logs[log];
    // A different device or inode, or a file now shorter than the offset, means the log was
    // replaced.
    if (cursor.inode != version->inode || cursor.device != version->device || version->size < cursor.offset) {
        // Delivered anew (renamed over): usually the same lines and more.
        // When the bytes before the offset still match, go on from there;
        // otherwise read it all again, and what was seen merges as a no-op.
        bool continues = false;
        if (cursor.offset > 0 && version->size >= cursor.offset) {
            // With offset 1,000 and a 64-byte tail, the read starts at byte 936 and the new file
            // must hold the same 64 bytes there.
            const qint64 from = cursor.offset - cursor.tail.size();
            const TrevalinResult<QByteArray> tail = folder.readFile(log, from, version->size - from);
            continues = tail && tail.value().startsWith(cursor.tail);
        }
        if (!continues) {
            cursor.offset = 0;
            cursor.tail.clear();
            // Starting over, the log's refusals and waiting records are dropped, because the
            // re-read finds them again.
            forgetLogProblems(log);
        }
        cursor.device = version->device;
        cursor.inode = version->inode;
    }
    if (version->size == cursor.offset)
        return {};
    const TrevalinResult<QByteArray> bytes = folder.readFile(log, cursor.offset, logFileLimit);
    if (!bytes) {
        m_readProblem = bytes.error();
        return {};
    }
    const SyncLogChunk chunk = takeSyncRecords(bytes.value());
    const qint64 from = cursor.offset;
    // The offset moves only past what was taken, so bytes not taken are read again next time.
    cursor.offset += chunk.consumed;
    // The old tail and the new bytes, cut to the last 64: a 10-byte tail and 100 new bytes keep
    // the last 64 of those 110.
    if (chunk.consumed > 0)
        cursor.tail = (cursor.tail + bytes.value().first(chunk.consumed)).right(tailBytes);
    // `from` lets a deferred record note its line's absolute start in the log.
    return checkedRecords(log, chunk, from);
}

void SyncCoordinator::scan()
{
    // Timers may fire before start(); nothing happens until then.
    if (!m_started)
        return;
    std::optional<ConfinedFolder> folder = openFolder();
    if (!folder)
        return;
    if (!m_ready) {
        firstSync(*folder);
        return;
    }
    // Each scan starts clean, and a problem that remains is found again below.
    m_readProblem.reset();
    // Nothing the store changed may be taken for the merged state's.
    localStateSaved();
    // Local saves are recorded and appended before the other logs are read.
    flush();

    const QStringList logs = listLogs(*folder);
    if (!m_awaitingJoin) {
        const std::optional<TrevalinFileVersion> own = folder->fileVersion(ownLog());
        if (own && own->size > m_ownLogBytes) {
            // Another program writes under this computer's id: leave it that
            // log and read it like any other from here on.
            const QString previous = ownLog();
            // The cursor starts at what this program wrote, so the other program's lines are read
            // as news from here on.
            m_logs.insert(previous, LogCursor { own->device, own->inode, m_ownLogBytes, {} });
            takeNewComputerID();
        } else if ((!own && m_ownLogBytes > 0) || (own && own->size < m_ownLogBytes)) {
            // The own log vanished or shrank below what was appended: the values this computer
            // holds as its own are written again.
            republishOwnValues(*folder);
        }
    }

    // Deferred records whose time has come join this scan's news, ahead of it.
    QList<SyncRecord> records = takeDueRecords();
    for (const QString &log : logs) {
        // The own log is not read back after the start; its lines are already in the replica.
        if (log != ownLog())
            records += readNews(*folder, log);
    }
    listRefused();
    // While the join question is open, news only builds the replica, and nothing reaches the local
    // files until the choice is made.
    if (m_awaitingJoin) {
        for (const SyncRecord &record : std::as_const(records)) {
            m_clock.observe(record.stamp);
            (void)m_replica.apply(record, m_computerID);
        }
    } else {
        merge(records);
    }
    watch(*folder, logs);
    // Pending lines mean the flush failed and reported it, and that report stays.
    if (m_pending.isEmpty())
        reportInStep();
}

void SyncCoordinator::merge(const QList<SyncRecord> &records)
{
    QSet<QString> touched;
    bool changed = false;
    QList<SyncOverwrite> overwrites;
    const SettingMembers membersBefore = settingMembersNow();
    if (!records.isEmpty())
        qCDebug(syncLog) << "merging" << records.size() << "records";
    for (const SyncRecord &record : records) {
        m_clock.observe(record.stamp);
        const SyncReplica::Outcome outcome = m_replica.apply(record, m_computerID);
        if (outcome.changed) {
            changed = true;
            // Collects the objects whose fields changed; they go to syncedStateFrom with the
            // previous state.
            const QString object = SyncReplica::objectOf(record.field);
            if (!object.isEmpty())
                touched.insert(object);
        }
        if (outcome.overwritten)
            overwrites.append(*outcome.overwritten);
        overwrites += outcome.hidden;
    }
    overwrites += replacedSettingMembers(membersBefore);
    listOverwritten(overwrites);
    bool adopted = true;
    if (changed) {
        const SyncedState merged = syncedStateFrom(m_replica, m_recorded, touched, false);
        // Adopted only when the rebuilt state differs, so merging values already held writes no
        // files.
        if (merged != m_recorded)
            adopted = adopt(merged);
        if (adopted)
            publishMergedSettings();
    }
    // Offsets are saved only once the files hold the merge. After a failed adoption they stay
    // behind, and the next start reads these records as news again.
    if (adopted && !records.isEmpty()) {
        rememberMergedOffsets();
        saveLocalState();
    }
}

bool SyncCoordinator::adopt(const SyncedState &state)
{
    // Without an adoptState callback the merge counts as adopted.
    const TrevalinResult<void> adopted = adoptState ? adoptState(state) : TrevalinResult<void>();
    if (!adopted) {
        // What the store holds now is what it holds, merged or not; none of it
        // is this computer's edit, so the difference to the merge is never logged.
        m_recorded = currentState();
        report(TrevalinSyncState::failed(adopted.error()));
        return false;
    }
    m_recorded = state;
    // The store may have normalised what it took (a repaired calendar): that is
    // this computer's edit, recorded like any other.
    const SyncedState now = currentState();
    if (!(now == m_recorded)) {
        record(syncFieldChanges(m_recorded, now));
        m_recorded = now;
    }
    return true;
}

void SyncCoordinator::republishOwnValues(ConfinedFolder &folder)
{
    // The log was deleted or replaced by a shorter one: write again every
    // value of this computer that still stands, with its own stamp.
    if (m_environment.readOnly)
        return;
    QByteArray lines;
    // Each field whose winning stamp names this computer is written again with that same stamp, so
    // a computer that already merged it finds nothing new.
    for (auto it = m_replica.fields().cbegin(); it != m_replica.fields().cend(); ++it) {
        if (it.value().stamp.computer == m_computerID)
            lines += encodeSyncRecord(SyncRecord { it.key(), it.value().value, it.value().stamp, {} });
    }
    // The old log is removed first; with size and format reset, the republished lines start a
    // fresh log headed by the format line.
    if (folder.fileVersion(ownLog()))
        (void)folder.removeFile(ownLog());
    m_ownLogBytes = 0;
    m_ownLogFormat = 0;
    // Prepended, so the republished values come before edits still waiting to be appended.
    m_pending.prepend(lines);
    flush();
}

void SyncCoordinator::watch(const ConfinedFolder &folder, const QStringList &logs)
{
    Q_UNUSED(folder);
    // Watches the sync folder, Trevalin/ and each folder that holds a log; the log files
    // themselves are not added.
    QStringList wanted { m_syncFolder, m_syncFolder + u'/' + rootFolder };
    for (const QString &log : logs)
        wanted.append(m_syncFolder + u'/' + log.left(log.lastIndexOf(u'/')));
    wanted.removeDuplicates();
    const QStringList watched = m_watcher.directories();
    QStringList missing;
    for (const QString &path : std::as_const(wanted)) {
        struct stat status
        {
        };
        // A path that is not a folder right now is skipped and taken up on a later call.
        if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        // A folder replaced by a rename keeps its path but not its watch,
        // which follows the old folder to where it went.
        const QPair<quint64, quint64> identity { quint64(status.st_dev), quint64(status.st_ino) };
        if (watched.contains(path) && m_watchedFolders.value(path) == identity)
            continue;
        // Removed and added again, so the watch follows the new folder at this path.
        if (watched.contains(path))
            (void)m_watcher.removePath(path);
        m_watchedFolders.insert(path, identity);
        missing.append(path);
    }
    if (!missing.isEmpty())
        (void)m_watcher.addPaths(missing);
}

void SyncCoordinator::resolveJoin(JoinChoice choice)
{
    if (!m_awaitingJoin)
        return;
    const SyncedState local = currentState();
    const SyncedState folderState = syncedStateFrom(m_replica, local, {}, true);
    switch (choice) {
    case JoinChoice::mergeBoth: {
        QList<SyncFieldChange> changes = syncFieldChanges(SyncedState { {}, {}, defaultSettings() }, local);
        QList<SyncOverwrite> replaced;
        const qint64 wall = m_environment.clock->nowMSecsSinceEpoch();
        // Local project positions move behind the folder's: with 4 folder projects, positions 0, 1
        // and 2 become 4, 5 and 6.
        for (SyncFieldChange &change : changes) {
            // This computer's projects follow the folder's.
            if (change.field.startsWith(u"project/"_s)
                && change.field.endsWith(u"/position"_s)) // a project's place
                change.value = change.value.toDouble() + double(folderState.projects.size());
            // A field whose folder value differs from the local one is listed as overwritten,
            // shown with a stamp at this wall time.
            const SyncFieldValue *current = m_replica.field(change.field);
            if (current && current->value != change.value)
                replaced.append(SyncOverwrite { change.field, current->value, current->stamp, change.value,
                    HlcStamp { wall, 0, m_computerID } });
        }
        record(changes);
        listOverwritten(replaced);
        break;
    }
    case JoinChoice::keepThisComputer:
        // The folder's state is kept as a conflict copy, then every difference from it is recorded
        // as this computer's edit.
        writeConflictCopies(folderState, u"SyncFolder"_s);
        record(syncFieldChanges(folderState, local));
        break;
    case JoinChoice::useSyncFolder:
        // Nothing is recorded: the local state is kept as a conflict copy, and the merge below
        // brings in the folder's values.
        writeConflictCopies(local, u"ThisComputer"_s);
        break;
    }
    m_awaitingJoin = false;
    m_joined = true;
    if (adoptWholeMerge(local))
        reportInStep();
}

bool SyncCoordinator::adoptWholeMerge(const SyncedState &local)
{
    // Set to the local state first, so that adopt(), or its failure, starts from it.
    m_recorded = local;
    const SyncedState merged = syncedStateFrom(m_replica, local, {}, true);
    // Equal states need no adoption and count as adopted.
    const bool adopted = merged == local || adopt(merged);
    if (adopted)
        rememberMergedOffsets();
    // Flushed and saved whether or not the adoption worked.
    flush();
    saveLocalState();
    return adopted;
}

void SyncCoordinator::rememberMergedOffsets()
{
    // The local files now reflect the logs up to here.
    for (auto it = m_logs.cbegin(); it != m_logs.cend(); ++it)
        m_savedOffsets.insert(it.key(), it.value().offset);
    // A waiting record is not in the files yet: the next start reads it as news.
    for (const DeferredRecord &waiting : std::as_const(m_deferred)) {
        const auto saved = m_savedOffsets.find(waiting.log);
        // A waiting record pulls its log's saved offset back to its line start: a log read to
        // 5,000 with a record waiting at 3,200 is saved at 3,200, so everything after it is read
        // again as well.
        if (saved != m_savedOffsets.end() && saved.value() > waiting.lineStart)
            saved.value() = waiting.lineStart;
    }
}

void SyncCoordinator::writeConflictCopies(const SyncedState &state, const QString &label)
{
    if (m_environment.readOnly)
        return;
    TrevalinFileSystem &files = *m_environment.fileSystem;
    // The copies need a configuration that holds the state's categories and settings; if it cannot
    // be built, or the folder cannot be made, nothing is written.
    const TrevalinResult<TrevalinConfig> configuration = configurationWith(config(), state);
    if (!configuration || !files.createDirectory(m_environment.conflictsFolder))
        return;
    // A random suffix keeps the copies of each choice apart.
    const QString suffix = label + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    if (const TrevalinResult<QByteArray> data
        = renderDataMarkdown(state.categories, state.projects, configuration.value().statuses))
        (void)files.writeFileAtomically(m_environment.conflictsFolder + u"/Trevalin-"_s + suffix + u".md"_s,
            data.value());
    if (const TrevalinResult<QByteArray> text = renderConfigurationMarkdown(configuration.value()))
        (void)files.writeFileAtomically(
            m_environment.conflictsFolder + u"/TrevalinConfig-"_s + suffix + u".md"_s, text.value());
}

QString SyncCoordinator::describeField(const QString &field) const
{
    // Every setting key is let through here, since only a description is wanted.
    const ParsedSyncFieldPath parsed = parseSyncFieldPath(field, [](QStringView) { return true; });
    const SyncFieldPath &path = parsed.path;
    if (parsed.status != ParsedSyncFieldPath::Status::known || path.kind == SyncFieldPath::Kind::setting) {
        static const QHash<QString, QString> readable {
            { u"calendar/pastDays"_s, u"days shown before today"_s },
            { u"calendar/futureDays"_s, u"days shown after today"_s },
            { u"calendar/visibleWeekdays"_s, u"weekdays shown"_s },
            { u"calendar/weekdayStyle"_s, u"style of weekdays"_s },
            { u"calendar/weekendStyle"_s, u"style of weekends"_s },
            { u"calendar/holidayStyle"_s, u"style of holidays"_s },
            { u"calendar/holidayDates"_s, u"holidays"_s },
            { u"colors/blank"_s, u"colour of empty days"_s },
            { u"colors/waiting"_s, u"colour of waiting days"_s },
            { u"colors/selection"_s, u"colour of the selection"_s },
            { u"colors/today"_s, u"colour of today"_s },
            { u"colors/note"_s, u"colour of the note dot"_s },
        };
        // A setting member ("setting/calendar/pastDays") is no single path of the grammar.
        const QString key = isSettingPath(field) ? field.mid(8) : field;
        // Known keys get a readable name; any other shows as its key.
        return u"setting “"_s + readable.value(key, key) + u"”"_s;
    }
    const SyncFieldValue *name = m_replica.field(objectFieldPath(path.object(), SyncFieldPath::Leaf::name));
    // The object's current name from the replica, or its id when it has none.
    const QString objectName = name ? name->value.toString() : uuidText(path.id);
    const QString kind = path.kind == SyncFieldPath::Kind::category ? u"category"_s : u"project"_s;
    QString what;
    switch (path.leaf) {
    case SyncFieldPath::Leaf::dayNote:
        what = u"note on "_s + path.day;
        break;
    case SyncFieldPath::Leaf::dayState:
        what = u"mark on "_s + path.day;
        break;
    case SyncFieldPath::Leaf::deleted:
        what = u"deletion"_s;
        break;
    default:
        // Other leaves show the rest of the path after the object, such as "position".
        what = field.mid(path.object().size() + 1);
        break;
    }
    return kind + u" “"_s + objectName + u"”, "_s + what;
}

void SyncCoordinator::listOverwritten(const QList<SyncOverwrite> &overwrites)
{
    if (overwrites.isEmpty() || m_environment.readOnly)
        return;
    TrevalinFileSystem &files = *m_environment.fileSystem;
    const QString path = m_environment.conflictsFolder + u'/' + overwrittenFileName();
    QByteArray text;
    if (files.fileExists(path)) {
        const TrevalinResult<QByteArray> existing = files.readFile(path);
        if (!existing)
            return; // never replace a list that could not be read
        text = existing.value();
    } else {
        text = "# Changes overwritten by another computer\n\n"
               "Each item is a value that was replaced by an edit made at the same time on another "
               "computer. Trevalin keeps this list until you delete it.\n\n";
    }
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    const QString date = m_environment.clock->now().toString(u"yyyy-MM-dd HH:mm"_s);
    for (const SyncOverwrite &overwrite : overwrites) {
        const QString line = overwrite.hiddenByDeletion
            ? u"- "_s + date + u" · "_s + describeField(overwrite.field) + u": "_s
                + valueText(overwrite.lostValue) + u" from computer "_s + overwrite.lostStamp.computer
                + u" is hidden: computer "_s + overwrite.winningStamp.computer + u" deleted the "_s
                + (overwrite.field.startsWith(u"category/"_s) ? u"category"_s : u"project"_s)
                + u" without having seen it"_s
            : u"- "_s + date + u" · "_s + describeField(overwrite.field) + u": "_s
                + valueText(overwrite.lostValue) + u" from computer "_s + overwrite.lostStamp.computer
                + u" was replaced by "_s + valueText(overwrite.winningValue) + u" from computer "_s
                + overwrite.winningStamp.computer;
        text += oneLine(line).toUtf8() + '\n';
    }
    if (!files.createDirectory(m_environment.conflictsFolder) || !files.writeFileAtomically(path, text))
        return;
    // Recounted from the file as written.
    countOverwritten();
}

void SyncCoordinator::countOverwritten()
{
    TrevalinFileSystem &files = *m_environment.fileSystem;
    const QString path = m_environment.conflictsFolder + u'/' + overwrittenFileName();
    m_overwrittenCount = 0;
    if (!files.fileExists(path))
        return;
    const TrevalinResult<QByteArray> text = files.readFile(path);
    if (!text)
        return;
    for (const QByteArray &line : text.value().split('\n')) {
        // Every line starting with "- " counts, including lines a person added by hand.
        if (line.startsWith("- "))
            ++m_overwrittenCount;
    }
}

QList<SyncRecord>
SyncCoordinator::checkedRecords(const QString &log, const SyncLogChunk &chunk, qint64 offset)
{
    // Only the first 20 reasons per log are listed; the counts keep growing past that.
    constexpr int listedPerLog = 20;
    const qint64 now = m_environment.clock->nowMSecsSinceEpoch();
    PeerLogReport &report = m_peerReports[log];
    // Lines the parser could not take count as refused, listed as a single entry per chunk.
    report.refused += chunk.damagedLines;
    if (chunk.damagedLines > 0 && report.refusedLines.size() < listedPerLog)
        report.refusedLines.append(QString::number(chunk.damagedLines) + u" damaged line(s)"_s);
    QList<SyncRecord> accepted;
    accepted.reserve(chunk.records.size());
    for (qsizetype index = 0; index < chunk.records.size(); ++index) {
        SyncRecord record = chunk.records.at(index);
        // A format line is read as the log's format, keeping the highest seen from 1 upward; it is
        // not a change.
        if (record.field == syncLogFormatField && record.value.isDouble()) {
            m_logFormats.insert(log, std::max(m_logFormats.value(log, 1), record.value.toInt()));
            continue;
        }
        const PeerRecordVerdict verdict = checkPeerRecord(record, now);
        switch (verdict.kind) {
        case PeerRecordVerdict::Kind::accepted:
            accepted.append(std::move(record));
            break;
        // A deferred line keeps its absolute start: the chunk's line starts are relative to
        // `offset`.
        case PeerRecordVerdict::Kind::deferred:
            // This computer's own lines are its history, whatever its clock says now.
            if (log == ownLog())
                accepted.append(std::move(record));
            else
                m_deferred.append(
                    DeferredRecord { log, offset + chunk.lineStarts.at(index), std::move(record) });
            break;
        case PeerRecordVerdict::Kind::unknown:
            ++report.unknown;
            break;
        case PeerRecordVerdict::Kind::refused:
            ++report.refused;
            if (report.refusedLines.size() < listedPerLog)
                report.refusedLines.append(
                    u"“"_s + oneLine(record.field.left(200)) + u"”: "_s + verdict.reason);
            break;
        }
    }
    // A log with nothing to report leaves the list. Counts add up across calls until
    // forgetLogProblems or a new first sync clears them.
    if (report.refused == 0 && report.unknown == 0)
        m_peerReports.remove(log);
    return accepted;
}

QList<SyncRecord> SyncCoordinator::takeDueRecords()
{
    const qint64 now = m_environment.clock->nowMSecsSinceEpoch();
    QList<SyncRecord> due;
    m_deferred.removeIf([&](const DeferredRecord &waiting) {
        // The same tolerance as checkPeerRecord's, so a record becomes due once this clock is
        // within a day of its stamp.
        if (waiting.record.stamp.wallMs > now + PeerRecordLimits::futureToleranceMs)
            return false;
        due.append(waiting.record);
        return true;
    });
    return due;
}

void SyncCoordinator::forgetLogProblems(const QString &log)
{
    m_peerReports.remove(log);
    m_deferred.removeIf([&](const DeferredRecord &waiting) { return waiting.log == log; });
}

std::optional<TrevalinError> SyncCoordinator::peerProblemDetail() const
{
    int refused = 0;
    int unknown = 0;
    QStringList computers;
    // The second part of the path: "Trevalin/abc/changes.jsonl" gives "abc".
    const auto computerOf = [](const QString &log) { return log.section(u'/', 1, 1); };
    for (auto it = m_peerReports.cbegin(); it != m_peerReports.cend(); ++it) {
        refused += it.value().refused;
        unknown += it.value().unknown;
        computers.append(computerOf(it.key()));
    }
    for (const DeferredRecord &waiting : m_deferred)
        computers.append(computerOf(waiting.log));
    // Deferred records alone are enough to report.
    if (refused == 0 && unknown == 0 && m_deferred.isEmpty())
        return std::nullopt;
    computers.removeDuplicates();
    computers.sort();
    return TrevalinError(u"sync.detail.peerRecordsSkipped"_s,
        { { u"refused"_s, QString::number(refused) }, { u"unknown"_s, QString::number(unknown) },
            { u"waiting"_s, QString::number(m_deferred.size()) }, { u"computers"_s, computers.join(u", "_s) },
            { u"list"_s, m_environment.conflictsFolder + u'/' + refusedFileName() } });
}

void SyncCoordinator::listRefused()
{
    // Rewritten only when what it says changed, so a start that reads the same
    // logs again writes nothing.
    if (m_environment.readOnly)
        return;
    QString text;
    QStringList logs = m_peerReports.keys();
    for (const DeferredRecord &waiting : std::as_const(m_deferred))
        logs.append(waiting.log);
    logs.removeDuplicates();
    logs.sort();
    for (const QString &log : std::as_const(logs)) {
        const PeerLogReport report = m_peerReports.value(log);
        text += u"\n## "_s + log + u"\n\n"_s;
        // A log announcing a form above syncLogFormat is noted, since its unknown records may come
        // from that.
        if (const int format = m_logFormats.value(log, 1); format > syncLogFormat)
            text += u"- Written in log form "_s + QString::number(format) + u", newer than this version's ("_s
                + QString::number(syncLogFormat) + u")\n"_s;
        if (report.refused > 0)
            text += u"- Refused: "_s + QString::number(report.refused) + u'\n';
        for (const QString &line : report.refusedLines)
            text += u"  - "_s + line + u'\n';
        if (report.unknown > 0)
            text += u"- Written by a newer version of Trevalin, kept unapplied: "_s
                + QString::number(report.unknown) + u'\n';
        for (const DeferredRecord &waiting : std::as_const(m_deferred)) {
            if (waiting.log == log)
                text += u"- Dated "_s
                    + QDateTime::fromMSecsSinceEpoch(waiting.record.stamp.wallMs, QTimeZone::utc())
                          .toString(Qt::ISODate)
                    + u", applied once this computer's clock is within a day of it: “"_s
                    + oneLine(waiting.record.field.left(200)) + u"”\n"_s;
        }
    }
    // Compared with the text last written, so an unchanged report touches no file.
    if (text == m_listedRefused)
        return;
    TrevalinFileSystem &files = *m_environment.fileSystem;
    const QString path = m_environment.conflictsFolder + u'/' + refusedFileName();
    const bool exists = files.fileExists(path);
    // With nothing to report and no file yet, none is created.
    if (text.isEmpty() && !exists) {
        m_listedRefused = text;
        return;
    }
    // An existing list is kept, but says that nothing is pending.
    const QString body = text.isEmpty() ? u"\nNothing is refused or waiting now.\n"_s : text;
    const QByteArray bytes
        = (u"# Changes from other computers that were not applied\n\n"
           "Trevalin checks every change another computer's log holds before it takes it. "
           "These did not pass; nothing of theirs was applied or written back. This list "
           "is rewritten as the logs change.\n"_s
            + body)
              .toUtf8();
    // A start that reads the same logs again leaves the list as it is.
    const TrevalinResult<QByteArray> existing
        = exists ? files.readFile(path) : TrevalinResult<QByteArray>(QByteArray());
    // A file that already holds these bytes is left untouched. m_listedRefused changes only when
    // the file matches or was written, so a failed write is tried again.
    const bool written = (existing && existing.value() == bytes)
        || (files.createDirectory(m_environment.conflictsFolder).ok()
            && files.writeFileAtomically(path, bytes).ok());
    if (written)
        m_listedRefused = text;
}

SyncCoordinator::SettingMembers SyncCoordinator::settingMembersNow() const
{
    SettingMembers members;
    // Only these two settings are tracked member by member.
    for (const QString &path : { u"setting/calendar"_s, u"setting/colors"_s })
        members.insert(path, settingMembers(m_replica, path));
    return members;
}

QList<SyncOverwrite> SyncCoordinator::replacedSettingMembers(const SettingMembers &before) const
{
    QList<SyncOverwrite> replaced;
    for (auto setting = before.cbegin(); setting != before.cend(); ++setting) {
        const QHash<QString, SettingMember> after = settingMembers(m_replica, setting.key());
        for (auto member = setting->cbegin(); member != setting->cend(); ++member) {
            const SettingMember &mine = member.value();
            // Skipped when the member was not last written by this computer, is unchanged, keeps
            // the same value, or its new writer had seen this computer's value.
            const SettingMember now = after.value(member.key());
            // Replaced by a writer that had this computer's value before it: an ordered edit.
            if (mine.stamp.computer != m_computerID || now.stamp == mine.stamp || now.value == mine.value
                || now.before == mine.value)
                continue;
            replaced.append(SyncOverwrite { setting.key() + u'/' + member.key(), mine.value, mine.stamp,
                now.value, now.stamp });
        }
    }
    return replaced;
}

void SyncCoordinator::publishMergedSettings()
{
    if (m_environment.readOnly || !m_joined || m_awaitingJoin)
        return;
    QList<SyncFieldChange> changes;
    for (const QString &path : { u"setting/calendar"_s, u"setting/colors"_s }) {
        const SyncFieldValue *newest = m_replica.field(path);
        // mid(8) drops "setting/" to get the configuration key.
        const QJsonValue held = m_recorded.settings.value(path.mid(8));
        // When the replica's whole value differs from the value the local files hold after the
        // merge, that value is recorded, so other computers receive it too.
        if (newest && !held.isUndefined() && newest->value != held)
            changes.append(SyncFieldChange { path, held });
    }
    record(changes);
}
