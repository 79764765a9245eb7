// The command line driven as a user or a script drives it: the real
// trevalin executable, started with a fresh home per case, no display and
// no network. Every case checks what must change and what must not.
#include "cli/trevalincommand.h"
#include "config/trevalinconfig.h"
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "model/daykeys.h"
#include "model/trevalindocument.h"
#include "platform/trevalinversion.h"
#include "support/otheruser.h"
#include "sync/changejournal.h"
#include "sync/syncrecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Path of the built trevalin program, fixed when the tests are compiled; every command, window and
// completion script below runs this one binary.
const QString executable = QStringLiteral(TREVALIN_EXECUTABLE);

// Fixed ids, so the expected texts can name them literally: `list --json` and `show --json` print
// them upper-case and without braces, for example 3F2504E0-…-0305E82C3301 for writing.
const QUuid work = QUuid(u"6ba7b810-9dad-41d1-80b4-00c04fd430c8"_s);
const QUuid writing = QUuid(u"3f2504e0-4f89-41d3-9a0c-0305e82c3301"_s);
const QUuid running = QUuid(u"3f2504e0-4f89-41d3-9a0c-0305e82c3302"_s);
const QUuid pianoUpper = QUuid(u"3f2504e0-4f89-41d3-9a0c-0305e82c3303"_s);
const QUuid pianoLower = QUuid(u"3f2504e0-4f89-41d3-9a0c-0305e82c3304"_s);

// Four projects: Writing in the category Work with a marked day that has a note and a day that has
// only a note, Running with one marked day, and Piano and piano, which differ only in case, to
// test exact matches and ambiguous names.
TrevalinDocument fixtureDocument()
{
    // A freshly built document, so each caller can change its own copy and compare it with what a
    // command wrote.
    TrevalinDocument document;
    document.categories = { ProjectCategory { work, u"Work"_s, CategoryColor { u"blue"_s } } };
    document.projects = {
        TrackedProject { writing, u"Writing"_s, work,
            { { u"2026-12-01"_s, DayEntry { DayState { u"in-progress"_s }, u"draft"_s } },
                { u"2026-12-02"_s, DayEntry { DayState {}, u"only a note"_s } } } },
        TrackedProject { running, u"Running"_s, std::nullopt,
            { { u"2026-11-30"_s, DayEntry { DayState { u"in-progress"_s }, {} } } } },
        TrackedProject { pianoUpper, u"Piano"_s, std::nullopt, {} },
        TrackedProject { pianoLower, u"piano"_s, std::nullopt, {} },
    };
    // The order here is the order `list`, `show` and the CSV export print the projects in.
    return document;
}

// What one finished command left: its exit code and the bytes of both output streams.
struct Run
{
    // -1 when the command did not end within the time limit and was killed; `run` sets -2 when the
    // process crashed instead of exiting.
    int exit = -1;
    QByteArray out;
    QByteArray err;
};

// A fresh home for one case: data, configuration and runtime folders of its
// own, and a working folder to start commands in.
class Home
{
public:
    // Each Home gets its own QTemporaryDir, deleted with it, so no case sees another's files.
    Home()
    {
        // Besides the three XDG folders, "home" becomes HOME and "work" the working folder, so
        // relative paths such as out.md or in.csv land in work/.
        for (const char *folder : { "data", "config", "runtime", "home", "work" })
            QDir().mkpath(m_root.path() + u'/' + QLatin1String(folder));
        // The runtime folder is made owner-only (0700), as the XDG base directory rules ask of
        // XDG_RUNTIME_DIR; openToOtherUsers widens it again for the cases that need it.
        QFile::setPermissions(path(u"runtime"_s),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Joins a relative path under the temporary root; m_root is declared before m_socketFolders,
    // so this already works in that member's initialiser.
    QString path(const QString &relative) const { return m_root.path() + u'/' + relative; }

    // Opens the home to another user as a misconfigured system does: the
    // runtime folder with `mode`, or none at all for an empty mode, and a
    // temporary folder open to all, as /tmp is. A window's socket belongs in
    // the private folder in the temporary folder then; it is looked for in
    // the runtime folder too, to see what a stranger does to it there.
    void openToOtherUsers(const QString &mode)
    {
        // The temporary folder later becomes TMPDIR in `environment`, so the window looks there
        // for its private socket folder.
        m_temporary = path(u"tmp"_s);
        QVERIFY(QDir().mkpath(m_temporary));
        // 01777 is world-writable with the sticky bit, so another user can create entries there
        // but not remove this user's.
        QVERIFY(::chmod(QFile::encodeName(m_temporary).constData(), 01777) == 0);
        // 0711 lets other users pass through the root to reach tmp and runtime without listing it.
        QVERIFY(::chmod(QFile::encodeName(m_root.path()).constData(), 0711) == 0);
        // An empty mode makes `environment` drop XDG_RUNTIME_DIR, so the program has no runtime
        // folder at all.
        m_noRuntimeFolder = mode.isEmpty();
        if (!m_noRuntimeFolder)
            QVERIFY(::chmod(QFile::encodeName(path(u"runtime"_s)).constData(), mode.toUInt(nullptr, 8)) == 0);
        // From now on windowServes also looks in the private folder under the temporary folder.
        m_socketFolders.append(privateSocketFolder());
    }
    // The folder name ends in the numeric user id of the test process, for example trevalin-1000
    // for user 1000.
    QString privateSocketFolder() const { return m_temporary + u"/trevalin-%1"_s.arg(::getuid()); }
    // The name the window's socket has in whichever folder it goes to.
    QString socketFileName() const
    {
        // The first 16 hexadecimal characters of the SHA-256 of the data folder's path, so each
        // home gets its own socket name. A different home path gives a different name.
        const QByteArray hash
            = QCryptographicHash::hash(folder().toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
        return u"Trevalin-"_s + QString::fromLatin1(hash) + u".socket"_s;
    }
    // The data folder the program uses under XDG_DATA_HOME; both Markdown files, the lock, the
    // journal and the backups live in it.
    QString folder() const { return path(u"data/Trevalin"_s); }
    QString dataFile() const { return folder() + u"/Trevalin.md"_s; }
    QString configurationFile() const { return folder() + u"/TrevalinConfig.md"_s; }

    // Creates missing parent folders first. A failed QVERIFY or QCOMPARE here returns only from
    // this helper: the case is marked failed, but its caller goes on.
    void write(const QString &file, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(bytes), bytes.size());
    }

    // Both files of the fixture, written as the application writes them;
    // `adjust` changes the configuration first.
    void writeFixture(const std::function<void(TrevalinConfig &)> &adjust = {}) const
    {
        // Starts from the configuration the program ships for this data file. It shares the
        // fixture's categories and is marked as onboarded, so a window opens on the calendar, not
        // the first-run sheet.
        TrevalinConfig config = defaultConfiguration(dataFile());
        config.categories = fixtureDocument().categories;
        config.onboardingCompleted = true;
        // Runs before anything is written, so a changed setting such as the visible weekdays
        // reaches the rendered data file too.
        if (adjust)
            adjust(config);
        // Both files come from the program's own Markdown renderers, so their bytes match what the
        // program would write. value() assumes the render succeeds.
        write(configurationFile(), renderConfigurationMarkdown(config).value());
        const TrevalinDocument document = fixtureDocument();
        // The data file is rendered with the configuration's statuses, which are what turn the
        // state name in-progress into the mark a command prints.
        write(dataFile(),
            renderDataMarkdown(document.categories, document.projects, config.statuses).value());
    }

    // Writes the fixture and runs a command on it; `before` gets the files as they were.
    Run runOnFixture(const QStringList &arguments, QMap<QString, QByteArray> &before) const
    {
        // `before` is taken after the fixture is written and before the command runs, so comparing
        // with files() afterwards shows only the command's changes.
        writeFixture();
        before = files();
        return run(arguments);
    }

    // Reads the data file back through the program's own parser, so cases compare documents rather
    // than bytes. A missing file gives an empty document.
    TrevalinDocument document() const
    {
        QFile file(dataFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return parseDataMarkdown(file.readAll()).value();
    }

    // No display and no platform plugin: a command that started a window would fail.
    QProcessEnvironment environment() const
    {
        // Starts from this process's environment, so PATH and TZ (set in initTestCase) reach the
        // child.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            environment.remove(QLatin1String(name));
        // Every folder the program may use is pointed into this home, so nothing outside the
        // temporary root is read or written.
        environment.insert(u"HOME"_s, path(u"home"_s));
        environment.insert(u"XDG_DATA_HOME"_s, path(u"data"_s));
        environment.insert(u"XDG_CONFIG_HOME"_s, path(u"config"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, path(u"runtime"_s));
        // Set after XDG_RUNTIME_DIR was inserted above, so "no runtime folder" wins over it.
        if (m_noRuntimeFolder)
            environment.remove(u"XDG_RUNTIME_DIR"_s);
        // Only homes opened to other users set TMPDIR; every other case keeps the system's.
        if (!m_temporary.isEmpty())
            environment.insert(u"TMPDIR"_s, m_temporary);
        return environment;
    }

    // Returns at once, without waiting. twentyCommandsAtOnce relies on this to start twenty
    // commands that run side by side.
    std::unique_ptr<QProcess> start(const QStringList &arguments) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->setWorkingDirectory(path(u"work"_s));
        process->start(executable, arguments);
        return process;
    }

    // `input` is piped to standard input, which is then closed.
    Run run(const QStringList &arguments, const QByteArray &input = {}) const
    {
        const std::unique_ptr<QProcess> process = start(arguments);
        // An empty input still closes standard input, so a command that reads "-" sees end of file
        // rather than waiting.
        process->write(input);
        process->closeWriteChannel();
        Run result;
        // Sixty seconds at most. A hung command is killed and reaped, and the result keeps exit -1
        // with no output.
        if (!process->waitForFinished(60'000)) {
            process->kill();
            process->waitForFinished();
            return result;
        }
        // A crash or signal gives -2, which no expected exit code matches.
        result.exit = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -2;
        // Both streams are read only after exit. The pipes are drained while waitForFinished runs
        // its event loop, so large output does not block the child.
        result.out = process->readAllStandardOutput();
        result.err = process->readAllStandardError();
        return result;
    }

    // Runs a command with a pseudo-terminal of `columns` as its standard
    // output (and error), as in a terminal window; `extra` is added to the
    // environment, an empty value removing the variable.
    Run runInTerminal(const QStringList &arguments, int columns, const QMap<QString, QString> &extra) const
    {
        // The child runs on a pseudo-terminal whose size is set to 24 rows and `columns` columns
        // before exec. The parent copies everything the terminal carries until reading fails or
        // ends (Linux raises an I/O error once the child has closed it), writes it to its own
        // standard output and exits with the child's status.
        static const QString script = uR"(
import fcntl, os, pty, struct, sys, termios
columns, argv = int(sys.argv[1]), sys.argv[2:]
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack('HHHH', 24, columns, 0, 0))
    os.execv(argv[0], argv)
out = b''
while True:
    try:
        data = os.read(fd, 65536)
    except OSError:
        break
    if not data:
        break
    out += data
_, status = os.waitpid(pid, 0)
sys.stdout.buffer.write(out)
sys.exit(os.waitstatus_to_exitcode(status))
)"_s;
        QProcess process;
        QProcessEnvironment environment = this->environment();
        // Each extra pair overrides the base environment; an empty value removes the variable, as
        // "NO_COLOR=" does in the terminal cases.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
            if (it.value().isEmpty())
                environment.remove(it.key());
            else
                environment.insert(it.key(), it.value());
        }
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(path(u"work"_s));
        // The script reads its arguments as column count, then the program and its own arguments,
        // for example ["80", trevalin, "show", "--from", …].
        process.start(u"python3"_s,
            QStringList { u"-c"_s, script, QString::number(columns), executable } + arguments);
        Run result;
        // On a time-out the python process is left to the QProcess destructor, and the result
        // keeps exit -1.
        if (!process.waitForFinished(60'000))
            return result;
        result.exit = process.exitCode();
        // The terminal turns every line end into CR LF.
        result.out = process.readAllStandardOutput().replace("\r\n", "\n");
        // The child's standard error also goes to the terminal and so ends up in `out`; this field
        // holds only what python itself printed.
        result.err = process.readAllStandardError();
        return result;
    }

    // Every file under the home but the runtime and temporary folders, with its bytes.
    QMap<QString, QByteArray> files() const
    {
        // The fingerprint cases compare before and after. Keys are relative paths such as
        // data/Trevalin/Trevalin.md, and QMap keeps them sorted.
        QMap<QString, QByteArray> files;
        // Hidden and system entries are included, so a lock, a leftover temporary file or a socket
        // outside the skipped folders would show up as a change.
        QDirIterator it(m_root.path(), QDir::Files | QDir::Hidden | QDir::System,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = QDir(m_root.path()).relativeFilePath(file);
            // Sockets and their folders come and go with windows, so they are left out of the
            // comparison.
            if (relative.startsWith(u"runtime/"_s) || relative.startsWith(u"tmp/"_s))
                continue;
            QFile in(file);
            // An entry that cannot be opened, such as a socket, is still recorded under its name,
            // so its appearing or vanishing is still seen.
            files.insert(relative, in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>"));
        }
        return files;
    }

    // A window, offscreen and without network (a private network namespace),
    // on these folders; started once its socket answers.
    std::unique_ptr<QProcess> startWindow(const QStringList &arguments = {}) const
    {
        // Returns once the process is started, without waiting for the socket; callers wait with
        // windowServes or windowLoaded.
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = this->environment();
        // The offscreen platform lets the window run with no display; `environment` has removed
        // DISPLAY and WAYLAND_DISPLAY.
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(path(u"work"_s));
        // unshare -r maps the user to root inside a new user namespace, and -n gives the window a
        // network namespace of its own with no outside link. Its process id is therefore that of
        // unshare, which execs the program.
        process->start(u"unshare"_s, QStringList { u"-rn"_s, executable } + arguments);
        return process;
    }
    bool windowServes() const
    {
        // True as soon as any folder in m_socketFolders holds a socket named like the window's. Qt
        // lists sockets only with QDir::System.
        return std::any_of(m_socketFolders.cbegin(), m_socketFolders.cend(), [](const QString &folder) {
            return !QDir(folder).entryList({ u"Trevalin-*.socket"_s }, QDir::System).isEmpty();
        });
    }
    // The socket answers from the first turn of the window's event loop, when
    // its store has loaded the files: a list through it says so.
    bool windowLoaded() const
    {
        // Without a socket the list would run on the files directly, and would succeed even with
        // no window.
        if (!windowServes())
            return false;
        const Run list = run({ u"list"_s });
        // "Writing" is the first project of every fixture the window cases write, so list output
        // that starts with it shows the files were loaded.
        return list.exit == 0 && list.out.startsWith("Writing");
    }

private:
    // Owns the whole home; every path, the environment and files() are derived from it, and it is
    // deleted with the Home.
    QTemporaryDir m_root;
    // The runtime folder is always searched; openToOtherUsers adds the private folder under the
    // temporary folder.
    QStringList m_socketFolders { path(u"runtime"_s) };
    // Empty until openToOtherUsers; `environment` sets TMPDIR only when it is not.
    QString m_temporary;
    // Set by openToOtherUsers from an empty mode, as for a cron job with no session.
    bool m_noRuntimeFolder = false;
};

// The fixture from 2026-11-30 to 2026-12-02 as `show` prints it in lines, in the window's order.
const QByteArray fixtureRangeInLines
    = "Writing (Work)\n"
      "  2026-11-30  0\n"
      "  2026-12-01  1  draft\n"
      "  2026-12-02  0  only a note\n"
      "Running\n"
      "  2026-11-30  1\n"
      "  2026-12-01  0\n"
      "  2026-12-02  0\n"
      "Piano\n"
      "  2026-11-30  0\n"
      "  2026-12-01  0\n"
      "  2026-12-02  0\n"
      "piano\n"
      "  2026-11-30  0\n"
      "  2026-12-01  0\n"
      "  2026-12-02  0\n";

// dayKey of the current date-time; with TZ the same in this process and its children, the test and
// the program agree on the day.
QString today()
{
    return dayKey(QDateTime::currentDateTime());
}

// One day back from now, through the same dayByAdding the program's "yesterday" is compared with.
QString yesterday()
{
    return dayKey(dayByAdding(-1, QDateTime::currentDateTime()));
}

// Runs `true` under `unshare -rn`: exit 0 within ten seconds means the window cases can run
// without network; anything else makes them skip.
bool canUnshare()
{
    QProcess probe;
    probe.start(u"unshare"_s, { u"-rn"_s, u"true"_s });
    return probe.waitForFinished(10'000) && probe.exitStatus() == QProcess::NormalExit
        && probe.exitCode() == 0;
}

// CPU time a process has used, in clock ticks; -1 once it is gone.
qint64 cpuTicks(qint64 pid)
{
    // Linux's per-process status file; it is gone once the process has ended, which gives -1.
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // After the name in parentheses: state, ppid, … utime (the 12th), stime.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // A shorter line cannot hold both times, and is treated as a process that is gone.
    if (fields.size() < 13)
        return -1;
    // User and system time added; only whether it changes matters to waitUntilIdle.
    return fields.at(11).toLongLong() + fields.at(12).toLongLong();
}

// Waits until the process uses no CPU for a while: it sits in its event
// loop, a dialog's or the window's, waiting for the user.
bool waitUntilIdle(const QProcess &process)
{
    QElapsedTimer waited;
    waited.start();
    // A process that is already gone makes `before` -1, and the loop does not start.
    qint64 before = cpuTicks(process.processId());
    int quietSteps = 0;
    while (waited.elapsed() < 30'000 && before >= 0) {
        QThread::msleep(100);
        const qint64 now = cpuTicks(process.processId());
        // Three unchanged readings in a row, 100 ms apart, count as idle. Any tick of CPU time
        // starts the count again.
        quietSteps = now == before ? quietSteps + 1 : 0;
        if (quietSteps >= 3)
            return true;
        // A reading of -1 (the process ended) ends the loop on the next test of its condition, and
        // false is returned.
        before = now;
    }
    return false;
}

// A history that takes the window a while to load (some hundred milliseconds).
QByteArray largeHistory()
{
    // Built once per test run and kept, since rendering half a million days takes time.
    static const QByteArray text = [] {
        TrevalinDocument document = fixtureDocument();
        // 100 extra projects with 5000 consecutive marked days each, from 2000-01-01: 500,000
        // entries on top of the fixture.
        for (int index = 0; index < 100; ++index) {
            TrackedProject project { QUuid::createUuid(), u"Long %1"_s.arg(index), std::nullopt, {} };
            QDate day(2000, 1, 1);
            for (int count = 0; count < 5000; ++count, day = day.addDays(1))
                project.entries.insert(day.toString(Qt::ISODate),
                    DayEntry { DayState { u"in-progress"_s }, {} });
            document.projects.append(project);
        }
        // Rendered with the default statuses, so in-progress is a known state; the empty path
        // matters only for the configuration's own file name.
        return renderDataMarkdown(document.categories, document.projects,
            defaultConfiguration(QString()).statuses)
            .value();
    }();
    return text;
}

} // namespace

// Each private slot is a test case. A slot ending in _data fills the rows of the case of the same
// name, and QTest runs the case once for each row.
class CommandLineTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void helpAndVersionTouchNothing_data();
    void helpAndVersionTouchNothing();
    void changes_data();
    void changes();
    void readOnlyCommands_data();
    void readOnlyCommands();
    void showsTheCalendarWindowByDefault();
    void showGridOnATerminal_data();
    void showGridOnATerminal();
    void showGridInColour_data();
    void showGridInColour();
    void showLeavesOutHiddenWeekdays();
    void failuresChangeNothing_data();
    void failuresChangeNothing();
    void noteFromStandardInput_data();
    void noteFromStandardInput();
    void freshHomeStaysEmpty();
    void lockThatCannotBeTakenIsSaid_data();
    void lockThatCannotBeTakenIsSaid();
    void exportWritesTheDataFile();
    void exportCsvWritesOneRowPerDay();
    void importAfterTheSummary();
    void importFailuresWriteNothing_data();
    void importFailuresWriteNothing();
    void importLoopExport_data();
    void importLoopExport();
    void journalledChangesAreSeenAndWritten();
    void damagedFileIsRecoveredAndSaid_data();
    void damagedFileIsRecoveredAndSaid();
    void commandsReachTheRunningWindow();
    void deletedFolderDoesNotStartASecondWindow();
    void anotherUserCannotAnswerForTheWindow_data();
    void anotherUserCannotAnswerForTheWindow();
    void twentyCommandsAtOnce();
    void lockOfAnotherComputer();
    void bashCompletes_data();
    void bashCompletes();
    void fishAndZshCompletionsRead();
    void commandOnlyComputerJoinsTheSyncFolder_data();
    void commandOnlyComputerJoinsTheSyncFolder();
    void lockFileCutShortByAPowerCut_data();
    void lockFileCutShortByAPowerCut();
    void quitSignalsEndEveryState_data();
    void quitSignalsEndEveryState();
};

// Set only when the caller has not chosen a zone, and before any child starts, so children inherit
// it through systemEnvironment.
void CommandLineTest::initTestCase()
{
    // The child processes resolve "today" in this time zone too.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Europe/Berlin");
    // Stops the whole run early, naming the path, when the program was not built where the tests
    // expect it.
    QVERIFY2(QFileInfo(executable).isExecutable(), qPrintable(executable));
}

// Rows of arguments and the text standard output must begin with: the general usage, a command's
// usage, or the version line.
void CommandLineTest::helpAndVersionTouchNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expectedStart");
    const QByteArray usage = "Usage: trevalin [--demo | --demo-large]\n";
    QTest::newRow("--help") << QStringList { u"--help"_s } << usage;
    QTest::newRow("-h") << QStringList { u"-h"_s } << usage;
    QTest::newRow("help") << QStringList { u"help"_s } << usage;
    // --help wins over --demo: usage is printed and no window starts.
    QTest::newRow("help beside --demo") << QStringList { u"--demo"_s, u"--help"_s } << usage;
    const QByteArray mark = "Usage: trevalin mark PROJECT [DAY] [--zero]\n";
    QTest::newRow("help after a command") << QStringList { u"mark"_s, u"Writing"_s, u"--help"_s } << mark;
    QTest::newRow("-h after a command") << QStringList { u"mark"_s, u"-h"_s } << mark;
    QTest::newRow("help COMMAND") << QStringList { u"help"_s, u"mark"_s } << mark;
    QTest::newRow("help note") << QStringList { u"help"_s,
        u"note"_s } << QByteArray("Usage: trevalin note PROJECT [DAY] TEXT\n");
    QTest::newRow("list --help") << QStringList { u"list"_s,
        u"--help"_s } << QByteArray("Usage: trevalin list [--json | --names]\n");
    QTest::newRow("show --help") << QStringList { u"show"_s,
        u"--help"_s } << QByteArray("Usage: trevalin show [--json | --plain] [--from DAY] [--to DAY]\n");
    QTest::newRow("export --help") << QStringList { u"export"_s,
        u"--help"_s } << QByteArray("Usage: trevalin export [--csv] FILE\n");
    QTest::newRow("import --help") << QStringList { u"import"_s,
        u"--help"_s } << QByteArray("Usage: trevalin import [--dry-run] FILE\n");
    // Built from the same version function the program prints, so this row holds for every
    // release.
    const QByteArray version = "trevalin " + trevalinVersion().toUtf8() + '\n';
    QTest::newRow("--version") << QStringList { u"--version"_s } << version;
    QTest::newRow("-v") << QStringList { u"-v"_s } << version;
}

// Help and version print to standard output, exit 0, write nothing to standard error, and leave
// the home without a single file or data folder.
void CommandLineTest::helpAndVersionTouchNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expectedStart);
    Home home;
    const Run run = home.run(arguments);
    QCOMPARE(run.exit, 0);
    QVERIFY2(run.out.startsWith(expectedStart), run.out.constData());
    QCOMPARE(run.err, QByteArray());
    QVERIFY(home.files().isEmpty());
    QVERIFY(!QFileInfo::exists(home.folder()));
    // "Usage: trevalin [" is the general usage, every other usage row names one command, and the
    // version rows are compared whole.
    if (expectedStart.startsWith("Usage: trevalin [")) {
        // Every command and option is documented.
        for (const char *word :
            { "mark PROJECT [DAY] [--zero]", "note PROJECT [DAY] TEXT", "list [--json | --names]",
                "show [--json | --plain] [--from DAY] [--to DAY]", "export [--csv] FILE",
                "import [--dry-run] FILE", "help [COMMAND]", "--csv", "--force-unlock", "--verbose",
                "--dry-run", "--plain", "NO_COLOR", "--demo-large", "tomorrow", "Exit status" })
            QVERIFY2(run.out.contains(word), word);
    } else if (expectedStart.startsWith("Usage: trevalin ")) {
        // A command's own help: what it does, its options and an example, and
        // nothing of the other commands.
        const QByteArray name = expectedStart.split(' ').at(2);
        // The command's help must contain an example that begins with `trevalin NAME `.
        QVERIFY2(run.out.contains("\nExample"), run.out.constData());
        QVERIFY2(run.out.contains("  trevalin " + name + ' '), run.out.constData());
        // Another command's name may appear, but never as `trevalin OTHER`, so one command's help
        // shows no other command's usage.
        for (const QByteArray other : { "mark", "note", "list", "show", "export", "import" }) {
            if (other != name)
                QVERIFY2(!run.out.contains("trevalin " + other), run.out.constData());
        }
        // Only the commands that take a DAY explain the day words. Both line breaks are accepted,
        // since the help text may wrap before "-N".
        const bool takesDays = name == "mark" || name == "note" || name == "show";
        QCOMPARE(run.out.contains("tomorrow, or\n-N for N days ago")
                || run.out.contains("tomorrow, or -N for N days ago"),
            takesDays);
    } else {
        QCOMPARE(run.out, expectedStart);
    }
}

// Each row gives a command, the project and day it must change, and what that day must hold
// afterwards. A false "present" means the day's entry must be gone.
void CommandLineTest::changes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QUuid>("project");
    QTest::addColumn<QString>("day");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("note");

    const QString progress = u"in-progress"_s;
    // With no DAY a command acts on today, computed when the rows are built.
    QTest::newRow("mark today by name")
        << QStringList { u"mark"_s, u"Writing"_s } << writing << today() << true << progress << QString();
    // A project can be named by its id in any case as well as by its name.
    QTest::newRow("mark a day by lower-case id")
        << QStringList { u"mark"_s, running.toString(QUuid::WithoutBraces).toLower(), u"2026-12-05"_s }
        << running << u"2026-12-05"_s << true << progress << QString();
    QTest::newRow("mark yesterday, name in another case")
        << QStringList { u"mark"_s, u"RUNNING"_s, u"yesterday"_s } << running << yesterday() << true
        << progress << QString();
    QTest::newRow("mark tomorrow")
        << QStringList { u"mark"_s, u"Writing"_s, u"tomorrow"_s } << writing
        << dayKey(dayByAdding(1, QDateTime::currentDateTime())) << true << progress << QString();
    // -3 means three days ago. --zero on a day that holds nothing leaves it absent, not an entry
    // with an empty state.
    QTest::newRow("mark three days ago")
        << QStringList { u"mark"_s, u"Writing"_s, u"-3"_s, u"--zero"_s } << writing
        << dayKey(dayByAdding(-3, QDateTime::currentDateTime())) << false << QString() << QString();
    // -0 counts zero days back, which is today.
    QTest::newRow("-0 is today")
        << QStringList { u"note"_s, u"Writing"_s, u"-0"_s, u"now"_s } << writing << today() << true
        << QString() << u"now"_s;
    // After "--" every argument is text, so "-3" is the note and "-1" before it is still the day.
    QTest::newRow("a number after -- is the note")
        << QStringList { u"note"_s, u"Writing"_s, u"-1"_s, u"--"_s, u"-3"_s } << writing << yesterday()
        << true << QString() << u"-3"_s;
    // --zero on 2026-12-01 clears the mark but keeps the note "draft", so the entry stays with an
    // empty state.
    QTest::newRow("zero keeps the note")
        << QStringList { u"mark"_s, u"Writing"_s, u"2026-12-01"_s, u"--zero"_s } << writing << u"2026-12-01"_s
        << true << QString() << u"draft"_s;
    // Options may come before the project name.
    QTest::newRow("zero on an empty day")
        << QStringList { u"mark"_s, u"--zero"_s, u"Writing"_s, u"2026-12-09"_s } << writing << u"2026-12-09"_s
        << false << QString() << QString();
    // "piano" matches both Piano and piano when case is ignored. The exact spelling picks
    // pianoLower; failuresChangeNothing shows that a name matching only by case is ambiguous.
    QTest::newRow("the exact name wins over another case")
        << QStringList { u"mark"_s, u"piano"_s, u"2026-12-03"_s } << pianoLower << u"2026-12-03"_s << true
        << progress << QString();
    QTest::newRow("note a day")
        << QStringList { u"note"_s, u"Writing"_s, u"2026-12-04"_s, u"two words"_s } << writing
        << u"2026-12-04"_s << true << QString() << u"two words"_s;
    QTest::newRow("note today")
        << QStringList { u"note"_s, u"Running"_s, u"ran 5 km"_s } << running << today() << true << QString()
        << u"ran 5 km"_s;
    // A note leaves the existing mark on 2026-12-01 in place and replaces "draft".
    QTest::newRow("note keeps the mark")
        << QStringList { u"note"_s, u"Writing"_s, u"2026-12-01"_s, u"final"_s } << writing << u"2026-12-01"_s
        << true << progress << u"final"_s;
    // 2026-12-02 had only a note. An empty note leaves nothing, so the entry is removed.
    QTest::newRow("empty note clears")
        << QStringList { u"note"_s, u"Writing"_s, u"2026-12-02"_s, QString() } << writing << u"2026-12-02"_s
        << false << QString() << QString();
    QTest::newRow("note that begins with a hyphen")
        << QStringList { u"note"_s, u"Writing"_s, u"2026-12-04"_s, u"--"_s, u"-5 kg"_s } << writing
        << u"2026-12-04"_s << true << QString() << u"-5 kg"_s;
    // Line breaks, HTML and "-->" survive the Markdown round trip unchanged.
    QTest::newRow("note with a line break and markup")
        << QStringList { u"note"_s, u"Writing"_s, u"2026-12-04"_s, u"<b>a</b>\n-->b"_s } << writing
        << u"2026-12-04"_s << true << QString() << u"<b>a</b>\n-->b"_s;
}

// Runs one changing command on the fixture and checks both the parsed result and every file on
// disk.
void CommandLineTest::changes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QUuid, project);
    QFETCH(QString, day);
    QFETCH(bool, present);
    QFETCH(QString, state);
    QFETCH(QString, note);

    Home home;
    QMap<QString, QByteArray> before;
    const Run run = home.runOnFixture(arguments, before);
    // The message is the command's standard error, so a failure shows why.
    QVERIFY2(run.exit == 0, run.err.constData());
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, QByteArray());

    // The expected document is the fixture with just this row's day set or removed on the one
    // project, so any change elsewhere shows up in the comparison.
    TrevalinDocument expected = fixtureDocument();
    for (TrackedProject &tracked : expected.projects) {
        if (tracked.id != project)
            continue;
        if (present)
            tracked.entries.insert(day, DayEntry { DayState { state }, note });
        else
            tracked.entries.remove(day);
    }
    // Compared as parsed documents, so the check does not depend on how the Markdown is laid out.
    QCOMPARE(home.document(), expected);

    // Saved as a click is: the old file became the backup and the change
    // waits to be synced; nothing else changed.
    const QMap<QString, QByteArray> after = home.files();
    const QString settings = u"config/Trevalin/Trevalin.conf"_s;
    // The settings file under config/ records that a change is not synced yet.
    QVERIFY2(after.value(settings).contains("TrevalinHasUnsyncedChanges=true"),
        after.value(settings).constData());
    const QString data = u"data/Trevalin/Trevalin.md"_s;
    // The backup holds exactly the bytes the data file had before the command.
    QCOMPARE(after.value(data + u".backup"_s), before.value(data));
    // A day change never rewrites the configuration file.
    QCOMPARE(after.value(u"data/Trevalin/TrevalinConfig.md"_s),
        before.value(u"data/Trevalin/TrevalinConfig.md"_s));
    // The expected names are the old files plus the backup and the settings file, sorted, because
    // QMap keys are sorted.
    QStringList expectedNames = before.keys();
    expectedNames.append(data + u".backup"_s);
    expectedNames.append(settings);
    expectedNames.sort();
    QCOMPARE(after.keys(), expectedNames); // the lock is gone, no temporary file is left
}

// Rows of reading commands and their exact standard output. "TODAY" stands in the JSON until the
// case swaps in today's key.
void CommandLineTest::readOnlyCommands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");

    // No project has a streak in the fixture. The columns are padded to the longest name and
    // category, and "-" stands for no category.
    QTest::newRow("list")
        << QStringList { u"list"_s }
        << QByteArray(
               "Writing  Work  0 days\n"
               "Running  -     0 days\n"
               "Piano    -     0 days\n"
               "piano    -     0 days\n");
    QTest::newRow("list --json")
        << QStringList { u"list"_s, u"--json"_s }
        << QByteArray(
               "{\n"
               "    \"projects\": [\n"
               "        {\n"
               "            \"category\": \"Work\",\n"
               "            \"id\": \"3F2504E0-4F89-41D3-9A0C-0305E82C3301\",\n"
               "            \"name\": \"Writing\",\n"
               "            \"streak\": 0\n"
               "        },\n"
               "        {\n"
               "            \"id\": \"3F2504E0-4F89-41D3-9A0C-0305E82C3302\",\n"
               "            \"name\": \"Running\",\n"
               "            \"streak\": 0\n"
               "        },\n"
               "        {\n"
               "            \"id\": \"3F2504E0-4F89-41D3-9A0C-0305E82C3303\",\n"
               "            \"name\": \"Piano\",\n"
               "            \"streak\": 0\n"
               "        },\n"
               "        {\n"
               "            \"id\": \"3F2504E0-4F89-41D3-9A0C-0305E82C3304\",\n"
               "            \"name\": \"piano\",\n"
               "            \"streak\": 0\n"
               "        }\n"
               "    ],\n"
               "    \"today\": \"TODAY\",\n"
               "    \"version\": 1\n"
               "}\n");
    // `--to=DAY` is accepted beside `--to DAY`.
    QTest::newRow("show a range") << QStringList { u"show"_s, u"--from"_s, u"2026-11-30"_s,
        u"--to=2026-12-02"_s } << fixtureRangeInLines;
    // A range of one day lists that day for every project, with mark 0 where nothing is set. The
    // note appears only where there is one.
    QTest::newRow("show --json, one day")
        << QStringList { u"show"_s, u"--json"_s, u"--from"_s, u"2026-12-01"_s, u"--to"_s, u"2026-12-01"_s }
        << QByteArray(
               "{\n"
               "    \"from\": \"2026-12-01\",\n"
               "    \"projects\": [\n"
               "        {\n"
               "            \"category\": \"Work\",\n"
               "            \"days\": {\n"
               "                \"2026-12-01\": {\n"
               "                    \"mark\": 1,\n"
               "                    \"note\": \"draft\"\n"
               "                }\n"
               "            },\n"
               "            \"id\": \"3F2504E0-4F89-41D3-9A0C-0305E82C3301\",\n"
               "            \"name\": \"Writing\"\n"
               "        },\n"
               "        {\n"
               "            \"days\": {\n"
               "                \"2026-12-01\": {\n"
               "                    \"mark\": 0\n"
               "                }\n"
               "            },\n"
               "            \"id\": \"3F2504E0-4F89-41D3-9A0C-0305E82C3302\",\n"
               "            \"name\": \"Running\"\n"
               "        },\n"
               "        {\n"
               "            \"days\": {\n"
               "                \"2026-12-01\": {\n"
               "                    \"mark\": 0\n"
               "                }\n"
               "            },\n"
               "            \"id\": \"3F2504E0-4F89-41D3-9A0C-0305E82C3303\",\n"
               "            \"name\": \"Piano\"\n"
               "        },\n"
               "        {\n"
               "            \"days\": {\n"
               "                \"2026-12-01\": {\n"
               "                    \"mark\": 0\n"
               "                }\n"
               "            },\n"
               "            \"id\": \"3F2504E0-4F89-41D3-9A0C-0305E82C3304\",\n"
               "            \"name\": \"piano\"\n"
               "        }\n"
               "    ],\n"
               "    \"to\": \"2026-12-01\",\n"
               "    \"version\": 1\n"
               "}\n");
}

// Reading commands print the exact text and leave every file byte for byte as it was.
void CommandLineTest::readOnlyCommands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    Home home;
    QMap<QString, QByteArray> before;
    const Run run = home.runOnFixture(arguments, before);
    QVERIFY2(run.exit == 0, run.err.constData());
    QCOMPARE(run.err, QByteArray());
    // replace changes the local copy fetched from the row; the result is compared whole.
    QCOMPARE(run.out, expected.replace("TODAY", today().toUtf8()));
    QCOMPARE(home.files(), before);
}

// With no --from or --to, `show` uses the shipped calendar range, which ends seven days after
// today.
void CommandLineTest::showsTheCalendarWindowByDefault()
{
    Home home;
    home.writeFixture();
    const Run run = home.run({ u"show"_s, u"--json"_s });
    QCOMPARE(run.exit, 0);
    const QJsonObject shown = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(shown.value(u"version"_s).toInt(), 1);
    // The shipped configuration shows seven days back and seven ahead.
    QCOMPARE(shown.value(u"from"_s).toString(), dayKey(dayByAdding(-7, QDateTime::currentDateTime())));
    QCOMPARE(shown.value(u"to"_s).toString(), dayKey(dayByAdding(7, QDateTime::currentDateTime())));
    const QJsonArray projects = shown.value(u"projects"_s).toArray();
    QCOMPARE(projects.size(), 4);
    for (const QJsonValue &project : projects)
        QCOMPARE(project.toObject().value(u"days"_s).toObject().size(), 15);
}

// Rows of arguments, terminal width, environment changes and the exact text a person sees on the
// terminal.
void CommandLineTest::showGridOnATerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("environment"); // NAME=value; an empty value removes it
    QTest::addColumn<bool>("weekdaysOnly");
    QTest::addColumn<QByteArray>("expected");

    const QStringList range { u"show"_s, u"--from"_s, u"2026-11-30"_s, u"--to"_s, u"2026-12-02"_s };
    // NO_COLOR set turns colour off even on a terminal that could show it.
    const QStringList noColor { u"NO_COLOR=1"_s, u"TERM=xterm-256color"_s };
    // The grid shows the month once, weekday names and day numbers in two header rows, then one
    // row per project. A "*" follows a day that has a note: 2026-12-01 has "draft" and 2026-12-02
    // "only a note".
    const QByteArray grid
        = "2026-11 Mo Tu We\n"
          "        30 01 02\n"
          "Writing 0  1* 0*\n"
          "Running 1  0  0\n"
          "Piano   0  0  0\n"
          "piano   0  0  0\n";
    QTest::newRow("NO_COLOR") << range << 80 << noColor << false << grid;
    // A dumb terminal, or no TERM at all, also gets the plain grid with NO_COLOR removed.
    QTest::newRow("a dumb terminal")
        << range << 80 << QStringList { u"TERM=dumb"_s, u"NO_COLOR="_s } << false << grid;
    QTest::newRow("no TERM") << range << 80 << QStringList { u"TERM="_s, u"NO_COLOR="_s } << false << grid;
    // With the visible weekdays set to 2 to 6, 2026-11-28 and 2026-11-29 are left out, and 27, 30
    // and 1 remain.
    QTest::newRow("hidden weekdays are left out, as in the window")
        << QStringList { u"show"_s, u"--from"_s, u"2026-11-27"_s, u"--to"_s, u"2026-12-01"_s } << 80
        << noColor << true
        << QByteArray(
               "2026-11 Fr Mo Tu\n"
               "        27 30 01\n"
               "Writing 0  0  1*\n"
               "Running 0  1  0\n"
               "Piano   0  0  0\n"
               "piano   0  0  0\n");
    // At 14 columns only two day columns fit after the 8-character name column, so the oldest day,
    // 2026-11-30, goes and the month header becomes 2026-12.
    QTest::newRow("a narrow terminal keeps the newest days")
        << range << 14 << noColor << false
        << QByteArray(
               "2026-12 Tu We\n"
               "        01 02\n"
               "Writing 1* 0*\n"
               "Running 0  0\n"
               "Piano   0  0\n"
               "piano   0  0\n");
    // --plain gives the line form even on a terminal.
    QTest::newRow("--plain prints lines")
        << range + QStringList { u"--plain"_s } << 80 << noColor << false << fixtureRangeInLines;
    // JSON is never drawn as a grid; only its opening is compared.
    QTest::newRow("--json is JSON") << QStringList {
        u"show"_s, u"--json"_s, u"--from"_s, u"2026-12-02"_s, u"--to"_s, u"2026-12-02"_s
    } << 80 << noColor << false << QByteArray("{\n    \"from\": \"2026-12-02\",\n");
}

// What a person sees in a terminal window, through a pseudo-terminal.
void CommandLineTest::showGridOnATerminal()
{
    // The row's environment is a list of NAME=value pairs, turned into the map runInTerminal
    // expects.
    QFETCH(QStringList, arguments);
    QFETCH(int, columns);
    QFETCH(QStringList, environment);
    QFETCH(bool, weekdaysOnly);
    QFETCH(QByteArray, expected);
    Home home;
    // The weekday change is written into the configuration before the command runs, so the command
    // reads it from the files.
    home.writeFixture([&](TrevalinConfig &config) {
        if (weekdaysOnly)
            config.calendar.visibleWeekdays = { 2, 3, 4, 5, 6 };
    });
    QMap<QString, QString> extra;
    for (const QString &pair : environment)
        extra.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    const Run run = home.runInTerminal(arguments, columns, extra);
    // The terminal carries the command's error text in `out`, so that is what a failure shows.
    QVERIFY2(run.exit == 0, run.out.constData());
    // Rows whose expected text starts with "{" are JSON, and only their beginning is compared.
    if (expected.startsWith('{'))
        QVERIFY2(run.out.startsWith(expected), run.out.constData());
    else
        QCOMPARE(run.out, expected);
}

// Each row is a terminal's colour capability and the bytes the Writing row must begin with.
// Writing's category Work is blue in the fixture.
void CommandLineTest::showGridInColour_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArray>("writing"); // how the row of Writing, of the category Work, begins
    const QByteArray blue = "\x1b[38;2;0;122;255m";
    // COLORTERM=truecolor gets 24-bit escapes. The empty day is dimmed, and the marked day is bold
    // in the category's colour.
    QTest::newRow("24-bit colour") << QStringList { u"TERM=xterm-256color"_s,
        u"COLORTERM=truecolor"_s } << blue + "Writing\x1b[0m \x1b[2m0 \x1b[0m \x1b[1m" + blue + "1*\x1b[0m";
    // Without COLORTERM, an xterm-256color terminal gets a 256-colour index, and plain xterm an
    // 8-colour code.
    QTest::newRow("256 colours") << QStringList { u"TERM=xterm-256color"_s,
        u"COLORTERM="_s } << QByteArray("\x1b[38;5;33mWriting\x1b[0m");
    QTest::newRow("8 colours") << QStringList { u"TERM=xterm"_s,
        u"COLORTERM="_s } << QByteArray("\x1b[34mWriting\x1b[0m");
}

void CommandLineTest::showGridInColour()
{
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, writing);
    Home home;
    home.writeFixture();
    // NO_COLOR is removed by default so that colour is allowed; a row's own pairs are inserted
    // after it and may override it.
    QMap<QString, QString> extra { { u"NO_COLOR"_s, QString() } };
    for (const QString &pair : environment)
        extra.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    const Run run = home.runInTerminal(
        { u"show"_s, u"--from"_s, u"2026-11-30"_s, u"--to"_s, u"2026-12-02"_s }, 80, extra);
    QCOMPARE(run.exit, 0);
    const QList<QByteArray> lines = run.out.split('\n');
    // Two header lines, four project lines and the empty piece after the final line end make seven
    // pieces.
    QCOMPARE(lines.size(), 7);
    // Percent encoding makes the escape bytes readable in a failure message.
    QVERIFY2(lines.at(2).startsWith(writing), lines.at(2).toPercentEncoding().constData());
    // Running has no category: its name keeps the terminal's colour.
    QVERIFY2(lines.at(3).startsWith("Running \x1b[1m1 \x1b[0m"), lines.at(3).toPercentEncoding().constData());

    // A name is printed, never obeyed: its control characters do not reach the terminal.
    TrevalinDocument document = fixtureDocument();
    // Running's name is replaced by one holding terminal control sequences, written through the
    // program's renderer.
    document.projects[1].name = u"Run\x1b]0;owned\x07\x1b[2J"_s;
    home.write(home.dataFile(),
        renderDataMarkdown(document.categories, document.projects, defaultConfiguration({}).statuses)
            .value());
    const Run hostile = home.runInTerminal(
        { u"show"_s, u"--from"_s, u"2026-11-30"_s, u"--to"_s, u"2026-12-02"_s }, 80, extra);
    QCOMPARE(hostile.exit, 0);
    // Each control character (ESC and BEL) is printed as "?", and the rest of the name stays as it
    // was.
    QVERIFY2(hostile.out.contains("\nRun?]0;owned??[2J"), hostile.out.toPercentEncoding().constData());
    QVERIFY(
        !hostile.out.contains("\x1b]") && !hostile.out.contains('\x07') && !hostile.out.contains("\x1b[2J"));
}

// The lines for a pipe leave out the weekdays the window hides; JSON gives
// a script every day of the range.
void CommandLineTest::showLeavesOutHiddenWeekdays()
{
    // Hides the same two days as the weekday row of showGridOnATerminal, 2026-11-28 and
    // 2026-11-29.
    Home home;
    home.writeFixture([](TrevalinConfig &config) { config.calendar.visibleWeekdays = { 2, 3, 4, 5, 6 }; });
    const QStringList range { u"show"_s, u"--from"_s, u"2026-11-27"_s, u"--to"_s, u"2026-11-30"_s };
    const Run lines = home.run(range);
    QCOMPARE(lines.exit, 0);
    // Only 2026-11-27 and 2026-11-30 remain in the lines.
    QVERIFY2(lines.out.startsWith("Writing (Work)\n  2026-11-27  0\n  2026-11-30  0\nRunning\n"),
        lines.out.constData());
    QVERIFY(!lines.out.contains("2026-11-28") && !lines.out.contains("2026-11-29"));
    const Run json = home.run(range + QStringList { u"--json"_s });
    QCOMPARE(json.exit, 0);
    const QJsonArray projects = QJsonDocument::fromJson(json.out).object().value(u"projects"_s).toArray();
    // JSON keys come out sorted, and include the two hidden days.
    QCOMPARE(projects.at(0).toObject().value(u"days"_s).toObject().keys(),
        (QStringList { u"2026-11-27"_s, u"2026-11-28"_s, u"2026-11-29"_s, u"2026-11-30"_s }));
}

// Rows of invalid commands, the exit code they must end with and part of the one error line. Exit
// 1 is a failure while carrying out the command, exit 2 a misuse of the command line.
void CommandLineTest::failuresChangeNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("message");

    const QString days = u"use YYYY-MM-DD, today, yesterday, tomorrow or -N (N days ago)"_s;
    // The closest names are listed in order of closeness, and the hint about --verbose follows
    // them.
    QTest::newRow("unknown project names the closest")
        << QStringList { u"mark"_s, u"Runing"_s } << 1
        << u"No project is named “Runing”. Closest: “Running”, “Writing”, “Piano”. (--verbose lists every "
           u"project.)"_s;
    QTest::newRow("a mistyped name is closest to its project")
        << QStringList { u"note"_s, u"wirting"_s, u"x"_s } << 1 << u"Closest: “Writing”,"_s;
    QTest::newRow("unknown project, --verbose lists every project with its UUID")
        << QStringList { u"mark"_s, u"Nope"_s, u"--verbose"_s } << 1
        << u"No project is named “Nope”. Projects: “Writing” (3F2504E0-4F89-41D3-9A0C-0305E82C3301), "
           u"“Running” (3F2504E0-4F89-41D3-9A0C-0305E82C3302)"_s;
    // Both Piano and piano match "PIANO" when case is ignored, and neither is the exact spelling,
    // so the command refuses and names both with their ids.
    QTest::newRow("ambiguous name lists the candidates")
        << QStringList { u"mark"_s, u"PIANO"_s } << 1
        << u"“PIANO” names 2 projects: “Piano” (3F2504E0-4F89-41D3-9A0C-0305E82C3303), “piano”"_s;
    QTest::newRow("unknown project for a note")
        << QStringList { u"note"_s, u"Nope"_s, u"text"_s } << 1 << u"Nope"_s;
    QTest::newRow("impossible date") << QStringList { u"mark"_s, u"Writing"_s, u"2026-02-30"_s } << 1 << days;
    QTest::newRow("a word that is no day")
        << QStringList { u"mark"_s, u"Writing"_s, u"someday"_s } << 1 << days;
    // A number of days back is limited: -100001 is refused with its own message rather than the
    // list of day forms.
    QTest::newRow("more days ago than any history")
        << QStringList { u"mark"_s, u"Writing"_s, u"-100001"_s } << 1 << u"“-100001” is not a day"_s;
    QTest::newRow("a day ahead is not a day word")
        << QStringList { u"mark"_s, u"Writing"_s, u"+1"_s } << 1 << days;
    QTest::newRow("bad --to=-N") << QStringList { u"show"_s, u"--to=-1x"_s } << 1 << days;
    QTest::newRow("a day in another form")
        << QStringList { u"note"_s, u"Writing"_s, u"1.12.2026"_s, u"x"_s } << 1 << days;
    QTest::newRow("bad --from") << QStringList { u"show"_s, u"--from"_s, u"2026-1-1"_s } << 1 << days;
    QTest::newRow("--from after --to") << QStringList { u"show"_s, u"--from"_s, u"2026-12-02"_s, u"--to"_s,
        u"2026-12-01"_s } << 1 << u"comes after"_s;
    // 2000-01-01 to 2026-12-01 is far more than the 3660-day limit the message names.
    QTest::newRow("range too long") << QStringList { u"show"_s, u"--from"_s, u"2000-01-01"_s, u"--to"_s,
        u"2026-12-01"_s } << 1 << u"more than 3660 days"_s;
    // The folder missing is looked for under the working folder, where it does not exist.
    QTest::newRow("export into a missing folder")
        << QStringList { u"export"_s, u"missing/out.md"_s } << 1 << u"missing"_s;
    QTest::newRow("mark without a project")
        << QStringList { u"mark"_s } << 2 << u"Too few arguments for mark"_s;
    QTest::newRow("mark with too much")
        << QStringList { u"mark"_s, u"a"_s, u"b"_s, u"c"_s } << 2 << u"Too many"_s;
    QTest::newRow("note without text") << QStringList { u"note"_s, u"Writing"_s } << 2 << u"Too few"_s;
    // An unknown command lists the real commands; a near miss such as "mrak" gets a suggestion
    // instead.
    QTest::newRow("unknown command") << QStringList {
        u"frobnicate"_s
    } << 2 << u"“frobnicate” is not a command: use help, mark, note"_s;
    QTest::newRow("mistyped command")
        << QStringList { u"mrak"_s, u"Writing"_s } << 2 << u"“mrak” is not a command. Did you mean “mark”?"_s;
    QTest::newRow("help on a mistyped command")
        << QStringList { u"help"_s, u"lsit"_s } << 2 << u"Did you mean “list”?"_s;
    QTest::newRow("help with an option")
        << QStringList { u"help"_s, u"--json"_s } << 2 << u"help does not take --json"_s;
    QTest::newRow("help on two commands")
        << QStringList { u"help"_s, u"mark"_s, u"note"_s } << 2 << u"Too many arguments for help"_s;
    // A misplaced option names the usage of the command that was given and where to read more.
    QTest::newRow("option of another command")
        << QStringList { u"list"_s, u"--zero"_s } << 2
        << u"list does not take --zero. Usage: trevalin list [--json | --names]. See “trevalin help list”."_s;
    QTest::newRow("--verbose where no project is named")
        << QStringList { u"show"_s, u"--verbose"_s } << 2 << u"show does not take --verbose"_s;
    QTest::newRow("unknown option") << QStringList { u"--bogus"_s } << 2 << u"bogus"_s;
    QTest::newRow("option without a command")
        << QStringList { u"--json"_s } << 2 << u"--json needs a command"_s;
    QTest::newRow("export without a file") << QStringList { u"export"_s } << 2 << u"Too few"_s;
    // --from at the end has no day after it.
    QTest::newRow("--from without a day") << QStringList { u"show"_s, u"--from"_s } << 2 << u"from"_s;
    QTest::newRow("list with an argument") << QStringList { u"list"_s, u"extra"_s } << 2 << u"Too many"_s;
}

// Every failure prints nothing on standard output, exactly one line starting "trevalin: " on
// standard error, and leaves all files as they were.
void CommandLineTest::failuresChangeNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit);
    QFETCH(QString, message);
    Home home;
    QMap<QString, QByteArray> before;
    const Run run = home.runOnFixture(arguments, before);
    QCOMPARE(run.exit, exit);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith("trevalin: "), run.err.constData());
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    QCOMPARE(run.err.count('\n'), 1); // one clear line
    QCOMPARE(home.files(), before);
}

// Rows of bytes piped in, the expected exit code, and the note that must result. For a failure the
// third column is the whole message after "trevalin: ".
void CommandLineTest::noteFromStandardInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("note"); // for a failure: part of the message
    QTest::newRow("one line") << QByteArray("ran 5 km\n") << 0 << u"ran 5 km"_s;
    QTest::newRow("without a line end") << QByteArray("ran 5 km") << 0 << u"ran 5 km"_s;
    // Only one final line end is dropped, so a blank last line keeps one "\n".
    QTest::newRow("only the last line end goes") << QByteArray("two\nlines\n\n") << 0 << u"two\nlines\n"_s;
    QTest::newRow("a CRLF line end") << QByteArray("windows\r\n") << 0 << u"windows"_s;
    QTest::newRow("UTF-8 and markup") << QByteArray("caf\xc3\xa9 <b>x</b> -") << 0 << u"café <b>x</b> -"_s;
    QTest::newRow("nothing clears the note") << QByteArray() << 0 << QString();
    QTest::newRow("a line end alone clears the note") << QByteArray("\n") << 0 << QString();
    // The lone byte E9 is not valid UTF-8, so the command refuses rather than guess an encoding.
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("caf\xe9\n") << 1 << u"Standard input is not UTF-8 text; the note was not set."_s;
    // The limit is 100000 characters: 100,001 fails, and 100,000 followed by a line end is
    // accepted.
    QTest::newRow("longer than another computer takes")
        << QByteArray(100'001, 'x') << 1 << u"The note is longer than 100000 characters."_s;
    QTest::newRow("as long as another computer takes") << QByteArray(100'000, 'x')
            + '\n' << 0 << QString(100'000, u'x');
}

// "-" as TEXT: the note comes through a pipe, as from `git log | trevalin note`.
void CommandLineTest::noteFromStandardInput()
{
    QFETCH(QByteArray, input);
    QFETCH(int, exit);
    QFETCH(QString, note);
    Home home;
    home.writeFixture();
    const QMap<QString, QByteArray> before = home.files();
    // The day 2026-12-01 has the mark and the note "draft", so a success must replace the note and
    // keep the mark.
    const Run run = home.run({ u"note"_s, u"Writing"_s, u"2026-12-01"_s, u"-"_s }, input);
    QCOMPARE(run.exit, exit);
    QCOMPARE(run.out, QByteArray());
    if (exit != 0) {
        // A failure prints exactly one line and writes no file.
        QCOMPARE(run.err, "trevalin: " + note.toUtf8() + '\n');
        QCOMPARE(home.files(), before);
        return;
    }
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    // Writing is the first project, so index 0 holds the day that was changed.
    const DayEntry entry = home.document().projects.at(0).entries.value(u"2026-12-01"_s);
    QCOMPARE(entry.comment, note);
    QCOMPARE(entry.state.rawValue, u"in-progress"_s); // the mark stays
}

// A home with no files at all: the reading commands succeed with nothing to show, and a change
// fails.
void CommandLineTest::freshHomeStaysEmpty()
{
    Home home;
    // An empty list prints nothing, not even a header.
    const Run list = home.run({ u"list"_s });
    QCOMPARE(list.exit, 0);
    QCOMPARE(list.out, QByteArray());
    const Run shown = home.run({ u"show"_s, u"--json"_s });
    QCOMPARE(shown.exit, 0);
    QCOMPARE(QJsonDocument::fromJson(shown.out).object().value(u"projects"_s).toArray().size(), 0);
    const Run mark = home.run({ u"mark"_s, u"Writing"_s });
    QCOMPARE(mark.exit, 1);
    QVERIFY2(mark.err.contains("there are no projects yet"), mark.err.constData());
    // No configuration, data file, settings file or empty folder was created.
    QCOMPARE(home.files(), (QMap<QString, QByteArray>()));
    QVERIFY(!QFileInfo::exists(home.folder()));
}

void CommandLineTest::lockThatCannotBeTakenIsSaid_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("mark") << QStringList { u"mark"_s, u"Writing"_s };
    QTest::newRow("list") << QStringList { u"list"_s };
}

// A plain file where the data folder belongs: the lock cannot be taken, and
// the command says so instead of working unlocked.
void CommandLineTest::lockThatCannotBeTakenIsSaid()
{
    QFETCH(QStringList, arguments);
    Home home;
    // A plain file stands where the data folder should be, so the folder cannot be made.
    home.write(home.folder(), "not a folder");
    const QMap<QString, QByteArray> before = home.files();
    const Run run = home.run(arguments);
    // Reading commands fail too, since they also take the lock.
    QCOMPARE(run.exit, 1);
    // The whole error text, with the folder's path, is compared.
    QCOMPARE(run.err, "trevalin: Could not create the folder “" + home.folder().toUtf8() + "”.\n");
    QCOMPARE(home.files(), before);
}

// Changes a window journalled but had not written into the files yet (it
// was killed) are what a command sees; a changing command writes them too.
void CommandLineTest::journalledChangesAreSeenAndWritten()
{
    Home home;
    home.writeFixture();
    // A journal segment in the data folder, numbered 1, as a window leaves it before writing into
    // the files.
    const QString segment = home.folder() + u"/Journal/0000000001.jsonl"_s;
    // One journal record renames Running to Jogging.
    home.write(segment,
        encodeJournalRecord({ 1, { { u"project/"_s + uuidText(running) + u"/name"_s, u"Jogging"_s } } }));
    const QMap<QString, QByteArray> before = home.files();

    // The listing shows the journalled name only, not the one in the file.
    const Run list = home.run({ u"list"_s });
    QVERIFY2(list.exit == 0, list.err.constData());
    QVERIFY2(list.out.contains("Jogging") && !list.out.contains("Running"), list.out.constData());
    QCOMPARE(home.files(), before); // a reading command writes nothing

    // The first changing command writes the journalled rename and its own mark into the file
    // together.
    const Run mark = home.run({ u"mark"_s, u"Writing"_s, u"2026-12-07"_s });
    QVERIFY2(mark.exit == 0, mark.err.constData());
    TrevalinDocument expected = fixtureDocument();
    // Index 1 is Running and index 0 is Writing, in fixture order.
    expected.projects[1].name = u"Jogging"_s;
    expected.projects[0].entries.insert(u"2026-12-07"_s, DayEntry { DayState { u"in-progress"_s }, {} });
    QCOMPARE(home.document(), expected);
    QVERIFY(!QFileInfo::exists(segment)); // in the files now: not replayed again
}

void CommandLineTest::exportWritesTheDataFile()
{
    Home home;
    home.writeFixture();
    // An export replaces an existing file.
    home.write(home.path(u"work/out.md"_s), "an older export");
    const QMap<QString, QByteArray> before = home.files();
    const Run run = home.run({ u"export"_s, u"out.md"_s }); // relative to the working folder
    QVERIFY2(run.exit == 0, run.err.constData());
    QCOMPARE(run.out, QByteArray());
    QMap<QString, QByteArray> after = home.files();
    // take() removes out.md from `after`, so the rest must match the old files without the old
    // out.md.
    QCOMPARE(after.take(u"work/out.md"_s), before.value(u"data/Trevalin/Trevalin.md"_s));
    QMap<QString, QByteArray> rest = before;
    rest.remove(u"work/out.md"_s);
    QCOMPARE(after, rest);
}

void CommandLineTest::exportCsvWritesOneRowPerDay()
{
    Home home;
    home.writeFixture();
    const QMap<QString, QByteArray> before = home.files();
    // The CSV is written relative to the working folder, like the Markdown export.
    const Run run = home.run({ u"export"_s, u"--csv"_s, u"out.csv"_s });
    QVERIFY2(run.exit == 0, run.err.constData());
    QCOMPARE(run.out, QByteArray());
    QMap<QString, QByteArray> after = home.files();
    const QByteArray csv = after.take(u"work/out.csv"_s);
    QCOMPARE(after, before); // the data and configuration files are untouched
    // Every line ends in CRLF, so splitting at "\n" leaves a trailing "\r" on each line and an
    // empty last piece.
    const QList<QByteArray> lines = csv.split('\n');
    // The fixture holds three entries, Writing's two and Running's one, so the CSV has three data
    // rows after the header.
    QCOMPARE(lines.size(), 5); // header, three days, and nothing after the last CRLF
    QCOMPARE(lines.first(), QByteArray("project,category,date,mark,note\r"));
    QVERIFY(lines.contains("Writing,Work,2026-12-01,1,draft\r"));
    QVERIFY(lines.contains("Writing,Work,2026-12-02,0,only a note\r"));
    // No category gives an empty field, and no note gives a trailing comma.
    QVERIFY(lines.contains("Running,,2026-11-30,1,\r"));
    QCOMPARE(lines.last(), QByteArray());

    // --csv belongs to export; given to list it is a misuse, exit 2.
    const Run misplaced = home.run({ u"list"_s, u"--csv"_s });
    QCOMPARE(misplaced.exit, 2);

    // "-" is standard output, for a pipe; nothing is written.
    const Run piped = home.run({ u"export"_s, u"--csv"_s, u"-"_s });
    QVERIFY2(piped.exit == 0, piped.err.constData());
    // The piped CSV matches the file byte for byte.
    QCOMPARE(piped.out, csv);
    const Run markdown = home.run({ u"export"_s, u"-"_s });
    QCOMPARE(markdown.exit, 0);
    // `export -` prints the data file as it is on disk.
    QCOMPARE(markdown.out, before.value(u"data/Trevalin/Trevalin.md"_s));
    after = home.files();
    after.remove(u"work/out.csv"_s);
    QCOMPARE(after, before);
}

// The window's import, from a script: the summary first, the same backup of
// both files, and nothing written for --dry-run or when nothing is new.
void CommandLineTest::importAfterTheSummary()
{
    Home home;
    home.writeFixture();
    // The four rows cover each outcome: Writing 12-02 gains a mark, Writing 12-01 offers mark 0
    // and another note but keeps "draft" and its mark, "running" gains a note (names match in any
    // case), and Guitar with Music is new.
    home.write(home.path(u"work/in.csv"_s),
        "project,category,date,mark,note\r\n"
        "Writing,Work,2026-12-02,1,\r\n"
        "Writing,Work,2026-12-01,0,other\r\n"
        "running,,2026-12-03,,ran\r\n"
        "Guitar,Music,2026-12-04,1,scales\r\n");
    const QMap<QString, QByteArray> before = home.files();
    // Traced from the rows: marks 1 go to Writing 12-02 and Guitar 12-04; notes go to Running
    // 12-03 and Guitar 12-04; Writing 12-01 is kept. That makes 3 changed days.
    const QByteArray summary
        = "4 days of 3 projects read.\n"
          "New projects: Guitar.\n"
          "2 days get the mark 1.\n"
          "2 days get a note.\n"
          "1 day keeps what it has here: the file has no newer value for it.\n"
          "\n"
          "Before anything is written, both files are copied to the folder Backups beside "
          "them.\n";

    // A dry run prints the same summary, ends with a line saying nothing was written, and leaves
    // every file as it was.
    const Run dryRun = home.run({ u"import"_s, u"--dry-run"_s, u"in.csv"_s });
    QVERIFY2(dryRun.exit == 0, dryRun.err.constData());
    QCOMPARE(dryRun.err, QByteArray());
    QCOMPARE(dryRun.out, summary + "Nothing was written (--dry-run).\n");
    QCOMPARE(home.files(), before);

    const Run imported = home.run({ u"import"_s, u"in.csv"_s });
    QVERIFY2(imported.exit == 0, imported.err.constData());
    QCOMPARE(imported.err, QByteArray());
    QVERIFY2(imported.out.startsWith(summary), imported.out.constData());
    // The import makes one new folder under Backups, and its name is part of the last output line.
    const QStringList backups
        = QDir(home.folder() + u"/Backups"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(backups.size(), 1);
    const QString backup = home.folder() + u"/Backups/"_s + backups.first();
    QCOMPARE(imported.out.mid(summary.size()),
        "3 days were changed. Both files as they were before the import are in " + backup.toUtf8() + ".\n");
    const QMap<QString, QByteArray> after = home.files();
    const QString kept = u"data/Trevalin/Backups/"_s + backups.first();
    // The backup holds both files exactly as they were before the import.
    QCOMPARE(after.value(kept + u"/Trevalin.md"_s), before.value(u"data/Trevalin/Trevalin.md"_s));
    QCOMPARE(after.value(kept + u"/TrevalinConfig.md"_s), before.value(u"data/Trevalin/TrevalinConfig.md"_s));

    TrevalinDocument expected = fixtureDocument();
    // Only the mark changes on 2026-12-02; its note "only a note" stays.
    expected.projects[0].entries[u"2026-12-02"_s].state = DayState { u"in-progress"_s };
    // Running's new day has a note and no mark, since the row's mark field was empty.
    expected.projects[1].entries.insert(u"2026-12-03"_s, DayEntry { DayState {}, u"ran"_s });
    const TrevalinDocument document = home.document();
    QCOMPARE(document.projects.size(), 5);
    // The four old projects keep their order, and the new project is appended as the fifth.
    QCOMPARE(document.projects.mid(0, 4), expected.projects);
    const TrackedProject &guitar = document.projects.at(4);
    QCOMPARE(guitar.name, u"Guitar"_s);
    QCOMPARE(guitar.entries.size(), 1);
    QCOMPARE(guitar.entries.value(u"2026-12-04"_s),
        (DayEntry { DayState { u"in-progress"_s }, u"scales"_s }));
    QVERIFY(guitar.categoryID);
    QVERIFY(*guitar.categoryID != work); // a category of its own, "Music"

    // Again: every day is here already, so nothing is written and no backup is taken.
    const Run again = home.run({ u"import"_s, u"in.csv"_s });
    QCOMPARE(again.exit, 0);
    QVERIFY2(again.out.endsWith("\nNothing to import: every day in the file is here already.\n"),
        again.out.constData());
    QCOMPARE(home.files(), after);
}

void CommandLineTest::importFailuresWriteNothing_data()
{
    // An empty content means no file is written, which gives the "no such file" row.
    QTest::addColumn<QByteArray>("content"); // of work/in.csv; empty for no file
    QTest::addColumn<QStringList>("arguments");
    // The placeholder is replaced with the absolute path of work/in.csv before the comparison.
    QTest::addColumn<QString>("message"); // "{file}" stands for the file's path
    QTest::newRow("a mark that is no mark")
        << QByteArray("project,date,mark\nWriting,2026-12-01,1\nWriting,2026-12-02,2\n")
        << QStringList { u"import"_s, u"in.csv"_s }
        << u"{file}: Line 3: the mark “2” is not 1, 0 or empty."_s;
    // A dry run checks the whole file just as a real import does.
    QTest::newRow("a date that is no date, in a dry run")
        << QByteArray("project,date,mark\nWriting,2026-12-01,1\nWriting,12/02/2026,1\n")
        << QStringList { u"import"_s, u"--dry-run"_s, u"in.csv"_s }
        << u"{file}: Line 3: “12/02/2026” is not a date (YYYY-MM-DD)."_s;
    QTest::newRow("no such file")
        << QByteArray() << QStringList { u"import"_s, u"in.csv"_s } << u"Could not read “{file}”"_s;
    QTest::newRow("a zip without Habits.csv")
        << QByteArray("PK\x05\x06" + QByteArray(18, '\0')) << QStringList { u"import"_s, u"in.csv"_s }
        << u"{file}"_s;
}

// Every failing import exits 1, prints nothing on standard output and one line on standard error,
// and writes no file.
void CommandLineTest::importFailuresWriteNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    Home home;
    home.writeFixture();
    if (!content.isEmpty())
        home.write(home.path(u"work/in.csv"_s), content);
    const QMap<QString, QByteArray> before = home.files();
    const Run run = home.run(arguments);
    QCOMPARE(run.exit, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err.count('\n'), 1);
    // message is a local copy fetched from the row, so replace changes only this case's text.
    const QString expected = u"trevalin: "_s + message.replace(u"{file}"_s, home.path(u"work/in.csv"_s));
    // startsWith, since some messages may go on after the part the row gives.
    QVERIFY2(QString::fromUtf8(run.err).startsWith(expected), run.err.constData());
    QCOMPARE(home.files(), before);
}

void CommandLineTest::importLoopExport_data()
{
    QTest::addColumn<bool>("zipped");
    QTest::newRow("Habits.csv beside the habit folders") << false;
    QTest::newRow("the zip as it comes") << true;
}

// The other tracker's export, as its folder or its zip.
void CommandLineTest::importLoopExport()
{
    // The export is read straight from the test data folder, or zipped into work/ first.
    QFETCH(bool, zipped);
    Home home;
    home.writeFixture();
    const QString fixture = QStringLiteral(TREVALIN_TEST_DATA "/import/loop");
    QString file = fixture + u"/Habits.csv"_s;
    if (zipped) {
        file = home.path(u"work/Loop Habits CSV.zip"_s);
        QProcess zip;
        // shutil.make_archive appends ".zip" itself, so the name is given without its last four
        // characters. The archive holds the fixture folder's contents at its top.
        zip.start(u"python3"_s,
            { u"-c"_s, u"import shutil, sys; shutil.make_archive(sys.argv[1][:-4], 'zip', sys.argv[2])"_s,
                file, fixture });
        QVERIFY(zip.waitForFinished(30'000));
        QCOMPARE(zip.exitCode(), 0);
    }
    const QMap<QString, QByteArray> before = home.files();
    const Run dryRun = home.run({ u"import"_s, u"--dry-run"_s, file });
    QVERIFY2(dryRun.exit == 0, dryRun.err.constData());
    // Names from the export come through unchanged, with spaces, "!" and an accented letter.
    QVERIFY2(dryRun.out.contains("New projects: Read, Run 5 km!, Café.\n"), dryRun.out.constData());
    // A habit with no check marks is named but not imported.
    QVERIFY2(dryRun.out.contains("No check marks were found for: Stretch.\n"), dryRun.out.constData());
    QCOMPARE(home.files(), before);

    const Run imported = home.run({ u"import"_s, file });
    QVERIFY2(imported.exit == 0, imported.err.constData());
    // The real import's output must start with the dry run's output up to its last "Nothing" line,
    // that is, with the same summary.
    QVERIFY(
        imported.out.startsWith(dryRun.out.chopped(dryRun.out.size() - dryRun.out.lastIndexOf("Nothing"))));
    QStringList names;
    for (const TrackedProject &project : home.document().projects)
        names.append(project.name);
    // The three imported habits are appended after the fixture's four projects, in the export's
    // order; Stretch, which has no marks, is not among them.
    QCOMPARE(names,
        (QStringList { u"Writing"_s, u"Running"_s, u"Piano"_s, u"piano"_s, u"Read"_s, u"Run 5 km!"_s,
            u"Café"_s }));
}

// A changing command and a reading command, with the standard output each must begin with.
void CommandLineTest::damagedFileIsRecoveredAndSaid_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("mark") << QStringList { u"mark"_s, u"Writing"_s, u"2026-12-06"_s } << true << QByteArray();
    QTest::newRow("list") << QStringList { u"list"_s } << false << QByteArray("Writing  Work  0 days\n");
}

// A damaged data file is archived and its backup restored exactly as at
// window start-up, and the command says so on standard error.
void CommandLineTest::damagedFileIsRecoveredAndSaid()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, changes);
    QFETCH(QByteArray, output);
    Home home;
    home.writeFixture();
    // The good fixture becomes the backup, and the data file is replaced by text the parser cannot
    // read.
    QFile::rename(home.dataFile(), home.dataFile() + u".backup"_s);
    home.write(home.dataFile(), "# Trevalin\n\nno data block here\n");

    const Run run = home.run(arguments);
    QVERIFY2(run.exit == 0, run.err.constData());
    QVERIFY(run.out.startsWith(output));
    QVERIFY2(run.err.contains("trevalin: Data Recovered: Trevalin preserved the unreadable project file at "),
        run.err.constData());
    // The unreadable file is kept beside the data file under a name that starts Trevalin.corrupt-
    // and ends .md.
    const QStringList archives = QDir(home.folder()).entryList({ u"Trevalin.corrupt-*.md"_s });
    QCOMPARE(archives.size(), 1);
    // The message names the archived file.
    QVERIFY(run.err.contains(archives.first().toUtf8()));
    QFile archive(home.folder() + u'/' + archives.first());
    QVERIFY(archive.open(QIODevice::ReadOnly));
    QCOMPARE(archive.readAll(), QByteArray("# Trevalin\n\nno data block here\n"));

    // After recovery the data equals the fixture from the backup, plus the command's own change
    // when it makes one.
    TrevalinDocument expected = fixtureDocument();
    if (changes)
        expected.projects[0].entries.insert(u"2026-12-06"_s, DayEntry { DayState { u"in-progress"_s }, {} });
    QCOMPARE(home.document(), expected);
}

// With the window open, a command is carried out by the window's process:
// it saves, answers with the exit code, and reads back what the files hold.
void CommandLineTest::commandsReachTheRunningWindow()
{
    if (!canUnshare())
        QSKIP("unshare -rn is not available: the window would reach the network");
    Home home;
    home.writeFixture();
    const std::unique_ptr<QProcess> window = home.startWindow();
    // Waits until a list run through the socket returns the files, which shows the window has
    // loaded.
    QTRY_VERIFY_WITH_TIMEOUT(home.windowLoaded(), 30'000);
    // The window holds the lock while it runs; each command below is handed to it instead of
    // taking the lock itself.
    QVERIFY(QFileInfo::exists(home.folder() + u"/Trevalin.lock"_s));

    const Run mark = home.run({ u"mark"_s, u"Writing"_s, u"2026-12-07"_s });
    QVERIFY2(mark.exit == 0, mark.err.constData());
    QCOMPARE(mark.err, QByteArray());
    // Saved by the window before it answered.
    QCOMPARE(home.document().projects.at(0).entries.value(u"2026-12-07"_s).state.rawValue, u"in-progress"_s);
    const Run note = home.run({ u"note"_s, u"Running"_s, u"2026-12-07"_s, u"from a script"_s });
    QCOMPARE(note.exit, 0);
    QCOMPARE(home.document().projects.at(1).entries.value(u"2026-12-07"_s).comment, u"from a script"_s);

    // A failure inside the window comes back with the same exit code and message as without a
    // window.
    const Run unknown = home.run({ u"mark"_s, u"Nope"_s });
    QCOMPARE(unknown.exit, 1);
    QVERIFY2(unknown.err.startsWith("trevalin: No project is named “Nope”"), unknown.err.constData());

    const QStringList show { u"show"_s, u"--json"_s, u"--from"_s, u"2026-11-30"_s, u"--to"_s,
        u"2026-12-07"_s };
    // Kept to compare with the same show once the window is gone.
    const Run throughWindow = home.run(show);
    QCOMPARE(throughWindow.exit, 0);
    // An import goes through the window's store: saved with its backup before the answer.
    home.write(home.path(u"work/in.csv"_s), "project,date,mark\nRunning,2026-12-09,1\n");
    const Run imported = home.run({ u"import"_s, u"in.csv"_s });
    QVERIFY2(imported.exit == 0, imported.err.constData());
    QVERIFY2(imported.out.contains("1 day was changed."), imported.out.constData());
    QCOMPARE(home.document().projects.at(1).entries.value(u"2026-12-09"_s).state.rawValue, u"in-progress"_s);
    // The import ran once, so exactly one backup folder exists.
    QCOMPARE(QDir(home.folder() + u"/Backups"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    // The window draws the grid for the caller's terminal.
    const Run grid = home.runInTerminal(
        { u"show"_s, u"--from"_s, u"2026-11-30"_s, u"--to"_s, u"2026-12-02"_s }, 80,
        { { u"NO_COLOR"_s, u"1"_s } });
    QCOMPARE(grid.exit, 0);
    QVERIFY2(grid.out.startsWith("2026-11 Mo Tu We\n        30 01 02\nWriting 0  1* 0*\n"),
        grid.out.constData());
    // Standard output travels back from the window too.
    const Run csv = home.run({ u"export"_s, u"--csv"_s, u"-"_s });
    QCOMPARE(csv.exit, 0);
    QVERIFY2(csv.out.startsWith("project,category,date,mark,note\r\nWriting,Work,2026-12-01,1,draft\r\n"),
        csv.out.constData());
    // None of the commands above ended the window.
    QCOMPARE(window->state(), QProcess::Running);

    // SIGTERM, as at logout: the window quits as if closed, and gives back its lock.
    window->terminate();
    QVERIFY(window->waitForFinished(10'000));
    QCOMPARE(window->exitStatus(), QProcess::NormalExit);
    QCOMPARE(window->exitCode(), 0);
    // A normal quit removes the lock, so the next run reads the files itself.
    QVERIFY(!QFileInfo::exists(home.folder() + u"/Trevalin.lock"_s));
    // Without the window the files give the same answer, byte for byte.
    const Run fromFiles = home.run(show);
    QCOMPARE(fromFiles.exit, 0);
    QCOMPARE(fromFiles.out, throughWindow.out);
}

// Deleting the data folder removes the lock file; the window that still runs
// is found through its socket, so neither a second window nor a command runs
// beside it.
void CommandLineTest::deletedFolderDoesNotStartASecondWindow()
{
    if (!canUnshare())
        QSKIP("unshare -rn is not available: the window would reach the network");
    Home home;
    home.writeFixture();
    const std::unique_ptr<QProcess> first = home.startWindow();
    QTRY_VERIFY_WITH_TIMEOUT(home.windowLoaded(), 30'000);
    // The whole data folder goes, including the lock and the files; the window stays running with
    // the socket it serves.
    QVERIFY(QDir(home.folder()).removeRecursively());

    // The second window finds the first one's socket, brings it forward and exits 0, although
    // there is no lock to tell it.
    const std::unique_ptr<QProcess> second = home.startWindow();
    QVERIFY(second->waitForFinished(20'000));
    QCOMPARE(second->exitCode(), 0); // it brought the first forward
    QCOMPARE(first->state(), QProcess::Running);

    // The command goes to the first window too, which still knows the history.
    const Run mark = home.run({ u"mark"_s, u"Writing"_s, u"2026-12-08"_s });
    QVERIFY2(mark.exit == 0, mark.err.constData());
    const TrevalinDocument saved = home.document();
    // The first window writes the whole history it holds back into the recreated folder, not only
    // the new day.
    QCOMPARE(saved.projects.size(), 4);
    QCOMPARE(saved.projects.at(0).entries.value(u"2026-12-08"_s).state.rawValue, u"in-progress"_s);
    QCOMPARE(saved.projects.at(0).entries.value(u"2026-12-01"_s).comment, u"draft"_s);
    first->terminate();
    QVERIFY(first->waitForFinished(10'000));
}

// Another user on this computer tries to take the window's place on its
// socket: squatting the name before the window starts, or moving the
// window's socket away and listening in its place. A command then reaches
// the real window or fails saying why; it never reports a change nobody
// saved, nor hands the note's text to the stranger. A window opens rather
// than bring the stranger "forward".
void CommandLineTest::anotherUserCannotAnswerForTheWindow_data()
{
    // Each row sets the runtime folder's mode, the way the other user takes the socket's place,
    // and whether the command must refuse. The second column holds an OtherUser::Squat as int.
    QTest::addColumn<QString>("runtime"); // the runtime folder's mode; empty when there is none (cron)
    QTest::addColumn<int>("attack");      // OtherUser::Squat
    QTest::addColumn<bool>("refused");

    const int name = int(OtherUser::Squat::name);
    const int renameAway = int(OtherUser::Squat::renameAway);
    QTest::newRow("runtime folder 0777, name taken first") << u"0777"_s << name << false;
    QTest::newRow("runtime folder 0777, socket moved away") << u"0777"_s << renameAway << false;
    QTest::newRow("runtime folder 1777, name taken first") << u"1777"_s << name << false;
    QTest::newRow("runtime folder 1777, socket moved away") << u"1777"_s << renameAway << false;
    // Only the row where the other user takes the private folder before the window starts makes
    // the command refuse; in every other row it must reach the real window.
    QTest::newRow("no runtime folder, private folder taken first")
        << QString() << int(OtherUser::Squat::folder) << true;
    QTest::newRow("no runtime folder, socket moved away") << QString() << renameAway << false;
}

void CommandLineTest::anotherUserCannotAnswerForTheWindow()
{
    QFETCH(QString, runtime);
    QFETCH(int, attack);
    QFETCH(bool, refused);
    if (!canUnshare())
        QSKIP("unshare -rn is not available: the window would reach the network");
    // OtherUser explains why it cannot run here, and the case skips with that reason.
    if (const std::optional<QString> why = OtherUser::unavailable())
        QSKIP(qPrintable(*why));
    // With a session folder the program would use it, and the private folder this case looks at
    // would not be used.
    if (QFileInfo(u"/run/user/%1"_s.arg(::getuid())).isDir())
        QSKIP("this user's session folder in /run/user would be used instead of a private one");

    Home home;
    home.openToOtherUsers(runtime);
    home.writeFixture();
    // The path the other user takes: the socket name in the runtime folder, or in the private
    // folder when there is no runtime folder.
    const QString socket = (runtime.isEmpty() ? home.privateSocketFolder() : home.path(u"runtime"_s)) + u'/'
        + home.socketFileName();
    // The reply the other user sends to whoever connects: a default command outcome.
    const QByteArray saysDone = TrevalinCommandOutcome {}.encode();
    OtherUser stranger;
    // For name and folder the other user takes its place before the window starts; renameAway
    // waits until the window serves.
    if (OtherUser::Squat(attack) != OtherUser::Squat::renameAway) {
        stranger.squat(OtherUser::Squat(attack), socket, saysDone);
        QCOMPARE(stranger.nextLine(), "LISTENING");
    }

    // It opens: it holds the lock, instead of leaving once the stranger answered.
    const std::unique_ptr<QProcess> window = home.startWindow();
    const QString lock = home.folder() + u"/Trevalin.lock"_s;
    // Waits until the window either holds the lock or has ended; the next line requires that it is
    // still running.
    QTRY_VERIFY_WITH_TIMEOUT(window->state() == QProcess::NotRunning || QFileInfo::exists(lock), 30'000);
    QCOMPARE(window->state(), QProcess::Running);
    // When the private folder is taken, the window cannot be reached through it, so windowLoaded
    // would never hold.
    if (!refused)
        QTRY_VERIFY_WITH_TIMEOUT(home.windowLoaded(), 30'000);
    if (OtherUser::Squat(attack) == OtherUser::Squat::renameAway) {
        stranger.squat(OtherUser::Squat::renameAway, socket, saysDone);
        const QByteArray said = stranger.nextLine();
        // Moving the socket away may fail, since the folder may not let the other user change it;
        // both outcomes are allowed here.
        QVERIFY2(said == "LISTENING" || said.startsWith("FAILED"), said.constData());
    }

    const QMap<QString, QByteArray> before = home.files();
    const Run note = home.run({ u"note"_s, u"Writing"_s, u"2026-12-07"_s, u"for my eyes only"_s });
    // Refused: the one error line names the folder and its owner's user ID, and no file changed.
    if (refused) {
        QCOMPARE(note.exit, 1);
        QCOMPARE(note.err,
            "trevalin: The folder “" + home.privateSocketFolder().toUtf8()
                + "”, where commands meet Trevalin's window, cannot be used: "
                  "it belongs to another user (user ID 65534). "
                  "The command was not handed on, and nothing was changed.\n");
        QCOMPARE(home.files(), before);
    } else {
        // Otherwise the note reached the real window and was saved.
        QVERIFY2(note.exit == 0, note.err.constData());
        QCOMPARE(home.document().projects.at(0).entries.value(u"2026-12-07"_s).comment,
            u"for my eyes only"_s);
    }
    QCOMPARE(window->state(), QProcess::Running);
    window->terminate();
    QVERIFY(window->waitForFinished(10'000));
    QCOMPARE(window->exitCode(), 0);
    // What the other user received, collected once it ends; no request, and so no note text, may
    // have reached it.
    const QByteArray heard = stranger.finish();
    QVERIFY2(!heard.contains("REQUEST"), heard.constData());
}

// Commands started together take the lock in turn; none loses another's change.
void CommandLineTest::twentyCommandsAtOnce()
{
    Home home;
    home.writeFixture();
    std::vector<std::unique_ptr<QProcess>> processes;
    // Twenty commands started without waiting: odd days mark Writing, even days give Piano a note.
    // The day is padded to two digits, so day 1 is 2026-11-01.
    for (int day = 1; day <= 20; ++day) {
        const QString key = u"2026-11-%1"_s.arg(day, 2, 10, QLatin1Char('0'));
        if (day % 2)
            processes.push_back(home.start({ u"mark"_s, u"Writing"_s, key }));
        else
            processes.push_back(home.start({ u"note"_s, u"Piano"_s, key, u"note %1"_s.arg(day) }));
    }
    for (const std::unique_ptr<QProcess> &process : processes) {
        // Each may wait for the others' locks, so up to 90 seconds are allowed per process.
        QVERIFY(process->waitForFinished(90'000));
        QVERIFY2(process->exitCode() == 0, process->readAllStandardError().constData());
    }
    // The expected document has all twenty changes, so one command that wrote over another's
    // change would show up as a missing entry.
    TrevalinDocument expected = fixtureDocument();
    for (int day = 1; day <= 20; ++day) {
        const QString key = u"2026-11-%1"_s.arg(day, 2, 10, QLatin1Char('0'));
        if (day % 2)
            expected.projects[0].entries.insert(key, DayEntry { DayState { u"in-progress"_s }, {} });
        else
            expected.projects[2].entries.insert(key, DayEntry { DayState {}, u"note %1"_s.arg(day) });
    }
    QCOMPARE(home.document(), expected);
    // The last command removed the lock, and none was left behind.
    QVERIFY(!QFileInfo::exists(home.folder() + u"/Trevalin.lock"_s));
}

// A lock file that another computer left (a restored home, a shared home
// folder) is reported with what it says; only --force-unlock takes it.
void CommandLineTest::lockOfAnotherComputer()
{
    Home home;
    home.writeFixture();
    // A lock with a process id, a program name and a host other than this one; the refusal message
    // quotes these three.
    const QByteArray lock = "4242\ntrevalin\nelsewhere.example\n0123456789abcdef0123456789abcdef\nboot\n";
    home.write(home.folder() + u"/Trevalin.lock"_s, lock);
    const QMap<QString, QByteArray> before = home.files();

    const QStringList mark { u"mark"_s, u"Writing"_s, u"2026-12-08"_s };
    // Another computer's process cannot be checked from here, so the command refuses rather than
    // wait or take the lock.
    const Run refused = home.run(mark);
    QCOMPARE(refused.exit, 1);
    QVERIFY2(refused.err.contains("process 4242 (trevalin) on the computer “elsewhere.example”"),
        refused.err.constData());
    QVERIFY(refused.err.contains("--force-unlock"));
    QCOMPARE(home.files(), before);

    // --force-unlock takes the lock, says so on standard error, and the change goes through.
    const Run forced = home.run(mark + QStringList { u"--force-unlock"_s });
    QVERIFY2(forced.exit == 0, forced.err.constData());
    QVERIFY2(forced.err.contains("Taken over"), forced.err.constData());
    QCOMPARE(home.document().projects.at(0).entries.value(u"2026-12-08"_s).state.rawValue, u"in-progress"_s);
    QVERIFY(!QFileInfo::exists(home.folder() + u"/Trevalin.lock"_s));
}

namespace {

// A home whose projects have names a shell must quote.
void writeQuotingFixture(const Home &home)
{
    // The fixture is written first for its configuration; the data file is then replaced with two
    // more projects.
    home.writeFixture();
    TrevalinDocument document = fixtureDocument();
    document.projects.append(TrackedProject { QUuid::createUuid(), u"Piano Lessons"_s, std::nullopt, {} });
    document.projects.append(TrackedProject { QUuid::createUuid(), u"Don't stop"_s, std::nullopt, {} });
    home.write(home.dataFile(),
        renderDataMarkdown(document.categories, document.projects, defaultConfiguration({}).statuses)
            .value());
}

// The installed completion scripts, found from the test data folder in the source tree.
const QString completions = QStringLiteral(TREVALIN_TEST_DATA "/../../packaging/completions");

} // namespace

// Rows of command-line words and the exact candidates offered for the last one; a trailing empty
// string means a new word is being completed.
void CommandLineTest::bashCompletes_data()
{
    QTest::addColumn<QStringList>("words"); // the last is the word completed
    QTest::addColumn<QStringList>("expected");
    const QString t = u"trevalin"_s;
    QTest::newRow("a command") << QStringList {
        t, QString()
    } << QStringList { u"mark"_s, u"note"_s, u"list"_s, u"show"_s, u"export"_s, u"import"_s, u"help"_s };
    QTest::newRow("a command begun") << QStringList { t, u"im"_s } << QStringList { u"import"_s };
    QTest::newRow("an option before the command")
        << QStringList { t, u"--d"_s } << QStringList { u"--demo"_s, u"--demo-large"_s };
    QTest::newRow("an option of show") << QStringList {
        t, u"show"_s, u"--"_s
    } << QStringList { u"--help"_s, u"--force-unlock"_s, u"--json"_s, u"--plain"_s, u"--from"_s, u"--to"_s };
    QTest::newRow("an option of mark")
        << QStringList { t, u"mark"_s, u"--z"_s } << QStringList { u"--zero"_s };
    QTest::newRow("an option of import")
        << QStringList { t, u"import"_s, u"--d"_s } << QStringList { u"--dry-run"_s };
    // A name with a space is offered escaped with a backslash when the word is not quoted.
    QTest::newRow("a project") << QStringList { t, u"mark"_s,
        u"Pia"_s } << QStringList { u"Piano"_s, u"Piano\\ Lessons"_s };
    QTest::newRow("a project with a space, escaped")
        << QStringList { t, u"mark"_s, u"Piano\\ L"_s } << QStringList { u"Piano\\ Lessons"_s };
    // Inside an opened double quote the name is offered as it is.
    QTest::newRow("a project with a space, in quotes")
        << QStringList { t, u"note"_s, u"\"Piano L"_s } << QStringList { u"Piano Lessons"_s };
    // An apostrophe and a space are both escaped with backslashes.
    QTest::newRow("a project with a quote")
        << QStringList { t, u"mark"_s, u"Do"_s } << QStringList { u"Don\\'t\\ stop"_s };
    // Options before the project do not shift which word is the project.
    QTest::newRow("a project after an option")
        << QStringList { t, u"mark"_s, u"--zero"_s, u"W"_s } << QStringList { u"Writing"_s };
    QTest::newRow("a day") << QStringList { t, u"mark"_s, u"Writing"_s,
        u"to"_s } << QStringList { u"today"_s, u"tomorrow"_s };
    QTest::newRow("a day after --from")
        << QStringList { t, u"show"_s, u"--from"_s, u"y"_s } << QStringList { u"yesterday"_s };
    // mark takes nothing after its day, so nothing is offered.
    QTest::newRow("nothing after the day")
        << QStringList { t, u"mark"_s, u"Writing"_s, u"today"_s, QString() } << QStringList {};
    QTest::newRow("a command to describe")
        << QStringList { t, u"help"_s, u"sh"_s } << QStringList { u"show"_s };
}

// The bash completion as installed, asked as bash asks it, with the real
// program on the PATH answering for the project names.
void CommandLineTest::bashCompletes()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, expected);
    Home home;
    // The names with a space and an apostrophe are needed by the quoting rows.
    writeQuotingFixture(home);
    QProcess bash;
    QProcessEnvironment environment = home.environment();
    // The completion asks `trevalin` for project names, so the built program's folder goes first
    // on PATH.
    environment.insert(u"PATH"_s, QFileInfo(executable).absolutePath() + u':' + environment.value(u"PATH"_s));
    bash.setProcessEnvironment(environment);
    bash.start(u"bash"_s,
        QStringList { u"-c"_s,
            u"source \"$0\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _trevalin; "
            u"printf '%s\\n' \"${COMPREPLY[@]}\""_s,
            completions + u"/trevalin.bash"_s }
            + words);
    QVERIFY(bash.waitForFinished(60'000));
    QCOMPARE(bash.exitCode(), 0);
    // Any shell error would mean the script failed to source or run.
    QCOMPARE(bash.readAllStandardError(), QByteArray());
    // SkipEmptyParts turns an empty reply into an empty list, which the "nothing after the day"
    // row expects.
    QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(offered, expected);
}

// fish answers as its command line would; zsh is read for its syntax.
void CommandLineTest::fishAndZshCompletionsRead()
{
    Home home;
    writeQuotingFixture(home);
    QProcessEnvironment environment = home.environment();
    environment.insert(u"PATH"_s, QFileInfo(executable).absolutePath() + u':' + environment.value(u"PATH"_s));
    // zsh -n only parses the file, so its syntax is checked without running the completion.
    if (QStandardPaths::findExecutable(u"zsh"_s).isEmpty()) {
        qInfo("zsh is not installed: its completion is not read");
    } else {
        QProcess zsh;
        zsh.start(u"zsh"_s, { u"-n"_s, completions + u"/_trevalin"_s });
        QVERIFY(zsh.waitForFinished(30'000));
        QCOMPARE(zsh.readAllStandardError(), QByteArray());
        QCOMPARE(zsh.exitCode(), 0);
    }
    // The fish checks need fish, so the case skips without it; the zsh check above has already run
    // by then.
    if (QStandardPaths::findExecutable(u"fish"_s).isEmpty())
        QSKIP("fish is not installed");
    const auto complete = [&](const QString &line) {
        QProcess fish;
        QProcessEnvironment fishEnvironment = environment;
        // Points fish's configuration into the home, so the caller's own fish setup is not read.
        fishEnvironment.insert(u"XDG_CONFIG_HOME"_s, home.path(u"config"_s));
        fish.setProcessEnvironment(fishEnvironment);
        // `complete -C` prints the candidates for a partial command line; each line may add a tab
        // and a description, which is cut off below.
        fish.start(u"fish"_s,
            { u"--no-config"_s, u"-c"_s, u"source $argv[1]; complete -C $argv[2]"_s,
                completions + u"/trevalin.fish"_s, line });
        fish.waitForFinished(60'000);
        QStringList offered;
        for (const QString &entry :
            QString::fromUtf8(fish.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            offered.append(entry.section(u'\t', 0, 0));
        return offered;
    };
    QCOMPARE(complete(u"trevalin im"_s), QStringList { u"import"_s });
    QCOMPARE(complete(u"trevalin mark Piano"_s), (QStringList { u"Piano"_s, u"Piano Lessons"_s }));
    QCOMPARE(complete(u"trevalin mark Piano t"_s), (QStringList { u"today"_s, u"tomorrow"_s }));
    QCOMPARE(complete(u"trevalin show --p"_s), QStringList { u"--plain"_s });
}

void CommandLineTest::commandOnlyComputerJoinsTheSyncFolder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("value");
    // Both rows name the peer's project in a different case; the third column is the field of the
    // day record, and the fourth its value as it appears in the log.
    QTest::newRow("mark") << QStringList { u"mark"_s, u"Alpha"_s, u"2026-12-03"_s } << QByteArray("state")
                          << QByteArray("\"in-progress\"");
    QTest::newRow("note") << QStringList { u"note"_s, u"alpha"_s, u"2026-12-03"_s, u"from cron"_s }
                          << QByteArray("note") << QByteArray("\"from cron\"");
}

// A computer that has never opened the window (a server with a cron job)
// merges the sync folder before it looks for the project, as the window does.
void CommandLineTest::commandOnlyComputerJoinsTheSyncFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, value);
    Home home;
    // A sync folder inside the home, holding only another computer's log.
    const QString sync = home.path(u"sync"_s);
    const QUuid alpha = QUuid::createUuid();
    const QString object = u"project/"_s + uuidText(alpha);
    // A minute in the past, so this computer's own records, stamped now, come after the peer's.
    const qint64 wall = QDateTime::currentMSecsSinceEpoch() - 60'000;
    QByteArray log;
    // Two records in the peer's log create the project Alpha at position 0, stamped with
    // increasing values in the second place.
    log += encodeSyncRecord(
        SyncRecord { object + u"/name"_s, u"Alpha"_s, HlcStamp { wall, 0, u"peer"_s }, {} });
    log += encodeSyncRecord(SyncRecord { object + u"/position"_s, 0, HlcStamp { wall, 1, u"peer"_s }, {} });
    home.write(sync + u"/Trevalin/peer/changes.jsonl"_s, log);
    // A settings file that names only the sync folder; there is no data or configuration file yet.
    home.write(home.path(u"config/Trevalin/Trevalin.conf"_s),
        "[General]\nTrevalinSyncFolder=" + sync.toUtf8() + "\n");

    const Run run = home.run(arguments);
    QVERIFY2(run.exit == 0, run.err.constData());
    // The change reached this computer's files and its log, under the peer's project id.
    QCOMPARE(home.document().projects.size(), 1);
    // The project keeps the peer's id rather than getting a new one.
    QCOMPARE(home.document().projects.at(0).id, alpha);
    QByteArray own;
    QDirIterator logs(sync + u"/Trevalin"_s, { u"changes.jsonl"_s }, QDir::Files,
        QDirIterator::Subdirectories);
    while (logs.hasNext()) {
        const QString path = logs.next();
        // Any log outside the peer's folder belongs to this computer.
        if (!path.contains(u"/peer/"_s)) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            own += file.readAll();
        }
    }
    // This computer's log records the day's field under the peer's project.
    QVERIFY2(own.contains(object.toUtf8() + "/day/2026-12-03/" + field + "\"") && own.contains(value),
        own.constData());

    // A record the peer checks refuse is left out of what a reading command
    // shows, and the command says so on standard error.
    home.write(sync + u"/Trevalin/peer/changes.jsonl"_s,
        log + encodeSyncRecord(SyncRecord { object + u"/name"_s, 7, HlcStamp { wall, 5, u"peer"_s }, {} }));
    const Run list = home.run({ u"list"_s });
    QCOMPARE(list.exit, 0);
    // The listing still shows Alpha, the name from the record that was accepted.
    QVERIFY2(list.out.startsWith("Alpha"), list.out.constData());
    // Standard error counts one refused record and names the peer.
    QVERIFY2(list.err.contains("1 refused") && list.err.contains("peer"), list.err.constData());
}

void CommandLineTest::lockFileCutShortByAPowerCut_data()
{
    // Rows of lock file bytes a power cut could leave behind.
    QTest::addColumn<QByteArray>("lock");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut before the host name") << QByteArray("4242\ntrevalin\n");
    // The host line is empty, and the fourth line differs from this computer's.
    QTest::newRow("no host name, another machine id")
        << QByteArray("4242\ntrevalin\n\n0123456789abcdef0123456789abcdef\nboot\n");
}

// A power cut while the lock file was written leaves it empty or cut short:
// nobody holds it, so a command takes it at once, without --force-unlock.
void CommandLineTest::lockFileCutShortByAPowerCut()
{
    QFETCH(QByteArray, lock);
    Home home;
    home.writeFixture();
    // The lock file is written before the command runs, as a power cut would leave it.
    home.write(home.folder() + u"/Trevalin.lock"_s, lock);
    QElapsedTimer clock;
    clock.start();
    const Run mark = home.run({ u"mark"_s, u"Writing"_s, u"2026-12-08"_s });
    QVERIFY2(mark.exit == 0, mark.err.constData());
    QCOMPARE(mark.err, QByteArray());
    // Well inside the 30 s a command waits for a live holder.
    QVERIFY2(clock.elapsed() < 15'000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(home.document().projects.at(0).entries.value(u"2026-12-08"_s).state.rawValue, u"in-progress"_s);
    // The command removed the lock it took over, as after any normal run.
    QVERIFY(!QFileInfo::exists(home.folder() + u"/Trevalin.lock"_s));
}

// What the window is showing when the signal arrives; each value is set up in a case of the switch
// below.
enum class QuitState { window, firstRunSheet, recoveredAlert, alertOverSheet, lockQuestion, load };

void CommandLineTest::quitSignalsEndEveryState_data()
{
    QTest::addColumn<QuitState>("state");
    QTest::addColumn<int>("signalNumber");
    // Six states and three signals make eighteen rows, each named "state, signal".
    const std::pair<const char *, QuitState> states[] = { { "window", QuitState::window },
        { "first-run sheet", QuitState::firstRunSheet }, { "recovered alert", QuitState::recoveredAlert },
        { "alert over the sheet", QuitState::alertOverSheet }, { "lock question", QuitState::lockQuestion },
        { "load", QuitState::load } };
    const std::pair<const char *, int> signalNumbers[]
        = { { "SIGTERM", SIGTERM }, { "SIGINT", SIGINT }, { "SIGHUP", SIGHUP } };
    for (const auto &[stateName, state] : states) {
        for (const auto &[signalName, signalNumber] : signalNumbers)
            QTest::addRow("%s, %s", stateName, signalName) << state << signalNumber;
    }
}

// A logout, `kill` or a service manager's stop ends the window within a
// second or two whatever it shows, a dialog that refuses to close included,
// and what the window acknowledged is in the files by then. During the load
// nothing is pending: the signal ends the process at once.
void CommandLineTest::quitSignalsEndEveryState()
{
    QFETCH(QuitState, state);
    QFETCH(int, signalNumber);
    if (!canUnshare())
        QSKIP("unshare -rn is not available: the window would reach the network");
    Home home;
    const QString lockPath = home.folder() + u"/Trevalin.lock"_s;
    const QByteArray foreignLock
        = "4242\ntrevalin\nelsewhere.example\n0123456789abcdef0123456789abcdef\nboot\n";
    switch (state) {
    case QuitState::window:
        // An ordinary window on the fixture, which answers commands.
        home.writeFixture();
        break;
    case QuitState::firstRunSheet:
        // No files at all, so the window opens its first-run sheet.
        break;
    case QuitState::recoveredAlert:
        home.writeFixture();
        // An unreadable data file with a good backup: the window recovers and shows its alert.
        QVERIFY(QFile::rename(home.dataFile(), home.dataFile() + u".backup"_s));
        home.write(home.dataFile(), "no data block here\n");
        break;
    case QuitState::alertOverSheet:
        // Both files are unreadable and no backup exists: an alert over the first-run sheet.
        home.write(home.dataFile(), "no data block here\n");
        home.write(home.configurationFile(), "nor here\n");
        break;
    case QuitState::lockQuestion:
        home.writeFixture();
        // The other computer's lock, so the window asks what to do about it.
        home.write(lockPath, foreignLock);
        break;
    case QuitState::load:
        home.writeFixture();
        // The large history, so the load takes long enough for the signal to arrive during it.
        home.write(home.dataFile(), largeHistory());
        break;
    }
    // Taken after the setup, so each state's own files are the baseline.
    const QMap<QString, QByteArray> before = home.files();
    const std::unique_ptr<QProcess> window = home.startWindow();
    QVERIFY(window->waitForStarted());

    // Only the plain window and the recovered window get a mark before the signal, which must then
    // be in the files.
    const bool acknowledges = state == QuitState::window || state == QuitState::recoveredAlert;
    if (state == QuitState::load) {
        // The socket is served just before the load starts.
        QElapsedTimer waited;
        waited.start();
        // Polls every millisecond, so the signal is sent within the load and not after it.
        while (!home.windowServes() && waited.elapsed() < 30'000 && window->state() == QProcess::Running)
            QThread::msleep(1);
        QVERIFY(home.windowServes());
    } else {
        if (acknowledges)
            QTRY_VERIFY_WITH_TIMEOUT(home.windowLoaded(), 30'000);
        // The window or its dialog must be waiting in its event loop before the signal is sent.
        QVERIFY(waitUntilIdle(*window));
    }
    if (acknowledges) {
        const Run mark = home.run({ u"mark"_s, u"Writing"_s, u"2026-12-07"_s });
        QVERIFY2(mark.exit == 0, mark.err.constData());
    }
    QCOMPARE(window->state(), QProcess::Running);

    QElapsedTimer quitting;
    quitting.start();
    // Sent with kill() straight to the process id QProcess knows, which is the program itself
    // since unshare execs it.
    QCOMPARE(::kill(pid_t(window->processId()), signalNumber), 0);
    QVERIFY(window->waitForFinished(10'000));
    // Ten seconds are waited at most, but the case fails if quitting took two seconds or more.
    QVERIFY2(quitting.elapsed() < 2'000, qPrintable(u"%1 ms"_s.arg(quitting.elapsed())));

    // Every signal ends the window as an ordinary quit, exit code 0, not as a killed process.
    QCOMPARE(window->exitStatus(), QProcess::NormalExit);
    QCOMPARE(window->exitCode(), 0);
    if (state == QuitState::load) {
        // Ended at once, with no file written: the lock stays as after a
        // kill, for the next start to take over.
        QVERIFY(QFileInfo::exists(lockPath));
        QMap<QString, QByteArray> after = home.files();
        // Apart from the lock left in place, every file must be as before the start.
        after.remove(u"data/Trevalin/Trevalin.lock"_s);
        QCOMPARE(after, before);
        return;
    }
    if (state == QuitState::lockQuestion) {
        QCOMPARE(home.files(), before); // the other computer's lock stays theirs
        return;
    }
    // Every other state gives its own lock back.
    QVERIFY(!QFileInfo::exists(lockPath));
    QFile configuration(home.configurationFile());
    QVERIFY(configuration.open(QIODevice::ReadOnly));
    // The configuration left behind must parse, whichever state was interrupted.
    QVERIFY(parseConfigurationMarkdown(configuration.readAll()));
    if (acknowledges) {
        QCOMPARE(home.document().projects.at(0).entries.value(u"2026-12-07"_s).state.rawValue,
            u"in-progress"_s);
        // Written into the files, not only kept in the journal.
        for (const QString &segment : QDir(home.folder() + u"/Journal"_s).entryList({ u"*.jsonl"_s }))
            QCOMPARE(QFileInfo(home.folder() + u"/Journal/"_s + segment).size(), 0);
    }
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // When OtherUser finds its own request in the arguments it runs that instead, and the process
    // ends with its exit code without running any test.
    if (const std::optional<int> exit = OtherUser::runIfAsked(argc, argv))
        return *exit;
    CommandLineTest test;
    // Runs every slot of the test class with the remaining arguments, so QTest options such as a
    // single case name still work.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_commandline.moc"
