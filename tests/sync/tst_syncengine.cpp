/*
 * These tests drive TrevalinCloudSync against an in-memory backend to pin down each step of its
 * connection: finding the container, creating the folder, retrying after the given delays, waiting
 * through a discovery before a first upload, reading and offering the remote texts, and committing
 * a revision key after each upload. Harness owns the engine and keeps a raw pointer to the backend
 * it handed over, recording every callback in order so tests can count states. Some steps run
 * synchronously inside `connect()`, `pushPendingMarkdown()` and `syncNow()`, while others run only
 * once QTRY or qWait spins the event loop.
 */
#include "sync/trevalincloudsync.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// The key-value entry that holds the revision: it is set after each complete upload and watched
// for other computers' uploads.
const QString revisionKey = u"TrevalinMarkdownRevision"_s;
// The folder is the backend root `/cloud` plus `/Documents/Trevalin`, and the two texts live
// inside it.
const QString folder = u"/cloud/Documents/Trevalin"_s;
const QString dataPath = folder + u"/Trevalin.md"_s;
const QString configPath = folder + u"/TrevalinConfig.md"_s;

// The whole service in memory; every operation can be made to fail.
class FakeSyncBackend final : public TrevalinSyncBackend
{
public:
    // Setting this to nullopt makes the container unavailable; tests reset and restore it to make
    // the folder vanish or appear between attempts.
    std::optional<QString> root = u"/cloud"_s;
    std::optional<QString> createFailure;
    QHash<QString, QByteArray> files;
    QSet<QString> readFailures;
    QSet<QString> writeFailures;
    QHash<QString, QString> values;
    // Mutable so the const `containerRoot` can count its calls; a count that stays still shows
    // that no retry loop is running.
    mutable int containerQueries = 0;
    // Lists successful writes only, in the order they happened.
    QStringList writes;
    // Counts every read, failing ones included, and is incremented before `beforeRead` sees it, so
    // the first read is number 1.
    int reads = 0;
    std::function<void(int read)> beforeRead; // lets a test change files between reads

    std::optional<QString> containerRoot() const override
    {
        ++containerQueries;
        return root;
    }
    TrevalinResult<void> createDirectory(const QString &) override
    {
        if (createFailure)
            return TrevalinError { *createFailure };
        return {};
    }
    bool fileExists(const QString &path) const override { return files.contains(path); }
    void startDownloading(const QString &) override { }
    // A file inserted by `beforeRead` is seen by that same read. An absent path reads as empty
    // bytes rather than as an error.
    TrevalinResult<QByteArray> coordinatedRead(const QString &path) override
    {
        if (beforeRead)
            beforeRead(++reads);
        if (readFailures.contains(path))
            return TrevalinError { u"cannot read "_s + path };
        return files.value(path);
    }
    TrevalinResult<void> coordinatedWrite(const QString &path, const QByteArray &bytes) override
    {
        // A failing write leaves both `files` and `writes` untouched.
        if (writeFailures.contains(path))
            return TrevalinError { u"disk full: "_s + path };
        files.insert(path, bytes);
        writes << path;
        return {};
    }
    void synchronizeKeyValues() override { }
    std::optional<QString> keyValueString(const QString &key) const override
    {
        if (!values.contains(key))
            return std::nullopt;
        return values.value(key);
    }
    void setKeyValueString(const QString &key, const QString &value) override { values.insert(key, value); }
};

// One engine on a fake backend, with everything its callbacks reported.
struct Harness
{
    // Points into the backend the engine now owns, so it is used only while `engine` is alive.
    FakeSyncBackend *backend = nullptr;
    std::unique_ptr<TrevalinCloudSync> engine;
    QList<TrevalinSyncState> states;
    QList<std::optional<QString>> directories;
    QList<TrevalinCloudSnapshot> snapshots;
    QStringList committed;
    bool answer = true;

    // By default there are five retries and three discovery looks of 5 ms each. An empty Delays
    // means no retry at all, or a first upload with no discovery wait.
    explicit Harness(TrevalinCloudSync::Delays retry = { 5ms, 5ms, 5ms, 5ms, 5ms },
        TrevalinCloudSync::Delays discovery = { 5ms, 5ms, 5ms })
    {
        auto fake = std::make_unique<FakeSyncBackend>();
        backend = fake.get();
        engine = std::make_unique<TrevalinCloudSync>(std::move(fake), retry, discovery);
        // Gives every upload known content, so tests can compare the written bytes.
        engine->pendingDataMarkdown = "# Trevalin data\n";
        engine->pendingConfigurationMarkdown = "# Trevalin configuration\n";
        engine->onStateChange = [this](const TrevalinSyncState &state) { states << state; };
        engine->onCloudDirectoryChange = [this](const std::optional<QString> &path) { directories << path; };
        // The returned `answer` tells the engine whether the store took the snapshot;
        // `declinedSnapshotIsNotReportedSynced` sets it to false.
        engine->onSnapshot = [this](const TrevalinCloudSnapshot &snapshot) {
            snapshots << snapshot;
            return answer;
        };
        engine->onRevisionCommitted = [this](const QString &revision) { committed << revision; };
    }

    qsizetype count(TrevalinSyncState::Case kind) const
    {
        return std::count_if(states.cbegin(), states.cend(), [kind](const auto &state) { return state.kind() == kind; });
    }
    // With nothing reported yet this returns localOnly, so comparing against any other case fails
    // clearly instead of reading an empty list.
    TrevalinSyncState::Case last() const { return states.isEmpty() ? TrevalinSyncState::Case::localOnly : states.last().kind(); }
};

// Key-value values as a first computer leaves them after uploading these texts.
QHash<QString, QString> valuesAfterUpload(const QByteArray &data, const QByteArray &configuration)
{
    Harness first({}, {});
    first.engine->pendingDataMarkdown = data;
    first.engine->pendingConfigurationMarkdown = configuration;
    first.engine->connect(); // empty folder, no discovery wait: uploads at once
    // The check exists only in builds where Q_ASSERT is active.
    Q_ASSERT(first.committed.size() == 1);
    return first.backend->values;
}

} // namespace

class TestSyncEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noContainerRetriesFiveTimesThenStaysQuiet();
    void containerFoundDuringRetriesEndsThem();
    void failedFolderCreationRetries();
    void emptyFolderUploadsAfterDiscovery();
    void emptyFolderWithKnownRevisionUploadsNothing();
    void existingFilesAreOffered_data();
    void existingFilesAreOffered();
    void declinedSnapshotIsNotReportedSynced();
    void syncNowOffersEvenAnEmptySnapshot();
    void ownUploadDoesNotTriggerReRead();
    void pushBeforeConnectionIsReadyConnects();
    void failedUploadCommitsNothing();
    void accountChangeClearsFolderAndConnects();
    void retriesResumeAfterAccountChange();
    void remoteFileMustBeUtf8_data();
    void remoteFileMustBeUtf8();
    void revisionBeforeFiles_data();
    void revisionBeforeFiles();
    void revisionChangeBeforeFilesDuringSyncNow();
    void destroyedWithLoopsPending_data();
    void destroyedWithLoopsPending();
    void destroyedInsideCallback();
};

void TestSyncEngine::noContainerRetriesFiveTimesThenStaysQuiet()
{
    Harness h;
    h.backend->root.reset();
    h.engine->connect();

    // Within `connect()` itself the engine reports connecting, then unavailable, and announces no
    // folder.
    QCOMPARE(h.states.size(), 2);
    QCOMPARE(h.states.at(0), TrevalinSyncState::connecting());
    QCOMPARE(h.states.at(1), TrevalinSyncState::unavailable(u"sync.detail.notReady"_s));
    QCOMPARE(h.directories, QList<std::optional<QString>>({ std::nullopt }));

    // The first attempt plus five retries, then nothing until the store acts.
    QTRY_COMPARE(h.count(TrevalinSyncState::Case::connecting), 6);
    QTest::qWait(60);
    QCOMPARE(h.count(TrevalinSyncState::Case::connecting), 6);
    QCOMPARE(h.count(TrevalinSyncState::Case::unavailable), 6);
    QCOMPARE(h.states.last(), TrevalinSyncState::unavailable(u"sync.detail.notReady"_s));
    QVERIFY(!h.engine->cloudDirectory());

    // The next action starts a fresh retry loop.
    h.engine->pushPendingMarkdown();
    QTRY_COMPARE(h.count(TrevalinSyncState::Case::connecting), 12);
    QVERIFY(h.backend->writes.isEmpty());
}

void TestSyncEngine::containerFoundDuringRetriesEndsThem()
{
    Harness h;
    h.backend->root.reset();
    h.backend->files.insert(configPath, "config");
    // The folder shows up just before the second retry looks for it.
    h.engine->onStateChange = [&h](const TrevalinSyncState &state) {
        h.states << state;
        if (h.count(TrevalinSyncState::Case::connecting) == 2)
            h.backend->root = u"/cloud"_s;
    };
    h.engine->connect();

    // The configuration file already exists, so once the folder is found it is offered, not
    // uploaded.
    QTRY_COMPARE(h.last(), TrevalinSyncState::Case::synced);
    QCOMPARE(h.engine->cloudDirectory(), std::optional<QString>(folder));
    QCOMPARE(h.directories.last(), std::optional<QString>(folder));
    QCOMPARE(h.snapshots.size(), 1);
    // No retry follows a success; the count stays where it stopped.
    const qsizetype attempts = h.count(TrevalinSyncState::Case::connecting);
    QTest::qWait(60);
    QCOMPARE(h.count(TrevalinSyncState::Case::connecting), attempts);
}

void TestSyncEngine::failedFolderCreationRetries()
{
    Harness h;
    h.backend->createFailure = u"Permission denied"_s;
    h.engine->connect();
    // The backend's error text is reported unchanged, and a failed creation retries like a missing
    // container, again six attempts in all.
    QCOMPARE(h.states.last(), TrevalinSyncState::failed(u"Permission denied"_s));
    QVERIFY(!h.engine->cloudDirectory());
    QTRY_COMPARE(h.count(TrevalinSyncState::Case::connecting), 6);
    QTest::qWait(40);
    QCOMPARE(h.count(TrevalinSyncState::Case::connecting), 6);
}

void TestSyncEngine::emptyFolderUploadsAfterDiscovery()
{
    // One 5 ms retry delay and three 10 ms discovery looks.
    Harness h(TrevalinCloudSync::Delays { 5ms }, TrevalinCloudSync::Delays { 10ms, 10ms, 10ms });
    h.engine->connect();
    // Nothing is written before the discovery has looked three times.
    QCOMPARE(h.engine->cloudDirectory(), std::optional<QString>(folder));
    QVERIFY(!h.engine->isConnectionReady());
    QVERIFY(h.backend->writes.isEmpty());
    QCOMPARE(h.states, QList<TrevalinSyncState>({ TrevalinSyncState::connecting() }));

    QTRY_COMPARE(h.last(), TrevalinSyncState::Case::synced);
    // Data is written before configuration, and only then is a revision committed.
    QCOMPARE(h.backend->writes, QStringList({ dataPath, configPath }));
    QCOMPARE(h.backend->files.value(dataPath), QByteArray("# Trevalin data\n"));
    QCOMPARE(h.backend->files.value(configPath), QByteArray("# Trevalin configuration\n"));
    QCOMPARE(h.committed.size(), 1);
    // The revision must be a UUID in lowercase 8-4-4-4-12 form.
    static const QRegularExpression uuid(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
    QVERIFY2(uuid.match(h.committed.first()).hasMatch(), qPrintable(h.committed.first()));
    QCOMPARE(h.backend->values.value(revisionKey), h.committed.first());
    QCOMPARE(h.engine->lastWrittenRevision(), std::optional<QString>(h.committed.first()));
    QVERIFY(h.engine->isConnectionReady());
    QVERIFY(h.snapshots.isEmpty()); // the store is not offered its own texts

    // Each later upload carries a revision of its own.
    h.engine->pendingDataMarkdown = "# changed\n";
    h.engine->pushPendingMarkdown();
    QCOMPARE(h.committed.size(), 2);
    QVERIFY(h.committed.at(0) != h.committed.at(1));
    QCOMPARE(h.backend->files.value(dataPath), QByteArray("# changed\n"));
    QCOMPARE(h.last(), TrevalinSyncState::Case::synced);
}

// A known revision with an empty folder means the files are still on their way, so the engine
// reports downloading and never uploads over them.
void TestSyncEngine::emptyFolderWithKnownRevisionUploadsNothing()
{
    Harness h;
    h.backend->values.insert(revisionKey, u"4f7cbb8e-2f59-4c57-b0a4-6ac3c2e3f7a1"_s);
    h.engine->connect();
    QTRY_COMPARE(h.states.last(), TrevalinSyncState::unavailable(u"sync.detail.downloading"_s));
    QTest::qWait(40);
    QVERIFY(h.backend->writes.isEmpty());
    QVERIFY(!h.engine->isConnectionReady());
    QVERIFY(h.committed.isEmpty());

    // The store's next push tries again instead of writing over files still on their way.
    h.engine->pushPendingMarkdown();
    // The push only restarts the connection and reports connecting; nothing is written.
    QCOMPARE(h.states.at(h.states.size() - 1), TrevalinSyncState::connecting());
    QVERIFY(h.backend->writes.isEmpty());

    // Once they have arrived they are offered.
    h.backend->files.insert(dataPath, "data");
    QTRY_COMPARE(h.snapshots.size(), 1);
    // The snapshot carries the revision that was already known, and nothing is uploaded.
    QCOMPARE(h.snapshots.first().revision, std::optional<QString>(u"4f7cbb8e-2f59-4c57-b0a4-6ac3c2e3f7a1"_s));
    QVERIFY(h.backend->writes.isEmpty());
}

void TestSyncEngine::existingFilesAreOffered_data()
{
    QTest::addColumn<bool>("hasData");
    QTest::addColumn<bool>("hasConfiguration");

    QTest::newRow("configuration alone") << false << true;
    QTest::newRow("data alone") << true << false;
    QTest::newRow("both") << true << true;
}

// Any existing file makes `connect()` offer a snapshot synchronously. A missing file appears as
// nullopt, not as empty bytes.
void TestSyncEngine::existingFilesAreOffered()
{
    QFETCH(bool, hasData);
    QFETCH(bool, hasConfiguration);

    Harness h;
    if (hasData)
        h.backend->files.insert(dataPath, "remote data");
    if (hasConfiguration)
        h.backend->files.insert(configPath, "remote configuration");
    h.backend->values.insert(revisionKey, u"r1"_s);
    h.engine->connect();

    // Offered at once, without waiting for a discovery.
    QCOMPARE(h.snapshots.size(), 1);
    const TrevalinCloudSnapshot &snapshot = h.snapshots.first();
    QCOMPARE(snapshot.dataMarkdown, hasData ? std::optional<QByteArray>("remote data") : std::nullopt);
    QCOMPARE(snapshot.configurationMarkdown,
        hasConfiguration ? std::optional<QByteArray>("remote configuration") : std::nullopt);
    QCOMPARE(snapshot.revision, std::optional<QString>(u"r1"_s));
    QCOMPARE(h.last(), TrevalinSyncState::Case::synced);
    QVERIFY(h.engine->isConnectionReady());
    QVERIFY(h.backend->writes.isEmpty());
}

void TestSyncEngine::declinedSnapshotIsNotReportedSynced()
{
    Harness h;
    h.answer = false;
    h.backend->files.insert(dataPath, "remote data");
    h.engine->connect();
    QCOMPARE(h.snapshots.size(), 1);
    // A declined snapshot leaves the state at connecting; synced is reported only after the store
    // accepts.
    QCOMPARE(h.states, QList<TrevalinSyncState>({ TrevalinSyncState::connecting() }));

    // `syncNow` reads again and offers again on every call.
    h.engine->syncNow();
    QCOMPARE(h.snapshots.size(), 2);
    QCOMPARE(h.count(TrevalinSyncState::Case::synced), 0);

    h.answer = true;
    h.engine->syncNow();
    QCOMPARE(h.last(), TrevalinSyncState::Case::synced);
}

void TestSyncEngine::syncNowOffersEvenAnEmptySnapshot()
{
    // With no delays the first connection uploads at once, so `committed` holds one revision
    // before `syncNow`.
    Harness h({}, {});
    h.engine->connect(); // uploads at once
    QCOMPARE(h.last(), TrevalinSyncState::Case::synced);
    h.backend->files.clear();

    h.engine->syncNow();
    QCOMPARE(h.snapshots.size(), 1);
    // Both texts are nullopt, and the snapshot still carries the committed revision.
    QVERIFY(!h.snapshots.first().dataMarkdown);
    QVERIFY(!h.snapshots.first().configurationMarkdown);
    QCOMPARE(h.snapshots.first().revision, std::optional<QString>(h.committed.first()));
    // The second-to-last state is the connecting that `syncNow` reports before it ends in synced.
    QCOMPARE(h.states.mid(h.states.size() - 2, 1), QList<TrevalinSyncState>({ TrevalinSyncState::connecting() }));
    QCOMPARE(h.last(), TrevalinSyncState::Case::synced);
}

// Whether the engine re-reads depends on the value under `revisionKey`, not on the notification
// alone. Its own committed value is ignored, a new or vanished value triggers a read, and other
// keys never do.
void TestSyncEngine::ownUploadDoesNotTriggerReRead()
{
    Harness h;
    h.backend->files.insert(dataPath, "remote data");
    h.engine->connect();
    QCOMPARE(h.snapshots.size(), 1);
    h.engine->pushPendingMarkdown();
    QCOMPARE(h.committed.size(), 1);
    const qsizetype statesBefore = h.states.size();

    // Our own revision coming back: no re-read.
    Q_EMIT h.backend->keyValuesChangedExternally({ revisionKey });
    QTest::qWait(20);
    QCOMPARE(h.snapshots.size(), 1);
    QCOMPARE(h.states.size(), statesBefore);

    // A change of some other key: nothing either.
    h.backend->values.insert(revisionKey, u"from-elsewhere"_s);
    // `revisionKey` has changed in the backend by now, but the notification names only another
    // key, so it is still ignored.
    Q_EMIT h.backend->keyValuesChangedExternally({ u"SomethingElse"_s });
    QTest::qWait(20);
    QCOMPARE(h.snapshots.size(), 1);

    // Another computer's revision: read again and offered.
    h.backend->files.insert(dataPath, "their data");
    Q_EMIT h.backend->keyValuesChangedExternally({ revisionKey });
    QTRY_COMPARE(h.snapshots.size(), 2);
    QCOMPARE(h.snapshots.last().dataMarkdown, std::optional<QByteArray>("their data"));
    QCOMPARE(h.snapshots.last().revision, std::optional<QString>(u"from-elsewhere"_s));
    // A re-read starts with a connecting report, placed right after the states seen before it.
    QCOMPARE(h.states.at(statesBefore), TrevalinSyncState::connecting());
    QCOMPARE(h.last(), TrevalinSyncState::Case::synced);

    // A revision that disappears counts as a change too.
    h.backend->values.remove(revisionKey);
    Q_EMIT h.backend->keyValuesChangedExternally({ revisionKey });
    QTRY_COMPARE(h.snapshots.size(), 3);
}

void TestSyncEngine::pushBeforeConnectionIsReadyConnects()
{
    Harness h;
    // With no connection, a push runs `connect()` instead, and the folder is set synchronously.
    h.engine->pushPendingMarkdown(); // never connected: connects instead
    QCOMPARE(h.states.first(), TrevalinSyncState::connecting());
    QCOMPARE(h.engine->cloudDirectory(), std::optional<QString>(folder));
    QVERIFY(!h.engine->isConnectionReady());
    QVERIFY(h.backend->writes.isEmpty());

    h.engine->pushPendingMarkdown(); // still discovering: connects again, writes nothing
    QVERIFY(h.backend->writes.isEmpty());
    QVERIFY(h.committed.isEmpty());
    // The first upload comes from the discovery's end, not from either push.
    QTRY_COMPARE(h.committed.size(), 1); // the discovery's own first upload
}

void TestSyncEngine::failedUploadCommitsNothing()
{
    Harness h;
    h.backend->files.insert(dataPath, "remote data");
    h.backend->values.insert(revisionKey, u"r1"_s);
    h.engine->connect();
    // Writes are made up of data then configuration, so failing the configuration write shows what
    // happens halfway through.
    h.backend->writeFailures.insert(configPath);
    const int queries = h.backend->containerQueries;

    h.engine->pendingDataMarkdown = "new data";
    h.engine->pushPendingMarkdown();
    QCOMPARE(h.states.last(), TrevalinSyncState::failed(u"disk full: "_s + configPath));
    // The data file is already replaced, but no revision tells the others.
    QCOMPARE(h.backend->files.value(dataPath), QByteArray("new data"));
    QCOMPARE(h.backend->values.value(revisionKey), u"r1"_s);
    QVERIFY(h.committed.isEmpty());
    QVERIFY(!h.engine->lastWrittenRevision());
    // Upload failures wait for the next action: no retry loop.
    QTest::qWait(40);
    // An unchanged query count shows that no retry loop started after the failed upload.
    QCOMPARE(h.backend->containerQueries, queries);

    h.backend->writeFailures.clear();
    h.backend->writeFailures.insert(dataPath);
    h.engine->pushPendingMarkdown();
    QCOMPARE(h.states.last(), TrevalinSyncState::failed(u"disk full: "_s + dataPath));
    // Once the data write fails, the configuration file is never written.
    QCOMPARE(h.backend->writes.count(configPath), 0);
}

void TestSyncEngine::accountChangeClearsFolderAndConnects()
{
    Harness h;
    h.backend->files.insert(dataPath, "remote data");
    h.engine->observeIdentityChanges();
    // A second registration must not double the reaction to one account change.
    h.engine->observeIdentityChanges(); // registered once: one change, one reconnect
    h.engine->connect();
    QCOMPARE(h.last(), TrevalinSyncState::Case::synced);
    const qsizetype connectsBefore = h.count(TrevalinSyncState::Case::connecting);

    h.backend->root.reset(); // the sync folder was cleared
    Q_EMIT h.backend->accountChanged();
    QTRY_COMPARE(h.states.last(), TrevalinSyncState::unavailable(u"sync.detail.notReady"_s));
    QVERIFY(!h.engine->cloudDirectory());
    QVERIFY(!h.engine->isConnectionReady());
    // The last two folder reports are both nullopt: one from clearing the old folder and one from
    // the attempt that found no container.
    QCOMPARE(h.directories.mid(h.directories.size() - 2),
        QList<std::optional<QString>>({ std::nullopt, std::nullopt }));
    QCOMPARE(h.count(TrevalinSyncState::Case::connecting), connectsBefore + 1);

    // A new folder: connects there.
    h.backend->root = u"/cloud"_s;
    Q_EMIT h.backend->accountChanged();
    QTRY_COMPARE(h.engine->cloudDirectory(), std::optional<QString>(folder));
}

void TestSyncEngine::retriesResumeAfterAccountChange()
{
    Harness h;
    h.engine->observeIdentityChanges();
    h.backend->root.reset();
    h.backend->values.insert(revisionKey, u"r1"_s);
    // The folder appears on the second attempt (a retry), then on the first
    // retry after the account change.
    qsizetype appearAt = 2;
    h.engine->onStateChange = [&h, &appearAt](const TrevalinSyncState &state) {
        h.states << state;
        if (h.count(TrevalinSyncState::Case::connecting) == appearAt)
            h.backend->root = u"/cloud"_s;
    };
    h.engine->connect();
    // Its files have not arrived: the retry loop ended with a folder found.
    QTRY_COMPARE(h.states.last(), TrevalinSyncState::unavailable(u"sync.detail.downloading"_s));
    // The folder appeared at the second attempt but no files were there while a revision is known,
    // so the loop ended in downloading.
    QCOMPARE(h.count(TrevalinSyncState::Case::connecting), 2);

    // The user picks a folder that is not mounted yet: retries run again and find it.
    h.backend->root.reset();
    h.backend->files.insert(dataPath, "remote data");
    appearAt = 5;
    Q_EMIT h.backend->accountChanged();
    QTRY_COMPARE(h.snapshots.size(), 1);
    // After the account change the count goes 3, 4, 5: its own attempt and two retries, with the
    // folder appearing at the fifth.
    QCOMPARE(h.count(TrevalinSyncState::Case::connecting), 5);
    // The report right after the account change's first attempt is notReady, since the folder is
    // still missing then.
    QCOMPARE(h.states.at(5), TrevalinSyncState::unavailable(u"sync.detail.notReady"_s));
}

void TestSyncEngine::remoteFileMustBeUtf8_data()
{
    QTest::addColumn<bool>("inData");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << true << QByteArray("# Trevalin\n") << true;
    QTest::newRow("multibyte and byte order mark") << true << QByteArray("\xef\xbb\xbf# Caf\xc3\xa9 \xf0\x9f\x8c\xb1\n") << true;
    // An empty configuration file counts as valid UTF-8.
    QTest::newRow("empty") << false << QByteArray() << true;
    QTest::newRow("latin-1 byte") << true << QByteArray("Caf\xe9\n") << false;
    QTest::newRow("cut-off sequence at the end") << true << QByteArray("Caf\xc3") << false;
    QTest::newRow("overlong slash") << false << QByteArray("a\xc0\xaf") << false;
    QTest::newRow("surrogate half") << false << QByteArray("\xed\xa0\x80") << false;
    QTest::newRow("utf-16") << false << QByteArray("\xff\xfe#\0 \0", 6) << false;
}

void TestSyncEngine::remoteFileMustBeUtf8()
{
    QFETCH(bool, inData);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);

    Harness h;
    h.backend->files.insert(dataPath, "# fine\n");
    h.backend->files.insert(configPath, "# fine\n");
    // Both files start valid, and then one is replaced by the row's bytes, so a failure can be
    // traced to that file.
    h.backend->files.insert(inData ? dataPath : configPath, bytes);
    h.engine->connect();

    if (valid) {
        QCOMPARE(h.snapshots.size(), 1);
        // Valid bytes are offered exactly as read, byte order mark included.
        QCOMPARE(inData ? h.snapshots.first().dataMarkdown : h.snapshots.first().configurationMarkdown,
            std::optional<QByteArray>(bytes));
        QCOMPARE(h.last(), TrevalinSyncState::Case::synced);
        return;
    }
    QVERIFY(h.snapshots.isEmpty());
    QCOMPARE(h.last(), TrevalinSyncState::Case::failed);
    // The failure text must name the file in curly quotes and mention UTF-8.
    const QString name = inData ? u"“Trevalin.md”"_s : u"“TrevalinConfig.md”"_s;
    QVERIFY2(h.states.last().text().contains(name), qPrintable(h.states.last().text()));
    QVERIFY(h.states.last().text().contains(u"UTF-8"_s));

    // A read error of the service itself ends the same way.
    h.backend->files.insert(inData ? dataPath : configPath, "# fine\n");
    // A backend read error on either file also ends in failed, with the backend's own message.
    h.backend->readFailures.insert(configPath);
    h.engine->syncNow();
    QCOMPARE(h.states.last(), TrevalinSyncState::failed(u"cannot read "_s + configPath));
}

void TestSyncEngine::revisionBeforeFiles_data()
{
    QTest::addColumn<bool>("filesArrive");
    QTest::addColumn<bool>("digestRecorded");

    QTest::newRow("files arrive while waiting") << true << true;
    QTest::newRow("files never match") << false << true;
    QTest::newRow("writer recorded no digest") << false << false;
}

void TestSyncEngine::revisionBeforeFiles()
{
    QFETCH(bool, filesArrive);
    QFETCH(bool, digestRecorded);

    // Another computer uploaded new texts; its key-value file is here, its files are not yet.
    const QHash<QString, QString> theirs = valuesAfterUpload("new data", "new configuration");
    Harness h(TrevalinCloudSync::Delays { 5ms }, TrevalinCloudSync::Delays { 20ms, 20ms, 20ms });
    if (digestRecorded)
        h.backend->values = theirs;
    else
        h.backend->values.insert(revisionKey, theirs.value(revisionKey));
    h.backend->files.insert(dataPath, "old data");
    h.backend->files.insert(configPath, "old configuration");
    if (filesArrive) {
        // Reads 1 and 2 are the connection's; the data file lands before the
        // first discovery look, the configuration before the second.
        h.backend->beforeRead = [&h](int read) {
            // The connection's reads are 1 and 2, and each discovery look reads both files again.
            // Data arriving at read 3 and configuration at read 5 means the second look sees both.
            if (read == 3)
                h.backend->files.insert(dataPath, "new data");
            if (read == 5)
                h.backend->files.insert(configPath, "new configuration");
        };
    }
    h.engine->connect();

    if (!digestRecorded) {
        // Nothing to check against: offered at once, as before.
        QCOMPARE(h.snapshots.size(), 1);
        QCOMPARE(h.snapshots.first().revision, std::optional<QString>(theirs.value(revisionKey)));
        return;
    }

    // Old files are never offered under the new revision.
    QVERIFY(h.snapshots.isEmpty());
    QVERIFY(!h.engine->isConnectionReady());
    if (filesArrive) {
        QTRY_COMPARE(h.snapshots.size(), 1);
        // Six reads: two at connection and two in each of two discovery looks before the match.
        QCOMPARE(h.backend->reads, 6);
        QCOMPARE(h.snapshots.first().dataMarkdown, std::optional<QByteArray>("new data"));
        QCOMPARE(h.snapshots.first().configurationMarkdown, std::optional<QByteArray>("new configuration"));
        QCOMPARE(h.snapshots.first().revision, std::optional<QString>(theirs.value(revisionKey)));
    } else {
        // After the wait they are offered without a revision, so the store can
        // neither record it nor push over files it has not seen.
        QTRY_COMPARE(h.snapshots.size(), 1);
        QCOMPARE(h.snapshots.first().dataMarkdown, std::optional<QByteArray>("old data"));
        // When the files never match, the snapshot after the last look carries no revision.
        QVERIFY(!h.snapshots.first().revision);
    }
    QCOMPARE(h.last(), TrevalinSyncState::Case::synced);
    QVERIFY(h.engine->isConnectionReady());
    // In every row, nothing is uploaded while the engine waits for the other computer's files.
    QVERIFY(h.backend->writes.isEmpty());
}

void TestSyncEngine::revisionChangeBeforeFilesDuringSyncNow()
{
    // A long last wait, so the files surely arrive before the engine gives up on them.
    Harness h(TrevalinCloudSync::Delays { 5ms }, TrevalinCloudSync::Delays { 20ms, 20ms, 5s });
    h.backend->files.insert(dataPath, "old data");
    h.backend->files.insert(configPath, "old configuration");
    h.engine->connect();
    QCOMPARE(h.snapshots.size(), 1);

    h.backend->values = valuesAfterUpload("new data", "new configuration");
    Q_EMIT h.backend->keyValuesChangedExternally({ revisionKey });
    // 10 ms is less than the first 20 ms look, so no new snapshot can have been offered yet.
    QTest::qWait(10);
    QCOMPARE(h.snapshots.size(), 1);
    // Meanwhile a local edit is not uploaded over the files on their way.
    h.engine->pushPendingMarkdown();
    QVERIFY(h.backend->writes.isEmpty());

    h.backend->files.insert(dataPath, "new data");
    h.backend->files.insert(configPath, "new configuration");
    QTRY_COMPARE(h.snapshots.size(), 2);
    QCOMPARE(h.snapshots.last().dataMarkdown, std::optional<QByteArray>("new data"));
    // The offer carries the new revision that the notification announced.
    QCOMPARE(h.snapshots.last().revision, std::optional<QString>(h.backend->values.value(revisionKey)));
    QCOMPARE(h.last(), TrevalinSyncState::Case::synced);
}

void TestSyncEngine::destroyedWithLoopsPending_data()
{
    QTest::addColumn<bool>("retrying");
    QTest::newRow("retry loop") << true;
    QTest::newRow("discovery loop") << false;
}

void TestSyncEngine::destroyedWithLoopsPending()
{
    QFETCH(bool, retrying);

    // Three retries and three discovery looks of 10 ms each. A missing root keeps the retry loop
    // running, while a present root leaves a discovery pending.
    Harness h(TrevalinCloudSync::Delays { 10ms, 10ms, 10ms }, TrevalinCloudSync::Delays { 10ms, 10ms, 10ms });
    if (retrying)
        h.backend->root.reset();
    h.engine->connect();
    QTest::qWait(15);
    const qsizetype reported = h.states.size();
    // Waiting 60 ms covers all three pending delays, so any report from a loop that outlived the
    // engine would show.
    h.engine.reset();
    QTest::qWait(60);
    QCOMPARE(h.states.size(), reported);
}

void TestSyncEngine::destroyedInsideCallback()
{
    // The store may drop the engine from inside any callback (sync switched off).
    {
        Harness h;
        h.backend->files.insert(dataPath, "remote data");
        // Destroying the engine inside `onSnapshot` means no synced report follows, so the offer
        // comes before synced.
        h.engine->onSnapshot = [&h](const TrevalinCloudSnapshot &) {
            h.engine.reset();
            return true;
        };
        h.engine->connect();
        QVERIFY(!h.engine);
        QCOMPARE(h.count(TrevalinSyncState::Case::synced), 0);
    }
    {
        Harness h;
        h.backend->root.reset();
        h.engine->onStateChange = [&h](const TrevalinSyncState &state) {
            h.states << state;
            // After the engine is destroyed at the first unavailable report, the only states ever
            // recorded are connecting and that unavailable, with no retries.
            if (state.kind() == TrevalinSyncState::Case::unavailable)
                h.engine.reset();
        };
        h.engine->connect();
        QVERIFY(!h.engine);
        QTest::qWait(40);
        QCOMPARE(h.states.size(), 2);
    }
    {
        // No retries and a single 5 ms discovery look, so the first upload follows that one look.
        Harness h({}, { 5ms });
        h.engine->onRevisionCommitted = [&h](const QString &) { h.engine.reset(); };
        h.engine->connect();
        QTRY_VERIFY(!h.engine);
        // Destroying the engine inside `onRevisionCommitted` prevents any synced report, so the
        // commit is reported before synced.
        QCOMPARE(h.count(TrevalinSyncState::Case::synced), 0);
    }
}

// Creates a QCoreApplication without a GUI, which gives QTRY and qWait the event loop that the
// retry and discovery timers need.
QTEST_GUILESS_MAIN(TestSyncEngine)
#include "tst_syncengine.moc"
