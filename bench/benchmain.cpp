// Measures Trevalin's file handling, store operations and main window on
// generated histories, against baselines measured in the same run, and
// prints one Markdown table.
#include "benchenvironment.h"
#include "durablefloor.h"
#include "historygenerator.h"
#include "peakmemory.h"
#include "samples.h"
#include "sqliteupsert.h"
#ifdef TREVALIN_BENCH_WINDOW
#include "windowbench.h"

#include "ui/matrix/matrixgeometry.h"

#include <QScreen>
#endif

#include "core/trevalinstore.h"
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "model/daykeys.h"
#include "platform/confinedfolder.h"
#include "platform/trevalindevicesettings.h"
#include "sync/changejournal.h"
#include "sync/synccoordinator.h"

#ifdef TREVALIN_BENCH_WINDOW
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSysInfo>
#include <QTextStream>
#include <QThread>

#include <simdjson.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

namespace {

// One function-local stream on stdout, built on first use, so every table line goes through the
// same buffer until main flushes it. Progress text goes to stderr instead, so it never mixes into
// the Markdown.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void progress(const QString &text)
{
    // Written straight to stderr with its own newline rather than through the QTextStream.
    // Progress therefore shows while a shape is still being measured, and the table on stdout
    // holds only Markdown.
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Processor time this thread has used, in milliseconds.
double threadCpuMilliseconds()
{
    timespec time {};
    // CLOCK_THREAD_CPUTIME_ID counts only the time this thread ran, not time spent waiting for a
    // processor or blocked. For example, 2 s and 500,000,000 ns give 2000 + 500 = 2500 ms.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    // /proc/loadavg begins with the 1, 5 and 15 minute averages separated by spaces, and sections
    // 0 to 2 keep exactly those. For example, "0.52 0.40 0.33 1/512 4242" gives "0.52 0.40 0.33".
    // Where the file cannot be opened, the header reads unknown.
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

QString processorName()
{
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return QSysInfo::currentCpuArchitecture();
    // Takes the first "model name" line and the text after its colon, trimmed. Without the file,
    // or without such a line, the architecture name is printed instead.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("model name"))
            return QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
    }
    return QSysInfo::currentCpuArchitecture();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A path that cannot be opened gives an empty array, not an error, so callers cannot tell it
    // from an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Truncates any earlier content. The result is true only when the file opened and every byte
    // was written, so a short write counts as a failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString formatEntries(qsizetype entries)
{
    // Uses the English locale whatever the machine's is, so 100000 prints as 100,000 in every
    // run's table.
    return QLocale(QLocale::English).toString(qint64(entries));
}

QString formatMegabytes(qint64 bytes)
{
    // Decimal megabytes, with two places below one megabyte and one above. For example, 450000
    // bytes print as 0.45 MB and 12345678 bytes as 12.3 MB.
    return QString::number(double(bytes) / 1e6, 'f', bytes < 1000000 ? 2 : 1) + QStringLiteral(" MB");
}

// Writes a history and its configuration into `folder` as the application would find them.
bool prepareFolder(const QString &folder, const TrevalinDocument &document, QByteArray *dataText)
{
    // The folder is wiped first, so files left there by an earlier run (journal, settings, SQLite
    // databases) cannot change what a store loads.
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        return false;
    const QString dataPath = folder + QStringLiteral("/Trevalin.md");
    const TrevalinConfig config = benchConfiguration(document, dataPath);
    // The data file is rendered with the statuses of the configuration written beside it, so the
    // two files agree about every status the history uses.
    const QByteArray data
        = renderDataMarkdown(document.categories, document.projects, config.statuses).value();
    // measureSize passes a buffer to keep the exact bytes written, for its size and for
    // byte-for-byte comparison with later renders. A null pointer skips the copy.
    if (dataText)
        *dataText = data;
    return writeAll(dataPath, data)
        && writeAll(folder + QStringLiteral("/TrevalinConfig.md"),
            renderConfigurationMarkdown(config).value());
}

// The start-up floor: read the file and parse its JSON block with simdjson,
// without building any document from it. The buffer and the parser are the
// last call's again (`Memory::kept`), so the figure is the reading and the
// parsing alone, whatever state the allocator is in: the application changes
// its thresholds while it loads a history, which made new buffers in this
// process slower afterwards. `Memory::fresh` allocates both anew (the old reading).
enum class Memory { kept, fresh };
double readAndParseBlock(const QString &path, Memory memory = Memory::kept)
{
    // Function statics live for the whole process. With Memory::kept, each call reuses the
    // buffer's capacity and the parser's allocations from the call before it, so the size of
    // earlier histories shapes what is already allocated.
    static QByteArray keptBytes;
    static simdjson::dom::parser keptParser;
    // The returned time covers opening, sizing, reading, finding both markers and parsing. A
    // failure is only reported on stderr, and the time is returned either way.
    return timeMilliseconds([&] {
        // Both are constructed inside the timed lambda in either mode. They are the ones used only
        // when memory is Memory::fresh.
        QByteArray freshBytes;
        simdjson::dom::parser freshParser;
        QByteArray &bytes = memory == Memory::kept ? keptBytes : freshBytes;
        simdjson::dom::parser &parser = memory == Memory::kept ? keptParser : freshParser;
        QFile file(path);
        const qint64 size = file.open(QIODevice::ReadOnly) ? file.size() : 0;
        // simdjson may read up to SIMDJSON_PADDING bytes past its input. Reserving that much
        // beyond the file's size is what lets the parse below pass false for reallocation and work
        // on this buffer in place.
        bytes.reserve(qsizetype(size) + qsizetype(simdjson::SIMDJSON_PADDING));
        bytes.resize(qsizetype(size));
        const bool read = file.read(bytes.data(), size) == size;
        const qsizetype start = bytes.indexOf(dataBlockStartMarker);
        // The end marker is searched from the start marker on, so an end marker earlier in the
        // file is never paired with it.
        const qsizetype end = bytes.indexOf(dataBlockEndMarker, start);
        // sizeof of the marker array, less its terminating zero, is the marker's length, so from
        // is the first byte after the start marker.
        const qsizetype from = start + qsizetype(sizeof dataBlockStartMarker - 1);
        simdjson::dom::element root;
        // The padding after the text is there: parsed where it lies.
        if (!read || start < 0 || end < 0
            || parser.parse(bytes.constData() + from, std::size_t(end - from), false).get(root)
                != simdjson::SUCCESS)
            progress(QStringLiteral("the data block of %1 did not parse").arg(path));
    });
}

// A history of `projects` × `days` day entries.
struct Shape
{
    qsizetype projects = 0;
    qsizetype days = 0;
    // The product of the two counts: for example, 20 projects over 500 days give 10,000 entries.
    qsizetype entries() const { return projects * days; }
    // Both counts are grouped the English way, so 5000 × 20 prints as "5,000 × 20".
    QString name() const { return formatEntries(projects) + QStringLiteral(" × ") + formatEntries(days); }
};

// "20x500" and the like.
std::optional<Shape> parseShape(const QString &text)
{
    // Splits on a lower-case x only. "20x500" gives 20 and 500, while "20X500" or "20×500" stays
    // one part and fails the size check.
    const QStringList parts = text.trimmed().split(u'x');
    bool projectsOk = false;
    bool daysOk = false;
    // value() gives an empty string for a part that is not there, so building the shape before
    // checking the part count does no harm; that empty part then fails to convert.
    const Shape shape { parts.value(0).toLongLong(&projectsOk), parts.value(1).toLongLong(&daysOk) };
    // "20x500x3" fails on its three parts, and zero or negative counts fail on the lower bound, so
    // every accepted shape has at least one entry.
    if (parts.size() != 2 || !projectsOk || !daysOk || shape.projects < 1 || shape.days < 1)
        return std::nullopt;
    return shape;
}

// One column of the size table. Each Samples field becomes one row, filled by measureSize and read
// by printSizeTable and printVerdicts. problem keeps the last failure noticed and stays empty when
// none occurred.
struct SizeResult
{
    Shape shape;
    qsizetype entries = 0;
    qint64 fileBytes = 0;
    Samples render;
    Samples parse;
    Samples load;
    // The read-and-parse floor with kept buffers, which start-up is divided by in the start-up
    // ratio row and the verdict.
    Samples loadFloor;
    Samples loadFloorFresh; // the same with a new buffer and parser (the old reading)
    // The whole-file click, taken on the store whose save delay was emptied, so its files are
    // written before toggleDayMark returns.
    Samples click;
    // The synced store's click alone. The log append it causes is timed apart in logAppend.
    Samples clickSynced;
    Samples logAppend;
    Samples clickWithAppend;
#ifdef TREVALIN_BENCH_WINDOW
    ClickTimings windowClick;
#endif
    Samples durableFloor;
    Samples journalClick;      // the application's click: one journal record, the files later
    Samples journalAppend;     // one fdatasync'd append of the same record
    Samples rewrite;           // last click until the files hold it
    double longestTurn = 0;    // longest event-loop turn while the files were rewritten
    double longestTurnCpu = 0; // the UI thread's own processor time in that turn
    double mostCpuInATurn = 0; // the most processor time the UI thread spent in one turn
    Samples sqliteWal;
    Samples sqliteDelete;
    QString problem;
};

struct Repetitions
{
    int render;
    int load;
    int click;
};

Repetitions repetitionsFor(qsizetype entries, double scale)
{
    // Fewer rounds as histories grow. For example, 10,000 entries get 60 renders, 25 loads and 40
    // clicks, and a million entries get 5, 5 and 9.
    Repetitions repetitions = entries <= 1000 ? Repetitions { 200, 40, 60 }
        : entries <= 10000                    ? Repetitions { 60, 25, 40 }
        : entries <= 100000
        ? Repetitions { 15, 12, 25 }
        : Repetitions { 5, 5, 9 };
    // Scaled, truncated and held at a minimum of 3. Scale 0.05 turns 9 clicks into max(3, 0) = 3,
    // and scale 2 turns 40 clicks into 80.
    const auto scaled = [scale](int count) { return std::max(3, int(count * scale)); };
    return { scaled(repetitions.render), scaled(repetitions.load), scaled(repetitions.click) };
}

// Measures one history shape end to end. It generates the history once and writes it to a folder
// of its own. It then times rendering and parsing, store start-up against the read-and-parse
// floor, and clicks on three stores (whole-file, journalled, synced) beside an append, a
// durable-floor write and two SQLite upserts. Last, it times the rewrite after the final clicks.
// Failures are recorded in problem, and only an unwritable first folder returns early.
SizeResult measureSize(Shape shape, const QString &root, double scale)
{
    SizeResult result;
    const qsizetype entries = shape.entries();
    result.shape = shape;
    result.entries = entries;
    const Repetitions repetitions = repetitionsFor(entries, scale);
    const QString folder = root + QStringLiteral("/history-%1x%2").arg(shape.projects).arg(shape.days);
    const QString dataPath = folder + QStringLiteral("/Trevalin.md");

    progress(QStringLiteral("%1: generating").arg(shape.name()));
    // This one document feeds every folder and baseline below, so all of them start from identical
    // content.
    const TrevalinDocument document = generateHistory(shape.projects, shape.days, QDate::currentDate());
    QByteArray text;
    if (!prepareFolder(folder, document, &text)) {
        result.problem = QStringLiteral("could not write into %1").arg(folder);
        return result;
    }
    result.fileBytes = text.size();
    // The statuses are taken the same way prepareFolder took them, so every render below can be
    // compared byte for byte with the written file.
    const QList<TrevalinStatusDefinition> statuses = benchConfiguration(document, dataPath).statuses;

    progress(QStringLiteral("%1: render and parse").arg(shape.name()));
    for (int repetition = 0; repetition < repetitions.render; ++repetition) {
        QByteArray rendered;
        result.render.add(timeMilliseconds([&] {
            rendered = renderDataMarkdown(document.categories, document.projects, statuses).value();
        }));
        // A render that differs from the written file is recorded as a problem rather than
        // stopping the run; the timing is still kept.
        if (rendered != text)
            result.problem = QStringLiteral("rendering is not repeatable");
        bool parsed = false;
        // Every round parses the written text, not the fresh render, so parse time never depends
        // on what the render produced.
        result.parse.add(timeMilliseconds([&] { parsed = parseDataMarkdown(text).ok(); }));
        if (!parsed)
            result.problem = QStringLiteral("the generated file does not parse");
    }

    progress(QStringLiteral("%1: start-up").arg(shape.name()));
    // Using <= makes repetitions.load + 1 rounds, and the first is dropped below: 25 loads mean 26
    // rounds.
    for (int repetition = 0; repetition <= repetitions.load; ++repetition) {
        // Both floors are taken in the same round as the load, so all three meet the same cache
        // and machine load.
        const double floor = readAndParseBlock(dataPath);
        const double freshFloor = readAndParseBlock(dataPath, Memory::fresh);
        std::unique_ptr<TrevalinStore> store;
        // Only construction is timed. The check after it confirms the store ended up with as many
        // projects as were generated and reports no error.
        const double load = timeMilliseconds([&] {
            store = std::make_unique<TrevalinStore>(std::nullopt, std::nullopt, true,
                benchStoreEnvironment(folder));
        });
        if (store->document().projects.size() != document.projects.size() || store->errors().message())
            result.problem = QStringLiteral("the store did not load the history");
        // Destroyed outside the timed lambda, so teardown is not counted in start-up, and before
        // the next round's floors are read.
        store.reset();
        // The first round warms the page cache and the allocator.
        if (repetition > 0) {
            result.loadFloor.add(floor);
            result.loadFloorFresh.add(freshFloor);
            result.load.add(load);
        }
    }

    progress(QStringLiteral("%1: clicks and baselines").arg(shape.name()));
    // Two databases hold the same document on the same disk, one in WAL mode and one with the
    // rollback journal. Each gets one upsert per click round.
    SqliteUpsertBaseline wal(folder + QStringLiteral("/wal.sqlite"), document, "WAL");
    SqliteUpsertBaseline rollback(folder + QStringLiteral("/delete.sqlite"), document, "DELETE");
    // Both problem texts are joined. The one that is ready contributes nothing if its text is
    // empty.
    if (!wal.isReady() || !rollback.isReady())
        result.problem = QStringLiteral("SQLite: %1").arg(wal.problem() + rollback.problem());
    // The click as it was before the journal: the whole file written before it returns.
    TrevalinStoreEnvironment wholeFileEnvironment = benchStoreEnvironment(folder);
    // Emptying saveDelay on this copy is what turns deferral off for this store alone. The other
    // environments keep the application's delay.
    wholeFileEnvironment.saveDelay.reset();
    TrevalinStore store(std::nullopt, std::nullopt, true, wholeFileEnvironment);
    // The application's click, in a folder of its own: journalled, the files rewritten later.
    const QString journalFolder = folder + QStringLiteral("-journal");
    if (!prepareFolder(journalFolder, document, nullptr))
        result.problem = QStringLiteral("could not write into %1").arg(journalFolder);
    TrevalinStore journalled(std::nullopt, std::nullopt, true, benchStoreEnvironment(journalFolder));
    // The append baseline writes into the journalled store's own folder, so its file sits on the
    // same disk and directory as the journal it is compared with.
    TrevalinResult<ConfinedFolder> appendFolder = ConfinedFolder::open(journalFolder, false);
    // The same history in a folder of its own, syncing through a folder beside it.
    const QString syncedFolder = folder + QStringLiteral("-synced");
    if (!prepareFolder(syncedFolder, document, nullptr)
        || !QDir().mkpath(syncedFolder + QStringLiteral("/sync")))
        result.problem = QStringLiteral("could not write into %1").arg(syncedFolder);
    TrevalinStoreEnvironment syncedEnvironment = benchStoreEnvironment(syncedFolder);
    // Called before the sync folder is set, so that value lands in the settings file and not in
    // the in-memory settings this call replaces.
    useSettingsFileIn(syncedEnvironment, syncedFolder);
    syncedEnvironment.deviceSettings->setValue(QStringLiteral("TrevalinSyncFolder"),
        syncedFolder + QStringLiteral("/sync"));
    TrevalinStore synced(std::nullopt, std::nullopt, true, syncedEnvironment);
    // A coordinator and the synced state right after construction are taken as sync having
    // started. If they are missing, the clicks still run and only the problem is recorded.
    if (!synced.sync().coordinator() || synced.sync().state().kind() != TrevalinSyncState::Case::synced)
        result.problem = QStringLiteral("sync did not start");
    // Read once from the whole-file store. All three stores were prepared from the same document,
    // so its project ids and order serve for each of them.
    const QList<TrackedProject> &projects = store.document().projects;
    const QDateTime now = store.now();
    for (int repetition = 0; repetition <= repetitions.click; ++repetition) {
        // Different projects and days, as a user clicks around the window.
        const QUuid projectID = projects.at(repetition % projects.size()).id;
        // With 20 projects, rounds 0 to 19 click each project today, rounds 20 to 39 each project
        // one day earlier, and so on. After 14 × 20 rounds the clicks return to today.
        const QDateTime day = dayByAdding(-((repetition / projects.size()) % 14), now);
        const double click = timeMilliseconds([&] { store.toggleDayMark(projectID, day); });
        // Read before the journalled click. The record's value is chosen from it: empty when the
        // day is in progress, in-progress otherwise.
        const DayMark before
            = journalled.dayMark(journalled.document().projects.at(repetition % projects.size()), day);
        // The same record, appended and flushed by the same call, to a file of its own.
        const QByteArray record = encodeJournalRecord({ repetition + 1,
            { { QStringLiteral("project/%1/day/%2/state").arg(uuidText(projectID), dayKey(day)),
                before == DayMark::progress ? QString() : QStringLiteral("in-progress") } } });
        // Returns -1 when the folder did not open. Such rounds add no append sample, since only
        // non-negative times are kept.
        const auto appendOnce = [&] {
            return appendFolder
                ? timeMilliseconds([&] {
                      if (!appendFolder.value().appendToFile(QStringLiteral("append-baseline.jsonl"), record))
                          result.problem = QStringLiteral("the append baseline failed");
                  })
                : -1;
        };
        // The first flush after a pause pays for what the disk still holds
        // (a rewrite under way): taken in turns, neither side gets it always.
        double append = -1;
        double journalClick = -1;
        const auto journalClickOnce = [&] {
            // Odd rounds append before the click, and even rounds click first and append
            // afterwards. For example, round 1 appends then clicks, and round 2 clicks then
            // appends.
            append = repetition % 2 ? appendOnce() : -1;
            journalClick = timeMilliseconds([&] { journalled.toggleDayMark(projectID, day); });
            if (repetition % 2 == 0)
                append = appendOnce();
        };
        // With sync on, the click records its change; the line is appended to
        // this computer's log (and flushed to disk) once the clicks pause.
        double clickSynced = -1;
        double logAppend = -1;
        const auto syncedClickOnce = [&] {
            // The click and the flush are timed separately. flush() forces now the log write that
            // would otherwise wait for clicks to pause, and logAppend holds its cost.
            clickSynced = timeMilliseconds([&] { synced.toggleDayMark(projectID, day); });
            logAppend = timeMilliseconds([&] {
                if (synced.sync().coordinator())
                    synced.sync().coordinator()->flush();
            });
        };
        // Between the two the rewrites run, as they do between a user's
        // clicks; on a large history their writing slows the next flush, so
        // the two clicks take turns at coming right after it.
        const bool journalFirst = repetition % 2 == 1;
        // Odd rounds start with the journalled click, and even rounds with the synced one.
        if (journalFirst)
            journalClickOnce();
        else
            syncedClickOnce();
        QCoreApplication::processEvents();
        if (journalFirst)
            syncedClickOnce();
        else
            journalClickOnce();
        // Stops at the first error from any store, preferring the whole-file store's message, then
        // the synced store's, then the journalled one's. Rounds already measured are kept.
        if (store.errors().message() || synced.errors().message() || journalled.errors().message()) {
            result.problem = store.errors().message().value_or(
                synced.errors().message().value_or(journalled.errors().message().value_or(QString())));
            break;
        }
        // The floor writes exactly the bytes that the click wrote.
        const double floor = durableFloorWrite(folder, readAll(dataPath));
        const double walUpsert = wal.upsertOnce();
        const double deleteUpsert = rollback.upsertOnce();
        // Round 0 still runs every step, warming caches, files and databases, but adds no samples.
        if (repetition == 0)
            continue;
        result.click.add(click);
        result.clickSynced.add(clickSynced);
        result.logAppend.add(logAppend);
        // Their sum is what a synced click costs when each click is followed by its own log
        // append.
        result.clickWithAppend.add(clickSynced + logAppend);
        result.journalClick.add(journalClick);
        // Negative times mark a baseline that could not run that round. They are left out, so
        // these rows can hold fewer samples than the click rows.
        if (append >= 0)
            result.journalAppend.add(append);
        if (floor >= 0)
            result.durableFloor.add(floor);
        if (walUpsert >= 0)
            result.sqliteWal.add(walUpsert);
        if (deleteUpsert >= 0)
            result.sqliteDelete.add(deleteUpsert);
    }
    progress(QStringLiteral("%1: files rewritten after the last click").arg(shape.name()));
    // Only this store's work on the event loop: the other one stops syncing.
    synced.flushSaves();
    synced.sync().setSyncFolder(QString());
    // Saves queued during the click loop are written out first, so each timed rewrite below starts
    // from a settled folder.
    journalled.flushSaves();
    // Three clicks on today's cell, on projects 0, 1 and 2, wrapping on fewer projects. Each click
    // is followed until no save is pending or a minute has passed.
    for (int repetition = 0; repetition < 3; ++repetition) {
        journalled.toggleDayMark(projects.at(repetition % projects.size()).id, now);
        QElapsedTimer sinceClick;
        sinceClick.start();
        while (journalled.hasPendingSave() && sinceClick.elapsed() < 60'000) {
            QElapsedTimer turn;
            const double cpuBefore = threadCpuMilliseconds();
            turn.start();
            // At most 5 ms of event processing per turn, so even an idle loop comes back to check
            // hasPendingSave and the deadline. Each pass is one turn in the figures below.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            const double wall = double(turn.nsecsElapsed()) / 1e6;
            const double cpu = threadCpuMilliseconds() - cpuBefore;
            // Wall time beyond the thread's own processor time is time spent
            // waiting for a processor (a loaded machine) or blocked.
            if (wall > result.longestTurn) {
                result.longestTurn = wall;
                result.longestTurnCpu = cpu;
            }
            result.mostCpuInATurn = std::max(result.mostCpuInATurn, cpu);
        }
        // Wall time from the click until the loop ended, including the wait for the save delay. A
        // timeout shows as about 60,000 ms and also sets problem.
        result.rewrite.add(double(sinceClick.nsecsElapsed()) / 1e6);
        if (journalled.hasPendingSave() || journalled.errors().message())
            result.problem = QStringLiteral("the files were not rewritten after a click");
    }
#ifdef TREVALIN_BENCH_WINDOW
    progress(QStringLiteral("%1: clicks through the main window").arg(shape.name()));
    // Run on the primary screen with the same number of clicks as the store loop above.
    result.windowClick = measureWindowClicks(folder, QGuiApplication::primaryScreen(), repetitions.click);
    if (!result.windowClick.problem.isEmpty())
        result.problem = QStringLiteral("window clicks: ") + result.windowClick.problem;
#endif
    return result;
}

// One history's rows in the streak table. afterClick is the store's kept count, everyProject the
// full recount and orderedProjects the sort. ongoing holds the count from the last round.
struct StreakResult
{
    QString history;
    int projects = 0;
    qsizetype entries = 0;
    int ongoing = 0;
    Samples everyProject; // the title's count as it was: every project walked, a day start each
    Samples afterClick;   // the title's count now, after a click changed one project
    Samples orderedProjects;
    QString problem;
};

// The title's count as it was computed before streaks were kept: every
// project walked, each asking the time zone for the start of today.
int ongoingStreakCountOfEveryProject(const TrevalinStore &store)
{
    const QDateTime now = store.now();
    return int(std::count_if(store.document().projects.cbegin(), store.document().projects.cend(),
        [&](const TrackedProject &project) {
            // startOfLocalDay is called inside the predicate, once per project, and that repeated
            // call is part of what this row times; now itself is read only once.
            return streakLength(project, startOfLocalDay(now).date(), store.config().statuses) > 0;
        }));
}

// `store` must not save: each round clicks today's cell of one project first
// and clicks it back afterwards.
StreakResult measureStreaks(const QString &history, TrevalinStore &store, int repetitions)
{
    StreakResult result;
    result.history = history;
    result.projects = int(store.document().projects.size());
    for (const TrackedProject &project : store.document().projects)
        result.entries += project.entries.size();
    // One untimed call before the rounds, so the first timed call does not also pay for any
    // first-use work.
    store.ongoingStreakCount();
    for (int repetition = 0; repetition <= repetitions; ++repetition) {
        // Round r clicks project r modulo the project count, today. At scale 1, repetitions is 33,
        // so rounds 0 to 33 touch projects 0 to 33 of 1,000.
        const QUuid clicked = store.document().projects.at(repetition % result.projects).id;
        store.toggleDayMark(clicked, store.now());
        int ongoing = 0;
        const double kept = timeMilliseconds([&] { ongoing = store.ongoingStreakCount(); });
        int counted = 0;
        const double every = timeMilliseconds([&] { counted = ongoingStreakCountOfEveryProject(store); });
        // Both counts follow the same click, so a difference means the kept streaks disagree with
        // a fresh walk of the document. It is recorded, and the round still counts.
        if (ongoing != counted)
            result.problem
                = QStringLiteral("kept streaks count %1 ongoing, a fresh count %2").arg(ongoing).arg(counted);
        qsizetype ordered = 0;
        const double order = timeMilliseconds([&] { ordered = store.orderedProjects().size(); });
        result.ongoing = ongoing;
        // Back as it was, so the history stays the one generated.
        store.toggleDayMark(clicked, store.now());
        // Round 0 is a warm-up. A round where orderedProjects returned a different number of
        // projects is also left out of all three rows.
        if (repetition == 0 || ordered != result.projects)
            continue;
        result.afterClick.add(kept);
        result.everyProject.add(every);
        result.orderedProjects.add(order);
    }
    return result;
}

// A KiB figure of -1 marks a peak that was not measured or whose child process failed.
struct MemoryResult
{
    qint64 emptyKiB = -1;
    qint64 historyKiB = -1;
    qsizetype entries = 0;
    qint64 fileBytes = 0;
#ifdef TREVALIN_BENCH_WINDOW
    ProcessTimings process;     // start-up to the painted window, and the whole process's peak
    qint64 emptyWindowKiB = -1; // the whole process with its window on no history
    ProcessTimings emptyProcess; // start-up to the painted window on no history
    Samples readAndParse;       // its baseline: read the file + simdjson parse of the block
    Samples readAndParseFresh;  // the same with a new buffer and parser each time (the old reading)
#endif
    QString problem;
};

// Runs this program again with --peak-memory-child and the folder, waiting up to five minutes. It
// returns the number on the first stdout line that starts with "peak-kib ": for example, "peak-kib
// 48211" gives 48211. On a timeout or a nonzero exit, the child's stderr, or a generic text,
// becomes problem.
qint64 childPeak(const QString &program, const QString &folder, QString &problem)
{
    QProcess child;
    child.start(program, { QStringLiteral("--peak-memory-child"), folder });
    if (!child.waitForFinished(300000) || child.exitCode() != 0) {
        problem = QString::fromUtf8(child.readAllStandardError()).trimmed();
        if (problem.isEmpty())
            problem = QStringLiteral("the measuring process failed");
        return -1;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("peak-kib "))
            return line.mid(9).toLongLong();
    }
    problem = QStringLiteral("the measuring process printed no figure");
    return -1;
}

// Prepares an empty folder and one with the given shape, then measures peak memory in child
// processes, so neither figure carries this process's allocations. Each failing step assigns
// problem, so a later failure replaces an earlier one.
MemoryResult measureMemory(const QString &program, const QString &root, Shape shape)
{
    MemoryResult result;
    result.entries = shape.entries();
    const QString emptyFolder = root + QStringLiteral("/memory-empty");
    const QString historyFolder = root + QStringLiteral("/memory-%1x%2").arg(shape.projects).arg(shape.days);
    QByteArray text;
    // {} is an empty document, giving the application with no history.
    if (!prepareFolder(emptyFolder, {}, nullptr)
        || !prepareFolder(historyFolder, generateHistory(shape.projects, shape.days, QDate::currentDate()),
            &text)) {
        result.problem = QStringLiteral("could not prepare the folders");
        return result;
    }
    result.fileBytes = text.size();
    result.emptyKiB = childPeak(program, emptyFolder, result.problem);
    result.historyKiB = childPeak(program, historyFolder, result.problem);
#ifdef TREVALIN_BENCH_WINDOW
    // The first start fills the page cache, as an earlier start would have.
    measureWindowProcess(program, historyFolder, 1);
    // Five timed starts each for the history and the empty folder, after the untimed first start
    // above.
    result.process = measureWindowProcess(program, historyFolder, 5);
    if (!result.process.problem.isEmpty())
        result.problem = QStringLiteral("window process: ") + result.process.problem;
    result.emptyProcess = measureWindowProcess(program, emptyFolder, 5);
    if (!result.emptyProcess.problem.isEmpty())
        result.problem = QStringLiteral("window process without history: ") + result.emptyProcess.problem;
    result.emptyWindowKiB = result.emptyProcess.peakKiB;
    const QString dataPath = historyFolder + QStringLiteral("/Trevalin.md");
    // One untimed call first, so the kept buffer and parser already have this file's size when the
    // five timed rounds begin.
    readAndParseBlock(dataPath);
    for (int repetition = 0; repetition < 5; ++repetition) {
        result.readAndParse.add(readAndParseBlock(dataPath));
        result.readAndParseFresh.add(readAndParseBlock(dataPath, Memory::fresh));
    }
#endif
    return result;
}

QString verdict(bool held)
{
    // Bold missed, so a failed target stands out in rendered Markdown.
    return held ? QStringLiteral("holds") : QStringLiteral("**missed**");
}

QString row(const QStringList &cells)
{
    // For example, the cells a and b give "| a | b |".
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

// Prints one column per measured shape and a final target column. Each row is built by line from a
// function of one SizeResult, and its target cell stays empty unless one is given.
void printSizeTable(const QList<SizeResult> &results)
{
    QStringList header = { QStringLiteral("measure") };
    QStringList rule = { QStringLiteral("---") };
    for (const SizeResult &result : results) {
        header << result.shape.name() + QStringLiteral(" (") + formatEntries(result.entries)
                + QStringLiteral(" entries)");
        rule << QStringLiteral("---");
    }
    header << QStringLiteral("target");
    rule << QStringLiteral("---");
    out() << row(header) << '\n' << row(rule) << '\n';

    // cell is called once per shape in results order, so every row's columns line up with the
    // header.
    const auto line = [&](const QString &name, const std::function<QString(const SizeResult &)> &cell,
                          const QString &target = {}) {
        QStringList cells = { name };
        for (const SizeResult &result : results)
            cells << cell(result);
        cells << target;
        out() << row(cells) << '\n';
    };
    line(QStringLiteral("data file size"), [](const SizeResult &r) { return formatMegabytes(r.fileBytes); });
    line(QStringLiteral("render the data file"), [](const SizeResult &r) { return r.render.cell(); });
    line(QStringLiteral("parse the data file"), [](const SizeResult &r) { return r.parse.cell(); });
    line(QStringLiteral("start-up of the store (load with recovery)"), [](const SizeResult &r) {
        return r.load.cell();
    });
    line(QStringLiteral("baseline: read the file + simdjson parse of the block"), [](const SizeResult &r) {
        return r.loadFloor.cell();
    });
    // Uses the kept-buffer floor. The fresh-buffer floor and its ratio follow in their own row,
    // because that floor depends on what the allocator did earlier in the process.
    line(
        QStringLiteral("**start-up / baseline**"),
        [](const SizeResult &r) { return formatRatio(r.load.median(), r.loadFloor.median()); },
        QStringLiteral("≤ 3 at 100k"));
    line(QStringLiteral("old reading: the baseline with a new buffer and parser each round (depends on "
                        "what this process's allocator did before); start-up per it"),
        [](const SizeResult &r) {
            return r.loadFloorFresh.cell() + QStringLiteral("; ")
                + formatRatio(r.load.median(), r.loadFloorFresh.median());
        });
    line(QStringLiteral("click, journalled (the application): until the record is flushed"),
        [](const SizeResult &r) { return r.journalClick.cell(); });
    line(QStringLiteral("baseline: one fdatasync'd append of the same record"), [](const SizeResult &r) {
        return r.journalAppend.cell();
    });
    line(
        QStringLiteral("**click-to-durable / one append**"),
        [](const SizeResult &r) { return formatRatio(r.journalClick.median(), r.journalAppend.median()); },
        QStringLiteral("≤ 2"));
    line(
        QStringLiteral("**last click until both files are rewritten** (coalescing delay + rewrite)"),
        [](const SizeResult &r) { return r.rewrite.cell(); }, QStringLiteral("≤ 1000 ms"));
    line(
        QStringLiteral("longest event-loop turn while the files were rewritten"),
        [](const SizeResult &r) { return QString::number(r.longestTurn, 'f', 2) + QStringLiteral(" ms"); },
        QStringLiteral("≤ 16 ms"));
    line(QStringLiteral("the UI thread's own processor time in that turn; the most it used in any turn"),
        [](const SizeResult &r) {
            return QString::number(r.longestTurnCpu, 'f', 2) + QStringLiteral(" ms; ")
                + QString::number(r.mostCpuInATurn, 'f', 2) + QStringLiteral(" ms");
        });
    line(QStringLiteral("click with sync on, until the save returned"), [](const SizeResult &r) {
        return r.clickSynced.cell();
    });
    // Sync-on clicks are compared with the journalled click rather than the whole-file one,
    // because both stores keep the application's save delay.
    line(
        QStringLiteral("**click with sync on / off**"),
        [](const SizeResult &r) { return formatRatio(r.clickSynced.median(), r.journalClick.median()); },
        QStringLiteral("≤ 1.2"));
    line(QStringLiteral("its change-log append (fdatasync), once clicks pause"), [](const SizeResult &r) {
        return r.logAppend.cell();
    });
    line(QStringLiteral("click with sync on + one append each / off"), [](const SizeResult &r) {
        return formatRatio(r.clickWithAppend.median(), r.journalClick.median());
    });
    line(QStringLiteral("before the journal: click writing the whole file, toggleDayMark without a window"),
        [](const SizeResult &r) { return r.click.cell(); });
#ifdef TREVALIN_BENCH_WINDOW
    line(
        QStringLiteral("**click through the main window**, mouse press until the save returned (steady)"),
        [](const SizeResult &r) { return r.windowClick.steady.cell(); }, QStringLiteral("≤ 16 ms"));
    line(QStringLiteral("first click through the main window"), [](const SizeResult &r) {
        return QString::number(r.windowClick.firstClick, 'f', 2) + QStringLiteral(" ms");
    });
#endif
    line(QStringLiteral("baseline: durable floor (same bytes)"), [](const SizeResult &r) {
        return r.durableFloor.cell();
    });
    line(QStringLiteral("before the journal: whole-file click without a window / durable floor"),
        [](const SizeResult &r) { return formatRatio(r.click.median(), r.durableFloor.median()); });
#ifdef TREVALIN_BENCH_WINDOW
    line(
        QStringLiteral("**click through the window / durable floor**"),
        [](const SizeResult &r) {
            return formatRatio(r.windowClick.steady.median(), r.durableFloor.median());
        },
        QStringLiteral("≤ 2 at 10k and 100k"));
#endif
    // SQLite's default journal is the baseline of the target; WAL mode is
    // shown beside it, with the floor's own ratio, because one whole-file
    // write can never come within 3x of a single WAL append.
    line(QStringLiteral("baseline: SQLite upsert, synchronous=FULL, default rollback journal"),
        [](const SizeResult &r) { return r.sqliteDelete.cell(); });
    // The target ratio divides the journalled click by the rollback-journal upsert. The whole-file
    // and WAL comparisons below carry no target.
    line(
        QStringLiteral("**click / SQLite**"),
        [](const SizeResult &r) { return formatRatio(r.journalClick.median(), r.sqliteDelete.median()); },
        QStringLiteral("≤ 3"));
    line(QStringLiteral("before the journal: whole-file click / SQLite"), [](const SizeResult &r) {
        return formatRatio(r.click.median(), r.sqliteDelete.median());
    });
    line(QStringLiteral("SQLite upsert, synchronous=FULL, journal_mode=WAL"), [](const SizeResult &r) {
        return r.sqliteWal.cell();
    });
    line(QStringLiteral("click / SQLite in WAL mode"), [](const SizeResult &r) {
        return formatRatio(r.journalClick.median(), r.sqliteWal.median());
    });
    line(QStringLiteral("durable floor / SQLite in WAL mode"), [](const SizeResult &r) {
        return formatRatio(r.durableFloor.median(), r.sqliteWal.median());
    });
}

// Writes one group of bullets per shape after the tables: a problem line if any, then the journal,
// rewrite and event-loop verdicts. The whole-file floor verdict follows only at exactly 10,000 or
// 100,000 entries, the SQLite verdict at 10,000 and the start-up verdict at 100,000.
void printVerdicts(const QList<SizeResult> &results)
{
    for (const SizeResult &result : results) {
        if (!result.problem.isEmpty())
            out() << "- " << result.shape.name() << ": PROBLEM: " << result.problem << '\n';
#ifdef TREVALIN_BENCH_WINDOW
        // With the window built in, the steady window click is judged. Otherwise the whole-file
        // click without a window is used, and the floor verdict below takes whichever was chosen.
        const double click = result.windowClick.steady.median();
#else
        const double click = result.click.median();
#endif
        out() << "- click-to-durable at " << result.shape.name() << ": "
              << formatRatio(result.journalClick.median(), result.journalAppend.median())
              << " one fdatasync'd append of its record (target ≤ 2): "
              << verdict(result.journalClick.median() <= 2 * result.journalAppend.median())
              << "; files rewritten " << QString::number(result.rewrite.median(), 'f', 0)
              << " ms after the last click (target ≤ 1000): " << verdict(result.rewrite.median() <= 1000)
              << "; longest event-loop turn meanwhile " << QString::number(result.longestTurn, 'f', 1)
              << " ms (target ≤ 16): " << verdict(result.longestTurn <= 16) << '\n';
#ifdef TREVALIN_BENCH_WINDOW
        out() << "- click through the window at " << result.shape.name() << ": "
              << QString::number(click, 'f', 2) << " ms (target ≤ 16): " << verdict(click <= 16) << '\n';
#endif
        // Exact entry counts select these lines. With the default shapes, 20 × 500 gives 10,000,
        // while 50 × 2,000 and 5,000 × 20 both give 100,000.
        if (result.entries == 10000 || result.entries == 100000) {
            const double ratio = click / result.durableFloor.median();
            out() << "- click at " << result.shape.name() << ": "
                  << formatRatio(click, result.durableFloor.median())
                  << " the durable floor of a whole-file write (old target ≤ 2): " << verdict(ratio <= 2.0)
                  << '\n';
        }
        if (result.entries == 10000) {
            const double ratio = result.journalClick.median() / result.sqliteDelete.median();
            out() << "- click at 10,000 entries: "
                  << formatRatio(result.journalClick.median(), result.sqliteDelete.median())
                  << " the SQLite upsert (target ≤ 3): " << verdict(ratio <= 3.0) << "; "
                  << formatRatio(result.journalClick.median(), result.sqliteWal.median())
                  << " the upsert in WAL mode, where the durable floor alone is "
                  << formatRatio(result.durableFloor.median(), result.sqliteWal.median()) << '\n';
        }
        if (result.entries == 100000) {
            const double ratio = result.load.median() / result.loadFloor.median();
            out() << "- start-up at " << result.shape.name() << ": "
                  << formatRatio(result.load.median(), result.loadFloor.median())
                  << " reading + simdjson (target ≤ 3): " << verdict(ratio <= 3.0) << '\n';
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // A child flag needs the folder after it, hence index + 1 < argc. The first child flag found
    // decides the mode, and its return value is the exit code.
    for (int index = 1; index + 1 < argc; ++index) {
        if (qstrcmp(argv[index], "--peak-memory-child") == 0) {
            QCoreApplication application(argc, argv);
            // The peak-memory child needs only a core application, even in a window build.
            return runPeakMemoryChild(QString::fromLocal8Bit(argv[index + 1]));
        }
#ifdef TREVALIN_BENCH_WINDOW
        if (qstrcmp(argv[index], "--window-child") == 0)
            return runWindowChild(argc, argv, QString::fromLocal8Bit(argv[index + 1]));
#endif
    }

#ifdef TREVALIN_BENCH_WINDOW
    // Offscreen, on a common screen and on a 4K one where 60 days fit.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", offscreenPlatformWithBenchScreens(QDir::tempPath()));
    QApplication application(argc, argv);
#else
    QCoreApplication application(argc, argv);
#endif
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Trevalin benchmark: prints one Markdown table."));
    parser.addHelpOption();
    // Few projects over years, and many projects over a few weeks.
    const QCommandLineOption shapesOption(QStringLiteral("shapes"),
        QStringLiteral("Comma-separated history shapes, projects x days (default 20x500,50x2000,5000x20)."),
        QStringLiteral("list"), QStringLiteral("20x500,50x2000,5000x20"));
    const QCommandLineOption millionOption(QStringLiteral("million"),
        QStringLiteral("Also measure 200 projects x 5,000 days, a million entries (takes long)."));
    const QCommandLineOption folderOption(QStringLiteral("folder"),
        QStringLiteral("Folder for the generated files; it should be on the disk the application uses."),
        QStringLiteral("path"), QDir::currentPath() + QStringLiteral("/bench-data"));
    const QCommandLineOption scaleOption(QStringLiteral("repeat-scale"),
        QStringLiteral("Multiplies the number of repetitions (default 1)."), QStringLiteral("factor"),
        QStringLiteral("1"));
    const QCommandLineOption skipWindowOption(QStringLiteral("no-window"),
        QStringLiteral("Skip the window measurements."));
    const QCommandLineOption skipMemoryOption(QStringLiteral("no-memory"),
        QStringLiteral("Skip the peak memory measurement."));
    const QCommandLineOption memoryOption(QStringLiteral("memory-shape"),
        QStringLiteral("History shape of the peak memory measurement (default 50x2000)."),
        QStringLiteral("shape"), QStringLiteral("50x2000"));
    parser.addOptions({ shapesOption, millionOption, folderOption, scaleOption, skipWindowOption,
        skipMemoryOption, memoryOption });
    parser.process(application);

    // Empty items are dropped, so a doubled or trailing comma is accepted. --million adds the
    // 200x5000 shape last.
    QStringList shapeTexts = parser.value(shapesOption).split(u',', Qt::SkipEmptyParts);
    if (parser.isSet(millionOption))
        shapeTexts << QStringLiteral("200x5000");
    QList<Shape> shapes;
    for (const QString &text : shapeTexts) {
        const std::optional<Shape> shape = parseShape(text);
        // Any shape that does not parse stops the run with exit code 2 before anything is
        // measured.
        if (!shape) {
            progress(QStringLiteral("Not a history shape (projects x days): %1").arg(text));
            return 2;
        }
        shapes.append(*shape);
    }
    const std::optional<Shape> memoryShape = parseShape(parser.value(memoryOption));
    if (!memoryShape) {
        progress(QStringLiteral("Not a history shape (projects x days): %1").arg(parser.value(memoryOption)));
        return 2;
    }
    // A scale below 0.05, or text that does not convert and so reads as 0, is raised to 0.05.
    // repetitionsFor then still keeps at least 3 rounds.
    const double scale = std::max(0.05, parser.value(scaleOption).toDouble());
    // Made absolute, so every generated folder and the path printed in the header are full paths.
    const QString root = QFileInfo(parser.value(folderOption)).absoluteFilePath();
    if (!QDir().mkpath(root)) {
        progress(QStringLiteral("Cannot create %1").arg(root));
        return 2;
    }

    // Sampled before and after all measurements, so a busy machine shows in the header beside the
    // figures.
    const QString loadBefore = loadAverage();
    QList<SizeResult> results;
    for (const Shape &shape : shapes)
        results.append(measureSize(shape, root, scale));

    // 1,000 projects with long streaks, shown in a window of 60 days.
    const QDate today = QDate::currentDate();
    // The calendar is narrowed to 45 past and 14 future days, which with one more day make the 60
    // the comment names.
    TrevalinDocument streakDocument = generateStreakHistory(1000, 180, today);
    TrevalinConfig streakConfig = benchConfiguration(streakDocument, root + QStringLiteral("/unused.md"));
    streakConfig.calendar.pastDays = 45;
    streakConfig.calendar.futureDays = 14;
    TrevalinStoreEnvironment streakEnvironment = benchStoreEnvironment(root + QStringLiteral("/unused"));
    // Built from the document in memory, with an environment on a folder nothing prepares.
    // measureStreaks relies on this store not saving.
    TrevalinStore streakStore(streakDocument, streakConfig, false, streakEnvironment);
    progress(QStringLiteral("streaks and project order"));
    QList<StreakResult> streakResults;
    streakResults.append(
        measureStreaks(QStringLiteral("1,000 projects with long streaks"), streakStore, int(30 * scale) + 3));
    {
        // Scoped, so the 5,000-project document and store are destroyed before the window and
        // memory measurements begin.
        const TrevalinDocument manyProjects = generateHistory(5000, 20, today);
        TrevalinStore manyStore(manyProjects,
            benchConfiguration(manyProjects, root + QStringLiteral("/unused.md")), false, streakEnvironment);
        streakResults.append(
            measureStreaks(QStringLiteral("5,000 projects × 20 days"), manyStore, int(30 * scale) + 3));
    }
#ifdef TREVALIN_BENCH_WINDOW
    QList<WindowTimings> windows;
    const bool measureTheWindow = !parser.isSet(skipWindowOption);
    if (measureTheWindow) {
        progress(QStringLiteral("main window"));
        // One measurement per screen the platform offers, all on the 1,000-project streak store,
        // with int(10 * scale) + 2 rounds.
        for (QScreen *screen : QGuiApplication::screens())
            windows.append(measureWindow(streakStore, screen, int(10 * scale) + 2, 20));
    }
    // One project with ten years of days (3,650 entries over about eleven years).
    HistoryTimings historyWindow;
    if (measureTheWindow) {
        progress(QStringLiteral("history window"));
        // One project over 3,650 days, opened on the primary screen with int(20 * scale) + 3
        // rounds.
        const TrevalinDocument tenYears = generateHistory(1, 3650, today);
        TrevalinStore tenYearStore(tenYears,
            benchConfiguration(tenYears, root + QStringLiteral("/unused.md")), false, streakEnvironment);
        historyWindow
            = measureHistoryWindow(tenYearStore, QGuiApplication::primaryScreen(), int(20 * scale) + 3);
    }
#endif

    MemoryResult memory;
    const bool measureTheMemory = !parser.isSet(skipMemoryOption);
    if (measureTheMemory) {
        progress(QStringLiteral("peak memory"));
        // applicationFilePath is this benchmark itself, which childPeak relaunches in its child
        // mode.
        memory = measureMemory(QCoreApplication::applicationFilePath(), root, *memoryShape);
    }
    const QString loadAfter = loadAverage();

    out() << "## Trevalin benchmark, " << QDateTime::currentDateTime().toString(Qt::ISODate) << "\n\n";
    out() << "Machine: " << processorName() << ", " << QThread::idealThreadCount() << " threads; "
          << QSysInfo::prettyProductName() << ". Files in " << root << ".\n";
    out() << "Load average (1, 5, 15 min): " << loadBefore << " before, " << loadAfter << " after.\n";
    out() << "Figures: median (10th–90th percentile) of repeated runs; ratios of medians measured in this "
             "run.\n\n";
    printSizeTable(results);
    out() << '\n';

    out() << "| streaks and order | history | time | target |\n| --- | --- | --- | --- |\n";
    for (const StreakResult &streaks : streakResults) {
        const QString history
            = QStringLiteral("%1, %2 entries, %3 ongoing")
                  .arg(streaks.history, formatEntries(streaks.entries))
                  .arg(streaks.ongoing);
        out() << row(
            { QStringLiteral("old reading: ongoing streaks, every project walked (a day start each)"),
                history, streaks.everyProject.cell(), QStringLiteral("ran on every click, for the title") })
              << '\n';
        out() << row({ QStringLiteral("ongoingStreakCount after a click, kept streaks"), history,
            streaks.afterClick.cell(),
            QStringLiteral("the old reading is ")
                + formatRatio(streaks.everyProject.median(), streaks.afterClick.median())
                + QStringLiteral(" this") })
              << '\n';
        out() << row({ QStringLiteral("orderedProjects"), history, streaks.orderedProjects.cell(),
            QStringLiteral("none set; runs on every change of the document") })
              << '\n';
        if (!streaks.problem.isEmpty())
            out() << "\nStreaks, " << streaks.history << ": PROBLEM: " << streaks.problem << "\n\n";
    }
#ifdef TREVALIN_BENCH_WINDOW
    for (const WindowTimings &window : windows) {
        const QString shape
            = QStringLiteral("%1 screen: %2×%3 px window, %4 of %5 day columns × %6 rows on screen")
                  .arg(window.screen)
                  .arg(window.size.width())
                  .arg(window.size.height())
                  .arg(std::min(window.columns,
                      (window.size.width() - MatrixGeometry::projectColumnWidth)
                          / MatrixGeometry::dayColumnWidth))
                  .arg(window.columns)
                  .arg(window.rowsOnScreen);
        out() << row(
            { QStringLiteral("window first paint, construction until the rows are painted (%1)").arg(shape),
                window.firstPaintFromConstruction.cell(),
                QStringLiteral("< 16 ms: ") + verdict(window.firstPaintFromConstruction.median() < 16) })
              << '\n';
        out() << row(
            { QStringLiteral("old reading: show() until the rows are painted (%1)").arg(window.screen),
                window.firstPaint.cell(), QString() })
              << '\n';
        out() << row({ QStringLiteral("the whole window painted again (%1)").arg(window.screen),
            window.fullFrame.cell(), QStringLiteral("< 16 ms: ") + verdict(window.fullFrame.median() < 16) })
              << '\n';
        out() << row({ QStringLiteral("one scroll step until painted, %1 rows repainted (%2)")
                           .arg(window.paintedRows)
                           .arg(window.screen),
            window.scrollStep.cell(),
            QStringLiteral("< 16 ms: ") + verdict(window.scrollStep.median() < 16) })
              << '\n';
        if (!window.problem.isEmpty())
            out() << "\nWindow on " << window.screen << ": PROBLEM: " << window.problem << '\n';
    }
    if (measureTheWindow) {
        const QString history
            = QStringLiteral("%1 entries over %2 years")
                  .arg(formatEntries(historyWindow.entries))
                  .arg(historyWindow.years);
        out() << row({ QStringLiteral("history window, construction until the year heatmap is painted (%1)")
                           .arg(history),
            historyWindow.open.cell(),
            QStringLiteral("< 100 ms: ") + verdict(historyWindow.open.median() < 100) })
              << '\n';
        out() << row(
            { QStringLiteral("history figures alone: streaks, counts, month shares, the year's days (%1)")
                    .arg(history),
                historyWindow.figures.cell(), QString() })
              << '\n';
        if (!historyWindow.problem.isEmpty())
            out() << "\nHistory window: PROBLEM: " << historyWindow.problem << '\n';
    }
#endif
    if (measureTheMemory) {
        out() << '\n';
        if (!memory.problem.isEmpty()) {
            out() << "Peak memory: PROBLEM: " << memory.problem << '\n';
        } else {
            // The history's peak above the empty application's, in bytes. For example, 60,000 KiB
            // minus 40,000 KiB gives 20,480,000 bytes.
            const qint64 extra = (memory.historyKiB - memory.emptyKiB) * 1024;
            out() << "| peak memory (VmHWM), start-up + one click | value | target |\n| --- | --- | --- |\n";
#ifdef TREVALIN_BENCH_WINDOW
            const qint64 whole = memory.process.peakKiB * 1024;
            // Prints a byte count and its ratio to the data file's size, so an 80 MB peak against
            // a 20 MB file reads as a ratio of 4.
            const auto perFileByte = [&](qint64 bytes) {
                return formatMegabytes(bytes) + QStringLiteral(" = ")
                    + formatRatio(double(bytes), double(memory.fileBytes));
            };
            out() << row(
                { QStringLiteral("the whole process with its main window, %1 entries, until the files "
                                 "were rewritten after the click, per byte of the %2 file")
                        .arg(formatEntries(memory.entries), formatMegabytes(memory.fileBytes)),
                    perFileByte(whole), QStringLiteral("≤ 4: ") + verdict(whole <= 4 * memory.fileBytes) })
                  << '\n';
            out() << row(
                { QStringLiteral("old reading: the same when the click returned, before the rewrite"),
                    perFileByte(memory.process.clickedPeakKiB * 1024), QString() })
                  << '\n';
            out() << row(
                { QStringLiteral(
                      "the empty application with its main window (no history), per byte of the same file"),
                    perFileByte(memory.emptyWindowKiB * 1024), QString() })
                  << '\n';
            out() << row(
                { QStringLiteral(
                      "start-up as a new process until the main window painted its rows, %1 entries")
                        .arg(formatEntries(memory.entries)),
                    memory.process.firstPaint.cell(), QString() })
                  << '\n';
            out() << row({ QStringLiteral("baseline: read the file + simdjson parse of the block (buffer "
                                          "and parser kept from the last round)"),
                memory.readAndParse.cell(), QString() })
                  << '\n';
            out() << row({ QStringLiteral("old baseline reading: a new buffer and parser each round, in this "
                                          "process (depends on what its allocator did before)"),
                memory.readAndParseFresh.cell(), QString() })
                  << '\n';
            // A whole new process's start-up is set against the in-process kept-buffer read of the
            // same file.
            out() << row({ QStringLiteral("**start-up to the painted window / baseline**"),
                formatRatio(memory.process.firstPaint.median(), memory.readAndParse.median()),
                QStringLiteral("≤ 3: ")
                    + verdict(memory.process.firstPaint.median() <= 3 * memory.readAndParse.median()) })
                  << '\n';
            // What a new process costs before it reads any history: the
            // floor under the figure above.
            out() << row({ QStringLiteral("the empty application as a new process until its main window painted; "
                                          "per the baseline"),
                memory.emptyProcess.firstPaint.cell() + QStringLiteral(" = ")
                    + formatRatio(memory.emptyProcess.firstPaint.median(), memory.readAndParse.median()),
                QString() })
                  << '\n';
            out() << "\nOld readings: without a window, in one process.\n\n";
            // In a window build the store-only figures move to a second table below the process
            // figures. Without a window they are the only memory table.
            out() << "| peak memory (VmHWM), store only | value | target |\n| --- | --- | --- |\n";
#endif
            out() << row(
                { QStringLiteral("empty application"), formatMegabytes(memory.emptyKiB * 1024), QString() })
                  << '\n';
            out() << row({ formatEntries(memory.entries) + QStringLiteral(" entries"),
                formatMegabytes(memory.historyKiB * 1024), QString() })
                  << '\n';
            out() << row({ QStringLiteral("above the empty application, per byte of the %1 file")
                               .arg(formatMegabytes(memory.fileBytes)),
                formatMegabytes(extra) + QStringLiteral(" = ")
                    + formatRatio(double(extra), double(memory.fileBytes)),
                QStringLiteral("≤ 4: ") + verdict(extra <= 4 * memory.fileBytes) })
                  << '\n';
        }
    }
    out() << '\n';
    // Verdicts come last, after every table. The stream is then flushed, since nothing else
    // flushes it before exit.
    printVerdicts(results);
    out().flush();
    return 0;
}
