// A second launch for the same application folder must not work on the
// files beside the first: it finds the folder taken and asks the first
// instance to come forward, or hands it a command. The first instance runs
// as a child process; another user, where the tests run as root, too.
#include "platform/singleinstance.h"
#include "support/otheruser.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

const QString holdArgument = QStringLiteral("--hold");

// A first instance in another process, holding `folder` until killed.
class FirstInstance
{
public:
    // `serve`: a window's claim; otherwise a command's, which holds the lock only.
    explicit FirstInstance(const QString &folder, bool serve = true)
    {
        m_process.start(QCoreApplication::applicationFilePath(),
            { holdArgument, folder, serve ? QStringLiteral("serve") : QStringLiteral("lock") });
    }
    ~FirstInstance()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Waits for a line of its output.
    bool said(const QByteArray &line, int milliseconds = 10'000)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!m_output.contains(line + '\n')) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(50);
            m_output += m_process.readAllStandardOutput();
        }
        return true;
    }
    QByteArray output()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    qint64 processId() const { return m_process.processId(); }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Sets environment variables for one case and puts back what was there.
class EnvironmentGuard final
{
    Q_DISABLE_COPY_MOVE(EnvironmentGuard)

public:
    EnvironmentGuard() = default;
    ~EnvironmentGuard()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }
    // An empty value unsets the variable.
    void set(const QByteArray &name, const QString &value)
    {
        m_saved.emplace_back(name,
            qEnvironmentVariableIsSet(name.constData())
                ? std::optional<QByteArray>(qgetenv(name.constData()))
                : std::nullopt);
        if (value.isEmpty())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), QFile::encodeName(value));
    }

private:
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// A folder every user may write in, as /tmp is.
class OpenFolder final
{
public:
    OpenFolder() { ::chmod(QFile::encodeName(m_folder.path()).constData(), 01777); }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

struct FolderState
{
    mode_t mode = 0;
    uid_t owner = 0;
    QStringList entries;
    friend bool operator==(const FolderState &, const FolderState &) = default;
};

FolderState folderState(const QString &path)
{
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return { status.st_mode, status.st_uid,
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) };
}

// Where the socket may go when the runtime folder is not safe: the session's
// folder when this user has one, else a private folder in `temporary`.
QStringList privateFolders(const QString &temporary)
{
    return { u"/run/user/%1"_s.arg(::getuid()), temporary + u"/trevalin-%1"_s.arg(::getuid()) };
}

bool sessionFolderExists()
{
    return QFileInfo(privateFolders({}).constFirst()).isDir();
}

} // namespace

class SingleInstanceTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void firstClaimHoldsTheFolder();
    void secondLaunchBringsTheFirstForward();
    void commandsReachTheWindow();
    void lockOfACrashedInstanceIsTakenOver();
    void frozenFirstInstanceDoesNotAnswer();
    void deletedFolderStillFindsTheWindow();
    void liveHolderIsWaitedFor();
    void lockOfAnotherComputer_data();
    void lockOfAnotherComputer();
    void lockFileLeftBehind_data();
    void lockFileLeftBehind();
    void foldersAreIndependent();
    void folderThatCannotBeCreated();
    void runtimeFolderMustBePrivate_data();
    void runtimeFolderMustBePrivate();
    void privateFolderTakenFirst_data();
    void privateFolderTakenFirst();
    void listenerOfAnotherUserIsNoWindow();
    void launchOfAnotherUserIsTurnedAway();

private:
    QTemporaryDir m_runtime;
};

// The sockets go to a runtime folder of the test's own, not the user's.
void SingleInstanceTest::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void SingleInstanceTest::firstClaimHoldsTheFolder()
{
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/new/Trevalin");
    {
        SingleInstance first(folder);
        QCOMPARE(first.claim(SingleInstance::Serve::yes).value(), SingleInstance::Role::primary);
        QVERIFY(QFileInfo::exists(first.lockFilePath()));
        QCOMPARE(first.claim(SingleInstance::Serve::yes).value(),
            SingleInstance::Role::primary); // asking again changes nothing
        // The socket lives outside the data folder.
        QCOMPARE(QFileInfo(first.serverName().value()).path(), m_runtime.path());
        QVERIFY(QFileInfo::exists(first.serverName().value()));

        SingleInstance second(folder);
        QCOMPARE(second.claim(SingleInstance::Serve::yes, 0ms).value(), SingleInstance::Role::secondary);
    }
    // The lock and the socket go with their holder.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Trevalin.lock")));
    SingleInstance later(folder);
    QVERIFY(!QFileInfo::exists(later.serverName().value()));
    QCOMPARE(later.claim(SingleInstance::Serve::no).value(), SingleInstance::Role::primary);
}

void SingleInstanceTest::secondLaunchBringsTheFirstForward()
{
    QTemporaryDir root;
    FirstInstance first(root.path());
    QVERIFY(first.said("PRIMARY"));

    SingleInstance second(root.path());
    QCOMPARE(second.claim(SingleInstance::Serve::yes).value(), SingleInstance::Role::secondary);
    QVERIFY(second.activateFirstInstance(5s));
    QVERIFY2(first.said("ACTIVATED"), first.output().constData());

    // Every later launch is answered, not just the first.
    SingleInstance third(root.path());
    QCOMPARE(third.claim(SingleInstance::Serve::yes).value(), SingleInstance::Role::secondary);
    QVERIFY(third.activateFirstInstance(5s));
    QVERIFY(first.said("ACTIVATED 2"));
}

void SingleInstanceTest::commandsReachTheWindow()
{
    QTemporaryDir root;
    SingleInstance nobody(root.path());
    bool answered = true;
    QVERIFY(!nobody.sendCommand("anything", 1s, &answered).value());
    QVERIFY(!answered);

    FirstInstance first(root.path());
    QVERIFY(first.said("PRIMARY"));
    SingleInstance client(root.path());
    // Larger than a socket buffer, so it arrives in pieces.
    const QByteArray command = QByteArray(300'000, 'x') + "end";
    const std::optional<QByteArray> answer = client.sendCommand(command, 5s, &answered).value();
    QVERIFY(answer);
    QVERIFY(answered);
    QCOMPARE(*answer, "did " + QByteArray::number(command.size()) + " bytes ending in end");
}

void SingleInstanceTest::lockOfACrashedInstanceIsTakenOver()
{
    QTemporaryDir root;
    FirstInstance first(root.path());
    QVERIFY(first.said("PRIMARY"));
    SingleInstance next(root.path());
    first.kill(); // SIGKILL: the lock file and the socket file stay behind
    QVERIFY(QFileInfo::exists(root.path() + QStringLiteral("/Trevalin.lock")));
    QVERIFY(QFileInfo::exists(next.serverName().value()));

    QCOMPARE(next.claim(SingleInstance::Serve::yes).value(), SingleInstance::Role::primary);
    // Secondary because the new socket answers, not because of the old lock.
    SingleInstance another(root.path());
    QCOMPARE(another.claim(SingleInstance::Serve::yes, 0ms).value(), SingleInstance::Role::secondary);
}

void SingleInstanceTest::frozenFirstInstanceDoesNotAnswer()
{
    QTemporaryDir root;
    FirstInstance first(root.path());
    QVERIFY(first.said("PRIMARY"));
    first.signal(SIGSTOP);

    SingleInstance second(root.path());
    QCOMPARE(second.claim(SingleInstance::Serve::yes).value(), SingleInstance::Role::secondary);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!second.activateFirstInstance(300ms));
    QVERIFY(clock.elapsed() < 3000);
    first.signal(SIGCONT);
}

// Deleting the data folder takes the lock file with it; the window that
// still runs is found through its socket, so a second launch does not run
// beside it.
void SingleInstanceTest::deletedFolderStillFindsTheWindow()
{
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/Trevalin");
    FirstInstance first(folder);
    QVERIFY(first.said("PRIMARY"));
    QVERIFY(QDir(folder).removeRecursively());

    SingleInstance second(folder);
    QCOMPARE(second.claim(SingleInstance::Serve::yes).value(), SingleInstance::Role::secondary);
    QVERIFY(second.activateFirstInstance(5s));
    QVERIFY(first.said("ACTIVATED"));
    // The lock it briefly took is not left behind as if someone held it.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Trevalin.lock")));
}

// A command holds the lock without serving: a claim waits for it, and is
// secondary only when the wait runs out.
void SingleInstanceTest::liveHolderIsWaitedFor()
{
    QTemporaryDir root;
    FirstInstance holder(root.path(), false);
    QVERIFY(holder.said("PRIMARY"));

    SingleInstance waiting(root.path());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(waiting.claim(SingleInstance::Serve::no, 300ms).value(), SingleInstance::Role::secondary);
    QVERIFY(clock.elapsed() >= 300);
    QVERIFY(waiting.lockOwner());
    QCOMPARE(waiting.lockOwner()->hostName, QSysInfo::machineHostName());

    // The holder ends while claim() waits. The clock starts before the
    // killer: a loaded machine may take a while to return from starting it.
    clock.restart();
    QVERIFY(QProcess::startDetached(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), QStringLiteral("sleep 0.3; kill %1").arg(holder.processId()) }));
    QCOMPARE(waiting.claim(SingleInstance::Serve::no, 10s).value(), SingleInstance::Role::primary);
    QVERIFY(clock.elapsed() >= 250);
}

void SingleInstanceTest::lockOfAnotherComputer_data()
{
    QTest::addColumn<QByteArray>("lockFile");
    QTest::addColumn<bool>("elsewhere");

    const QByteArray ourID = QSysInfo::machineUniqueId();
    const QByteArray ourHost = QSysInfo::machineHostName().toUtf8();
    // No process has this id: pid_max is at most 2^22.
    const QByteArray deadPid = "99999999";
    QTest::newRow("other host name, no machine id") << deadPid + "\ntrevalin\nelsewhere.example\n" << true;
    QTest::newRow("other machine id, our host name")
        << deadPid + "\ntrevalin\n" + ourHost + "\n0123456789abcdef0123456789abcdef\nboot\n"
        << true;
    QTest::newRow("our machine, process gone") << deadPid + "\ntrevalin\n" + ourHost + "\n" + ourID + "\n"
            + QSysInfo::bootUniqueId() + "\n" << false;
    QTest::newRow("our host name, process gone") << deadPid + "\ntrevalin\n" + ourHost + "\n" << false;
}

void SingleInstanceTest::lockOfAnotherComputer()
{
    QFETCH(QByteArray, lockFile);
    QFETCH(bool, elsewhere);
    QTemporaryDir root;
    QFile file(root.path() + QStringLiteral("/Trevalin.lock"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(lockFile);
    file.close();

    SingleInstance instance(root.path());
    if (!elsewhere) {
        // A process of this computer that is gone cannot be alive: taken over at once.
        QCOMPARE(instance.claim(SingleInstance::Serve::no, 0ms).value(), SingleInstance::Role::primary);
        return;
    }
    QCOMPARE(instance.claim(SingleInstance::Serve::yes, 0ms).value(), SingleInstance::Role::lockedElsewhere);
    QCOMPARE(instance.claim(SingleInstance::Serve::yes, 5s).value(),
        SingleInstance::Role::lockedElsewhere); // no wait for it
    const std::optional<SingleInstance::LockOwner> owner = instance.lockOwner();
    QVERIFY(owner);
    QCOMPARE(owner->processID, 99999999);
    QCOMPARE(owner->application, QStringLiteral("trevalin"));
    QVERIFY(owner->since.isValid());
    // Untouched until the user says so.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), lockFile);
    file.close();

    QCOMPARE(instance.takeOverLock(SingleInstance::Serve::yes).value(), SingleInstance::Role::primary);
    SingleInstance second(root.path());
    QCOMPARE(second.claim(SingleInstance::Serve::yes, 0ms).value(), SingleInstance::Role::secondary);
}

// What a crash or a power cut leaves in the lock file is no lock: only a
// process that holds it is. A file no process holds is taken over at once,
// whatever it says (unless it names another computer); one a live process of
// this computer holds is waited for, whatever it says.
void SingleInstanceTest::lockFileLeftBehind_data()
{
    QTest::addColumn<QByteArray>("lockFile");
    QTest::addColumn<bool>("heldByALiveProcess");

    const QByteArray ourHost = QSysInfo::machineHostName().toUtf8();
    const QByteArray ourID = QSysInfo::machineUniqueId();
    const QByteArray livePid = QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray whole = "4242\ntrevalin\n" + ourHost + "\n" + ourID + "\nboot\n";
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("cut in the process id") << QByteArray("42") << false;
    QTest::newRow("cut in the host name") << whole.left(whole.indexOf(ourHost) + 2) << false;
    QTest::newRow("cut at a line's end before the host") << QByteArray("4242\ntrevalin\n") << false;
    QTest::newRow("cut JSON") << QByteArray(R"({"pid": 4242, "host": "ho)") << false;
    QTest::newRow("garbage") << QByteArray("\x00\xff\xfe garbage\n\n\n\n", 12) << false;
    QTest::newRow("no host name, another machine id")
        << QByteArray("4242\ntrevalin\n\n0123456789abcdef0123456789abcdef\nboot\n") << false;
    QTest::newRow("whole, process gone") << "99999999\ntrevalin\n" + ourHost + "\n" + ourID
            + "\nboot\n" << false;
    // After a restart another process may have the number the file names.
    QTest::newRow("whole, its process id now another process's") << livePid + "\ntrevalin\n" + ourHost + "\n"
            + ourID + "\nboot\n" << false;
    QTest::newRow("empty, held by a live process") << QByteArray() << true;
    QTest::newRow("cut, held by a live process") << QByteArray("42") << true;
    QTest::newRow("whole, held by a live process") << QByteArray("as its holder wrote it") << true;
}

void SingleInstanceTest::lockFileLeftBehind()
{
    QFETCH(QByteArray, lockFile);
    QFETCH(bool, heldByALiveProcess);
    QTemporaryDir root;
    const QString path = root.path() + QStringLiteral("/Trevalin.lock");
    std::optional<FirstInstance> holder;
    if (heldByALiveProcess) {
        holder.emplace(root.path(), false);
        QVERIFY(holder->said("PRIMARY"));
    }
    if (lockFile != "as its holder wrote it") {
        // Rewritten in place: the holder keeps its hold on the file.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QCOMPARE(file.write(lockFile), lockFile.size());
    }

    SingleInstance instance(root.path());
    // Never a computer without a name.
    const std::optional<SingleInstance::LockOwner> owner = instance.lockOwner();
    QVERIFY(!owner || !owner->hostName.isEmpty());
    QElapsedTimer clock;
    clock.start();
    if (!heldByALiveProcess) {
        // A wait as long as a command's would be: none of it is used.
        QCOMPARE(instance.claim(SingleInstance::Serve::no, 30s).value(), SingleInstance::Role::primary);
        QVERIFY2(clock.elapsed() < 5'000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(instance.lockOwner()->processID, QCoreApplication::applicationPid());
        SingleInstance second(root.path());
        QCOMPARE(second.claim(SingleInstance::Serve::no, 0ms).value(), SingleInstance::Role::secondary);
        return;
    }
    QCOMPARE(instance.claim(SingleInstance::Serve::no, 300ms).value(), SingleInstance::Role::secondary);
    QVERIFY(clock.elapsed() >= 300);
    // Nor does the user's word take it from a live process.
    QCOMPARE(instance.takeOverLock(SingleInstance::Serve::no, 0ms).value(), SingleInstance::Role::secondary);
    holder->kill();
    clock.restart();
    QCOMPARE(instance.claim(SingleInstance::Serve::no, 30s).value(), SingleInstance::Role::primary);
    QVERIFY2(clock.elapsed() < 5'000, qPrintable(QString::number(clock.elapsed())));
}

void SingleInstanceTest::foldersAreIndependent()
{
    QTemporaryDir root;
    SingleInstance one(root.path() + QStringLiteral("/one"));
    SingleInstance two(root.path() + QStringLiteral("/two"));
    QCOMPARE(one.claim(SingleInstance::Serve::yes).value(), SingleInstance::Role::primary);
    QCOMPARE(two.claim(SingleInstance::Serve::yes).value(), SingleInstance::Role::primary);
    QVERIFY(one.serverName().value() != two.serverName().value());
    // Spellings of one folder are one folder.
    SingleInstance again(root.path() + QStringLiteral("/one/../one/"));
    QCOMPARE(again.serverName().value(), one.serverName().value());
    QCOMPARE(again.claim(SingleInstance::Serve::yes, 0ms).value(), SingleInstance::Role::secondary);
}

void SingleInstanceTest::folderThatCannotBeCreated()
{
    QTemporaryDir root;
    QFile file(root.path() + QStringLiteral("/plain-file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    SingleInstance instance(file.fileName() + QStringLiteral("/Trevalin"));
    const TrevalinResult<SingleInstance::Role> claimed = instance.claim(SingleInstance::Serve::yes);
    QVERIFY(!claimed);
    QVERIFY2(claimed.error().inEnglish().contains(QStringLiteral("plain-file")),
        qPrintable(claimed.error().inEnglish()));
}

// The socket goes only into a runtime folder that no other user can write in
// or point elsewhere; any other gives way to a private one, where both sides
// still meet.
void SingleInstanceTest::runtimeFolderMustBePrivate_data()
{
    QTest::addColumn<QString>("runtime"); // a mode, "another user's", "link", "relative" or "unset"
    QTest::addColumn<bool>("used");

    QTest::newRow("private") << u"0700"_s << true;
    QTest::newRow("private, setgid") << u"2700"_s << true;
    QTest::newRow("open to all") << u"0777"_s << false;
    QTest::newRow("open to all, sticky") << u"1777"_s << false;
    QTest::newRow("readable by all") << u"0755"_s << false;
    QTest::newRow("open to the group") << u"0770"_s << false;
    QTest::newRow("another user's") << u"another user's"_s << false;
    QTest::newRow("link to a private folder") << u"link"_s << false;
    QTest::newRow("relative") << u"relative"_s << false;
    QTest::newRow("unset") << u"unset"_s << false;
}

void SingleInstanceTest::runtimeFolderMustBePrivate()
{
    QFETCH(QString, runtime);
    QFETCH(bool, used);
    if (runtime == u"another user's"_s && ::geteuid() != 0)
        QSKIP("only root can give a folder to another user");

    QTemporaryDir scratch;
    const auto restoreWorkingFolder = qScopeGuard([folder = QDir::currentPath()] {
        QDir::setCurrent(folder);
    });
    const QString candidate = scratch.path() + u"/runtime"_s;
    const QByteArray name = QFile::encodeName(candidate);
    const OpenFolder temporary;
    EnvironmentGuard environment;
    environment.set("TMPDIR", temporary.path());
    environment.set("XDG_RUNTIME_DIR", candidate);
    if (runtime == u"link"_s) {
        QVERIFY(QDir().mkdir(candidate + u"-real"_s));
        QVERIFY(::chmod(QFile::encodeName(candidate + u"-real"_s).constData(), 0700) == 0);
        QVERIFY(QFile::link(candidate + u"-real"_s, candidate));
    } else if (runtime == u"relative"_s) {
        environment.set("XDG_RUNTIME_DIR", u"runtime"_s);
        // A private folder the relative name could mean.
        QVERIFY(QDir::setCurrent(scratch.path()));
        QVERIFY(QDir().mkdir(candidate));
        QVERIFY(::chmod(name.constData(), 0700) == 0);
    } else if (runtime == u"unset"_s) {
        environment.set("XDG_RUNTIME_DIR", {});
    } else {
        QVERIFY(QDir().mkdir(candidate));
        const bool foreign = runtime == u"another user's"_s;
        QVERIFY(::chmod(name.constData(), foreign ? 0700 : runtime.toUInt(nullptr, 8)) == 0);
        if (foreign)
            QVERIFY(::chown(name.constData(), OtherUser::id, OtherUser::id) == 0);
    }
    const FolderState before = folderState(candidate);

    SingleInstance window(scratch.path() + u"/Trevalin"_s);
    const QString folder = QFileInfo(window.serverName().value()).path();
    if (used) {
        QCOMPARE(folder, candidate);
    } else {
        QVERIFY2(privateFolders(temporary.path()).contains(folder), qPrintable(folder));
        const FolderState made = folderState(folder);
        QVERIFY(S_ISDIR(made.mode));
        QCOMPARE(made.mode & 0777, mode_t(0700));
        QCOMPARE(made.owner, ::geteuid());
    }
    QCOMPARE(window.claim(SingleInstance::Serve::yes).value(), SingleInstance::Role::primary);
    QVERIFY(QFileInfo::exists(window.serverName().value()));
    SingleInstance later(scratch.path() + u"/Trevalin"_s);
    QCOMPARE(later.serverName().value(), window.serverName().value());
    QCOMPARE(later.claim(SingleInstance::Serve::yes, 0ms).value(), SingleInstance::Role::secondary);
    // A folder not used is left as it was.
    if (!used)
        QCOMPARE(folderState(candidate), before);
}

// Without a runtime folder (cron) the private folder's name can be taken
// before Trevalin makes it. What is there is refused and left alone: a
// command says why it cannot reach the window, and the window still opens,
// keeping the folder to itself through the lock.
void SingleInstanceTest::privateFolderTakenFirst_data()
{
    QTest::addColumn<QString>("taken"); // "another user's", a mode, "link" or "file"
    QTest::addColumn<QString>("reason");

    QTest::newRow("another user's") << u"another user's"_s << u"it belongs to another user (user ID 65534)"_s;
    QTest::newRow("open to all")
        << u"0777"_s << u"other users have access to it (mode 0777 instead of 0700)"_s;
    QTest::newRow("open to all, sticky")
        << u"1777"_s << u"other users have access to it (mode 1777 instead of 0700)"_s;
    QTest::newRow("link to a private folder") << u"link"_s << u"it is a symbolic link"_s;
    QTest::newRow("a file") << u"file"_s << u"it is not a folder"_s;
}

void SingleInstanceTest::privateFolderTakenFirst()
{
    QFETCH(QString, taken);
    QFETCH(QString, reason);
    if (sessionFolderExists())
        QSKIP("this user's session folder in /run/user is used before a private one");
    if (taken == u"another user's"_s && ::geteuid() != 0)
        QSKIP("only root can give a folder to another user");

    const OpenFolder temporary;
    QTemporaryDir elsewhere;
    EnvironmentGuard environment;
    environment.set("TMPDIR", temporary.path());
    environment.set("XDG_RUNTIME_DIR", {});
    const QString folder = privateFolders(temporary.path()).constLast();
    const QByteArray name = QFile::encodeName(folder);
    if (taken == u"link"_s) {
        QVERIFY(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0700) == 0);
        QVERIFY(QFile::link(elsewhere.path(), folder));
    } else if (taken == u"file"_s) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkdir(folder));
        const bool foreign = taken == u"another user's"_s;
        QVERIFY(::chmod(name.constData(), foreign ? 0700 : taken.toUInt(nullptr, 8)) == 0);
        if (foreign)
            QVERIFY(::chown(name.constData(), OtherUser::id, OtherUser::id) == 0);
    }
    const FolderState before = folderState(folder);
    const FolderState beforeElsewhere = folderState(elsewhere.path());

    QTemporaryDir root;
    SingleInstance window(root.path());
    QVERIFY(!window.serverName());
    const QString expected
        = u"The folder “%1”, where commands meet Trevalin's window, cannot be used: %2."_s.arg(folder,
            reason);
    QCOMPARE(window.serverName().error().inEnglish(), expected);

    SingleInstance command(root.path());
    bool answered = true;
    const TrevalinResult<std::optional<QByteArray>> sent = command.sendCommand("mark Writing", 1s, &answered);
    QVERIFY(!sent);
    QCOMPARE(sent.error(), window.serverName().error());
    QVERIFY(!answered);
    QVERIFY(!command.activateFirstInstance(1s));

    QCOMPARE(window.claim(SingleInstance::Serve::yes, 0ms).value(), SingleInstance::Role::primary);
    QCOMPARE(command.claim(SingleInstance::Serve::no, 0ms).value(), SingleInstance::Role::secondary);
    QCOMPARE(folderState(folder), before);
    QCOMPARE(folderState(elsewhere.path()), beforeElsewhere);
}

// Only this user's processes can reach the socket's folder; should another
// user's listener sit at the socket's name all the same, it is not taken for
// the window: a command is not handed to it and a window claims the folder.
void SingleInstanceTest::listenerOfAnotherUserIsNoWindow()
{
    if (const std::optional<QString> why = OtherUser::unavailable())
        QSKIP(qPrintable(*why));
    QTemporaryDir root;
    SingleInstance command(root.path());
    const QString socket = command.serverName().value();

    const OpenFolder open;
    OtherUser stranger;
    stranger.squat(OtherUser::Squat::name, open.path() + u"/listening"_s, "done");
    QCOMPARE(stranger.nextLine(), "LISTENING");
    // Put in place by root, as no other user could.
    QVERIFY(::rename(QFile::encodeName(open.path() + u"/listening"_s).constData(),
                QFile::encodeName(socket).constData())
        == 0);

    bool answered = true;
    const TrevalinResult<std::optional<QByteArray>> sent
        = command.sendCommand("note Writing secret", 5s, &answered);
    QVERIFY(!sent);
    QCOMPARE(sent.error().inEnglish(),
        u"“%1” is answered by a process of another user (user ID 65534), not by Trevalin's window."_s.arg(
            socket));
    QVERIFY(!answered);
    QVERIFY(!command.activateFirstInstance(5s));

    SingleInstance window(root.path());
    QCOMPARE(window.claim(SingleInstance::Serve::yes, 0ms).value(), SingleInstance::Role::primary);
    SingleInstance later(root.path());
    QCOMPARE(later.claim(SingleInstance::Serve::yes, 0ms).value(), SingleInstance::Role::secondary);
    QVERIFY2(!stranger.finish().contains("REQUEST"), "the stranger heard a request");
}

// The window answers only its own user, even one who found a way to its socket.
void SingleInstanceTest::launchOfAnotherUserIsTurnedAway()
{
    if (const std::optional<QString> why = OtherUser::unavailable())
        QSKIP(qPrintable(*why));
    QTemporaryDir root;
    FirstInstance first(root.path());
    QVERIFY(first.said("PRIMARY"));
    SingleInstance ours(root.path());

    // The socket's folder keeps other users out; this door, opened by root,
    // lets one through to the socket itself.
    const OpenFolder open;
    const QByteArray door = QFile::encodeName(open.path() + u"/door"_s);
    QVERIFY(::link(QFile::encodeName(ours.serverName().value()).constData(), door.constData()) == 0);
    QVERIFY(::chmod(door.constData(), 0777) == 0);
    OtherUser stranger;
    stranger.knock(QFile::decodeName(door));
    QCOMPARE(stranger.nextLine(), "DROPPED");

    // This user's launch is the first the window hears of.
    QVERIFY(ours.activateFirstInstance(5s));
    QVERIFY(first.said("ACTIVATED"));
    QVERIFY2(!first.output().contains("ACTIVATED 2"), first.output().constData());
}

// The child of FirstInstance: claims the folder, reports every activation
// and answers commands with their size.
static int holdFolder(const QString &folder, bool serve)
{
    SingleInstance instance(folder);
    const TrevalinResult<SingleInstance::Role> claimed
        = instance.claim(serve ? SingleInstance::Serve::yes : SingleInstance::Serve::no);
    if (!claimed || claimed.value() != SingleInstance::Role::primary) {
        std::printf("NOT PRIMARY\n");
        return 1;
    }
    int activations = 0;
    QObject::connect(&instance, &SingleInstance::activationRequested, &instance, [&activations] {
        ++activations;
        if (activations == 1)
            std::printf("ACTIVATED\n");
        else
            std::printf("ACTIVATED %d\n", activations);
        std::fflush(stdout);
    });
    instance.setCommandHandler([](const QByteArray &command) {
        return "did " + QByteArray::number(command.size()) + " bytes ending in " + command.right(3);
    });
    std::printf("PRIMARY\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (const std::optional<int> exit = OtherUser::runIfAsked(argc, argv))
        return *exit;
    if (argc == 4 && QString::fromLocal8Bit(argv[1]) == holdArgument)
        return holdFolder(QString::fromLocal8Bit(argv[2]),
            QString::fromLocal8Bit(argv[3]) == QLatin1String("serve"));
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
