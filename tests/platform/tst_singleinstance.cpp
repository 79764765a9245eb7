// A second launch for the same application folder must not work on the
// files beside the first: it finds the folder taken and asks the first
// instance to come forward. The first instance runs as a child process.
#include "platform/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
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
    explicit FirstInstance(const QString &folder)
    {
        m_process.start(QCoreApplication::applicationFilePath(), { holdArgument, folder });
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
    void lockOfACrashedInstanceIsTakenOver();
    void frozenFirstInstanceDoesNotAnswer();
    void foldersAreIndependent();
    void leftoverRequestIsNotAnActivation();
    void folderThatCannotBeCreated();
};

void SingleInstanceTest::firstClaimHoldsTheFolder()
{
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/new/Trevalin");
    {
        SingleInstance first(folder);
        QCOMPARE(first.claim().value(), SingleInstance::Role::primary);
        QVERIFY(QFileInfo::exists(first.lockFilePath()));
        QCOMPARE(first.claim().value(), SingleInstance::Role::primary); // asking again changes nothing

        SingleInstance second(folder);
        QCOMPARE(second.claim().value(), SingleInstance::Role::secondary);
    }
    // The lock goes with its holder.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Trevalin.lock")));
    SingleInstance later(folder);
    QCOMPARE(later.claim().value(), SingleInstance::Role::primary);
}

void SingleInstanceTest::secondLaunchBringsTheFirstForward()
{
    QTemporaryDir root;
    FirstInstance first(root.path());
    QVERIFY(first.said("PRIMARY"));

    SingleInstance second(root.path());
    QCOMPARE(second.claim().value(), SingleInstance::Role::secondary);
    QVERIFY(second.activateFirstInstance(5s));
    QVERIFY2(first.said("ACTIVATED"), first.output().constData());
    QVERIFY(!QFileInfo::exists(second.requestFilePath()));

    // Every later launch is answered, not just the first.
    SingleInstance third(root.path());
    QCOMPARE(third.claim().value(), SingleInstance::Role::secondary);
    QVERIFY(third.activateFirstInstance(5s));
    QVERIFY(first.said("ACTIVATED 2"));
}

void SingleInstanceTest::lockOfACrashedInstanceIsTakenOver()
{
    QTemporaryDir root;
    FirstInstance first(root.path());
    QVERIFY(first.said("PRIMARY"));
    first.kill(); // SIGKILL: the lock file stays behind
    QVERIFY(QFileInfo::exists(root.path() + QStringLiteral("/Trevalin.lock")));

    SingleInstance next(root.path());
    QCOMPARE(next.claim().value(), SingleInstance::Role::primary);
    SingleInstance another(root.path());
    QCOMPARE(another.claim().value(), SingleInstance::Role::secondary);
}

void SingleInstanceTest::frozenFirstInstanceDoesNotAnswer()
{
    QTemporaryDir root;
    FirstInstance first(root.path());
    QVERIFY(first.said("PRIMARY"));
    first.signal(SIGSTOP);

    SingleInstance second(root.path());
    QCOMPARE(second.claim().value(), SingleInstance::Role::secondary);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!second.activateFirstInstance(300ms));
    QVERIFY(clock.elapsed() < 3000);
    // The request is withdrawn, so the thawed instance is not surprised by it.
    QVERIFY(!QFileInfo::exists(second.requestFilePath()));
    first.signal(SIGCONT);
    QVERIFY(!first.said("ACTIVATED", 500));
}

void SingleInstanceTest::foldersAreIndependent()
{
    QTemporaryDir root;
    SingleInstance one(root.path() + QStringLiteral("/one"));
    SingleInstance two(root.path() + QStringLiteral("/two"));
    QCOMPARE(one.claim().value(), SingleInstance::Role::primary);
    QCOMPARE(two.claim().value(), SingleInstance::Role::primary);
    // Spellings of one folder are one folder.
    SingleInstance again(root.path() + QStringLiteral("/one/../one/"));
    QCOMPARE(again.claim().value(), SingleInstance::Role::secondary);
}

void SingleInstanceTest::leftoverRequestIsNotAnActivation()
{
    QTemporaryDir root;
    QFile leftover(root.path() + QStringLiteral("/Trevalin.activate"));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    SingleInstance first(root.path());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    QCOMPARE(first.claim().value(), SingleInstance::Role::primary);
    QVERIFY(!QFileInfo::exists(leftover.fileName()));
    QTest::qWait(100);
    QCOMPARE(activations.size(), 0);

    // Files of the folder changing are no request either; a real one is.
    QFile data(root.path() + QStringLiteral("/Trevalin.md"));
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.write("saved");
    data.close();
    QTest::qWait(100);
    QCOMPARE(activations.size(), 0);
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    QTRY_COMPARE(activations.size(), 1);
    QVERIFY(!QFileInfo::exists(leftover.fileName()));
}

void SingleInstanceTest::folderThatCannotBeCreated()
{
    QTemporaryDir root;
    QFile file(root.path() + QStringLiteral("/plain-file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    SingleInstance instance(file.fileName() + QStringLiteral("/Trevalin"));
    const TrevalinResult<SingleInstance::Role> claimed = instance.claim();
    QVERIFY(!claimed);
    QVERIFY2(claimed.error().description.contains(QStringLiteral("plain-file")), qPrintable(claimed.error().description));
}

// The child of FirstInstance: claims the folder and reports every activation.
static int holdFolder(const QString &folder)
{
    SingleInstance instance(folder);
    const TrevalinResult<SingleInstance::Role> claimed = instance.claim();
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
    std::printf("PRIMARY\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == holdArgument)
        return holdFolder(QString::fromLocal8Bit(argv[2]));
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
