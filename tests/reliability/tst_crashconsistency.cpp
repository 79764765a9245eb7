// Every change is on disk before the click returns: a process that saves
// after every edit is killed with SIGKILL at random moments, a few hundred
// times, and after each kill the files must read, and after the next start
// (which replays the change journal into them) hold every acknowledged edit
// (only the one in flight may be missing). Most runs journal their edits and
// rewrite the files later, as the application does, so kills land between
// the journal record and the rewrite, and in the rewrite itself.
#include "crashworkload.h"

#include "core/trevalinstore.h"
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "files/saferecovery.h"
#include "platform/localfilesystem.h"
#include "platform/trevalinappinfo.h"
#include "platform/trevalinclock.h"
#include "platform/trevalindevicesettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using CrashWorkload::State;

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The edits a killed run acknowledged, and the one it had begun.
struct RunOutput
{
    bool ready = false;
    qint64 lastBegun = -1;
    qint64 lastAcknowledged = -1;
    QByteArray failure;
};

RunOutput readOutput(const QByteArray &output)
{
    RunOutput run;
    for (const QByteArray &line : output.split('\n')) {
        if (line == "READY")
            run.ready = true;
        else if (line.startsWith("BEGIN "))
            run.lastBegun = line.mid(6).toLongLong();
        else if (line.startsWith("ACK "))
            run.lastAcknowledged = line.mid(4).toLongLong();
        else if (line.startsWith("FAILED"))
            run.failure = line;
    }
    return run;
}

// Names beside the two files that are neither of them, their backups nor the journal.
QStringList leftoversIn(const QString &folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        .filter(QRegularExpression(
            QStringLiteral("^(?!((Trevalin\\.md|TrevalinConfig\\.md)(\\.backup)?|Journal)$)")));
}

QStringList journalSegmentsIn(const QString &folder)
{
    return QDir(folder + QStringLiteral("/Journal")).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class CrashConsistencyTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void acknowledgedEditsSurviveKills();

private:
    TrevalinStoreEnvironment shadowEnvironment(const QString &folder) const;
};

TrevalinStoreEnvironment CrashConsistencyTest::shadowEnvironment(const QString &folder) const
{
    TrevalinStoreEnvironment environment;
    environment.fileSystem = std::make_shared<LocalFileSystem>();
    environment.deviceSettings = std::make_shared<InMemoryDeviceSettings>();
    environment.appInfo = std::make_shared<StaticAppInfo>();
    environment.clock = std::make_shared<SettableClock>(CrashWorkload::today());
    environment.applicationFolder = folder;
    environment.homeFolder = folder;
    auto appInfo = std::make_shared<StaticAppInfo>();
    // Port 9 on loopback refuses at once: the copy refresh never leaves the machine.
    appInfo->info.insert(QStringLiteral("TrevalinCopyURL"),
        QStringLiteral("http://127.0.0.1:9/copy/en.json"));
    environment.appInfo = appInfo;
    return environment;
}

void CrashConsistencyTest::acknowledgedEditsSurviveKills()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.path() + QStringLiteral("/app");
    const QString dataPath = folder + QStringLiteral("/Trevalin.md");
    const QString configPath = folder + QStringLiteral("/TrevalinConfig.md");
    QVERIFY(CrashWorkload::writeInitialFiles(folder));

    // TREVALIN_CRASH_KILLS and TREVALIN_CRASH_SEED repeat or lengthen a run;
    // a number of kills asked for is done in full, however long it takes.
    const bool killsRequested = qEnvironmentVariableIsSet("TREVALIN_CRASH_KILLS");
    const int wantedKills = killsRequested ? qEnvironmentVariableIntValue("TREVALIN_CRASH_KILLS") : 300;
    const quint32 seed = qEnvironmentVariableIsSet("TREVALIN_CRASH_SEED")
        ? quint32(qEnvironmentVariableIntValue("TREVALIN_CRASH_SEED"))
        : QRandomGenerator::global()->generate();
    qInfo("crash seed %u (set TREVALIN_CRASH_SEED to repeat)", seed);
    QRandomGenerator random(seed);
    // Without a request, slow builds (sanitizers) stop at the time budget, but
    // never below a hundred kills.
    constexpr qint64 budgetMilliseconds = 90'000;
    constexpr int minimumKills = 100;
    const auto withinBudget = [&](qint64 elapsedMilliseconds, int done) {
        return killsRequested || done < minimumKills || elapsedMilliseconds < budgetMilliseconds;
    };

    int kills = 0;
    int killedDuringStartUp = 0;
    int killedMidEdit = 0;
    int midEditAlreadyOnDisk = 0;
    int killsWithJournalAhead = 0; // acknowledged edits only in the journal when killed
    int journalRuns = 0;
    int tornRecords = 0; // an in-flight record cut by the kill, kept aside at the start
    qint64 acknowledged = 0;
    QElapsedTimer elapsed;
    elapsed.start();

    int mostLeftovers = 0;
    while (kills < wantedKills && withinBudget(elapsed.elapsed(), kills)) {
        // The state this run starts from is whatever the last one left.
        const TrevalinResult<TrevalinDocument> baseDocument = parseDataMarkdown(readBytes(dataPath));
        const TrevalinResult<TrevalinConfig> baseConfig = parseConfigurationMarkdown(readBytes(configPath));
        QVERIFY(baseDocument && baseConfig);
        const State base { baseDocument.value(), baseConfig.value() };

        const quint64 runSeed = random.bounded(1'000'000u);
        // One run in five writes the files on every edit as before; the others
        // journal and rewrite at once (kills in the rewrite) or a second later
        // (kills between the journal and the rewrite).
        QStringList arguments { folder, QString::number(runSeed) };
        const quint32 mode = random.bounded(5u);
        if (mode > 0) {
            arguments.append(QString::number(mode == 1 ? 0 : mode == 2 ? 3 : 1000));
            ++journalRuns;
        }
        QProcess driver;
        driver.start(QStringLiteral(TREVALIN_CRASH_DRIVER), arguments);
        QVERIFY2(driver.waitForStarted(), qPrintable(driver.errorString()));

        // One kill in ten lands while the process is still starting and loading.
        const bool duringStartUp = random.bounded(10) == 0;
        QByteArray output;
        if (!duringStartUp) {
            QElapsedTimer wait;
            wait.start();
            while (!output.contains("READY\n") && wait.elapsed() < 20'000
                && driver.state() == QProcess::Running) {
                driver.waitForReadyRead(100);
                output += driver.readAllStandardOutput();
            }
            QVERIFY2(output.contains("READY\n"), output.constData());
        }
        // A random moment to kill a real process: what the test is about, not a wait for something.
        QThread::usleep(random.bounded(duringStartUp ? 40'000u : 30'000u));
        driver.kill();
        QVERIFY(driver.waitForFinished(20'000));
        output += driver.readAllStandardOutput();
        const RunOutput run = readOutput(output);
        QVERIFY2(run.failure.isEmpty(), run.failure.constData());
        QVERIFY2(driver.exitStatus() == QProcess::CrashExit,
            qPrintable(QStringLiteral("the driver ended by itself: %1 %2")
                           .arg(QString::fromUtf8(output.right(500)),
                               QString::fromUtf8(driver.readAllStandardError()))));
        ++kills;
        killedDuringStartUp += run.ready ? 0 : 1;
        acknowledged += run.lastAcknowledged + 1;

        // The files must read as they are; a restore from the backup would
        // already be a lost edit in this run, since every save completed.
        const TrevalinResult<TrevalinDocument> document = parseDataMarkdown(readBytes(dataPath));
        const TrevalinResult<TrevalinConfig> config = parseConfigurationMarkdown(readBytes(configPath));
        QVERIFY2(document,
            qPrintable(QStringLiteral("kill %1: the data file does not read: %2")
                           .arg(kills)
                           .arg(document ? QString() : document.error().inEnglish())));
        QVERIFY2(config, qPrintable(QStringLiteral("kill %1: the configuration does not read").arg(kills)));
        for (const QString &backup : { backupPath(dataPath), backupPath(configPath) }) {
            if (!QFileInfo::exists(backup))
                continue;
            const QByteArray bytes = readBytes(backup);
            QVERIFY2(backup.contains(QStringLiteral("Config"))
                    ? parseConfigurationMarkdown(bytes).ok()
                    : parseDataMarkdown(bytes).ok(),
                qPrintable(QStringLiteral("kill %1: %2 does not read").arg(kills).arg(backup)));
        }
        // A killed save leaves at most its own temporary names, of the kinds a start clears.
        const QStringList leftovers = leftoversIn(folder);
        mostLeftovers = std::max(mostLeftovers, int(leftovers.size()));
        QVERIFY2(leftovers.size() <= 2, qPrintable(leftovers.join(u' ')));
        const QStringList strangers
            = QDir(folder)
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .filter(QRegularExpression(QStringLiteral(
                      "^(?!(Trevalin\\.md|TrevalinConfig\\.md)(\\.backup)?"
                      "(\\.save-[0-9a-f]{16}|\\.link-[0-9a-f]{1,8})?$|Journal$)")));
        QVERIFY2(strangers.isEmpty(), qPrintable(strangers.join(u' ')));
        // What a start sees: the journal replayed into the files, which are
        // then rewritten and the journal emptied.
        const State filesAlone { document.value(), config.value() };
        QByteArray journalText; // for a failure message
        for (const QString &segment : journalSegmentsIn(folder))
            journalText += segment.toUtf8() + ": "
                + readBytes(folder + QStringLiteral("/Journal/") + segment).left(3000) + '\n';
        std::optional<QString> restartNotice;
        {
            TrevalinStoreEnvironment environment = shadowEnvironment(folder);
            TrevalinStore restart(std::nullopt, std::nullopt, true, environment);
            restartNotice = restart.errors().message();
        }
        QVERIFY2(journalSegmentsIn(folder).isEmpty(), qPrintable(journalSegmentsIn(folder).join(u' ')));
        // A kill can cut a long record in the middle of its write: only the
        // edit in flight may be torn, and it is kept aside, not applied.
        const QString damaged = folder + QStringLiteral("/Journal/Damaged");
        QCOMPARE(restartNotice.has_value(), QFileInfo::exists(damaged));
        if (restartNotice) {
            QVERIFY2(restartNotice->contains(QStringLiteral("change journal"))
                    && run.lastBegun > run.lastAcknowledged,
                qPrintable(*restartNotice));
            ++tornRecords;
            QVERIFY(QDir(damaged).removeRecursively());
        }
        const TrevalinResult<TrevalinDocument> replayedDocument = parseDataMarkdown(readBytes(dataPath));
        const TrevalinResult<TrevalinConfig> replayedConfig
            = parseConfigurationMarkdown(readBytes(configPath));
        QVERIFY(replayedDocument && replayedConfig);
        const State onDisk { replayedDocument.value(), replayedConfig.value() };
        killsWithJournalAhead += onDisk == filesAlone ? 0 : 1;

        // Replay the run in memory: after the last acknowledged edit, and
        // after the one that was in flight.
        TrevalinStore shadow(base.document, base.config, false, shadowEnvironment(folder));
        for (qint64 step = 0; step <= run.lastAcknowledged; ++step)
            CrashWorkload::apply(shadow, runSeed, step);
        const State acknowledgedState { shadow.document(), shadow.config() };
        const bool inFlight = run.lastBegun > run.lastAcknowledged;
        QVERIFY2(!restartNotice || onDisk == acknowledgedState,
            qPrintable(QStringLiteral("kill %1: a torn record was applied").arg(kills)));
        if (onDisk == acknowledgedState) {
            killedMidEdit += inFlight ? 1 : 0;
            continue;
        }
        QVERIFY2(inFlight,
            qPrintable(
                QStringLiteral("kill %1 (run seed %2): the files do not hold acknowledged edit %3")
                    .arg(kills)
                    .arg(runSeed)
                    .arg(run.lastAcknowledged)));
        CrashWorkload::apply(shadow, runSeed, run.lastBegun);
        const State inFlightState { shadow.document(), shadow.config() };
        QVERIFY2(onDisk == inFlightState,
            qPrintable(
                QStringLiteral("kill %1 (run seed %2, %3): the files hold neither edit %4 nor edit %5; %6")
                    .arg(kills)
                    .arg(runSeed)
                    .arg(arguments.mid(2).join(u' '))
                    .arg(run.lastAcknowledged)
                    .arg(run.lastBegun)
                    .arg(CrashWorkload::differences(onDisk, acknowledgedState)
                        + QStringLiteral("; the files alone: ")
                        + CrashWorkload::differences(filesAlone, acknowledgedState)
                        + QStringLiteral("; journal: ") + QString::fromUtf8(journalText))));
        ++killedMidEdit;
        ++midEditAlreadyOnDisk;
    }

    // Nothing was ever found damaged, so nothing was archived.
    const QStringList archives = QDir(folder).entryList({ QStringLiteral("*corrupt-*") }, QDir::Files);
    QVERIFY2(archives.isEmpty(), qPrintable(archives.join(u' ')));

    // What killed saves left behind is cleared at the next start, and nothing else is there.
    const QStringList leftoversAfterTheLastKill = leftoversIn(folder);
    LocalFileSystem fileSystem;
    QVERIFY(loadDocumentWithRecovery(dataPath, fileSystem));
    QVERIFY(loadConfigurationWithRecovery(configPath, fileSystem));
    const QStringList leftoversAfterAStart = leftoversIn(folder);
    QVERIFY2(leftoversAfterAStart.isEmpty(), qPrintable(leftoversAfterAStart.join(u' ')));

    qInfo("%d kills of %d requested%s in %.1f s (%d of the runs journalled): %d during start-up, %d in the "
          "middle "
          "of an edit (%d of those already on disk, %d torn in the journal), %d with edits in the journal "
          "only, %lld edits acknowledged, "
          "none lost; at most %d temporary files left by a killed save (%lld after the last), none after the "
          "next start",
        kills, wantedKills, killsRequested ? "" : " (or as many as 90 s allow)",
        double(elapsed.elapsed()) / 1000.0, journalRuns, killedDuringStartUp, killedMidEdit,
        midEditAlreadyOnDisk, tornRecords, killsWithJournalAhead, acknowledged,
        std::max(mostLeftovers, int(leftoversAfterTheLastKill.size())),
        qint64(leftoversAfterTheLastKill.size()));
    // Without kills between the journal and the rewrite this would test nothing new.
    QVERIFY(killsWithJournalAhead > 0);
    if (killsRequested)
        QCOMPARE(kills, wantedKills);
    else
        QVERIFY(kills >= std::min(wantedKills, minimumKills));
}

QTEST_GUILESS_MAIN(CrashConsistencyTest)
#include "tst_crashconsistency.moc"
