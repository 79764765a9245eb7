// A SIGKILL keeps the page cache, so the crash test cannot see a missing
// flush. These tests record the system calls of real saves (the crash test's
// driver under strace). The first checks their order: the new text written,
// then flushed, then renamed over the file, then the folder flushed, all
// before the edit returns. The second replays them into a disk that keeps
// only what was flushed and cuts the power after every call of clicks,
// commands, rewrites, journal segment changes, sync appends and a merge:
// every state a cut can leave must start again with every acknowledged
// change, all history and nothing archived.
#include "crashworkload.h"
#include "powercut.h"

#include "cli/commandline.h"
#include "cli/commandrunner.h"
#include "core/trevalinstore.h"
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "platform/localfilesystem.h"
#include "platform/trevalinappinfo.h"
#include "platform/trevalinclock.h"
#include "platform/trevalindevicesettings.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One save of a file, as the calls on its temporary name and its folder show it.
struct Save
{
    QString target;
    bool written = false;
    bool flushedAfterWrite = false;
    bool renamed = false;
    bool folderFlushedAfterRename = false;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(path, target))
            return false;
    }
    return true;
}

// Every call that changes a file or a folder, or flushes one.
const QString changingCalls = QStringLiteral(
    "trace=openat,open,creat,close,write,pwrite64,ftruncate,fsync,fdatasync,mkdir,mkdirat,rename,renameat,"
    "renameat2,link,linkat,unlink,unlinkat,rmdir");

struct TracedRun
{
    QByteArray output;
    QByteArray trace;
    QString problem; // why it did not run to its end
};

// Runs the crash driver to its end under strace -f -y -xx (every string and
// path in hex, every string whole), from `workingFolder`.
TracedRun traceDriver(const QString &strace, const QStringList &arguments, const QString &workingFolder)
{
    TracedRun run;
    const QString log = workingFolder + QStringLiteral("/calls.log");
    QProcess traced;
    traced.setWorkingDirectory(workingFolder);
    // LeakSanitizer cannot run under ptrace: in a sanitizer build its check at
    // the driver's exit would fail the run, not find a leak.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
            environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    traced.setProcessEnvironment(environment);
    traced.start(strace,
        QStringList { QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-y"),
            QStringLiteral("-xx"), QStringLiteral("-s"), QStringLiteral("100000000"), QStringLiteral("-o"),
            log, QStringLiteral("-e"), changingCalls, QStringLiteral(TREVALIN_CRASH_DRIVER) }
            + arguments);
    if (!traced.waitForStarted()) {
        run.problem = traced.errorString();
        return run;
    }
    if (!traced.waitForFinished(240'000)) {
        traced.kill();
        traced.waitForFinished();
    }
    run.output = traced.readAllStandardOutput();
    const QByteArray errors = traced.readAllStandardError();
    if (traced.exitStatus() != QProcess::NormalExit || traced.exitCode() != 0 || !run.output.contains("DONE"))
        run.problem = QString::fromUtf8(errors.right(1000) + run.output.right(1000));
    QFile file(log);
    if (file.open(QIODevice::ReadOnly))
        run.trace = file.readAll();
    file.close();
    QFile::remove(log);
    return run;
}

// Runs the driver until it has acknowledged `acknowledgement`, then kills it.
bool runAndKill(const QStringList &arguments, const QByteArray &acknowledgement)
{
    QProcess driver;
    driver.start(QStringLiteral(TREVALIN_CRASH_DRIVER), arguments);
    if (!driver.waitForStarted())
        return false;
    QByteArray output;
    QElapsedTimer wait;
    wait.start();
    while (!output.contains(acknowledgement + '\n') && wait.elapsed() < 60'000
        && driver.state() == QProcess::Running) {
        driver.waitForReadyRead(100);
        output += driver.readAllStandardOutput();
    }
    driver.kill();
    driver.waitForFinished();
    return output.contains(acknowledgement + '\n');
}

CrashWorkload::State stateOf(const TrevalinStore &store)
{
    return { store.document(), store.config() };
}

// Files anywhere below `folder` whose names say a start found them damaged.
QStringList archivedIn(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().contains(QStringLiteral("corrupt")) || it.fileName() == u"Damaged")
            found << QDir(folder).relativeFilePath(path);
    }
    return found;
}

// Another computer's change the sync run merges: categories, which no step of the workload touches.
void changeCategoriesElsewhere(TrevalinStore &store)
{
    ProjectCategory work = store.config().categories.at(0);
    work.color = CategoryColor { QStringLiteral("green") };
    store.updateCategory(work);
    ProjectCategory health = store.config().categories.at(1);
    health.name = QStringLiteral("Health (renamed on the other computer)");
    store.updateCategory(health);
}

} // namespace

class DurabilityTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savesFlushDataThenRenameThenFolderBeforeTheEditReturns();
    void acknowledgedChangesSurviveAPowerCutAfterAnyCall_data();
    void acknowledgedChangesSurviveAPowerCutAfterAnyCall();
};

void DurabilityTest::savesFlushDataThenRenameThenFolderBeforeTheEditReturns()
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed (./dev installs it)");

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString rootPath = QFileInfo(root.path()).canonicalFilePath();
    const QString folder = rootPath + QStringLiteral("/app");
    const QString dataPath = folder + QStringLiteral("/Trevalin.md");
    const QString configPath = folder + QStringLiteral("/TrevalinConfig.md");
    QVERIFY(CrashWorkload::writeInitialFiles(folder));

    constexpr int wantedEdits = 40;
    const TracedRun run = traceDriver(strace,
        { folder, QStringLiteral("7"), QStringLiteral("--steps"), QString::number(wantedEdits) }, rootPath);
    if (run.problem.contains(QStringLiteral("ptrace"))
        || run.problem.contains(QStringLiteral("not permitted")))
        QSKIP(qPrintable(QStringLiteral("strace may not trace here: %1").arg(run.problem)));
    QVERIFY2(run.problem.isEmpty(), qPrintable(run.problem));

    const QRegularExpression temporary(QStringLiteral("\\.save-[0-9a-f]{16}$"));
    QHash<QString, Save> open; // by temporary path
    QList<Save> pending;       // renamed, waiting for the folder flush
    QList<Save> done;          // complete before their edit returned
    int editsAcknowledged = 0;
    QStringList faults;
    for (const PowerCut::SystemCall &call : PowerCut::readTrace(run.trace)) {
        const QString &name = call.name;
        const PowerCut::Argument first = call.arguments.value(0);
        if (name == u"write" && first.text == "1" && call.arguments.value(1).bytes.startsWith("ACK ")) {
            ++editsAcknowledged;
            for (const Save &save : std::as_const(pending))
                faults << QStringLiteral("edit %1 returned before the folder of %2 was flushed")
                              .arg(editsAcknowledged - 1)
                              .arg(save.target);
            pending.clear();
            continue;
        }
        if ((name == u"write" || name == u"fdatasync") && first.path
            && temporary.match(*first.path).hasMatch()) {
            Save &save = open[*first.path];
            if (name == u"write") {
                save.written = true;
                save.flushedAfterWrite = false;
            } else {
                save.flushedAfterWrite = save.written;
            }
            continue;
        }
        if (name.startsWith(u"rename") && call.arguments.size() >= 4) {
            const QString from
                = first.path.value_or(QString()) + u'/' + QFile::decodeName(call.arguments.at(1).bytes);
            if (!open.contains(from))
                continue; // a backup link's name, not a written file
            Save save = open.take(from);
            save.target = call.arguments.at(2).path.value_or(QString()) + u'/'
                + QFile::decodeName(call.arguments.at(3).bytes);
            save.renamed = true;
            if (!save.flushedAfterWrite)
                faults << QStringLiteral("%1 was renamed before its data was flushed").arg(save.target);
            pending << save;
            continue;
        }
        if (name == u"fsync" && first.path) {
            for (qsizetype index = pending.size() - 1; index >= 0; --index) {
                if (*first.path == QFileInfo(pending.at(index).target).absolutePath()) {
                    Save save = pending.takeAt(index);
                    save.folderFlushedAfterRename = true;
                    done << save;
                }
            }
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QCOMPARE(editsAcknowledged, wantedEdits);
    const auto savesOf = [&](const QString &path) {
        return std::count_if(done.cbegin(), done.cend(), [&](const Save &save) {
            return save.target == path;
        });
    };
    qInfo("%d edits acknowledged: %lld saves of the data file, %lld of the configuration, each written, "
          "flushed, "
          "renamed and its folder flushed before the edit returned",
        editsAcknowledged, qint64(savesOf(dataPath)), qint64(savesOf(configPath)));
    // An edit that changes nothing saves nothing; most edits save one file or both.
    QVERIFY(savesOf(dataPath) >= wantedEdits / 2);
    QVERIFY(savesOf(configPath) >= 1);
}

void DurabilityTest::acknowledgedChangesSurviveAPowerCutAfterAnyCall_data()
{
    QTest::addColumn<QString>("kind");
    // Clicks journalled, the files rewritten a moment later, the journal
    // moving to a new segment at each rewrite; the first click makes Journal/.
    QTest::newRow("clicks") << QStringLiteral("clicks");
    // Commands after a window was killed with edits still in the journal:
    // each replays it, takes the lock, saves and lets go.
    QTest::newRow("commands") << QStringLiteral("commands");
    // A computer joining a sync folder: it merges another computer's changes,
    // makes its own folder there and appends its clicks to its log.
    QTest::newRow("sync") << QStringLiteral("sync");
}

void DurabilityTest::acknowledgedChangesSurviveAPowerCutAfterAnyCall()
{
    QFETCH(QString, kind);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed (./dev installs it)");
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString root = QFileInfo(temporary.path()).canonicalFilePath();
    const QString disk = root + QStringLiteral("/disk"); // what the power cut acts on
    const QString app = disk + QStringLiteral("/app");
    const QString sync = disk + QStringLiteral("/sync");
    // Sync carries no day without state and note: computers that joined
    // from the same files have the same history only without them.
    QVERIFY(CrashWorkload::writeInitialFiles(app, kind != u"sync"));
    const auto filesIn = [](const QString &folder) {
        return CrashWorkload::State {
            parseDataMarkdown(readFile(folder + QStringLiteral("/Trevalin.md"))).value(),
            parseConfigurationMarkdown(readFile(folder + QStringLiteral("/TrevalinConfig.md"))).value()
        };
    };

    constexpr qint64 steps = 24;
    constexpr quint64 seed = 20261218;
    QStringList arguments { app, QString::number(seed) };
    TrevalinStoreEnvironment restartEnvironment = CrashWorkload::storeEnvironment(app);
    CrashWorkload::State base = filesIn(app);
    if (kind == u"commands") {
        arguments << QStringLiteral("--commands");
        // A window killed with its edits in the journal only.
        QVERIFY(runAndKill({ app, QStringLiteral("5"), QStringLiteral("600000") }, "ACK 5"));
        // What a start makes of it, found on a copy: the files name their own place.
        const QString kept = root + QStringLiteral("/kept");
        QVERIFY(QDir().rename(app, kept));
        QVERIFY(copyFolder(kept, app));
        {
            TrevalinStore start(std::nullopt, std::nullopt, true, CrashWorkload::storeEnvironment(app));
            QVERIFY(!start.errors().message());
            base = stateOf(start);
        }
        QVERIFY(QDir(app).removeRecursively());
        QVERIFY(QDir().rename(kept, app));
        QVERIFY(QFileInfo::exists(app + QStringLiteral("/Journal")));
    } else {
        arguments << QStringLiteral("3");
    }
    if (kind == u"sync") {
        // Another computer started the sync folder from the same files; this
        // one joined it, finding nothing to add, so it has no folder there yet.
        QVERIFY(QDir().mkpath(sync));
        const QString other = root + QStringLiteral("/other");
        QVERIFY(CrashWorkload::writeInitialFiles(other, false));
        TrevalinStoreEnvironment environment = CrashWorkload::storeEnvironment(other);
        CrashWorkload::joinSyncFolder(environment, sync, QStringLiteral("computer-a"));
        CrashWorkload::joinSyncFolder(restartEnvironment, sync, QStringLiteral("computer-b"));
        for (const TrevalinStoreEnvironment &joining : { environment, restartEnvironment }) {
            TrevalinStore joined(std::nullopt, std::nullopt, true, joining);
            QVERIFY(!joined.errors().message());
        }
        QVERIFY(!QFileInfo::exists(sync + QStringLiteral("/Trevalin/computer-b")));
        // Then the other computer changes the categories, which no step of
        // the workload touches: news this one merges as it starts.
        {
            TrevalinStore elsewhere(std::nullopt, std::nullopt, true, environment);
            QVERIFY(!elsewhere.errors().message());
            changeCategoriesElsewhere(elsewhere);
        }
        arguments << QStringLiteral("--sync") << sync << QStringLiteral("--computer")
                  << QStringLiteral("computer-b");
    }
    arguments << QStringLiteral("--steps") << QString::number(steps);

    // The states the files may hold after k acknowledged changes.
    QList<CrashWorkload::State> expected;
    {
        TrevalinStore shadow(base.document, base.config, false, CrashWorkload::storeEnvironment(app));
        if (kind == u"sync")
            changeCategoriesElsewhere(shadow);
        expected.append(stateOf(shadow));
        for (qint64 step = 0; step < steps; ++step) {
            if (kind == u"commands")
                QCOMPARE(CommandRunner(shadow).run(CrashWorkload::command(seed, step)).exit,
                    TrevalinExit::done);
            else
                CrashWorkload::apply(shadow, seed, step);
            expected.append(stateOf(shadow));
        }
    }

    PowerCut::Disk model(disk, root);
    const TracedRun run = traceDriver(strace, arguments, root);
    if (run.problem.contains(QStringLiteral("ptrace"))
        || run.problem.contains(QStringLiteral("not permitted")))
        QSKIP(qPrintable(QStringLiteral("strace may not trace here: %1").arg(run.problem)));
    QVERIFY2(run.problem.isEmpty(), qPrintable(run.problem));
    const QByteArray finalData = readFile(app + QStringLiteral("/Trevalin.md"));
    const QByteArray finalConfiguration = readFile(app + QStringLiteral("/TrevalinConfig.md"));
    if (kind == u"sync") // its folder there made anew
        QVERIFY(QFileInfo::exists(sync + QStringLiteral("/Trevalin/computer-b/changes.jsonl")));
    QVERIFY2(filesIn(app) == expected.last(),
        qPrintable(CrashWorkload::differences(filesIn(app), expected.last())));

    const QList<PowerCut::SystemCall> calls = PowerCut::readTrace(run.trace);
    qint64 begun = 0;
    qint64 acknowledged = 0;
    int states = 0;
    int inFlight = 0;
    int emptyLocks = 0;
    QStringList failures;
    const auto cutHere = [&](qsizetype call) {
        ++states;
        QString problem;
        if (!model.materialize(&problem)) {
            failures << problem;
            return;
        }
        const QString where
            = QStringLiteral("cut after call %1 of %2 (%3 acknowledged, %4 begun)")
                  .arg(call)
                  .arg(calls.size())
                  .arg(acknowledged)
                  .arg(begun);
        if (kind == u"commands") {
            // A lock file the cut left is no one's: the next command goes ahead at once.
            if (QFileInfo(app + QStringLiteral("/Trevalin.lock")).size() == 0
                && QFileInfo::exists(app + QStringLiteral("/Trevalin.lock")))
                ++emptyLocks;
            TrevalinCommand list;
            CommandLine::Timing timing;
            timing.lockWait = std::chrono::seconds(2);
            timing.windowAnswer = std::chrono::milliseconds(200);
            timing.syncWait = std::chrono::milliseconds(200);
            const TrevalinCommandOutcome listed
                = CommandLine::run(list, false, CrashWorkload::storeEnvironment(app), timing);
            if (listed.exit != TrevalinExit::done) {
                failures << where + QStringLiteral(": a command failed: ")
                        + QString::fromUtf8(listed.standardError);
                return;
            }
        }
        std::optional<QString> notice;
        CrashWorkload::State found;
        {
            TrevalinStore restart(std::nullopt, std::nullopt, true, restartEnvironment);
            notice = restart.errors().message();
            found = stateOf(restart);
        }
        if (notice) {
            failures << where + QStringLiteral(": the start said: ") + *notice;
            return;
        }
        if (const QStringList archived = archivedIn(app); !archived.isEmpty()) {
            failures << where + QStringLiteral(": archived ") + archived.join(u' ');
            return;
        }
        if (found == expected.at(acknowledged))
            return;
        if (begun > acknowledged && found == expected.at(acknowledged + 1)) {
            ++inFlight;
            return;
        }
        failures << where + QStringLiteral(": ")
                + CrashWorkload::differences(found, expected.at(acknowledged));
        if (qEnvironmentVariableIsSet("TREVALIN_POWERCUT_KEEP")) {
            QVERIFY(model.materialize(&problem));
            QProcess::execute(QStringLiteral("cp"),
                { QStringLiteral("-a"), disk, qEnvironmentVariable("TREVALIN_POWERCUT_KEEP") });
        }
    };

    // The disk changes only with a flush, what must be on it only with an
    // acknowledgement: each state between two of those is built once.
    quint64 flushes = model.flushes();
    cutHere(0);
    for (qsizetype index = 0; index < calls.size(); ++index) {
        const PowerCut::SystemCall &call = calls.at(index);
        model.apply(call);
        bool said = false;
        if (call.name == u"write" && call.arguments.value(0).text == "1") {
            for (const QByteArray &line : call.arguments.value(1).bytes.split('\n')) {
                if (line.startsWith("BEGIN "))
                    begun = line.mid(6).toLongLong() + 1, said = true;
                else if (line.startsWith("ACK "))
                    acknowledged = line.mid(4).toLongLong() + 1, said = true;
            }
        }
        if ((said || model.flushes() != flushes) && failures.size() < 5) {
            flushes = model.flushes();
            cutHere(index + 1);
        }
    }
    QCOMPARE(acknowledged, steps);
    // The replay is the run: what the process saw last is what it wrote.
    QCOMPARE(model.bytesOf(app + QStringLiteral("/Trevalin.md")).value_or("(none)"), finalData);
    QCOMPARE(model.bytesOf(app + QStringLiteral("/TrevalinConfig.md")).value_or("(none)"),
        finalConfiguration);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    // Once it ended, every file it flushed is on disk under its name.
    const QStringList unreachable = model.flushedButNotReachable();
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(u' ')));
    qInfo("%s: %lld calls traced, %d states built (a cut after every call, one state per flush or "
          "acknowledgement), %lld changes acknowledged, 0 lost, %d cuts with the change in flight already on "
          "disk, %d with an empty lock file left; nothing archived",
        qPrintable(kind), qint64(calls.size()), states, acknowledged, inFlight, emptyLocks);
}

QTEST_GUILESS_MAIN(DurabilityTest)
#include "tst_durability.moc"
