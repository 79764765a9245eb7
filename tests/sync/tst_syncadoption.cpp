// The sync coordinator against a store that cannot take what was merged: what
// the store still holds is not this computer's edit and is never logged.
#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"
#include "platform/localfilesystem.h"
#include "platform/trevalinclock.h"
#include "platform/trevalindevicesettings.h"
#include "support/manualtimers.h"
#include "sync/synccoordinator.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// Runs one coordinator over a real temporary folder with a peer log already in place, and stubs
// the store through the coordinator's callbacks.
class SyncAdoptionTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mergeTheStoreCannotTakeIsNeverLogged_data();
    void mergeTheStoreCannotTakeIsNeverLogged();
};

// The store either accepts the merged state or fails, and the same checks on the own log apply in
// both rows.
void SyncAdoptionTest::mergeTheStoreCannotTakeIsNeverLogged_data()
{
    QTest::addColumn<bool>("storeFails");
    QTest::newRow("the store takes the merge") << false;
    QTest::newRow("the store cannot take it") << true;
}

void SyncAdoptionTest::mergeTheStoreCannotTakeIsNeverLogged()
{
    QFETCH(bool, storeFails);
    QTemporaryDir root;
    const QString sync = root.path() + u"/sync"_s;
    const QUuid project = QUuid::createUuid();
    const QString object = u"project/"_s + uuidText(project);
    // The wall time of the peer's records is one second before the settable clock, so none of them
    // can be deferred as lying in the future.
    const auto clock = std::make_shared<SettableClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 30)));
    const qint64 wall = clock->nowMSecsSinceEpoch() - 1000;
    QByteArray peerLog;
    // Three records for one project, all with the same peer stamp: a name, a position and a day
    // note.
    for (const auto &[field, value] :
        QList<std::pair<QString, QJsonValue>> { { object + u"/name"_s, u"Theirs"_s },
            { object + u"/position"_s, 0 }, { object + u"/day/2026-12-13/note"_s, u"their note"_s } })
        peerLog += encodeSyncRecord(SyncRecord { field, value, HlcStamp { wall, 0, u"peer"_s }, {} });
    // Each computer's log lives at `Trevalin/<computer>/changes.jsonl` under the sync folder, and
    // the own log is looked up the same way below.
    QVERIFY(QDir().mkpath(sync + u"/Trevalin/peer"_s));
    QFile log(sync + u"/Trevalin/peer/changes.jsonl"_s);
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write(peerLog);
    log.close();

    SyncCoordinator::Environment environment;
    environment.deviceSettings = std::make_shared<InMemoryDeviceSettings>();
    environment.fileSystem = std::make_shared<LocalFileSystem>();
    environment.clock = clock;
    environment.timers = std::make_shared<ManualTimers>();
    environment.applicationFolder = root.path() + u"/app"_s;
    environment.conflictsFolder = root.path() + u"/app/Conflicts"_s;
    environment.hostName = u"here"_s;
    SyncCoordinator coordinator(environment, sync);
    TrevalinDocument document; // this computer holds nothing yet
    TrevalinConfig config = defaultConfiguration(root.path() + u"/app/Trevalin.md"_s);
    int offered = 0;
    coordinator.document = [&]() -> const TrevalinDocument & { return document; };
    coordinator.config = [&]() -> const TrevalinConfig & { return config; };
    // Counts each offer. When the store fails, `document` stays empty, which is exactly what must
    // not reach the own log.
    coordinator.adoptState = [&](const SyncedState &state) -> TrevalinResult<void> {
        ++offered;
        if (storeFails)
            return TrevalinError(u"error.file.write"_s);
        document.projects = state.projects;
        return {};
    };
    coordinator.start();
    coordinator.flush();
    // Exactly one offer in both rows, so a failed adoption is not retried within the same flush.
    QCOMPARE(offered, 1);
    QCOMPARE(coordinator.state().kind(),
        storeFails ? TrevalinSyncState::Case::failed : TrevalinSyncState::Case::synced);

    // Whatever this computer logged, none of it deletes or empties the peer's project.
    QFile own(sync + u"/Trevalin/"_s + coordinator.computerID() + u"/changes.jsonl"_s);
    // A missing own log reads as empty and passes the check.
    const QByteArray written = own.open(QIODevice::ReadOnly) ? own.readAll() : QByteArray();
    // The project path must not appear at all, so no field of the peer's project is written back
    // under this computer's name. On failure the written bytes are printed.
    QVERIFY2(!written.contains(object.toUtf8()), written.constData());
}

QTEST_GUILESS_MAIN(SyncAdoptionTest)
#include "tst_syncadoption.moc"
