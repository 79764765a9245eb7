// A second launch for the same application folder must not work on the
// files beside the first: it finds the folder taken and asks the first
// instance to come forward, or hands it a command. The first instance runs
// as a child process.
#include "platform/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

using namespace std::chrono_literals;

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

} // namespace

class SingleInstanceTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstClaimHoldsTheFolder();
    void secondLaunchBringsTheFirstForward();
    void commandsReachTheWindow();
    void lockOfACrashedInstanceIsTakenOver();
    void frozenFirstInstanceDoesNotAnswer();
    void deletedFolderStillFindsTheWindow();
    void liveHolderIsWaitedFor();
    void lockOfAnotherComputer_data();
    void lockOfAnotherComputer();
    void foldersAreIndependent();
    void folderThatCannotBeCreated();
};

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
        QVERIFY(QFileInfo::exists(first.serverName()));
        QVERIFY(!first.serverName().startsWith(root.path()));

        SingleInstance second(folder);
        QCOMPARE(second.claim(SingleInstance::Serve::yes, 0ms).value(), SingleInstance::Role::secondary);
    }
    // The lock and the socket go with their holder.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Trevalin.lock")));
    SingleInstance later(folder);
    QVERIFY(!QFileInfo::exists(later.serverName()));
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
    QVERIFY(!nobody.sendCommand("anything", 1s, &answered));
    QVERIFY(!answered);

    FirstInstance first(root.path());
    QVERIFY(first.said("PRIMARY"));
    SingleInstance client(root.path());
    // Larger than a socket buffer, so it arrives in pieces.
    const QByteArray command = QByteArray(300'000, 'x') + "end";
    const std::optional<QByteArray> answer = client.sendCommand(command, 5s, &answered);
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
    QVERIFY(QFileInfo::exists(next.serverName()));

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

void SingleInstanceTest::foldersAreIndependent()
{
    QTemporaryDir root;
    SingleInstance one(root.path() + QStringLiteral("/one"));
    SingleInstance two(root.path() + QStringLiteral("/two"));
    QCOMPARE(one.claim(SingleInstance::Serve::yes).value(), SingleInstance::Role::primary);
    QCOMPARE(two.claim(SingleInstance::Serve::yes).value(), SingleInstance::Role::primary);
    QVERIFY(one.serverName() != two.serverName());
    // Spellings of one folder are one folder.
    SingleInstance again(root.path() + QStringLiteral("/one/../one/"));
    QCOMPARE(again.serverName(), one.serverName());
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
    if (argc == 4 && QString::fromLocal8Bit(argv[1]) == holdArgument)
        return holdFolder(QString::fromLocal8Bit(argv[2]),
            QString::fromLocal8Bit(argv[3]) == QLatin1String("serve"));
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
