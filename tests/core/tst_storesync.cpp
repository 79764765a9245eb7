// The store's side of sync: two and three computers in one process, each with
// its own application folder, device settings and copy of the sync folder, and a
// stand-in for the file-sync service that carries files between the copies the
// way Syncthing does (a temporary file renamed over the old one).
#include "support/core/storefixture.h"

#include "core/importplan.h"
#include "model/daykeys.h"
#include "support/faultyfilesystem.h"
#include "support/manualtimers.h"
#include "support/stepsonthisthread.h"
#include "sync/changejournal.h"
#include "sync/synccoordinator.h"
#include "sync/syncfields.h"
#include "sync/syncrecord.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <cstdio>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString inProgress = u"in-progress"_s;

// One computer: its own folders and device settings, its own copy of the sync folder.
struct Computer : StoreFixture
{
    QString syncFolder;

    Computer()
    {
        syncFolder = root.path() + u"/sync"_s;
        QDir().mkpath(syncFolder);
        defaults->setValue(u"TrevalinSyncFolder"_s, syncFolder);
    }

    // `hostName` names the machine: a copy of the home folder elsewhere runs under another.
    std::unique_ptr<TrevalinStore> start(const QString &hostName = u"test computer"_s) const
    {
        TrevalinStoreEnvironment environment = this->environment();
        environment.syncRetryDelays = { 20ms };
        environment.syncDiscoveryDelays = { 20ms };
        environment.hostName = hostName;
        return std::make_unique<TrevalinStore>(std::nullopt, std::nullopt, true, environment);
    }

    QString computerID() const { return defaults->value(SyncCoordinator::computerIDKey()).toString(); }
    QString ownLog() const { return syncFolder + u"/Trevalin/"_s + computerID() + u"/changes.jsonl"_s; }
    QString overwrittenList() const
    {
        return appFolder() + u"/Conflicts/"_s + SyncCoordinator::overwrittenFileName();
    }
};

// Delivers every log of `from` that `to` lacks or holds a shorter copy of, by
// writing a temporary file beside it and renaming it over (a new inode).
void carry(const Computer &from, const Computer &to)
{
    QDirIterator files(from.syncFolder + u"/Trevalin"_s, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = path.mid(from.syncFolder.size());
        const QString target = to.syncFolder + relative;
        const QByteArray bytes = StoreFixture::read(path);
        const QByteArray existing = StoreFixture::read(target);
        if (QFile::exists(target) && (bytes.size() <= existing.size() || !bytes.startsWith(existing)))
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        const QString temporary
            = QFileInfo(target).absolutePath() + u"/.syncthing."_s + QFileInfo(target).fileName() + u".tmp"_s;
        to.write(temporary, bytes);
        QVERIFY(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData())
            == 0);
    }
}

// Every computer reads, every copy receives every log, twice over.
void exchange(const QList<const Computer *> &computers, const QList<TrevalinStore *> &stores)
{
    for (int round = 0; round < 2; ++round) {
        for (TrevalinStore *store : stores)
            store->sync().requestSyncNow();
        for (const Computer *from : computers) {
            for (const Computer *to : computers) {
                if (from != to)
                    carry(*from, *to);
            }
        }
    }
    for (TrevalinStore *store : stores)
        store->sync().requestSyncNow();
}

// Two computers in step, sharing one project named `name`.
struct InStep
{
    std::unique_ptr<TrevalinStore> a;
    std::unique_ptr<TrevalinStore> b;
    QUuid project;
};

InStep startInStep(const Computer &first, const Computer &second, const QString &name)
{
    InStep pair { first.start(), nullptr, {} };
    if (pair.a->addProject(name))
        pair.project = pair.a->document().projects.at(0).id;
    pair.b = second.start();
    exchange({ &first, &second }, { pair.a.get(), pair.b.get() });
    return pair;
}

SyncedState sharedState(const TrevalinStore &store)
{
    return syncedStateOf(store.document(), store.config());
}

QString markOf(const TrevalinStore &store, const QUuid &project, const QDateTime &day)
{
    for (const TrackedProject &candidate : store.document().projects) {
        if (candidate.id == project)
            return candidate.entries.value(dayKey(day)).state.rawValue;
    }
    return u"(no project)"_s;
}

QString noteOf(const TrevalinStore &store, const QUuid &project, const QDateTime &day)
{
    for (const TrackedProject &candidate : store.document().projects) {
        if (candidate.id == project)
            return candidate.entries.value(dayKey(day)).comment;
    }
    return u"(no project)"_s;
}

QStringList projectNames(const TrevalinStore &store)
{
    QStringList names;
    for (const TrackedProject &project : store.document().projects)
        names.append(project.name);
    names.sort();
    return names;
}

QStringList conflictFiles(const StoreFixture &fixture)
{
    return QDir(fixture.appFolder() + u"/Conflicts"_s).entryList(QDir::Files, QDir::Name);
}

// Device settings kept in another, noting each value written under one key.
class NotingDefaults final : public TrevalinDeviceSettings
{
public:
    NotingDefaults(std::shared_ptr<TrevalinDeviceSettings> inner, QString key)
        : m_inner(std::move(inner)), m_key(std::move(key))
    { }
    QVariantList written;

    QVariant value(const QString &key) const override { return m_inner->value(key); }
    void setValue(const QString &key, const QVariant &value) override
    {
        if (key == m_key)
            written.append(value);
        m_inner->setValue(key, value);
    }
    void remove(const QString &key) override
    {
        if (key == m_key)
            written.append(QVariant());
        m_inner->remove(key);
    }
    TrevalinResult<void> lastWriteResult() const override { return m_inner->lastWriteResult(); }

private:
    std::shared_ptr<TrevalinDeviceSettings> m_inner;
    QString m_key;
};

// Both stores show the same state, and each one's files on disk hold it.
#define QCOMPARE_IN_STEP(computerA, storeA, computerB, storeB)                                               \
    do {                                                                                                     \
        QCOMPARE(sharedState(*(storeA)), sharedState(*(storeB)));                                            \
        QCOMPARE((computerA).documentOnDisk().projects, (storeA)->document().projects);                      \
        QCOMPARE((computerB).documentOnDisk().projects, (storeB)->document().projects);                      \
        QCOMPARE((computerB).configOnDisk().calendar, (storeB)->config().calendar);                          \
    } while (false)

} // namespace

class StoreSyncTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void undoAndRedoAreSyncedEdits_data();
    void undoAndRedoAreSyncedEdits();
    void withoutSyncFolderNothingStarts();
    void alternatingEditsWithoutWaiting();
    void editsWhileApartThenTogether();
    void newComputerJoinsBeforeFilesArrive();
    void marksThenASettingsOnlyChange();
    void sameCellSetDifferentlyOnBoth();
    void threeComputers();
    void editsWhileSyncWasOff();
    void historiesThatNeverMet_data();
    void historiesThatNeverMet();
    void oldLayoutIsReadAsAJoin();
    void logsAsFileSyncServicesLeaveThem();
    void deletedLogsAndFolders();
    void copiedHomeFolderTakesANewID();
    void killedComputerKeepsItsID();
    void readingMergesWithoutWriting();
    void replacedFolderIsStillWatched();
    void mergedValuesAreNotTakenForLocalEdits();
    void unreadableLogHoldsBackTheStart();
    void missingLogHoldsBackTheStartForAMinute();
    void commandsInTurnWithPartialDelivery_data();
    void commandsInTurnWithPartialDelivery();
    void editWhoseSaveFailedIsLoggedWithTheNext();
    void mergeIsJournalledAndTheFilesWrittenOffTheUiThread();
    void unsyncedFlagIsStoredOffTheClick();
    void brokenPeerRecordsAreRefusedAndShown_data();
    void brokenPeerRecordsAreRefusedAndShown();
    void editsHiddenByADeletionAreListed_data();
    void editsHiddenByADeletionAreListed();
    void calendarMergesPerMember_data();
    void calendarMergesPerMember();
    void mixedPairWithWholeSettingRecords();
};

namespace {

using StoreAction = std::function<void(TrevalinStore &, const QUuid &project, const QUuid &category)>;

qsizetype lineCount(const QString &path)
{
    return StoreFixture::read(path).count('\n');
}

} // namespace

Q_DECLARE_METATYPE(StoreAction)

void StoreSyncTest::undoAndRedoAreSyncedEdits_data()
{
    QTest::addColumn<StoreAction>("action");
    // How many steps back the action is (a note typed key by key is one).
    QTest::addColumn<int>("steps");

    const QDateTime today = QDate(2026, 12, 14).startOfDay();
    QTest::newRow("mark") << StoreAction([today](TrevalinStore &store, const QUuid &project, const QUuid &) {
        store.toggleDayMark(project, today);
    }) << 1;
    QTest::newRow("range reset through a day") << StoreAction(
        [today](TrevalinStore &store, const QUuid &project, const QUuid &) {
            store.resetRangeToZero(project, today, false);
        }) << 1;
    QTest::newRow("note typed key by key") << StoreAction(
        [today](TrevalinStore &store, const QUuid &project, const QUuid &) {
            for (const QString &typed : { u"s"_s, u"sc"_s, u"sca"_s, u"scal"_s })
                store.setNote(project, today.addDays(-1), typed);
        }) << 1;
    QTest::newRow("two editings of one note") << StoreAction(
        [today](TrevalinStore &store, const QUuid &project, const QUuid &) {
            store.setNote(project, today.addDays(-1), u"first"_s);
            store.undoHistory().seal();
            store.setNote(project, today.addDays(-1), u"second"_s);
        }) << 2;
    QTest::newRow("add project") << StoreAction([](TrevalinStore &store, const QUuid &, const QUuid &) {
        store.addProject(u"Guitar"_s);
    }) << 1;
    QTest::newRow("rename project") << StoreAction(
        [](TrevalinStore &store, const QUuid &project, const QUuid &) {
            store.renameProject(project, u"Keys"_s);
        }) << 1;
    QTest::newRow("delete project with its days and notes") << StoreAction(
        [](TrevalinStore &store, const QUuid &project, const QUuid &) {
            store.deleteProject(project);
        }) << 1;
    QTest::newRow("clear category") << StoreAction(
        [](TrevalinStore &store, const QUuid &project, const QUuid &) {
            store.assignCategory(std::nullopt, project);
        }) << 1;
    QTest::newRow("delete category in use") << StoreAction(
        [](TrevalinStore &store, const QUuid &, const QUuid &category) {
            store.deleteCategory(category);
        }) << 1;
    QTest::newRow("rename category") << StoreAction(
        [](TrevalinStore &store, const QUuid &, const QUuid &category) {
            ProjectCategory renamed = store.config().categories.constFirst();
            QCOMPARE(renamed.id, category);
            renamed.name = u"Practice"_s;
            store.updateCategory(renamed);
        }) << 1;
    QTest::newRow("calendar") << StoreAction([](TrevalinStore &store, const QUuid &, const QUuid &) {
        TrevalinCalendarConfig calendar = store.config().calendar;
        calendar.pastDays += 3;
        store.setCalendar(calendar);
    }) << 1;
    QTest::newRow("import of days and a new project") << StoreAction(
        [](TrevalinStore &store, const QUuid &, const QUuid &) {
            const ImportPlan plan = ImportPlan::make(
                { ImportedDay { 2, u"Piano"_s, {}, u"2026-12-10"_s, DayMark::progress, u"imported"_s },
                    ImportedDay { 3, u"Piano"_s, {}, u"2026-12-12"_s, std::nullopt, u"overwritten"_s },
                    ImportedDay { 4, u"Drums"_s, u"Rhythm"_s, u"2026-12-11"_s, DayMark::progress, {} } },
                store.document(), store.config().categories, store.config().statuses);
            QVERIFY(store.importDays(plan));
        }) << 1;
}

void StoreSyncTest::undoAndRedoAreSyncedEdits()
{
    QFETCH(StoreAction, action);
    QFETCH(int, steps);
    Computer first;
    Computer second;
    InStep pair = startInStep(first, second, u"Piano"_s);
    QVERIFY(!pair.project.isNull());
    TrevalinStore &a = *pair.a;
    const QDateTime today = QDate(2026, 12, 14).startOfDay();
    // Days, notes and a category to lose and bring back.
    a.setDayMark(pair.project, today, DayMark::progress);
    a.setDayMark(pair.project, today.addDays(-2), DayMark::progress);
    a.setNote(pair.project, today.addDays(-2), u"scales"_s);
    const std::optional<QUuid> category = a.addCategory(u"Music"_s, CategoryColor { u"blue"_s });
    QVERIFY(category);
    a.assignCategory(category, pair.project);
    exchange({ &first, &second }, { pair.a.get(), pair.b.get() });
    QCOMPARE(sharedState(*pair.b), sharedState(a));
    a.undoHistory().clear();

    const SyncedState before = sharedState(a);
    action(a, pair.project, *category);
    const SyncedState after = sharedState(a);
    QVERIFY(after != before);
    QCOMPARE(a.undoHistory().undoCount(), steps);
    exchange({ &first, &second }, { pair.a.get(), pair.b.get() });
    QCOMPARE(sharedState(*pair.b), after);

    // Each step back and forth is a new change in A's log that B adopts,
    // and A's files hold it.
    const auto checkEverywhere = [&](const SyncedState &expected) {
        [&] {
            QCOMPARE(sharedState(a), expected);
            a.flushSaves();
            QCOMPARE(first.documentOnDisk().projects, expected.projects);
            QCOMPARE(first.configOnDisk().categories, expected.categories);
        }();
        exchange({ &first, &second }, { pair.a.get(), pair.b.get() });
        [&] {
            const auto names = [](const SyncedState &state) {
                QStringList lines;
                for (const TrackedProject &project : state.projects)
                    lines << project.name + u' ' + QString::number(project.entries.size());
                return lines;
            };
            QCOMPARE(names(sharedState(*pair.b)), names(expected));
            QCOMPARE(sharedState(*pair.b), expected);
        }();
        return lineCount(first.ownLog());
    };
    qsizetype logLines = lineCount(first.ownLog());
    for (int step = 0; step < steps; ++step)
        a.undoHistory().undo();
    QVERIFY(!a.undoHistory().canUndo());
    qsizetype now = checkEverywhere(before);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(now > logLines, "the step back is logged");
    logLines = now;

    for (int step = 0; step < steps; ++step)
        a.undoHistory().redo();
    QVERIFY(!a.undoHistory().canRedo());
    now = checkEverywhere(after);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(now > logLines, "the step forward is logged");

    // And back once more, after B has seen the redone state.
    for (int step = 0; step < steps; ++step)
        a.undoHistory().undo();
    checkEverywhere(before);
}

void StoreSyncTest::withoutSyncFolderNothingStarts()
{
    StoreFixture fixture;
    auto store = fixture.start();
    QVERIFY(!store->sync().coordinator());
    QCOMPARE(store->sync().state(), TrevalinSyncState::localOnly());
    store->sync().requestSyncNow(); // does nothing, raises nothing
    store->sync().mergeSyncHistories();
    QVERIFY(!store->errors().message());
}

void StoreSyncTest::alternatingEditsWithoutWaiting()
{
    Computer first;
    Computer second;
    auto [a, b, project] = startInStep(first, second, u"Shared"_s);
    QVERIFY(!project.isNull());
    QCOMPARE(b->document().projects.size(), 1);
    QCOMPARE(b->sync().state().kind(), TrevalinSyncState::Case::synced);

    // Both busy at once: each edit is written before the other computer has read the last one.
    const QDateTime today = first.clock->now();
    for (int index = 0; index < 40; ++index) {
        TrevalinStore &store = index % 2 == 0 ? *a : *b;
        const QDateTime day = dayByAdding(-index, today);
        store.setDayMark(project, day, DayMark::progress);
        store.setNote(project, day, u"edit %1"_s.arg(index));
        carry(index % 2 == 0 ? first : second, index % 2 == 0 ? second : first);
    }
    exchange({ &first, &second }, { a.get(), b.get() });
    QCOMPARE_IN_STEP(first, a, second, b);
    for (int index = 0; index < 40; ++index)
        QCOMPARE(noteOf(*b, project, dayByAdding(-index, today)), u"edit %1"_s.arg(index));
    QCOMPARE(a->sync().overwrittenChangeCount(), 0);
    QCOMPARE(b->sync().overwrittenChangeCount(), 0);
    QVERIFY(!QFile::exists(first.overwrittenList()));
}

void StoreSyncTest::editsWhileApartThenTogether()
{
    Computer first;
    Computer second;
    auto a = first.start();
    QVERIFY(a->addProject(u"One"_s));
    QVERIFY(a->addProject(u"Two"_s));
    auto b = second.start();
    exchange({ &first, &second }, { a.get(), b.get() });
    const QUuid one = a->document().projects.at(0).id;
    const QUuid two = a->document().projects.at(1).id;

    // Apart: nothing is carried. Each edits other cells, and the other project's name.
    const QDateTime today = first.clock->now();
    for (int index = 0; index < 20; ++index) {
        a->setDayMark(one, dayByAdding(-index, today), DayMark::progress);
        b->setNote(two, dayByAdding(-index, today), u"b %1"_s.arg(index));
        a->sync().requestSyncNow();
        b->sync().requestSyncNow();
    }
    QVERIFY(a->renameProject(two, u"Two (renamed on A)"_s));
    QVERIFY(b->renameProject(one, u"One (renamed on B)"_s));

    exchange({ &first, &second }, { a.get(), b.get() });
    QCOMPARE_IN_STEP(first, a, second, b);
    for (int index = 0; index < 20; ++index) {
        QCOMPARE(markOf(*b, one, dayByAdding(-index, today)), inProgress);
        QCOMPARE(noteOf(*a, two, dayByAdding(-index, today)), u"b %1"_s.arg(index));
    }
    QCOMPARE(projectNames(*a), (QStringList { u"One (renamed on B)"_s, u"Two (renamed on A)"_s }));
    QVERIFY(!QFile::exists(first.overwrittenList()));
    QVERIFY(!QFile::exists(second.overwrittenList()));
}

void StoreSyncTest::newComputerJoinsBeforeFilesArrive()
{
    Computer first;
    auto a = first.start();
    QVERIFY(a->addProject(u"History"_s));
    const QUuid project = a->document().projects.at(0).id;
    TrevalinCalendarConfig calendar = a->config().calendar;
    calendar.pastDays = 21;
    a->setCalendar(calendar);
    a->setDayMark(project, first.clock->now(), DayMark::progress);
    a->sync().requestSyncNow();

    // The new computer starts, and starts again, before anything has arrived.
    Computer second;
    {
        auto early = second.start();
        QCOMPARE(early->sync().state().kind(), TrevalinSyncState::Case::synced);
    }
    auto b = second.start();
    // It said nothing: there is no log of it to wipe anything with.
    QVERIFY(!QFile::exists(second.ownLog()) || StoreFixture::read(second.ownLog()).isEmpty());

    carry(first, second);
    carry(second, first);
    b->sync().requestSyncNow();
    a->sync().requestSyncNow();
    QCOMPARE(b->document().projects.size(), 1);
    QCOMPARE(b->config().calendar.pastDays, 21);
    QCOMPARE(markOf(*b, project, first.clock->now()), inProgress);
    QCOMPARE(a->config().calendar.pastDays, 21);
    QCOMPARE_IN_STEP(first, a, second, b);
}

void StoreSyncTest::marksThenASettingsOnlyChange()
{
    Computer first;
    Computer second;
    auto [a, b, project] = startInStep(first, second, u"Marks"_s);
    QVERIFY(!project.isNull());

    const QDateTime today = first.clock->now();
    for (int index = 0; index < 5; ++index)
        a->setDayMark(project, dayByAdding(-index, today), DayMark::progress);
    a->sync().requestSyncNow();
    carry(first, second); // arrived, but not read yet on B
    TrevalinColors colors = b->config().colors;
    colors.note = u"#123456"_s;
    b->setColors(colors);

    exchange({ &first, &second }, { a.get(), b.get() });
    QCOMPARE_IN_STEP(first, a, second, b);
    for (int index = 0; index < 5; ++index)
        QCOMPARE(markOf(*a, project, dayByAdding(-index, today)), inProgress);
    QCOMPARE(a->config().colors.note, u"#123456"_s);
    QCOMPARE(first.configOnDisk().colors.note, u"#123456"_s);
}

void StoreSyncTest::sameCellSetDifferentlyOnBoth()
{
    Computer first;
    Computer second;
    auto [a, b, project] = startInStep(first, second, u"Contested"_s);
    QVERIFY(!project.isNull());

    const QDateTime today = first.clock->now();
    a->setNote(project, today, u"written on A"_s);
    second.clock->setNow(today.addSecs(60)); // B's edit is the later one
    b->setNote(project, today, u"written on B"_s);
    exchange({ &first, &second }, { a.get(), b.get() });

    QCOMPARE_IN_STEP(first, a, second, b);
    QCOMPARE(noteOf(*a, project, today), u"written on B"_s);
    // A's value is kept where the user can read it, and counted.
    QCOMPARE(a->sync().overwrittenChangeCount(), 1);
    const QString list = QString::fromUtf8(StoreFixture::read(first.overwrittenList()));
    QVERIFY2(list.contains(u"“written on A”"_s) && list.contains(u"“written on B”"_s)
            && list.contains(u"Contested"_s) && list.contains(u"note on "_s + dayKey(today)),
        qPrintable(list));
    QCOMPARE(a->sync().state().kind(), TrevalinSyncState::Case::synced);
    QVERIFY(syncStatusDetail(a->sync().state(), a->texts().catalog())
                .value_or(QString())
                .startsWith(u"1 change made on this computer was replaced"_s));
    // The computer whose value won lists nothing.
    QCOMPARE(b->sync().overwrittenChangeCount(), 0);
    QVERIFY(!QFile::exists(second.overwrittenList()));

    // Deleting the list clears the count at the next start.
    QVERIFY(QFile::remove(first.overwrittenList()));
    a.reset();
    a = first.start();
    QCOMPARE(a->sync().overwrittenChangeCount(), 0);
    QVERIFY(!syncStatusDetail(a->sync().state(), a->texts().catalog()));
}

void StoreSyncTest::threeComputers()
{
    Computer first;
    Computer second;
    Computer third;
    auto a = first.start();
    QVERIFY(a->addProject(u"Alpha"_s));
    auto b = second.start();
    auto c = third.start();
    const QList<const Computer *> computers { &first, &second, &third };
    const QList<TrevalinStore *> stores { a.get(), b.get(), c.get() };
    exchange(computers, stores);
    QVERIFY(b->addProject(u"Beta"_s));
    QVERIFY(c->addProject(u"Gamma"_s));
    exchange(computers, stores);
    QCOMPARE(projectNames(*a), (QStringList { u"Alpha"_s, u"Beta"_s, u"Gamma"_s }));

    const QDateTime today = first.clock->now();
    for (int index = 0; index < 30; ++index) {
        TrevalinStore *store = stores.at(index % 3);
        const TrackedProject project = store->document().projects.at(index % 3);
        store->setNote(project.id, dayByAdding(-(index / 3), today), u"note %1"_s.arg(index));
        if (index % 7 == 0)
            carry(*computers.at(index % 3), *computers.at((index + 1) % 3));
    }
    // Deleted after every edit above: older edits of it stay deleted.
    third.clock->setNow(today.addSecs(60));
    QUuid gamma;
    for (const TrackedProject &project : c->document().projects) {
        if (project.name == u"Gamma"_s)
            gamma = project.id;
    }
    c->deleteProject(gamma);
    exchange(computers, stores);
    QCOMPARE(sharedState(*a), sharedState(*b));
    QCOMPARE(sharedState(*b), sharedState(*c));
    QCOMPARE(projectNames(*b), (QStringList { u"Alpha"_s, u"Beta"_s }));
    QCOMPARE(third.documentOnDisk().projects, c->document().projects);
}

void StoreSyncTest::editsWhileSyncWasOff()
{
    Computer first;
    Computer second;
    auto a = first.start();
    QVERIFY(a->addProject(u"Before"_s));
    auto b = second.start();
    exchange({ &first, &second }, { a.get(), b.get() });

    // Sync off on A: edits stay local; then the program is closed and edited again.
    a->sync().setSyncFolder(QString());
    QCOMPARE(a->sync().state(), TrevalinSyncState::localOnly());
    QVERIFY(a->addProject(u"While off"_s));
    a.reset();
    first.defaults->remove(u"TrevalinSyncFolder"_s);
    {
        auto offline = first.start();
        QVERIFY(offline->renameProject(offline->document().projects.at(0).id,
            u"Before (renamed while closed)"_s));
    }
    first.defaults->setValue(u"TrevalinSyncFolder"_s, first.syncFolder);
    a = first.start();
    exchange({ &first, &second }, { a.get(), b.get() });
    QCOMPARE(projectNames(*b), (QStringList { u"Before (renamed while closed)"_s, u"While off"_s }));
    QCOMPARE_IN_STEP(first, a, second, b);
    // Nothing was asked: these were A's own edits on top of history it shared.
    QCOMPARE(a->sync().state().kind(), TrevalinSyncState::Case::synced);
}

void StoreSyncTest::historiesThatNeverMet_data()
{
    QTest::addColumn<int>("choice"); // 0 merge both, 1 keep this computer's, 2 use the sync folder's
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("conflictPrefixes");
    QTest::newRow("merge both") << 0 << QStringList { u"From A"_s, u"From B"_s } << QStringList {};
    QTest::newRow("keep this computer's")
        << 1 << QStringList { u"From B"_s }
        << QStringList { u"Trevalin-SyncFolder-"_s, u"TrevalinConfig-SyncFolder-"_s };
    QTest::newRow("use the sync folder's")
        << 2 << QStringList { u"From A"_s }
        << QStringList { u"Trevalin-ThisComputer-"_s, u"TrevalinConfig-ThisComputer-"_s };
}

void StoreSyncTest::historiesThatNeverMet()
{
    QFETCH(int, choice);
    QFETCH(QStringList, names);
    QFETCH(QStringList, conflictPrefixes);

    Computer first;
    Computer second;
    auto a = first.start();
    QVERIFY(a->addProject(u"From A"_s));
    a->sync().requestSyncNow();
    // B has its own history, made without sync.
    second.defaults->remove(u"TrevalinSyncFolder"_s);
    {
        auto alone = second.start();
        QVERIFY(alone->addProject(u"From B"_s));
        alone->setDayMark(alone->document().projects.at(0).id, second.clock->now(), DayMark::progress);
    }
    carry(first, second);
    second.defaults->setValue(u"TrevalinSyncFolder"_s, second.syncFolder);
    auto b = second.start();
    QCOMPARE(b->sync().state().kind(), TrevalinSyncState::Case::conflict);
    QCOMPARE(b->sync().state().text(), u"sync.detail.join"_s);
    QCOMPARE(projectNames(*b), QStringList { u"From B"_s }); // nothing replaced before the answer
    // Nothing of B's went to the folder before the answer.
    QVERIFY(!QFile::exists(second.ownLog()));

    switch (choice) {
    case 0:
        b->sync().mergeSyncHistories();
        break;
    case 1:
        b->sync().keepLocalVersion();
        break;
    default:
        b->sync().useSyncFolderCopy();
        break;
    }
    QCOMPARE(b->sync().state().kind(), TrevalinSyncState::Case::synced);
    exchange({ &first, &second }, { a.get(), b.get() });
    QCOMPARE(projectNames(*a), names);
    QCOMPARE_IN_STEP(first, a, second, b);
    const QStringList conflicts = conflictFiles(second);
    QCOMPARE(conflicts.size(), conflictPrefixes.size());
    for (qsizetype index = 0; index < conflicts.size(); ++index)
        QVERIFY2(conflicts.at(index).startsWith(conflictPrefixes.at(index)), qPrintable(conflicts.at(index)));
    if (choice == 1) {
        // The replaced side is kept whole.
        const auto kept
            = parseDataMarkdown(StoreFixture::read(second.appFolder() + u"/Conflicts/"_s + conflicts.at(0)));
        QVERIFY(kept);
        QCOMPARE(kept.value().projects.at(0).name, u"From A"_s);
    }
    // The question is asked once.
    b.reset();
    b = second.start();
    QCOMPARE(b->sync().state().kind(), TrevalinSyncState::Case::synced);
}

void StoreSyncTest::oldLayoutIsReadAsAJoin()
{
    // What a computer running the previous sync wrote into the folder.
    Computer old;
    TrevalinConfig config = defaultConfiguration(old.dataPath());
    config.calendar.pastDays = 12;
    const QUuid id = QUuid::createUuid();
    TrevalinDocument document { {},
        { TrackedProject { id, u"Synced before"_s, std::nullopt,
            { { u"2026-12-10"_s, DayEntry { DayState { u"1"_s }, u"old note"_s } } } } } };
    Computer fresh;
    fresh.write(fresh.syncFolder + u"/Documents/Trevalin/Trevalin.md"_s,
        StoreFixture::render(document, config));
    fresh.write(fresh.syncFolder + u"/Documents/Trevalin/TrevalinConfig.md"_s, StoreFixture::render(config));
    fresh.write(fresh.syncFolder + u"/TrevalinSync.json"_s, R"({"TrevalinMarkdownRevision": "r1"})");
    auto store = fresh.start();
    QCOMPARE(store->sync().state().kind(), TrevalinSyncState::Case::synced);
    QCOMPARE(store->document().projects, document.projects);
    QCOMPARE(store->config().calendar.pastDays, 12);
    QCOMPARE(fresh.documentOnDisk().projects, document.projects);

    // A later edit is this computer's, and goes to its log.
    store->setNote(id, QDateTime(QDate(2026, 12, 10), QTime()), u"new note"_s);
    store->sync().requestSyncNow();
    QVERIFY(StoreFixture::read(fresh.ownLog()).contains("new note"));
    // The old files are read once: a restart does not take them again.
    store.reset();
    store = fresh.start();
    QCOMPARE(noteOf(*store, id, QDateTime(QDate(2026, 12, 10), QTime())), u"new note"_s);
}

void StoreSyncTest::logsAsFileSyncServicesLeaveThem()
{
    Computer first;
    Computer second;
    auto [a, b, project] = startInStep(first, second, u"Project"_s);
    QVERIFY(!project.isNull());
    const QDateTime today = first.clock->now();
    const QString logOnB = second.syncFolder + u"/Trevalin/"_s + first.computerID() + u"/changes.jsonl"_s;

    // Half a line has arrived: it is waited for, never half applied.
    a->setNote(project, today, u"complete note"_s);
    a->sync().requestSyncNow();
    const QByteArray whole = StoreFixture::read(first.ownLog());
    const QByteArray before = StoreFixture::read(logOnB);
    second.write(logOnB, whole.first(before.size() + (whole.size() - before.size()) / 2));
    b->sync().requestSyncNow();
    QCOMPARE(noteOf(*b, project, today), QString());
    carry(first, second);
    b->sync().requestSyncNow();
    QCOMPARE(noteOf(*b, project, today), u"complete note"_s);

    // The service's temporaries and hidden files are not logs.
    second.write(
        second.syncFolder + u"/Trevalin/"_s + first.computerID() + u"/.syncthing.changes.jsonl.tmp"_s,
        encodeSyncRecord(SyncRecord { u"project/"_s + uuidText(project) + u"/name"_s, u"From a temporary"_s,
            HlcStamp { today.toMSecsSinceEpoch() + 100'000, 0, u"zzz"_s }, {} }));
    second.write(second.syncFolder + u"/Trevalin/~syncthing~changes.jsonl"_s, "garbage\n");
    // A service's own copy on concurrent writes is read as one more log.
    second.write(second.syncFolder + u"/Trevalin/"_s + first.computerID()
            + u"/changes.sync-conflict-20261216-231122-ABCDEFG.jsonl"_s,
        encodeSyncRecord(SyncRecord {
            u"project/"_s + uuidText(project) + u"/day/"_s + dayKey(today) + u"/state"_s, u"1"_s,
            HlcStamp { today.toMSecsSinceEpoch() + 50'000, 0, u"conflict-copy"_s }, {} }));
    b->sync().requestSyncNow();
    QCOMPARE(projectNames(*b), QStringList { u"Project"_s });
    QCOMPARE(markOf(*b, project, today), u"1"_s);

    // A log delivered anew with other beginnings is read again from its start.
    const QString replacement = second.syncFolder + u"/Trevalin/.syncthing.replacement.tmp"_s;
    // Its first line is new: read on from the old offset, it would be missed.
    QByteArray lines = encodeSyncRecord(SyncRecord { u"project/"_s + uuidText(project) + u"/name"_s,
        u"Renamed elsewhere"_s, HlcStamp { today.toMSecsSinceEpoch() + 60'000, 0, first.computerID() }, {} });
    while (lines.size()
        <= StoreFixture::read(logOnB).size()) // longer than what was read: the offset alone cannot tell
        lines += encodeSyncRecord(SyncRecord { u"project/"_s + uuidText(project) + u"/day/2020-01-01/note"_s,
            u"padding"_s, HlcStamp { 1000, lines.size(), u"padding"_s }, {} });
    second.write(replacement, lines);
    QVERIFY(
        std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(logOnB).constData()) == 0);
    b->sync().requestSyncNow();
    QCOMPARE(projectNames(*b), QStringList { u"Renamed elsewhere"_s });
    QCOMPARE(noteOf(*b, project, today), u"complete note"_s); // what it said before stays merged
    QVERIFY(b->renameProject(project, u"Project"_s));

    // A name in the folder turned into a link that leads outside is not followed.
    QTemporaryDir outside;
    const QString planted = outside.path() + u"/changes.jsonl"_s;
    second.write(planted,
        encodeSyncRecord(SyncRecord { u"project/"_s + uuidText(project) + u"/name"_s, u"From outside"_s,
            HlcStamp { today.toMSecsSinceEpoch() + 200'000, 0, u"outsider"_s }, {} }));
    QVERIFY(QFile::link(outside.path(), second.syncFolder + u"/Trevalin/outsider"_s));
    QVERIFY(QDir().mkpath(second.syncFolder + u"/Trevalin/linked"_s));
    QVERIFY(QFile::link(planted, second.syncFolder + u"/Trevalin/linked/changes.jsonl"_s));
    b->sync().requestSyncNow();
    QCOMPARE(projectNames(*b), QStringList { u"Project"_s });
    QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList { u"changes.jsonl"_s });

    // The folder goes away and comes back.
    const QString away = second.root.path() + u"/away"_s;
    QVERIFY(QDir().rename(second.syncFolder, away));
    b->setNote(project, today, u"while the folder was away"_s);
    b->sync().requestSyncNow();
    QCOMPARE(b->sync().state().kind(), TrevalinSyncState::Case::unavailable);
    QCOMPARE(second.documentOnDisk().projects.at(0).entries.value(dayKey(today)).comment,
        u"while the folder was away"_s);
    QVERIFY(QDir().rename(away, second.syncFolder));
    b->sync().requestSyncNow();
    QCOMPARE(b->sync().state().kind(), TrevalinSyncState::Case::synced);
    exchange({ &first, &second }, { a.get(), b.get() });
    QCOMPARE(noteOf(*a, project, today), u"while the folder was away"_s);
}

void StoreSyncTest::deletedLogsAndFolders()
{
    Computer first;
    Computer second;
    auto [a, b, project] = startInStep(first, second, u"Kept"_s);
    QVERIFY(!project.isNull());

    // The user deletes A's folder on B's side: B keeps what it merged.
    QVERIFY(QDir(second.syncFolder + u"/Trevalin/"_s + first.computerID()).removeRecursively());
    b->sync().requestSyncNow();
    QCOMPARE(projectNames(*b), QStringList { u"Kept"_s });
    // And A's own folder on A's side: A writes its values again.
    QVERIFY(QDir(first.syncFolder + u"/Trevalin/"_s + first.computerID()).removeRecursively());
    a->sync().requestSyncNow();
    QVERIFY(StoreFixture::read(first.ownLog()).contains("Kept"));

    // A third computer that joins now still finds everything.
    Computer third;
    carry(first, third);
    carry(second, third);
    auto c = third.start();
    QCOMPARE(projectNames(*c), QStringList { u"Kept"_s });
    QCOMPARE(c->document().projects.at(0).id, project);
}

void StoreSyncTest::copiedHomeFolderTakesANewID()
{
    Computer first;
    auto a = first.start();
    QVERIFY(a->addProject(u"Original"_s));
    a->sync().requestSyncNow();
    const QString id = first.computerID();
    a.reset();

    // Another program writes under A's id (a copy of A's home folder elsewhere).
    QFile log(first.ownLog());
    QVERIFY(log.open(QIODevice::Append));
    log.write(encodeSyncRecord(SyncRecord { u"project/"_s + uuidText(QUuid::createUuid()) + u"/name"_s,
        u"From the copy"_s, HlcStamp { first.clock->now().toMSecsSinceEpoch() + 5'000, 0, id }, {} }));
    log.close();

    a = first.start(u"another machine"_s);
    QVERIFY(first.computerID() != id);
    QCOMPARE(projectNames(*a), (QStringList { u"From the copy"_s, u"Original"_s }));
    QVERIFY(a->addProject(u"After"_s));
    a->sync().requestSyncNow();
    QVERIFY(StoreFixture::read(first.ownLog()).contains("After"));
    QVERIFY(
        !StoreFixture::read(first.syncFolder + u"/Trevalin/"_s + id + u"/changes.jsonl"_s).contains("After"));
}

// Killed after appending to its log but before noting how far: the log
// beyond the noted size is this computer's own, not a copy's.
void StoreSyncTest::killedComputerKeepsItsID()
{
    Computer first;
    auto a = first.start();
    QVERIFY(a->addProject(u"Original"_s));
    a->sync().requestSyncNow();
    a.reset();
    const QString id = first.computerID();
    const QString statePath = first.appFolder() + u'/' + SyncCoordinator::localStateFileName();
    const QByteArray stateBeforeKill = StoreFixture::read(statePath);
    QVERIFY(!stateBeforeKill.isEmpty());

    a = first.start();
    QVERIFY(a->addProject(u"Later"_s));
    a->sync().requestSyncNow();
    a.reset();
    const QByteArray logBeforeRestart = StoreFixture::read(first.ownLog());
    QVERIFY(logBeforeRestart.contains("Later"));
    first.write(statePath, stateBeforeKill); // the size of the log was never saved

    a = first.start();
    QCOMPARE(first.computerID(), id);
    QCOMPARE(projectNames(*a), (QStringList { u"Later"_s, u"Original"_s }));
    QCOMPARE(QDir(first.syncFolder + u"/Trevalin"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
        QStringList { id });
    QVERIFY(a->addProject(u"After"_s));
    a->sync().requestSyncNow();
    const QByteArray log = StoreFixture::read(first.ownLog());
    QVERIFY(log.startsWith(logBeforeRestart));
    QVERIFY(log.contains("After"));
}

// Every file under `folder`, with its bytes.
QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, StoreFixture::read(path));
    }
    return files;
}

// What a command that only reads sees: the other computers' logs merged in
// memory, and not one byte written anywhere.
void StoreSyncTest::readingMergesWithoutWriting()
{
    Computer first;
    Computer second;
    {
        InStep pair = startInStep(first, second, u"Shared"_s);
        pair.a.reset();
        QVERIFY(pair.b->renameProject(pair.project, u"Renamed on B"_s));
        QVERIFY(pair.b->addProject(u"Added on B"_s));
        pair.b->sync().requestSyncNow();
    }
    carry(second, first);
    const QString id = first.computerID();
    const QMap<QString, QByteArray> before = filesUnder(first.root.path());

    TrevalinStoreEnvironment environment = first.environment();
    environment.hostName = u"test computer"_s;
    environment.quietStartUp = true;
    {
        TrevalinStore reader(std::nullopt, std::nullopt, true, environment);
        QCOMPARE(projectNames(reader), QStringList { u"Shared"_s });
        reader.sync().start(SyncLink::Access::readOnly);
        QCOMPARE(projectNames(reader), (QStringList { u"Added on B"_s, u"Renamed on B"_s }));
        reader.sync().requestSyncNow();
        QCOMPARE(projectNames(reader), (QStringList { u"Added on B"_s, u"Renamed on B"_s }));
    }

    QCOMPARE(filesUnder(first.root.path()), before);
    QCOMPARE(first.computerID(), id);
}

// A service replaces A's folder on B by a renamed copy: the next change in it
// is noticed by its file event, not only by the slow periodic look.
void StoreSyncTest::replacedFolderIsStillWatched()
{
    Computer first;
    Computer second;
    // B reads only when the test moves its time on, and never reaches its periodic look.
    auto timers = std::make_shared<ManualTimers>();
    second.timers = timers;
    const std::optional<std::chrono::milliseconds> settling = 20ms; // the discovery delay
    auto [a, b, project] = startInStep(first, second, u"Shared"_s);
    const QString folder = second.syncFolder + u"/Trevalin/"_s + first.computerID();
    const QString copy = second.root.path() + u"/copy"_s;
    QVERIFY(QDir().mkpath(copy));
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        QVERIFY(QFile::copy(folder + u'/' + name, copy + u'/' + name));
    QVERIFY(timers->nextDue() > settling);
    QVERIFY(QDir().rename(folder, second.root.path() + u"/moved away"_s));
    QVERIFY(QDir().rename(copy, folder));
    // The rename's own event is read.
    QTRY_COMPARE(timers->nextDue(), settling);
    timers->advance(20ms);
    QVERIFY(timers->nextDue() > settling);

    QVERIFY(a->renameProject(project, u"Renamed on A"_s));
    a->sync().requestSyncNow();
    carry(first, second);
    QTRY_COMPARE_WITH_TIMEOUT(timers->nextDue(), settling, 3000);
    QCOMPARE(projectNames(*b), QStringList { u"Shared"_s });
    timers->advance(20ms);
    QCOMPARE(projectNames(*b), QStringList { u"Renamed on A"_s });
}

// B wrote a merged mark into its files and was killed before it noted how far
// it had read A's log. At its next start the mark in its files is A's, not an
// edit of B's: taken for one, it would be stamped anew and beat A's later zero.
void StoreSyncTest::mergedValuesAreNotTakenForLocalEdits()
{
    Computer first;
    Computer second;
    const QDateTime day = dayByAdding(-1, first.clock->now());
    {
        auto [a, b, project] = startInStep(first, second, u"Shared"_s);
        const QString statePath = second.appFolder() + u'/' + SyncCoordinator::localStateFileName();
        const QByteArray stateBeforeMerge = StoreFixture::read(statePath);
        a->setDayMark(project, day, DayMark::progress);
        exchange({ &first, &second }, { a.get(), b.get() });
        QCOMPARE(markOf(*b, project, day), inProgress);
        b.reset();
        second.write(statePath, stateBeforeMerge);

        for (const Computer *computer : { &first, &second })
            computer->clock->setNow(computer->clock->now().addSecs(60));
        a->setDayMark(project, day, DayMark::zero);
        a->sync().requestSyncNow();
    }
    carry(first, second);
    auto b = second.start();
    auto a = first.start();
    exchange({ &first, &second }, { a.get(), b.get() });
    const QUuid project = a->document().projects.at(0).id;
    QCOMPARE(markOf(*b, project, day), QString());
    QCOMPARE(markOf(*a, project, day), QString());
    QVERIFY(!StoreFixture::read(second.ownLog()).contains("in-progress"));
    QVERIFY(!QFile::exists(first.overwrittenList()));
}

// A and B share a project whose `day` A marked and B merged, both closed
// again; the path of A's log in B's copy of the sync folder, empty when B
// did not merge the mark.
QString markedOnAAndMergedOnB(const Computer &first, const Computer &second, const QDateTime &day)
{
    auto [a, b, project] = startInStep(first, second, u"Shared"_s);
    a->setDayMark(project, day, DayMark::progress);
    exchange({ &first, &second }, { a.get(), b.get() });
    if (markOf(*b, project, day) != inProgress)
        return {};
    return second.syncFolder + u"/Trevalin/"_s + first.computerID() + u"/changes.jsonl"_s;
}

// A log that cannot be read when B starts (here: grown past what any history
// holds) leaves B's history without A's changes, though B's files hold them.
// B must not take them for its own edits: it waits until the log reads.
void StoreSyncTest::unreadableLogHoldsBackTheStart()
{
    Computer first;
    Computer second;
    const QDateTime day = dayByAdding(-1, first.clock->now());
    const QString aLog = markedOnAAndMergedOnB(first, second, day);
    QVERIFY(!aLog.isEmpty());
    const QByteArray logText = StoreFixture::read(aLog);
    QFile huge(aLog);
    QVERIFY(huge.resize(300LL * 1024 * 1024)); // sparse: nothing is written

    auto b = second.start();
    QCOMPARE(b->sync().state().kind(), TrevalinSyncState::Case::failed);
    QCOMPARE(projectNames(*b), QStringList { u"Shared"_s });
    QVERIFY(!StoreFixture::read(second.ownLog()).contains("Shared"));

    QVERIFY(huge.resize(logText.size()));
    QTRY_COMPARE(b->sync().state().kind(), TrevalinSyncState::Case::synced);
    QVERIFY(!StoreFixture::read(second.ownLog()).contains("Shared"));
    QCOMPARE(markOf(*b, b->document().projects.at(0).id, day), inProgress);
}

// A log B has read from is gone when B starts: for a moment, as when a
// file-sync service replaces it, B waits; gone for a minute, it counts as
// deleted and B publishes its values again as its own.
void StoreSyncTest::missingLogHoldsBackTheStartForAMinute()
{
    Computer first;
    Computer second;
    const QDateTime day = dayByAdding(-1, first.clock->now());
    const QString aLog = markedOnAAndMergedOnB(first, second, day);
    QVERIFY(!aLog.isEmpty());
    const QString away = second.root.path() + u"/away.jsonl"_s;
    QVERIFY(QFile::rename(aLog, away));
    {
        auto b = second.start();
        QCOMPARE(b->sync().state().kind(), TrevalinSyncState::Case::failed);
        QVERIFY(!StoreFixture::read(second.ownLog()).contains("Shared"));
        QVERIFY(QFile::rename(away, aLog));
        QTRY_COMPARE(b->sync().state().kind(), TrevalinSyncState::Case::synced);
        QVERIFY(!StoreFixture::read(second.ownLog()).contains("Shared"));
    }

    QVERIFY(QFile::rename(aLog, away));
    auto b = second.start();
    QCOMPARE(b->sync().state().kind(), TrevalinSyncState::Case::failed);
    second.clock->setNow(second.clock->now().addSecs(30));
    b->sync().requestSyncNow();
    QCOMPARE(b->sync().state().kind(), TrevalinSyncState::Case::failed);
    second.clock->setNow(second.clock->now().addSecs(31));
    b->sync().requestSyncNow();
    QCOMPARE(b->sync().state().kind(), TrevalinSyncState::Case::synced);
    const QByteArray own = StoreFixture::read(second.ownLog());
    QVERIFY(own.contains("Shared"));
    QVERIFY(own.contains(dayKey(day).toUtf8()));
    QCOMPARE(markOf(*b, b->document().projects.at(0).id, day), inProgress);
}

// Each log of `from` that `to` lacks or holds a shorter copy of, each with the
// chance `share` in a hundred: a file-sync service that has carried some
// files and not yet others.
void carrySome(const Computer &from, const Computer &to, QRandomGenerator &random, int share)
{
    QDirIterator files(from.syncFolder + u"/Trevalin"_s, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString target = to.syncFolder + path.mid(from.syncFolder.size());
        const QByteArray bytes = StoreFixture::read(path);
        const QByteArray existing = StoreFixture::read(target);
        if ((QFile::exists(target) && (bytes.size() <= existing.size() || !bytes.startsWith(existing)))
            || int(random.bounded(100)) >= share)
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        const QString temporary
            = QFileInfo(target).absolutePath() + u"/.syncthing."_s + QFileInfo(target).fileName() + u".tmp"_s;
        to.write(temporary, bytes);
        QVERIFY(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData())
            == 0);
    }
}

// Three computers take turns with one command each, as a script on each would,
// while the files between them arrive late and out of order. Each project is
// edited on one computer only, so every edit must survive as made.
void StoreSyncTest::commandsInTurnWithPartialDelivery_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 12; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void StoreSyncTest::commandsInTurnWithPartialDelivery()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    Computer first;
    Computer second;
    Computer third;
    const QList<const Computer *> computers { &first, &second, &third };
    QDateTime now = first.clock->now();
    const auto setNow = [&](const QDateTime &time) {
        for (const Computer *computer : computers)
            computer->clock->setNow(time);
    };
    {
        auto a = first.start();
        for (const QString &name : { u"Alpha"_s, u"Beta"_s, u"Gamma"_s })
            QVERIFY(a->addProject(name));
        auto b = second.start();
        auto c = third.start();
        exchange(computers, { a.get(), b.get(), c.get() });
        QCOMPARE(projectNames(*c), (QStringList { u"Alpha"_s, u"Beta"_s, u"Gamma"_s }));
    }

    // (project, day) -> the state and note last set
    QMap<QPair<QString, QString>, QPair<QString, QString>> expected;
    for (int index = 0; index < 60; ++index) {
        const int turn = index % 3;
        for (int from = 0; from < 3; ++from) {
            if (from != turn)
                carrySome(*computers.at(from), *computers.at(turn), random, 50);
        }
        now = now.addMSecs(200 + random.bounded(1000));
        setNow(now);
        const QString project = QStringList { u"Alpha"_s, u"Beta"_s, u"Gamma"_s }.at(turn);
        const int target = index >= 18 && index % 10 == 0 ? index - 18 : index;
        const QDateTime day = dayByAdding(-(1 + target / 3), now);
        QPair<QString, QString> &cell = expected[{ project, dayKey(day) }];

        TrevalinStoreEnvironment environment = computers.at(turn)->environment();
        environment.hostName = u"test computer"_s;
        environment.quietStartUp = true;
        TrevalinStore command(std::nullopt, std::nullopt, true, environment);
        command.sync().start();
        QUuid id;
        for (const TrackedProject &candidate : command.document().projects) {
            if (candidate.name == project)
                id = candidate.id;
        }
        QVERIFY(!id.isNull());
        if (index % 4 == 3) {
            cell.second = u"note %1"_s.arg(index);
            command.setNote(id, day, cell.second);
        } else if (target != index) {
            cell.first = QString();
            command.setDayMark(id, day, DayMark::zero);
        } else {
            cell.first = inProgress;
            command.setDayMark(id, day, DayMark::progress);
        }
        command.flushSaves();
    }

    std::vector<std::unique_ptr<TrevalinStore>> stores;
    for (const Computer *computer : computers)
        stores.push_back(computer->start());
    exchange(computers, { stores[0].get(), stores[1].get(), stores[2].get() });
    for (const auto &store : stores) {
        QMap<QString, QUuid> ids;
        for (const TrackedProject &project : store->document().projects)
            ids.insert(project.name, project.id);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QDateTime day = QDateTime(*parseDayKeyDate(it.key().second), QTime(12, 0));
            QCOMPARE(markOf(*store, ids.value(it.key().first), day), it.value().first);
            QCOMPARE(noteOf(*store, ids.value(it.key().first), day), it.value().second);
        }
    }
    for (const Computer *computer : computers)
        QVERIFY2(!QFile::exists(computer->overwrittenList()), qPrintable(computer->overwrittenList()));
}

// A mark whose save failed stays in memory; the next save that succeeds logs
// it with its own change, so the other computers get both.
void StoreSyncTest::editWhoseSaveFailedIsLoggedWithTheNext()
{
    Computer first;
    Computer second;
    auto faulty = std::make_shared<FaultyFileSystem>();
    first.fileSystem = faulty;
    InStep pair = startInStep(first, second, u"Shared"_s);
    QVERIFY(!pair.project.isNull());
    const QDateTime today = first.clock->now();
    const QDateTime yesterday = dayByAdding(-1, today);

    faulty->failOn(FaultyFileSystem::Operation::writeFileAtomically, first.dataPath(), 0, u"disk full"_s);
    pair.a->setDayMark(pair.project, yesterday, DayMark::progress);
    QVERIFY(pair.a->errors().message());
    QCOMPARE(markOf(*pair.a, pair.project, yesterday), inProgress);
    faulty->clearFaults();
    pair.a->setDayMark(pair.project, today, DayMark::progress);
    pair.a->setNote(pair.project, today, u"scales"_s);

    exchange({ &first, &second }, { pair.a.get(), pair.b.get() });
    QCOMPARE(markOf(*pair.b, pair.project, yesterday), inProgress);
    QCOMPARE(markOf(*pair.b, pair.project, today), inProgress);
    QCOMPARE(noteOf(*pair.b, pair.project, today), u"scales"_s);
    QCOMPARE_IN_STEP(first, pair.a, second, pair.b);
}

// A merge is made durable like a click: one journal record flushed on the UI
// thread before sync notes how far it read, and both files rewritten off it.
void StoreSyncTest::mergeIsJournalledAndTheFilesWrittenOffTheUiThread()
{
    Computer first;
    Computer second;
    const QDateTime day = dayByAdding(-1, first.clock->now());
    TrevalinStoreEnvironment deferred = second.environment();
    deferred.syncRetryDelays = { 20ms };
    deferred.syncDiscoveryDelays = { 20ms };
    deferred.hostName = u"test computer"_s;
    deferred.saveDelay = 1h;
    auto a = first.start();
    QVERIFY(a->addProject(u"Shared"_s));
    const QUuid project = a->document().projects.at(0).id;
    a->sync().requestSyncNow();
    carry(first, second);
    auto b = std::make_unique<TrevalinStore>(std::nullopt, std::nullopt, true, deferred);
    b->flushSaves();
    QCOMPARE(projectNames(*b), QStringList { u"Shared"_s });
    const QByteArray dataBefore = StoreFixture::read(second.dataPath());
    const QByteArray configBefore = StoreFixture::read(second.configPath());

    a->setDayMark(project, day, DayMark::progress);
    a->setNote(project, day, u"from A"_s);
    a->sync().requestSyncNow();
    carry(first, second);
    auto recorder = std::make_unique<StepsOnThisThread>();
    b->sync().requestSyncNow();
    const QList<StepsOnThisThread::Step> steps = recorder->steps();
    recorder.reset();
    QCOMPARE(markOf(*b, project, day), inProgress);
    QCOMPARE(noteOf(*b, project, day), u"from A"_s);
    QVERIFY(!b->errors().message());

    // Neither file was touched on this thread; the journal's record was
    // flushed before the read offsets were noted.
    qsizetype recordFlushed = -1;
    qsizetype offsetsNoted = -1;
    for (qsizetype index = 0; index < steps.size(); ++index) {
        const auto &[step, name] = steps.at(index);
        QVERIFY2(name != QFileInfo(second.dataPath()).fileName()
                && name != QFileInfo(second.configPath()).fileName(),
            qPrintable(name));
        if (name.endsWith(u".jsonl"_s) && step == ConfinedFolder::Step::dataSync && recordFlushed < 0)
            recordFlushed = index;
        if (name.startsWith(SyncCoordinator::localStateFileName()) && step == ConfinedFolder::Step::rename)
            offsetsNoted = index;
    }
    QVERIFY(recordFlushed >= 0);
    QVERIFY(offsetsNoted > recordFlushed);
    QCOMPARE(StoreFixture::read(second.dataPath()), dataBefore);
    QCOMPARE(StoreFixture::read(second.configPath()), configBefore);

    // Killed now: the next start replays the merge from the journal, and
    // does not take the merged values for its own edits.
    Computer killed;
    for (const QString &file : filesUnder(second.root.path()).keys()) {
        const QString target = killed.root.path() + file.mid(second.root.path().size());
        killed.write(target, StoreFixture::read(file));
    }
    // The configuration names the data file by its place: the copy's own.
    killed.write(killed.configPath(),
        StoreFixture::read(killed.configPath())
            .replace(second.root.path().toUtf8(), killed.root.path().toUtf8()));
    killed.defaults->setValue(SyncCoordinator::computerIDKey(), second.computerID());
    killed.defaults->setValue(u"TrevalinSyncFolder"_s, killed.syncFolder);
    {
        auto restarted = killed.start();
        QCOMPARE(markOf(*restarted, project, day), inProgress);
        QCOMPARE(noteOf(*restarted, project, day), u"from A"_s);
        QCOMPARE(killed.documentOnDisk().projects, restarted->document().projects);
        restarted->sync().coordinator()->flush();
        QVERIFY(!StoreFixture::read(killed.ownLog()).contains("from A"));
    }

    // The rewrite, later, writes both files from the merged state.
    b->flushSaves();
    QCOMPARE(second.documentOnDisk().projects, b->document().projects);
    QCOMPARE(markOf(*b, project, day), inProgress);
}

// A settings file is written whole and flushed, several times a click's own
// cost: the application's click writes none. The "unsynced changes" flag is
// stored within a second or at quit, and not at all when the change log took
// the change first.
void StoreSyncTest::unsyncedFlagIsStoredOffTheClick()
{
    Computer computer;
    auto timers = std::make_shared<ManualTimers>();
    computer.timers = timers;
    const QString flag = u"TrevalinHasUnsyncedChanges"_s;
    auto settings = std::make_shared<NotingDefaults>(computer.defaults, flag);
    TrevalinStoreEnvironment environment = computer.environment();
    environment.deviceSettings = settings;
    environment.syncRetryDelays = { 20ms };
    environment.syncDiscoveryDelays = { 20ms };
    environment.hostName = u"test computer"_s;
    environment.saveDelay = TrevalinStoreEnvironment::applicationSaveDelay;
    auto store = std::make_unique<TrevalinStore>(std::nullopt, std::nullopt, true, environment);
    QVERIFY(store->addProject(u"Flagged"_s));
    timers->advance(2s);
    QCOMPARE(store->sync().state().kind(), TrevalinSyncState::Case::synced);
    QVERIFY(!store->sync().hasUnsyncedChanges());
    QVERIFY(!computer.defaults->value(flag).toBool());
    settings->written.clear();
    const QUuid project = store->document().projects.at(0).id;
    const QDateTime today = computer.clock->now();

    // Logged before the flag was due: nothing to store.
    store->toggleDayMark(project, today);
    QVERIFY(store->sync().hasUnsyncedChanges());
    QCOMPARE(settings->written, QVariantList {});
    timers->advance(SyncLink::unsyncedFlagDelay * 2);
    QVERIFY(StoreFixture::read(computer.ownLog()).contains(dayKey(today).toUtf8()));
    QVERIFY(!store->sync().hasUnsyncedChanges());
    QCOMPARE(settings->written, QVariantList {});

    // Quitting stores what the flag is then; its clearing follows within a second.
    store->toggleDayMark(project, dayByAdding(-1, today));
    store->flushSaves();
    QCOMPARE(settings->written, QVariantList { true });
    timers->advance(SyncLink::unsyncedFlagDelay - 1ms);
    QVERIFY(!store->sync().hasUnsyncedChanges());
    QCOMPARE(settings->written, QVariantList { true });
    timers->advance(SyncLink::unsyncedFlagDelay);
    QCOMPARE(settings->written, (QVariantList { true, false }));

    // Without sync nothing clears it: stored a second after the first change, once.
    store->sync().setSyncFolder(QString());
    settings->written.clear();
    store->toggleDayMark(project, today);
    timers->advance(SyncLink::unsyncedFlagDelay - 1ms);
    store->toggleDayMark(project, today);
    QCOMPARE(settings->written, QVariantList {});
    timers->advance(1ms);
    QCOMPARE(settings->written, QVariantList { true });
    store->toggleDayMark(project, today);
    store.reset();
    QCOMPARE(settings->written, QVariantList { true });
    QVERIFY(computer.defaults->value(flag).toBool());
}

void StoreSyncTest::brokenPeerRecordsAreRefusedAndShown_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<qint64>("aheadMs");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a setting that does not read")
        << u"setting/calendar"_s << QJsonValue(u"garbage"_s) << qint64(0) << u"1 refused"_s;
    QTest::newRow("a name that is a number") << u"/name"_s << QJsonValue(7) << qint64(0) << u"1 refused"_s;
    QTest::newRow("a note of a newer version")
        << u"/day/2026-12-02/mood"_s << QJsonValue(u"good"_s) << qint64(0) << u"1 written by a newer"_s;
    QTest::newRow("a note from year 9999")
        << u"/day/2026-12-02/note"_s << QJsonValue(u"from the future"_s) << qint64(253'402'300'799'000)
        << u"1 dated more than a day ahead"_s;
}

// B has a note on A's screen; B's log then holds one record that must not be
// taken. A refuses it, says so, lists it, and keeps B's note: the refusal
// never makes A write anything of its own, and A's clock stays where it was.
void StoreSyncTest::brokenPeerRecordsAreRefusedAndShown()
{
    QFETCH(QString, field);
    QFETCH(QJsonValue, value);
    QFETCH(qint64, aheadMs);
    QFETCH(QString, shown);
    Computer first;
    Computer second;
    const QDateTime day = dayByAdding(-1, first.clock->now());
    auto [a, b, project] = startInStep(first, second, u"Shared"_s);
    b->setNote(project, day, u"B's note"_s);
    exchange({ &first, &second }, { a.get(), b.get() });
    QCOMPARE(noteOf(*a, project, day), u"B's note"_s);

    const QString object = u"project/"_s + uuidText(project);
    const QString path = field.startsWith(u'/') ? object + field : field;
    const qint64 wall = aheadMs > 0 ? aheadMs : second.clock->nowMSecsSinceEpoch() + 1000;
    const QString bLog = first.syncFolder + u"/Trevalin/"_s + second.computerID() + u"/changes.jsonl"_s;
    QFile log(bLog);
    QVERIFY(log.open(QIODevice::Append));
    log.write(encodeSyncRecord(SyncRecord { path, value, HlcStamp { wall, 0, second.computerID() }, {} }));
    log.close();
    const qsizetype ownBefore = StoreFixture::read(first.ownLog()).size();
    a->sync().requestSyncNow();

    const TrevalinSyncState &state = a->sync().state();
    QCOMPARE(state.kind(), TrevalinSyncState::Case::synced);
    QVERIFY(state.error());
    const QString detail = a->texts().text(*state.error());
    QVERIFY2(detail.contains(shown) && detail.contains(second.computerID()), qPrintable(detail));
    const QByteArray list
        = StoreFixture::read(first.appFolder() + u"/Conflicts/"_s + SyncCoordinator::refusedFileName());
    QVERIFY2(list.contains(second.computerID().toUtf8()), list.constData());
    QCOMPARE(StoreFixture::read(first.ownLog()).size(), ownBefore);

    // A click of A's logs that click alone, and B's note stands everywhere.
    a->setDayMark(project, first.clock->now(), DayMark::progress);
    exchange({ &first, &second }, { a.get(), b.get() });
    const QByteArray added = StoreFixture::read(first.ownLog()).mid(ownBefore);
    QVERIFY2(!added.contains("/note") && !added.contains("setting/") && added.contains("/state"),
        added.constData());
    QVERIFY2(!added.contains("253402"), added.constData());
    QCOMPARE(noteOf(*a, project, day), u"B's note"_s);
    QCOMPARE(noteOf(*b, project, day), u"B's note"_s);
    QCOMPARE(sharedState(*a), sharedState(*b));

    // Started again, A reads the same logs and writes the list no second time.
    a.reset();
    const QString listPath = first.appFolder() + u"/Conflicts/"_s + SyncCoordinator::refusedFileName();
    const QDateTime listed = QFileInfo(listPath).lastModified();
    auto again = first.start();
    QCOMPARE(again->sync().state().kind(), TrevalinSyncState::Case::synced);
    QVERIFY(again->sync().state().error());
    QCOMPARE(QFileInfo(listPath).lastModified(), listed);
    QCOMPARE(noteOf(*again, project, day), u"B's note"_s);
}

void StoreSyncTest::editsHiddenByADeletionAreListed_data()
{
    QTest::addColumn<bool>("apart");
    QTest::addColumn<int>("listed");
    QTest::newRow("B marks while A deletes, apart") << true << 3;
    QTest::newRow("A deletes after seeing B's marks") << false << 0;
}

// B marks days (and writes a note) in a project that A deletes. Apart, A's
// deletion hides B's work that A never saw: B lists each hidden value. When A
// had seen them before deleting, the deletion is an ordered edit and nothing
// is listed.
void StoreSyncTest::editsHiddenByADeletionAreListed()
{
    QFETCH(bool, apart);
    QFETCH(int, listed);
    Computer first;
    Computer second;
    auto [a, b, project] = startInStep(first, second, u"Shared"_s);
    const QDateTime today = second.clock->now();
    b->setDayMark(project, dayByAdding(-2, today), DayMark::progress);
    b->setDayMark(project, dayByAdding(-1, today), DayMark::progress);
    b->setNote(project, dayByAdding(-1, today), u"B's work"_s);
    if (!apart)
        exchange({ &first, &second }, { a.get(), b.get() });
    for (const Computer *computer : { &first, &second })
        computer->clock->setNow(computer->clock->now().addSecs(60));
    a->deleteProject(project);
    exchange({ &first, &second }, { a.get(), b.get() });

    QVERIFY(b->document().projects.isEmpty());
    QVERIFY(a->document().projects.isEmpty());
    const QByteArray list = StoreFixture::read(second.overwrittenList());
    QCOMPARE(int(list.count("is hidden")), listed);
    if (listed > 0) {
        QVERIFY2(list.contains("“B's work”") && list.contains(first.computerID().toUtf8()), list.constData());
        QCOMPARE(b->sync().overwrittenChangeCount(), listed);
    }
    QVERIFY(!QFile::exists(first.overwrittenList()));
}

void StoreSyncTest::calendarMergesPerMember_data()
{
    QTest::addColumn<QString>("memberOnB"); // "future" or "past"
    QTest::addColumn<qint64>("pastDays");
    QTest::addColumn<qint64>("futureDays");
    QTest::addColumn<int>("listedOnA");
    QTest::newRow("past days on A, future days on B") << u"future"_s << qint64(21) << qint64(3) << 0;
    QTest::newRow("past days on both: the later wins, A lists its own")
        << u"past"_s << qint64(12) << qint64(7) << 1;
}

// While apart, A changes how many past days the window shows and B changes a
// member of the calendar too: members changed on one side only both survive;
// one member changed on both keeps the later value, and the computer whose
// value was replaced lists it by its readable name with both values.
void StoreSyncTest::calendarMergesPerMember()
{
    QFETCH(QString, memberOnB);
    QFETCH(qint64, pastDays);
    QFETCH(qint64, futureDays);
    QFETCH(int, listedOnA);
    Computer first;
    Computer second;
    auto [a, b, project] = startInStep(first, second, u"Shared"_s);
    TrevalinCalendarConfig onA = a->config().calendar;
    onA.pastDays = 21;
    a->setCalendar(onA);
    a->sync().requestSyncNow();
    second.clock->setNow(second.clock->now().addSecs(60));
    TrevalinCalendarConfig onB = b->config().calendar;
    if (memberOnB == u"future")
        onB.futureDays = 3;
    else
        onB.pastDays = 12;
    b->setCalendar(onB);
    b->sync().requestSyncNow();
    exchange({ &first, &second }, { a.get(), b.get() });

    for (TrevalinStore *store : { a.get(), b.get() }) {
        QCOMPARE(store->config().calendar.pastDays, pastDays);
        QCOMPARE(store->config().calendar.futureDays, futureDays);
    }
    QCOMPARE_IN_STEP(first, a, second, b);
    const QByteArray listed = StoreFixture::read(first.overwrittenList());
    QCOMPARE(int(listed.count("days shown before today")), listedOnA);
    if (listedOnA > 0)
        QVERIFY2(listed.contains(": 21 from computer") && listed.contains("replaced by 12"),
            listed.constData());
    QVERIFY(!QFile::exists(second.overwrittenList()));
}

// The newest whole calendar record in every log: what a computer of the
// previous version, which takes settings whole, shows.
QJsonValue newestWholeCalendar(const Computer &computer)
{
    HlcStamp newest;
    QJsonValue value(QJsonValue::Undefined);
    QDirIterator logs(computer.syncFolder + u"/Trevalin"_s, { u"changes.jsonl"_s }, QDir::Files,
        QDirIterator::Subdirectories);
    while (logs.hasNext()) {
        for (const SyncRecord &record : takeSyncRecords(StoreFixture::read(logs.next())).records) {
            if (record.field == u"setting/calendar"_s && newest < record.stamp) {
                newest = record.stamp;
                value = record.value;
            }
        }
    }
    return value;
}

// B runs the previous version: it writes the calendar whole (the value it
// holds, replacing the newest whole value it knew) and takes the newest whole
// value it reads. A changes one member, B another, while apart: A keeps both,
// and writes the result whole so that B, reading it, keeps both too.
void StoreSyncTest::mixedPairWithWholeSettingRecords()
{
    Computer first;
    Computer second;
    auto [a, b, project] = startInStep(first, second, u"Shared"_s);
    b.reset(); // B's place is taken by the previous version's writer below
    TrevalinCalendarConfig onA = a->config().calendar;
    onA.pastDays = 21;
    a->setCalendar(onA);
    a->sync().requestSyncNow();

    // What the previous version appends for futureDays = 3.
    // Nothing but defaults was ever written: the previous version replaces no record then.
    QJsonValue known = newestWholeCalendar(second);
    if (known.isUndefined())
        known = syncedSettingsOf(defaultConfiguration(QString())).value(u"calendar"_s);
    HlcStamp knownStamp;
    for (const SyncRecord &record : takeSyncRecords(StoreFixture::read(second.ownLog())).records
            + takeSyncRecords(StoreFixture::read(second.syncFolder + u"/Trevalin/"_s + first.computerID()
                                  + u"/changes.jsonl"_s))
                  .records) {
        if (record.field == u"setting/calendar"_s && knownStamp < record.stamp)
            knownStamp = record.stamp;
    }
    QJsonObject changed = known.toObject();
    changed.insert(u"futureDays"_s, 3);
    QVERIFY(!second.computerID().isEmpty());
    QDir().mkpath(QFileInfo(second.ownLog()).absolutePath());
    QFile log(second.ownLog());
    QVERIFY(log.open(QIODevice::Append));
    log.write(encodeSyncRecord(SyncRecord { u"setting/calendar"_s, changed,
        HlcStamp { second.clock->nowMSecsSinceEpoch() + 60'000, 0, second.computerID() }, knownStamp }));
    log.close();

    for (int round = 0; round < 2; ++round) {
        carry(second, first);
        a->sync().requestSyncNow();
        carry(first, second);
    }
    QVERIFY2(!a->sync().state().error(),
        StoreFixture::read(first.appFolder() + u"/Conflicts/"_s + SyncCoordinator::refusedFileName())
            .constData());
    QCOMPARE(a->config().calendar.pastDays, 21);
    QCOMPARE(a->config().calendar.futureDays, 3);
    // The previous version, taking the newest whole value, reaches the same calendar.
    const QJsonValue wholeOnB = newestWholeCalendar(second);
    QCOMPARE(wholeOnB.toObject().value(u"pastDays"_s).toInteger(), 21);
    QCOMPARE(wholeOnB.toObject().value(u"futureDays"_s).toInteger(), 3);
    QCOMPARE(wholeOnB, syncedSettingsOf(a->config()).value(u"calendar"_s));

    // A's log says the form it is written in on its first line; B's, of the
    // previous version, says none and is read all the same.
    const SyncLogChunk ownLines = takeSyncRecords(StoreFixture::read(first.ownLog()));
    QVERIFY(!ownLines.records.isEmpty());
    QCOMPARE(ownLines.records.first().field, syncLogFormatField);
    QCOMPARE(ownLines.records.first().value.toInt(), syncLogFormat);
    QCOMPARE(ownLines.records.first().stamp, (HlcStamp { 0, 0, first.computerID() }));
    QVERIFY(!StoreFixture::read(second.ownLog()).contains("\"format\""));
    QVERIFY(!a->sync().state().error());
}

QTEST_GUILESS_MAIN(StoreSyncTest)
#include "tst_storesync.moc"
