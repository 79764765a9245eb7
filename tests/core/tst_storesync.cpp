// The store's side of sync: snapshot decisions, conflict copies and choices,
// and two stores standing for two computers that share one sync folder.
#include "core/storefixture.h"

#include "core/model/daykeys.h"
#include "sync/trevalincloudsync.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace {

const QString inProgress = QStringLiteral("in-progress");

// One computer: its own folders and user defaults, the shared sync folder.
struct Computer : StoreFixture
{
    explicit Computer(const QString &syncFolder)
    {
        if (!syncFolder.isEmpty())
            defaults->setValue(QStringLiteral("TrevalinSyncFolder"), syncFolder);
    }

    std::unique_ptr<TrevalinStore> startSyncing() const
    {
        TrevalinStoreEnvironment environment = this->environment();
        environment.syncRetryDelays = { 20ms, 20ms };
        environment.syncDiscoveryDelays = { 30ms, 30ms };
        return std::make_unique<TrevalinStore>(std::nullopt, std::nullopt, true, environment);
    }
};

QString remoteFile(const QString &container, const QString &name)
{
    return container + QStringLiteral("/Documents/Trevalin/") + name;
}

TrevalinCloudSnapshot snapshotOf(const TrevalinDocument &document, const TrevalinConfig &config, const QString &revision)
{
    return TrevalinCloudSnapshot { StoreFixture::render(document, config), StoreFixture::render(config), revision };
}

QStringList conflictFiles(const StoreFixture &fixture)
{
    return QDir(fixture.appFolder() + QStringLiteral("/Conflicts")).entryList(QDir::Files, QDir::Name);
}

} // namespace

class StoreSyncTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshDeviceAdoptsTheCloudCopy();
    void customisedDeviceReportsAConflict();
    void unsafeRevisionNeverNamesAFile_data();
    void unsafeRevisionNeverNamesAFile();
    void identicalSnapshotClearsTheFlag();
    void emptySnapshotStandsForTheLocalState();
    void remoteDataPathIsIgnored();
    void damagedRemoteTextLeavesLocalStateAlone();
    void withoutSyncFolderNothingStarts();
    void twoComputersShareOneFolder();
};

void StoreSyncTest::freshDeviceAdoptsTheCloudCopy()
{
    StoreFixture fixture;
    auto store = fixture.start();
    TrevalinConfig remoteConfig = defaultConfiguration(QStringLiteral("/elsewhere/Trevalin.md"));
    remoteConfig.onboardingCompleted = true;
    const TrevalinDocument remote { {}, { TrackedProject { QUuid::createUuid(), QStringLiteral("Remote"), std::nullopt, {} } } };
    QVERIFY(store->applyCloudSnapshot(snapshotOf(remote, remoteConfig, QStringLiteral("rev-1")), false));
    QCOMPARE(store->document().projects, remote.projects);
    QCOMPARE(store->lastSyncedRevision(), std::optional<QString>(QStringLiteral("rev-1")));
    QCOMPARE(fixture.defaults->value(QStringLiteral("TrevalinLastSyncedRevision")).toString(), QStringLiteral("rev-1"));
    QCOMPARE(fixture.documentOnDisk().projects, remote.projects);
    QCOMPARE(store->syncState().kind(), TrevalinSyncState::Case::synced);
    QVERIFY(conflictFiles(fixture).isEmpty());
}

void StoreSyncTest::customisedDeviceReportsAConflict()
{
    StoreFixture fixture;
    auto store = fixture.start();
    QVERIFY(store->addProject(QStringLiteral("Local")));
    const TrevalinDocument before = store->document();
    const TrevalinConfig remoteConfig = defaultConfiguration({});
    const TrevalinDocument remote { {}, { TrackedProject { QUuid::createUuid(), QStringLiteral("Remote"), std::nullopt, {} } } };
    const QString revision = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    QVERIFY(!store->applyCloudSnapshot(snapshotOf(remote, remoteConfig, revision), false));
    QCOMPARE(store->syncState(), TrevalinSyncState::conflict(QStringLiteral("sync.detail.conflict")));
    QCOMPARE(store->document(), before);
    QCOMPARE(conflictFiles(fixture), (QStringList { QStringLiteral("Trevalin-iCloud-") + revision + QStringLiteral(".md"),
                                         QStringLiteral("TrevalinConfig-iCloud-") + revision + QStringLiteral(".md") }));

    // Local edits go on while the conflict waits; "Use iCloud Copy" discards them.
    QVERIFY(store->addProject(QStringLiteral("Also local")));
    store->useCloudCopy();
    QCOMPARE(store->document().projects, remote.projects);
    QCOMPARE(fixture.documentOnDisk().projects, remote.projects);
    QCOMPARE(store->config().storage.dataFilePath, fixture.dataPath());
    QVERIFY(!store->hasUnsyncedChanges());
    QVERIFY(!store->pendingConflictSnapshot());
    QCOMPARE(store->syncState().kind(), TrevalinSyncState::Case::synced);
    store->useCloudCopy(); // nothing pending: nothing happens
    QCOMPARE(store->document().projects, remote.projects);
}

void StoreSyncTest::unsafeRevisionNeverNamesAFile_data()
{
    QTest::addColumn<QString>("revision");
    QTest::newRow("parent folder") << QStringLiteral("../../escape");
    QTest::newRow("separator") << QStringLiteral("a/b");
    QTest::newRow("control character") << QStringLiteral("rev\nx");
    QTest::newRow("long text") << QString(500, QLatin1Char('a'));
}

void StoreSyncTest::unsafeRevisionNeverNamesAFile()
{
    QFETCH(QString, revision);
    StoreFixture fixture;
    auto store = fixture.start();
    QVERIFY(store->addProject(QStringLiteral("Local")));
    TrevalinConfig remote = defaultConfiguration({});
    remote.colors.note = QStringLiteral("#010203");
    QVERIFY(!store->applyCloudSnapshot(TrevalinCloudSnapshot { std::nullopt, StoreFixture::render(remote), revision }, false));
    const QStringList files = conflictFiles(fixture);
    QCOMPARE(files.size(), 1);
    QVERIFY(QUuid::fromString(files.at(0).mid(22, 36)).isNull() == false);
    QCOMPARE(QDir(fixture.root.path()).entryList(QDir::Files), QStringList());
}

void StoreSyncTest::identicalSnapshotClearsTheFlag()
{
    StoreFixture fixture;
    auto store = fixture.start();
    QVERIFY(store->addProject(QStringLiteral("Same")));
    QVERIFY(store->hasUnsyncedChanges());
    QVERIFY(store->applyCloudSnapshot(snapshotOf(store->document(), store->config(), QStringLiteral("rev")), false));
    QVERIFY(!store->hasUnsyncedChanges());
    QVERIFY(conflictFiles(fixture).isEmpty());
}

void StoreSyncTest::emptySnapshotStandsForTheLocalState()
{
    StoreFixture fixture;
    auto store = fixture.start();
    QVERIFY(store->addProject(QStringLiteral("Kept")));
    QFile::remove(fixture.dataPath());
    QVERIFY(store->applyCloudSnapshot(TrevalinCloudSnapshot {}, false));
    QVERIFY(!store->hasUnsyncedChanges());
    QCOMPARE(fixture.documentOnDisk().projects.at(0).name, QStringLiteral("Kept"));
}

void StoreSyncTest::remoteDataPathIsIgnored()
{
    StoreFixture fixture;
    auto store = fixture.start();
    TrevalinConfig remote = store->config();
    remote.storage.dataFilePath = QStringLiteral("/somewhere/else.md");
    remote.colors.note = QStringLiteral("#010203");
    QVERIFY(store->applyCloudSnapshot(TrevalinCloudSnapshot { std::nullopt, StoreFixture::render(remote), QStringLiteral("r") }, false));
    QCOMPARE(store->config().colors.note, QStringLiteral("#010203"));
    QCOMPARE(store->config().storage.dataFilePath, fixture.dataPath());
    QCOMPARE(store->dataURL(), fixture.dataPath());
}

void StoreSyncTest::damagedRemoteTextLeavesLocalStateAlone()
{
    StoreFixture fixture;
    auto store = fixture.start();
    QVERIFY(store->addProject(QStringLiteral("Safe")));
    const QByteArray onDisk = StoreFixture::read(fixture.dataPath());
    const TrevalinDocument before = store->document();
    QVERIFY(!store->applyCloudSnapshot(TrevalinCloudSnapshot { QByteArray("# no block here\n"), std::nullopt, QStringLiteral("r") }, true));
    QCOMPARE(store->errorTitle(), QStringLiteral("iCloud Sync Failed"));
    QCOMPARE(store->syncState().kind(), TrevalinSyncState::Case::failed);
    QCOMPARE(store->document(), before);
    QCOMPARE(StoreFixture::read(fixture.dataPath()), onDisk);
}

void StoreSyncTest::withoutSyncFolderNothingStarts()
{
    Computer computer({});
    auto store = computer.startSyncing();
    QVERIFY(!store->cloudSync());
    QCOMPARE(store->syncState(), TrevalinSyncState::localOnly());
    store->requestSyncNow(); // does nothing, raises nothing
    QVERIFY(!store->errorMessage());
}

void StoreSyncTest::twoComputersShareOneFolder()
{
    QTemporaryDir shared;
    const QString container = shared.path();
    Computer first(container);
    auto a = first.startSyncing();
    QTRY_COMPARE(a->syncState().kind(), TrevalinSyncState::Case::synced);
    QVERIFY(QFile::exists(remoteFile(container, QStringLiteral("Trevalin.md"))));
    QVERIFY(QFile::exists(remoteFile(container, QStringLiteral("TrevalinConfig.md"))));
    QTRY_VERIFY(a->lastSyncedRevision().has_value());
    QVERIFY(!a->hasUnsyncedChanges());

    QVERIFY(a->addProject(QStringLiteral("Shared")));
    QTRY_VERIFY(!a->hasUnsyncedChanges());
    const QUuid sharedID = a->document().projects.at(0).id;

    // A fresh computer adopts the cloud copy without asking.
    Computer second(container);
    auto b = second.startSyncing();
    QTRY_COMPARE(b->document().projects.size(), 1);
    QCOMPARE(b->document().projects.at(0).id, sharedID);
    QCOMPARE(b->lastSyncedRevision(), a->lastSyncedRevision());
    QVERIFY(conflictFiles(second).isEmpty());

    // An edit on one reaches the other through the key-value file.
    const QDateTime today = first.clock->now();
    a->toggleDayMark(sharedID, today);
    QTRY_COMPARE(b->dayMark(b->document().projects.at(0), today), DayMark::progress);
    QCOMPARE(second.documentOnDisk().projects.at(0).entries.value(dayKey(today)).state.rawValue, inProgress);

    // Both change: the second edits while its sync is off, the first uploads.
    b->setSyncFolder(QString());
    QCOMPARE(b->syncState(), TrevalinSyncState::localOnly());
    QVERIFY(b->addProject(QStringLiteral("Offline edit")));
    QVERIFY(a->addProject(QStringLiteral("Online edit")));
    QTRY_VERIFY(!a->hasUnsyncedChanges());
    b->setSyncFolder(container);
    QTRY_COMPARE(b->syncState().kind(), TrevalinSyncState::Case::conflict);
    const QString revision = *a->lastSyncedRevision();
    QCOMPARE(conflictFiles(second), (QStringList { QStringLiteral("Trevalin-iCloud-") + revision + QStringLiteral(".md"),
                                        QStringLiteral("TrevalinConfig-iCloud-") + revision + QStringLiteral(".md") }));
    QCOMPARE(b->document().projects.size(), 2); // its own state stays until the user decides

    // "Keep This Device" uploads the local texts; the first computer follows.
    b->keepLocalVersion();
    QTRY_VERIFY(!b->hasUnsyncedChanges());
    QVERIFY(b->lastSyncedRevision() != revision);
    QTRY_COMPARE(a->document().projects.at(1).name, QStringLiteral("Offline edit"));
    QCOMPARE(first.documentOnDisk().projects.size(), 2);
}

QTEST_GUILESS_MAIN(StoreSyncTest)
#include "tst_storesync.moc"
