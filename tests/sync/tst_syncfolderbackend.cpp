/*
 * These tests check the sync folder backend on real temporary folders. They cover resolving the
 * configured folder, keeping shared values in one JSON file whose writes are batched, and noticing
 * other writers through file events and a slower periodic check. They also cover keeping reads and
 * writes inside the folder, and two sync engines sharing one folder. Helpers build backends from
 * in-memory defaults and deliver files by atomic replacement, as a sync service would. Delays are
 * tens of milliseconds, so the QTRY_ waits finish quickly.
 */
#include "platform/localfilesystem.h"
#include "platform/trevalinuserdefaults.h"
#include "sync/syncfolderbackend.h"
#include "sync/trevalincloudsync.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// The engine stores its committed revision under this key, as the two-engine test checks against
// the key-value file.
const QString revisionKey = u"TrevalinMarkdownRevision"_s;

// An invalid QVariant leaves the setting absent, which the tests keep apart from an empty string.
std::shared_ptr<InMemoryUserDefaults> defaultsFor(const QVariant &folder)
{
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    if (folder.isValid())
        defaults->setValue(u"TrevalinSyncFolder"_s, folder);
    return defaults;
}

// Watcher events settle quickly; the slow check stays out of the way unless a test wants it.
std::unique_ptr<SyncFolderBackend> backendOn(const QString &folder, std::chrono::milliseconds checkInterval = 1h,
    std::chrono::milliseconds settleDelay = 20ms)
{
    // Arguments go in the order defaults, periodic check interval, then the time file events are
    // gathered before they are acted on.
    return std::make_unique<SyncFolderBackend>(defaultsFor(folder), checkInterval, settleDelay);
}

// Another computer's file arriving the way sync services deliver it: a rename over the old one.
void deliver(const QString &path, const QByteArray &bytes)
{
    LocalFileSystem fileSystem;
    // QVERIFY inside a void helper returns only from the helper; the failure is still recorded and
    // the calling test goes on.
    QVERIFY(fileSystem.writeFileAtomically(path, bytes));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing file compares like an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QJsonObject keyValueFile(const QString &root)
{
    // Unparsable or missing JSON gives an empty object, whose values read as empty strings.
    return QJsonDocument::fromJson(readAll(root + u"/TrevalinSync.json"_s)).object();
}

bool changedKeysContain(const QSignalSpy &spy, const QString &key)
{
    // The first argument of each emission is the list of changed keys; any one emission that names
    // the key is enough.
    for (const QList<QVariant> &arguments : spy) {
        if (arguments.at(0).toStringList().contains(key))
            return true;
    }
    return false;
}

// One engine on a real folder, with what it offered and committed.
struct Computer
{
    // Kept so a test can change or remove this computer's folder setting later.
    std::shared_ptr<InMemoryUserDefaults> defaults;
    std::unique_ptr<TrevalinCloudSync> engine;
    QList<TrevalinCloudSnapshot> snapshots;
    QStringList committed;
    QList<TrevalinSyncState> states;
    // Each directory the engine reports, with std::nullopt when it has no folder.
    QList<std::optional<QString>> directories;

    explicit Computer(const QString &folder) : defaults(defaultsFor(folder))
    {
        // The engine runs on the same short backend timings as backendOn; the two Delays are
        // engine timings passed straight through.
        engine = std::make_unique<TrevalinCloudSync>(std::make_unique<SyncFolderBackend>(defaults, 1h, 20ms),
            TrevalinCloudSync::Delays { 5ms }, TrevalinCloudSync::Delays { 10ms, 10ms, 10ms });
        // The handlers only record what they get, so tests count snapshots, commits, states and
        // directories afterwards.
        engine->onSnapshot = [this](const TrevalinCloudSnapshot &snapshot) {
            snapshots << snapshot;
            return true;
        };
        engine->onRevisionCommitted = [this](const QString &revision) { committed << revision; };
        engine->onStateChange = [this](const TrevalinSyncState &state) { states << state; };
        engine->onCloudDirectoryChange = [this](const std::optional<QString> &path) { directories << path; };
        engine->observeIdentityChanges();
    }
};

} // namespace

class TestSyncFolderBackend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void containerRoot_data();
    void containerRoot();
    void folderThatIsNotWritableIsNoContainer();
    void folderThatAppearsLaterIsFound();
    void keyValuesAreWrittenTogether();
    void otherComputersChangesAreNoticed();
    void slowCheckFindsWhatEventsMissed();
    void remoteFileChangesAreNoticed();
    void linksOutOfTheFolderAreRefused();
    void linkInsideTheFolderIsFollowed();
    void readsAreBounded();
    void damagedKeyValueFileIsArchived();
    void syncFolderChangedRereadsTheDefault();
    void twoEnginesShareOneFolder();
};

// "<tmp>" stands for the temporary folder and is replaced in the test. Blank, relative and missing
// paths, and a regular file, must all give no root.
void TestSyncFolderBackend::containerRoot_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<bool>("found");

    QTest::newRow("unset") << QVariant() << false;
    QTest::newRow("empty") << QVariant(QString()) << false;
    QTest::newRow("blank") << QVariant(u"  \n"_s) << false;
    QTest::newRow("relative") << QVariant(u"Sync/Trevalin"_s) << false;
    QTest::newRow("missing") << QVariant(u"<tmp>/missing"_s) << false;
    QTest::newRow("a file") << QVariant(u"<tmp>/plain.txt"_s) << false;
    QTest::newRow("folder") << QVariant(u"<tmp>"_s) << true;
    QTest::newRow("folder with trailing slash") << QVariant(u"<tmp>/"_s) << true;
}

void TestSyncFolderBackend::containerRoot()
{
    QFETCH(QVariant, setting);
    QFETCH(bool, found);

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    deliver(temporary.path() + u"/plain.txt"_s, "x");
    // Only string settings are rewritten; the unset row holds an invalid QVariant.
    if (setting.typeId() == QMetaType::QString)
        setting = setting.toString().replace(u"<tmp>"_s, temporary.path());

    SyncFolderBackend backend(defaultsFor(setting));
    const std::optional<QString> root = backend.containerRoot();
    QCOMPARE(root.has_value(), found);
    if (found)
        QCOMPARE(*root, QDir::cleanPath(temporary.path()));
}

void TestSyncFolderBackend::folderThatIsNotWritableIsNoContainer()
{
#ifdef Q_OS_UNIX
    // The superuser ignores permission bits, so the folder would look writable.
    if (::geteuid() == 0)
        QSKIP("the superuser may write anywhere");
#endif
    QTemporaryDir temporary;
    // With only read and execute for the owner, the folder exists but cannot take files, and it is
    // refused.
    QVERIFY(QFile::setPermissions(temporary.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    SyncFolderBackend backend(defaultsFor(temporary.path()));
    QVERIFY(!backend.containerRoot());
    QVERIFY(QFile::setPermissions(temporary.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // The same backend accepts the folder once it is writable again, so writability is checked on
    // each call.
    QVERIFY(backend.containerRoot());
}

void TestSyncFolderBackend::folderThatAppearsLaterIsFound()
{
    QTemporaryDir temporary;
    const QString folder = temporary.path() + u"/share"_s;
    SyncFolderBackend backend(defaultsFor(folder));
    QVERIFY(!backend.containerRoot());
    // Creating below a folder that does not exist yet fails instead of making the share's path.
    QVERIFY(!backend.createDirectory(folder + u"/Documents/Trevalin"_s));
    // A share mounted later is found by the next attempt, without any notification.
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(backend.containerRoot(), std::optional<QString>(folder));
    QVERIFY(backend.createDirectory(folder + u"/Documents/Trevalin"_s));
    QVERIFY(QFileInfo(folder + u"/Documents/Trevalin"_s).isDir());
    // Creating a directory that already exists succeeds.
    QVERIFY(backend.createDirectory(folder + u"/Documents/Trevalin"_s)); // already there
}

void TestSyncFolderBackend::keyValuesAreWrittenTogether()
{
    QTemporaryDir temporary;
    {
        auto backend = backendOn(temporary.path());
        // No file exists yet, so the key has no value.
        QVERIFY(!backend->keyValueString(revisionKey));
        backend->setKeyValueString(u"TrevalinMarkdownDigest"_s, u"r1:abc"_s);
        backend->setKeyValueString(revisionKey, u"r1"_s);
        QCOMPARE(backend->keyValueString(revisionKey), std::optional<QString>(u"r1"_s));
        // Set in one turn, written once, at the end of it.
        QVERIFY(!QFileInfo::exists(temporary.path() + u"/TrevalinSync.json"_s));
        QTRY_VERIFY(QFileInfo::exists(temporary.path() + u"/TrevalinSync.json"_s));
        QCOMPARE(keyValueFile(temporary.path()).value(revisionKey).toString(), u"r1"_s);
        QCOMPARE(keyValueFile(temporary.path()).value(u"TrevalinMarkdownDigest"_s).toString(), u"r1:abc"_s);

        backend->setKeyValueString(revisionKey, u"r2"_s);
        backend->synchronizeKeyValues(); // writes at once
        QCOMPARE(keyValueFile(temporary.path()).value(revisionKey).toString(), u"r2"_s);
        // Set but not synchronized; the backend is destroyed at the end of the block.
        backend->setKeyValueString(revisionKey, u"r3"_s);
    }
    // A value set just before the backend goes away is not lost.
    QCOMPARE(keyValueFile(temporary.path()).value(revisionKey).toString(), u"r3"_s);
    // A fresh backend reads the file, so what it sees was written to disk, not held in memory.
    auto later = backendOn(temporary.path());
    QCOMPARE(later->keyValueString(revisionKey), std::optional<QString>(u"r3"_s));
    // Keys of others are kept when we write ours.
    QCOMPARE(later->keyValueString(u"TrevalinMarkdownDigest"_s), std::optional<QString>(u"r1:abc"_s));
}

void TestSyncFolderBackend::otherComputersChangesAreNoticed()
{
    QTemporaryDir temporary;
    auto first = backendOn(temporary.path());
    auto second = backendOn(temporary.path());
    QSignalSpy firstSpy(first.get(), &TrevalinSyncBackend::keyValuesChangedExternally);
    QSignalSpy secondSpy(second.get(), &TrevalinSyncBackend::keyValuesChangedExternally);

    // Several rounds: every atomic replacement drops the file from the watcher.
    for (int round = 1; round <= 3; ++round) {
        const QString revision = u"rev-%1"_s.arg(round);
        first->setKeyValueString(revisionKey, revision);
        first->synchronizeKeyValues();
        QTRY_COMPARE(second->keyValueString(revisionKey), std::optional<QString>(revision));
        // One emission per round, naming only the key that changed.
        QTRY_COMPARE(secondSpy.size(), round);
        QCOMPARE(secondSpy.last().at(0).toStringList(), QStringList({ revisionKey }));
    }
    // Our own writes are not someone else's change.
    QTest::qWait(100);
    QCOMPARE(firstSpy.size(), 0);

    // A third computer's file, delivered by the sync service.
    deliver(temporary.path() + u"/TrevalinSync.json"_s, R"({"TrevalinMarkdownRevision": "rev-9", "Other": "x"})");
    QTRY_COMPARE(firstSpy.size(), 1);
    QTRY_COMPARE(secondSpy.size(), 4);
    QCOMPARE(first->keyValueString(revisionKey), std::optional<QString>(u"rev-9"_s));
    QStringList keys = firstSpy.last().at(0).toStringList();
    // Sorted because the order of the keys is not checked.
    keys.sort();
    QCOMPARE(keys, QStringList({ u"Other"_s, revisionKey }));
}

void TestSyncFolderBackend::slowCheckFindsWhatEventsMissed()
{
    QTemporaryDir temporary;
    // File events are collected for an hour here, so only the slow check can see the change.
    auto backend = backendOn(temporary.path(), 50ms, 1h);
    QSignalSpy spy(backend.get(), &TrevalinSyncBackend::keyValuesChangedExternally);
    deliver(temporary.path() + u"/TrevalinSync.json"_s, R"({"TrevalinMarkdownRevision": "elsewhere"})");
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(backend->keyValueString(revisionKey), std::optional<QString>(u"elsewhere"_s));
}

void TestSyncFolderBackend::remoteFileChangesAreNoticed()
{
    QTemporaryDir temporary;
    const QString folder = temporary.path() + u"/Documents/Trevalin"_s;
    const QString dataPath = folder + u"/Trevalin.md"_s;
    auto backend = backendOn(temporary.path());
    backend->setKeyValueString(revisionKey, u"mine"_s);
    backend->synchronizeKeyValues();
    QVERIFY(backend->createDirectory(folder));
    // The data file is not there yet.
    QVERIFY(!backend->fileExists(dataPath));
    QSignalSpy spy(backend.get(), &TrevalinSyncBackend::keyValuesChangedExternally);

    // Our own upload is not announced.
    QVERIFY(backend->coordinatedWrite(dataPath, "mine"));
    QTest::qWait(100);
    QCOMPARE(spy.size(), 0);

    // Files the engine never names are none of its business.
    deliver(folder + u"/Trevalin.sync-conflict-20261216-231122-ABCDEFG.md"_s, "theirs");
    deliver(folder + u"/.syncthing.Trevalin.md.tmp"_s, "partial");
    QTest::qWait(100);
    QCOMPARE(spy.size(), 0);

    // Another computer's data file arrives (perhaps before its revision): the engine is told to look.
    deliver(dataPath, "theirs");
    QTRY_COMPARE(spy.size(), 1);
    // A data file change is reported under the revision key, so the engine looks again even when
    // the revision has not arrived yet.
    QVERIFY(changedKeysContain(spy, revisionKey));
    QCOMPARE(backend->coordinatedRead(dataPath).value(), QByteArray("theirs"));

    // A file the engine looked for before it existed is watched too.
    const QString configPath = folder + u"/TrevalinConfig.md"_s;
    // Asking whether a file exists is enough for its later arrival to be noticed.
    QVERIFY(!backend->fileExists(configPath));
    deliver(configPath, "their configuration");
    QTRY_COMPARE(spy.size(), 2);
}

void TestSyncFolderBackend::linksOutOfTheFolderAreRefused()
{
    QTemporaryDir root;
    QTemporaryDir outside;
    const QString secret = outside.path() + u"/secret.md"_s;
    deliver(secret, "outside");
    const QString folder = root.path() + u"/Documents/Trevalin"_s;
    auto backend = backendOn(root.path());
    QVERIFY(backend->createDirectory(folder));

    // A remote file that is a link to a file elsewhere.
    const QString dataPath = folder + u"/Trevalin.md"_s;
    QVERIFY(QFile::link(secret, dataPath));
    // The link itself exists, but reading through it is refused with a reason, and writing through
    // it leaves the target untouched.
    QVERIFY(backend->fileExists(dataPath));
    const TrevalinResult<QByteArray> read = backend->coordinatedRead(dataPath);
    QVERIFY(!read);
    QVERIFY2(read.error().description.contains(u"outside the sync folder"_s), qPrintable(read.error().description));
    QVERIFY(!backend->coordinatedWrite(dataPath, "overwritten"));
    QCOMPARE(readAll(secret), QByteArray("outside"));

    // A dangling link is refused as well.
    const QString configPath = folder + u"/TrevalinConfig.md"_s;
    // The link points to a file that does not exist yet. Reads and writes are refused, and the
    // target is never created.
    QVERIFY(QFile::link(outside.path() + u"/not-yet.md"_s, configPath));
    QVERIFY(backend->fileExists(configPath));
    QVERIFY(!backend->coordinatedRead(configPath));
    QVERIFY(!backend->coordinatedWrite(configPath, "x"));
    QVERIFY(!QFileInfo::exists(outside.path() + u"/not-yet.md"_s));

    // A path that climbs out.
    QVERIFY(!backend->coordinatedRead(folder + u"/../../../"_s + QFileInfo(secret).fileName()));
    QVERIFY(!backend->coordinatedWrite(outside.path() + u"/new.md"_s, "x"));
    QVERIFY(!QFileInfo::exists(outside.path() + u"/new.md"_s));

    // A linked folder on the way to the sync folder: nothing is created behind it.
    QTemporaryDir second;
    // Documents in the second root is a link to the outside folder. Creating through it fails and
    // leaves nothing outside.
    QVERIFY(QFile::link(outside.path(), second.path() + u"/Documents"_s));
    auto linked = backendOn(second.path());
    const TrevalinResult<void> created = linked->createDirectory(second.path() + u"/Documents/Trevalin"_s);
    QVERIFY(!created);
    QVERIFY(!QFileInfo::exists(outside.path() + u"/Trevalin"_s));
    QVERIFY(!linked->createDirectory(outside.path() + u"/Trevalin"_s));

    // The key-value file as a link: its values are not taken, and it is not written through.
    const QString elsewhere = outside.path() + u"/kv.json"_s;
    deliver(elsewhere, R"({"TrevalinMarkdownRevision": "planted"})");
    // The key-value file is a link to a planted file outside the folder.
    QVERIFY(QFile::link(elsewhere, root.path() + u"/TrevalinSync.json"_s));
    auto third = backendOn(root.path());
    QVERIFY(!third->keyValueString(revisionKey));
    third->setKeyValueString(revisionKey, u"ours"_s);
    third->synchronizeKeyValues();
    QCOMPARE(readAll(elsewhere), QByteArray(R"({"TrevalinMarkdownRevision": "planted"})"));
    // Writing replaces the link with a regular file in the folder and leaves the planted file as
    // it was.
    QVERIFY(!QFileInfo(root.path() + u"/TrevalinSync.json"_s).isSymLink());
    QCOMPARE(keyValueFile(root.path()).value(revisionKey).toString(), u"ours"_s);
}

void TestSyncFolderBackend::linkInsideTheFolderIsFollowed()
{
    QTemporaryDir root;
    const QString folder = root.path() + u"/Documents/Trevalin"_s;
    auto backend = backendOn(root.path());
    QVERIFY(backend->createDirectory(folder));
    deliver(root.path() + u"/real.md"_s, "inside");
    // A link whose target stays inside the root is read normally.
    QVERIFY(QFile::link(root.path() + u"/real.md"_s, folder + u"/Trevalin.md"_s));
    QCOMPARE(backend->coordinatedRead(folder + u"/Trevalin.md"_s).value(), QByteArray("inside"));

    // The chosen folder may itself be a link; what counts is where it leads.
    QTemporaryDir links;
    const QString linkedRoot = links.path() + u"/sync"_s;
    // The configured folder is a link to the root. Reads and writes through it land in the real
    // folder.
    QVERIFY(QFile::link(root.path(), linkedRoot));
    auto throughLink = backendOn(linkedRoot);
    QVERIFY(throughLink->createDirectory(linkedRoot + u"/Documents/Trevalin"_s));
    QCOMPARE(throughLink->coordinatedRead(linkedRoot + u"/Documents/Trevalin/Trevalin.md"_s).value(),
        QByteArray("inside"));
    QVERIFY(throughLink->coordinatedWrite(linkedRoot + u"/Documents/Trevalin/TrevalinConfig.md"_s, "config"));
    QCOMPARE(readAll(folder + u"/TrevalinConfig.md"_s), QByteArray("config"));
}

void TestSyncFolderBackend::readsAreBounded()
{
    QTemporaryDir root;
    const QString folder = root.path() + u"/Documents/Trevalin"_s;
    auto backend = backendOn(root.path());
    QVERIFY(backend->createDirectory(folder));

    // Sparse, so the test costs no disk space.
    QFile huge(folder + u"/Trevalin.md"_s);
    QVERIFY(huge.open(QIODevice::WriteOnly));
    // One byte over the limit is enough for the read to be refused.
    QVERIFY(huge.resize(SyncFolderBackend::maximumFileBytes + 1));
    huge.close();
    const TrevalinResult<QByteArray> tooLarge = backend->coordinatedRead(huge.fileName());
    QVERIFY(!tooLarge);
    QVERIFY2(tooLarge.error().description.contains(u"256 MiB"_s), qPrintable(tooLarge.error().description));

    // A folder under the file's name.
    QVERIFY(QDir().mkpath(folder + u"/TrevalinConfig.md"_s));
    QVERIFY(!backend->coordinatedRead(folder + u"/TrevalinConfig.md"_s));
    QVERIFY(!backend->coordinatedWrite(folder + u"/TrevalinConfig.md"_s, "x"));

#ifdef Q_OS_UNIX
    // A pipe would block the main thread forever on open or read.
    const QString pipe = folder + u"/pipe.md"_s;
    // mkfifo returns 0 on success; 0600 gives the owner read and write.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const TrevalinResult<QByteArray> fromPipe = backend->coordinatedRead(pipe);
    QVERIFY(!fromPipe);
    QVERIFY2(fromPipe.error().description.contains(u"not a regular file"_s), qPrintable(fromPipe.error().description));
#endif
}

void TestSyncFolderBackend::damagedKeyValueFileIsArchived()
{
    QTemporaryDir root;
    const QString path = root.path() + u"/TrevalinSync.json"_s;
    // The JSON is cut off, so the file cannot be parsed.
    const QByteArray damaged = "{\"TrevalinMarkdownRevision\": \"r1\", ";
    deliver(path, damaged);

    auto backend = backendOn(root.path());
    // An unparsable file gives no values at all, not part of them.
    QVERIFY(!backend->keyValueString(revisionKey));
    backend->setKeyValueString(revisionKey, u"r2"_s);
    // Writing replaces the damaged file and moves the old bytes aside.
    backend->synchronizeKeyValues();

    QCOMPARE(keyValueFile(root.path()).value(revisionKey).toString(), u"r2"_s);
    const QStringList archives = QDir(root.path()).entryList({ u"TrevalinSync.corrupt-*.json"_s }, QDir::Files);
    QCOMPARE(archives.size(), 1);
    // The archive name carries a run of digits and a 36-character part of lowercase hex and
    // dashes.
    QVERIFY(QRegularExpression(u"^TrevalinSync\\.corrupt-\\d+-[0-9a-f-]{36}\\.json$"_s).match(archives.first()).hasMatch());
    // The archive keeps the damaged bytes unchanged.
    QCOMPARE(readAll(root.path() + u'/' + archives.first()), damaged);

    // Values that are not texts are skipped; the rest is read.
    deliver(path, R"({"TrevalinMarkdownRevision": 42, "Other": "kept"})");
    // Synchronizing also reads the file just delivered. The numeric revision is dropped while
    // Other is kept.
    backend->synchronizeKeyValues();
    QVERIFY(!backend->keyValueString(revisionKey));
    QCOMPARE(backend->keyValueString(u"Other"_s), std::optional<QString>(u"kept"_s));
}

void TestSyncFolderBackend::syncFolderChangedRereadsTheDefault()
{
    QTemporaryDir first;
    QTemporaryDir second;
    deliver(second.path() + u"/TrevalinSync.json"_s, R"({"TrevalinMarkdownRevision": "in-second"})");
    auto defaults = defaultsFor(first.path());
    SyncFolderBackend backend(defaults, 1h, 20ms);
    QSignalSpy accountSpy(&backend, &TrevalinSyncBackend::accountChanged);
    QSignalSpy changeSpy(&backend, &TrevalinSyncBackend::keyValuesChangedExternally);

    // Changing the setting alone does not move the backend.
    defaults->setValue(u"TrevalinSyncFolder"_s, second.path());
    QCOMPARE(backend.containerRoot(), std::optional<QString>(first.path())); // until told
    // Being told makes the backend read the setting again, announce a changed account once, and
    // load the new folder's values.
    backend.syncFolderChanged();
    QCOMPARE(accountSpy.size(), 1);
    QCOMPARE(backend.containerRoot(), std::optional<QString>(second.path()));
    QCOMPARE(backend.keyValueString(revisionKey), std::optional<QString>(u"in-second"_s));

    // The old folder is no longer watched.
    deliver(first.path() + u"/TrevalinSync.json"_s, R"({"TrevalinMarkdownRevision": "old"})");
    QTest::qWait(100);
    QCOMPARE(changeSpy.size(), 0);
    // The old folder is now outside the root, so creating in it is refused.
    QVERIFY(!backend.createDirectory(first.path() + u"/Documents/Trevalin"_s));

    // Without a setting, the backend has no root and no values, and it announces the account
    // change again.
    defaults->remove(u"TrevalinSyncFolder"_s);
    backend.syncFolderChanged();
    QCOMPARE(accountSpy.size(), 2);
    QVERIFY(!backend.containerRoot());
    QVERIFY(!backend.keyValueString(revisionKey));
}

void TestSyncFolderBackend::twoEnginesShareOneFolder()
{
    QTemporaryDir shared;
    Computer first(shared.path());
    Computer second(shared.path());
    const QString folder = shared.path() + u"/Documents/Trevalin"_s;

    // The first computer finds the folder empty and seeds it.
    first.engine->pendingDataMarkdown = "data 1";
    first.engine->pendingConfigurationMarkdown = "configuration 1";
    first.engine->connect();
    QTRY_COMPARE(first.committed.size(), 1);
    QCOMPARE(readAll(folder + u"/Trevalin.md"_s), QByteArray("data 1"));
    // The revision in the key-value file is the one the engine reported as committed.
    QCOMPARE(keyValueFile(shared.path()).value(revisionKey).toString(), first.committed.last());

    // The second one finds its files and their revision.
    second.engine->connect();
    QTRY_COMPARE(second.snapshots.size(), 1);
    // The second computer's first snapshot carries the seeded data and its revision.
    QCOMPARE(second.snapshots.last().dataMarkdown, std::optional<QByteArray>("data 1"));
    QCOMPARE(second.snapshots.last().revision, std::optional<QString>(first.committed.last()));

    // Edits travel both ways through the key-value file; nobody re-reads their own.
    first.engine->pendingDataMarkdown = "data 2";
    first.engine->pushPendingMarkdown();
    // pushPendingMarkdown commits before it returns, so no wait is needed here.
    QCOMPARE(first.committed.size(), 2);
    QTRY_COMPARE(second.snapshots.size(), 2);
    QCOMPARE(second.snapshots.last().dataMarkdown, std::optional<QByteArray>("data 2"));
    QCOMPARE(second.snapshots.last().revision, std::optional<QString>(first.committed.last()));

    second.engine->pendingDataMarkdown = "data 3";
    second.engine->pendingConfigurationMarkdown = "configuration 3";
    second.engine->pushPendingMarkdown();
    QCOMPARE(second.committed.size(), 1);
    QTRY_COMPARE(first.snapshots.size(), 1);
    QCOMPARE(first.snapshots.last().dataMarkdown, std::optional<QByteArray>("data 3"));
    QCOMPARE(first.snapshots.last().configurationMarkdown, std::optional<QByteArray>("configuration 3"));
    // Both texts pushed together arrive together in one snapshot on the other computer.
    QCOMPARE(first.snapshots.last().revision, std::optional<QString>(second.committed.last()));

    // After a wait there are no extra snapshots, so neither engine read back its own commit, and
    // both report synced.
    QTest::qWait(150);
    QCOMPARE(first.snapshots.size(), 1);
    QCOMPARE(second.snapshots.size(), 2);
    QCOMPARE(first.states.last().kind(), TrevalinSyncState::Case::synced);
    QCOMPARE(second.states.last().kind(), TrevalinSyncState::Case::synced);

    // Clearing the folder on one computer: it reports no folder and connects
    // again, finding none; the other carries on.
    auto *backend = qobject_cast<SyncFolderBackend *>(first.engine->backend());
    QVERIFY(backend);
    QCOMPARE(first.directories.last(), std::optional<QString>(folder));
    first.defaults->remove(u"TrevalinSyncFolder"_s);
    backend->syncFolderChanged();
    // With no folder, the first engine reports unavailable with this detail and a missing
    // directory.
    QTRY_COMPARE(first.states.last(), TrevalinSyncState::unavailable(u"sync.detail.notReady"_s));
    QCOMPARE(first.directories.last(), std::optional<QString>());
    QVERIFY(!first.engine->cloudDirectory());
    second.engine->pendingDataMarkdown = "data 4";
    second.engine->pushPendingMarkdown();
    // The second engine goes on writing to the shared folder, and the first no longer receives
    // anything.
    QCOMPARE(readAll(folder + u"/Trevalin.md"_s), QByteArray("data 4"));
    QTest::qWait(100);
    QCOMPARE(first.snapshots.size(), 1);
}

// A core application without a GUI supplies the event loop that the timers, file events and signal
// waits need.
QTEST_GUILESS_MAIN(TestSyncFolderBackend)
#include "tst_syncfolderbackend.moc"
