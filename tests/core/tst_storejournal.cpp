// Saving through the change journal: a click is one journal record before it
// returns, the files follow off the click, and a start replays what the files
// do not hold yet.
#include "support/core/storefixture.h"

#include "files/saferecovery.h"
#include "model/daykeys.h"
#include "platform/confinedfolder.h"
#include "support/faultyfilesystem.h"
#include "support/stepsonthisthread.h"
#include "sync/changejournal.h"
#include "sync/synccoordinator.h"
#include "sync/syncrecord.h"

#include <QDirIterator>
#include <QSemaphore>
#include <QThread>

#include <atomic>

using namespace std::chrono_literals;

namespace {

QString journalFolder(const QString &appFolder)
{
    return appFolder + QStringLiteral("/Journal");
}

QStringList segmentsIn(const QString &appFolder)
{
    return QDir(journalFolder(appFolder)).entryList({ QStringLiteral("*.jsonl") }, QDir::Files, QDir::Name);
}

// The segments that hold records. Once the files are written only the empty
// segment made ready for the next append may be left beside them.
QStringList segmentsWithRecords(const QString &appFolder)
{
    QStringList held;
    for (const QString &segment : segmentsIn(appFolder)) {
        if (QFileInfo(journalFolder(appFolder) + u'/' + segment).size() > 0)
            held.append(segment);
    }
    return held;
}

// What a killed process leaves: the folder as it is at this moment.
void copyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QVERIFY(QFile::copy(file, target));
    }
}

// Where the first project's entry of `day` lies in memory: the same place
// after an edit of another day unless the edit copied the project's days.
const DayEntry *firstProjectsEntry(const TrevalinStore &store, const QDateTime &day)
{
    const DayEntries &entries = store.document().projects.at(0).entries;
    const auto entry = entries.constFind(dayKey(day));
    return entry == entries.cend() ? nullptr : &entry.value();
}

// Holds the saving thread at its first flush of the data file until let go,
// so a test can edit while a rewrite is under way. The hook goes once the
// store has written everything, so the worker never reads it while it changes.
class HeldDataFlush
{
public:
    HeldDataFlush(TrevalinStore &store, const QString &dataPath) : m_store(store)
    {
        ConfinedFolder::setStepHook(
            [this, uiThread = QThread::currentThread(),
                name = QFileInfo(dataPath).fileName()](ConfinedFolder::Step step, const QString &path) {
                if (QThread::currentThread() != uiThread && step == ConfinedFolder::Step::dataSync
                    && QFileInfo(path).fileName().startsWith(name) && !m_held.exchange(true)) {
                    m_writing.release();
                    m_resume.acquire();
                }
                return 0;
            });
    }
    ~HeldDataFlush()
    {
        letGo();
        m_store.flushSaves();
        ConfinedFolder::setStepHook({});
    }
    Q_DISABLE_COPY_MOVE(HeldDataFlush)

    bool isHeld() const { return m_writing.available() > 0; }
    void letGo()
    {
        if (!m_letGo.exchange(true))
            m_resume.release();
    }

private:
    TrevalinStore &m_store;
    QSemaphore m_writing;
    QSemaphore m_resume;
    std::atomic<bool> m_held = false;
    std::atomic<bool> m_letGo = false;
};

} // namespace

class StoreJournalTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clickIsJournalledAndReplayedAfterAKill();
    void filesFollowWithinTheDelay();
    void uiThreadFlushesOnlyTheClicksRecord();
    void cellEditsChangeTheDaysInPlace_data();
    void cellEditsChangeTheDaysInPlace();
    void editWhileTheFileIsWrittenChangesTheDaysInPlace();
    void editDuringARewriteFollowsItWithoutAFlush();
    void failedRewriteKeepsTheStateAndTheJournal_data();
    void failedRewriteKeepsTheStateAndTheJournal();
    void journalThatCannotBeWrittenFallsBackToTheFiles();
    void recordTooLongForALineIsWrittenIntoTheFiles();
    void damagedJournalReplaysUpToTheDamage();

private:
    // The files of two projects, "Piano" first, written the direct way.
    QUuid seed(StoreFixture &fixture)
    {
        std::unique_ptr<TrevalinStore> store = fixture.start();
        if (!store->completeOnboarding({ QStringLiteral("Piano"), QStringLiteral("Run") },
                { { false, false, false }, { false, true, false } }, fixture.clock->now()))
            return {};
        // Named relative to the configuration, so a copy of the folder is whole.
        TrevalinConfig config = store->config();
        config.storage.dataFilePath = QStringLiteral("Trevalin.md");
        fixture.write(fixture.configPath(), StoreFixture::render(config));
        return store->document().projects.value(0).id;
    }
    TrevalinStoreEnvironment deferred(const StoreFixture &fixture, std::chrono::milliseconds delay = 1h) const
    {
        TrevalinStoreEnvironment environment = fixture.environment();
        environment.saveDelay = delay;
        return environment;
    }
};

void StoreJournalTest::clickIsJournalledAndReplayedAfterAKill()
{
    StoreFixture fixture;
    const QUuid piano = seed(fixture);
    QVERIFY(!piano.isNull());
    const QByteArray dataBefore = StoreFixture::read(fixture.dataPath());
    const QByteArray configBefore = StoreFixture::read(fixture.configPath());

    TrevalinStore store(std::nullopt, std::nullopt, true, deferred(fixture));
    const QDateTime today = fixture.clock->now();
    store.toggleDayMark(piano, today);
    store.setNote(piano, today, QStringLiteral("scales"));
    store.renameProject(piano, QStringLiteral("Piano practice"));
    TrevalinColors colors = store.config().colors;
    colors.note = QStringLiteral("#123456");
    store.setColors(colors);
    QVERIFY(!store.errors().message());

    // On the click: one record each, and neither file touched yet.
    QCOMPARE(segmentsIn(fixture.appFolder()), QStringList { QStringLiteral("0000000001.jsonl") });
    const TrevalinResult<ChangeJournal> journal = ChangeJournal::open(fixture.appFolder(), false);
    QVERIFY(journal);
    QCOMPARE(journal.value().read().value().records.size(), 4);
    QCOMPARE(StoreFixture::read(fixture.dataPath()), dataBefore);
    QCOMPARE(StoreFixture::read(fixture.configPath()), configBefore);

    // Killed now: the next start replays the journal into the files first.
    StoreFixture killed;
    copyFolder(fixture.appFolder(), killed.appFolder());
    {
        const std::unique_ptr<TrevalinStore> restarted = killed.start();
        QVERIFY(!restarted->errors().message());
        QCOMPARE(restarted->document(), store.document());
        QCOMPARE(restarted->config(), store.config());
    }
    QCOMPARE(killed.documentOnDisk(), store.document());
    QCOMPARE(killed.configOnDisk().colors.note, QStringLiteral("#123456"));
    QCOMPARE(StoreFixture::read(fixture.dataPath()), dataBefore); // the copy wrote its own files only
    QVERIFY(segmentsIn(killed.appFolder()).isEmpty());

    // Quitting writes them too, and the journal has served.
    store.flushSaves();
    QCOMPARE(fixture.documentOnDisk(), store.document());
    QCOMPARE(fixture.configOnDisk(), store.config());
    QVERIFY(segmentsWithRecords(fixture.appFolder()).isEmpty());
    QVERIFY(segmentsIn(fixture.appFolder()).size() <= 1);
    QVERIFY(QFileInfo::exists(backupPath(fixture.dataPath())));
}

void StoreJournalTest::filesFollowWithinTheDelay()
{
    StoreFixture fixture;
    const QUuid piano = seed(fixture);
    TrevalinStore store(std::nullopt, std::nullopt, true, deferred(fixture, 0ms));
    store.toggleDayMark(piano, fixture.clock->now());
    const TrevalinDocument clicked = store.document();
    QVERIFY(fixture.documentOnDisk() != clicked);
    // The rewrite runs from the event loop on its own, without a flush.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.documentOnDisk(), clicked, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(segmentsWithRecords(fixture.appFolder()).isEmpty(), 5000);
    QVERIFY(segmentsIn(fixture.appFolder()).size() <= 1);
    QVERIFY(!store.errors().message());
}

void StoreJournalTest::uiThreadFlushesOnlyTheClicksRecord()
{
    StoreFixture fixture;
    const QUuid piano = seed(fixture);
    QVERIFY(!piano.isNull());
    TrevalinStore store(std::nullopt, std::nullopt, true, deferred(fixture));
    const QDateTime today = fixture.clock->now();
    store.toggleDayMark(piano, today);

    // Every durability step taken on this thread from here on.
    const StepsOnThisThread steps;

    // The rewrite writes the files and empties the journal off this thread.
    store.flushSaves();
    QVERIFY(!store.errors().message());
    QCOMPARE(fixture.documentOnDisk(), store.document());
    QVERIFY(segmentsWithRecords(fixture.appFolder()).isEmpty());
    QCOMPARE(steps.steps().size(), 0);

    // The next click finds its segment made: one flush of its record, no
    // flush of the folder, and the files stay as they were.
    const QByteArray dataBefore = StoreFixture::read(fixture.dataPath());
    store.toggleDayMark(piano, today.addDays(-1));
    QVERIFY(!store.errors().message());
    const QList<std::pair<ConfinedFolder::Step, QString>> expected {
        { ConfinedFolder::Step::write, QStringLiteral("0000000002.jsonl") },
        { ConfinedFolder::Step::dataSync, QStringLiteral("0000000002.jsonl") }
    };
    QCOMPARE(steps.steps(), expected);
    QCOMPARE(segmentsWithRecords(fixture.appFolder()), QStringList { QStringLiteral("0000000002.jsonl") });
    QCOMPARE(StoreFixture::read(fixture.dataPath()), dataBefore);
}

void StoreJournalTest::cellEditsChangeTheDaysInPlace_data()
{
    QTest::addColumn<bool>("synced");
    QTest::newRow("journal") << false;
    QTest::newRow("journal and sync") << true;
}

// The journal and sync keep the state they last recorded; an edit of one day
// must neither copy the project's other days nor compare them, and still
// record exactly the fields it changed.
void StoreJournalTest::cellEditsChangeTheDaysInPlace()
{
    QFETCH(bool, synced);
    StoreFixture fixture;
    const QUuid piano = seed(fixture);
    QVERIFY(!piano.isNull());
    const QString syncFolder = fixture.root.path() + QStringLiteral("/sync");
    if (synced) {
        QVERIFY(QDir().mkpath(syncFolder));
        fixture.defaults->setValue(QStringLiteral("TrevalinSyncFolder"), syncFolder);
    }
    TrevalinStore store(std::nullopt, std::nullopt, true, deferred(fixture));
    QCOMPARE(store.sync().coordinator() != nullptr, synced);
    if (synced)
        QCOMPARE(store.sync().state().kind(), TrevalinSyncState::Case::synced);
    const QDateTime today = fixture.clock->now();
    const QDateTime earlier = dayByAdding(-3, today);
    const QDateTime yesterday = dayByAdding(-1, today);
    const qsizetype recordsBefore
        = ChangeJournal::open(fixture.appFolder(), false).value().read().value().records.size();

    store.toggleDayMark(piano, earlier);
    store.toggleDayMark(piano, today);
    store.setNote(piano, yesterday, QStringLiteral("scales"));
    // The days are one array that moves when a day added makes it grow;
    // from here on no edit adds more days than were removed, so only a copy
    // could move an entry.
    const auto entryOf = [&](const QDateTime &day) { return firstProjectsEntry(store, day); };
    const DayEntry *const kept = entryOf(earlier);
    QVERIFY(kept);
    store.toggleDayMark(piano, earlier);
    store.toggleDayMark(piano, earlier);
    QCOMPARE(entryOf(earlier), kept);
    store.setNote(piano, today, QString());
    store.resetRangeToZero(piano, yesterday, true);
    QVERIFY(!store.errors().message());
    QCOMPARE(entryOf(earlier), kept);
    QCOMPARE(store.dayMark(store.document().projects.at(0), earlier), DayMark::progress);
    QCOMPARE(store.dayMark(store.document().projects.at(0), today), DayMark::zero);

    const QString project = QStringLiteral("project/") + uuidText(piano) + QStringLiteral("/day/");
    const QList<QList<SyncFieldChange>> expected {
        { { project + dayKey(earlier) + QStringLiteral("/state"), QStringLiteral("in-progress") } },
        { { project + dayKey(today) + QStringLiteral("/state"), QStringLiteral("in-progress") } },
        { { project + dayKey(yesterday) + QStringLiteral("/note"), QStringLiteral("scales") } },
        { { project + dayKey(earlier) + QStringLiteral("/state"), QString() } },
        { { project + dayKey(earlier) + QStringLiteral("/state"), QStringLiteral("in-progress") } },
        {}, // a note cleared where there was none
        { { project + dayKey(today) + QStringLiteral("/state"), QString() } },
    };
    QList<QList<SyncFieldChange>> journalled;
    for (const JournalRecord &record :
        ChangeJournal::open(fixture.appFolder(), false).value().read().value().records.mid(recordsBefore))
        journalled.append(record.changes);
    QList<QList<SyncFieldChange>> withChanges = expected;
    withChanges.removeAll({});
    QCOMPARE(journalled, withChanges);

    // The files, written later, and another start agree with what was recorded.
    store.flushSaves();
    QCOMPARE(fixture.documentOnDisk(), store.document());
    // After the rewrite a later edit still changes the days in place.
    store.setNote(piano, today, QStringLiteral("after the rewrite"));
    QCOMPARE(entryOf(earlier), kept);
    store.flushSaves();
    QCOMPARE(fixture.documentOnDisk(), store.document());
    if (!synced)
        return;
    store.sync().coordinator()->flush();
    const QString log = syncFolder + QStringLiteral("/Trevalin/") + store.sync().coordinator()->computerID()
        + QStringLiteral("/changes.jsonl");
    QList<SyncFieldChange> logged;
    for (const SyncRecord &record : takeSyncRecords(StoreFixture::read(log)).records) {
        if (record.field.startsWith(project))
            logged.append({ record.field, record.value });
    }
    QList<SyncFieldChange> allExpected;
    for (const QList<SyncFieldChange> &changes : expected)
        allExpected += changes;
    allExpected.append(
        { project + dayKey(today) + QStringLiteral("/note"), QStringLiteral("after the rewrite") });
    QCOMPARE(logged, allExpected);
}

// The rewrite writes the file from a copy of the state and then flushes it,
// which at a large history takes longest: meanwhile an edit must not copy the days.
void StoreJournalTest::editWhileTheFileIsWrittenChangesTheDaysInPlace()
{
    StoreFixture fixture;
    const QUuid piano = seed(fixture);
    QVERIFY(!piano.isNull());
    TrevalinStore store(std::nullopt, std::nullopt, true, deferred(fixture, 0ms));
    const QDateTime today = fixture.clock->now();
    const QDateTime earlier = dayByAdding(-3, today);
    store.toggleDayMark(piano, earlier);
    store.toggleDayMark(piano, today);
    store.flushSaves();
    // Today's entry exists, so the edit below adds no day and only a copy
    // could move the days.
    const auto entryOf = [&](const QDateTime &day) { return firstProjectsEntry(store, day); };
    const DayEntry *const kept = entryOf(earlier);
    QVERIFY(kept);

    HeldDataFlush held(store, fixture.dataPath());
    store.toggleDayMark(piano, today);
    QTRY_VERIFY_WITH_TIMEOUT(held.isHeld(), 5000);
    store.setNote(piano, today, QStringLiteral("while the file is written"));
    QCOMPARE(entryOf(earlier), kept);
    QVERIFY(!store.errors().message());
    held.letGo();
    store.flushSaves();
    QCOMPARE(fixture.documentOnDisk(), store.document());
    QCOMPARE(store.document().projects.at(0).entries.value(dayKey(today)).comment,
        QStringLiteral("while the file is written"));
}

// The saving thread hands a finished rewrite back to this thread, which then
// starts the next one for what changed meanwhile: no flush, no further click.
void StoreJournalTest::editDuringARewriteFollowsItWithoutAFlush()
{
    StoreFixture fixture;
    const QUuid piano = seed(fixture);
    QVERIFY(!piano.isNull());
    TrevalinStore store(std::nullopt, std::nullopt, true, deferred(fixture, 0ms));
    const QDateTime today = fixture.clock->now();
    HeldDataFlush held(store, fixture.dataPath());
    store.toggleDayMark(piano, today);
    QTRY_VERIFY_WITH_TIMEOUT(held.isHeld(), 5000);
    store.setNote(piano, today, QStringLiteral("while the file is written"));
    const TrevalinDocument edited = store.document();
    held.letGo();

    QTRY_COMPARE_WITH_TIMEOUT(fixture.documentOnDisk(), edited, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(segmentsWithRecords(fixture.appFolder()).isEmpty(), 5000);
    QVERIFY(!store.errors().message());
}

void StoreJournalTest::failedRewriteKeepsTheStateAndTheJournal_data()
{
    QTest::addColumn<bool>("flushed");
    QTest::newRow("on a flush") << true;
    // The saving thread's result reaches this thread on its own.
    QTest::newRow("from the event loop") << false;
}

void StoreJournalTest::failedRewriteKeepsTheStateAndTheJournal()
{
    QFETCH(bool, flushed);
    StoreFixture fixture;
    const QUuid piano = seed(fixture);
    QVERIFY(!piano.isNull());
    const QByteArray dataBefore = StoreFixture::read(fixture.dataPath());
    auto faulty = std::make_shared<FaultyFileSystem>();
    fixture.fileSystem = faulty;
    TrevalinStore store(std::nullopt, std::nullopt, true, deferred(fixture, flushed ? 1h : 0ms));
    faulty->failOn(FaultyFileSystem::Operation::writeFileAtomically, fixture.dataPath(), 0,
        QStringLiteral("disk full"));

    store.toggleDayMark(piano, fixture.clock->now());
    QVERIFY(!store.errors().message()); // the click itself is durable in the journal
    if (flushed)
        store.flushSaves();
    QTRY_VERIFY_WITH_TIMEOUT(store.errors().message(), 5000);
    QCOMPARE(store.errors().title(), store.texts().text(QStringLiteral("error.save.title")));
    QVERIFY(store.errors().message()->contains(QStringLiteral("disk full")));
    QCOMPARE(store.dayMark(store.document().projects.at(0), fixture.clock->now()), DayMark::progress);
    QCOMPARE(StoreFixture::read(fixture.dataPath()), dataBefore);
    QCOMPARE(segmentsWithRecords(fixture.appFolder()).size(), 1);

    // Once the disk takes it, the next rewrite writes the state and the journal goes.
    faulty->clearFaults();
    store.flushSaves();
    QCOMPARE(fixture.documentOnDisk(), store.document());
    QVERIFY(segmentsWithRecords(fixture.appFolder()).isEmpty());
    QVERIFY(segmentsIn(fixture.appFolder()).size() <= 1);
}

void StoreJournalTest::journalThatCannotBeWrittenFallsBackToTheFiles()
{
    StoreFixture fixture;
    const QUuid piano = seed(fixture);
    // A folder where the segment would go: every append fails.
    QVERIFY(QDir().mkpath(journalFolder(fixture.appFolder()) + QStringLiteral("/0000000001.jsonl")));
    TrevalinStore store(std::nullopt, std::nullopt, true, deferred(fixture));
    store.toggleDayMark(piano, fixture.clock->now());
    QVERIFY(!store.errors().message());
    QCOMPARE(fixture.documentOnDisk(), store.document()); // written before the click returned
}

// A note longer than a journal line may be is saved into both files before
// the edit returns, and the records before it go: replayed after a kill,
// the older note would otherwise come back over it.
void StoreJournalTest::recordTooLongForALineIsWrittenIntoTheFiles()
{
    StoreFixture fixture;
    const QUuid piano = seed(fixture);
    TrevalinStore store(std::nullopt, std::nullopt, true, deferred(fixture));
    const QDateTime today = fixture.clock->now();
    store.setNote(piano, today, QStringLiteral("short"));
    QCOMPARE(segmentsWithRecords(fixture.appFolder()).size(), 1);
    QVERIFY(fixture.documentOnDisk().projects.at(0).entries.value(dayKey(today)).comment.isEmpty());

    const QString longNote(ChangeJournal::lineLimit, u'n');
    store.setNote(piano, today, longNote);
    QVERIFY(!store.errors().message());
    QCOMPARE(fixture.documentOnDisk(), store.document());
    QCOMPARE(fixture.configOnDisk(), store.config());
    QVERIFY(segmentsWithRecords(fixture.appFolder()).isEmpty());

    // Killed now: the start finds the long note, nothing older over it.
    StoreFixture killed;
    copyFolder(fixture.appFolder(), killed.appFolder());
    const std::unique_ptr<TrevalinStore> restarted = killed.start();
    QVERIFY(!restarted->errors().message());
    QCOMPARE(restarted->dayEntry(piano, today)->comment, longNote);

    // Later edits go through the journal again.
    store.setNote(piano, today, QStringLiteral("short again"));
    QCOMPARE(segmentsWithRecords(fixture.appFolder()).size(), 1);
}

void StoreJournalTest::damagedJournalReplaysUpToTheDamage()
{
    StoreFixture fixture;
    const QUuid piano = seed(fixture);
    const QString field
        = QStringLiteral("project/%1/day/%2/").arg(uuidText(piano), dayKey(fixture.clock->now()));
    const QByteArray good
        = encodeJournalRecord({ 1, { { field + QStringLiteral("state"), QStringLiteral("in-progress") } } });
    const QByteArray torn
        = encodeJournalRecord({ 2, { { field + QStringLiteral("note"), QStringLiteral("lost") } } })
              .chopped(6);
    fixture.write(journalFolder(fixture.appFolder()) + QStringLiteral("/0000000001.jsonl"), good + torn);

    const std::unique_ptr<TrevalinStore> store = fixture.start();
    const std::optional<DayEntry> entry = store->dayEntry(piano, fixture.clock->now());
    QVERIFY(entry);
    QCOMPARE(entry->state.rawValue, QStringLiteral("in-progress"));
    QCOMPARE(entry->comment, QString()); // never applied in part
    QVERIFY(store->errors().message());
    QVERIFY(store->errors().message()->contains(QStringLiteral("change journal")));
    // The reason, an error of its own, reads whole inside the notice.
    QCOMPARE(*store->errors().message(),
        QStringLiteral(
            "Trevalin applied the changes it could read from its change journal and kept the rest, "
            "which does not read (a record without its line end at byte %1 of 0000000001.jsonl), in "
            "%2/Damaged.")
            .arg(good.size())
            .arg(journalFolder(fixture.appFolder())));
    QCOMPARE(fixture.documentOnDisk(), store->document());
    // Kept byte for byte, out of the way of the next start.
    QVERIFY(segmentsIn(fixture.appFolder()).isEmpty());
    const QStringList kept
        = QDir(journalFolder(fixture.appFolder()) + QStringLiteral("/Damaged")).entryList(QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(
        StoreFixture::read(journalFolder(fixture.appFolder()) + QStringLiteral("/Damaged/") + kept.first()),
        good + torn);
}

QTEST_MAIN(StoreJournalTest)
#include "tst_storejournal.moc"
