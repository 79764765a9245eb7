// Import: the plan that merges a file's days into the history (what counts
// as newer, duplicates, projects and categories found by name), the store's
// backup before it writes, and the files left alone when anything fails.
#include "core/importplan.h"
#include "core/importsource.h"
#include "model/daykeys.h"
#include "support/core/storefixture.h"
#include "support/faultyfilesystem.h"
#include "support/scriptedsavedialog.h"
#include "support/zipbuilder.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The status a progress mark becomes in a day's entry; a zero mark stores no status.
const QString inProgress = u"in-progress"_s;

// Builds an ImportedDay whose fields are line, project, category, day, mark and note, in that
// order.
ImportedDay row(const QString &project, const QString &day, std::optional<DayMark> mark,
    const QString &note = {}, const QString &category = {})
{
    // The counter is static, so it is shared by every call in the process. Line numbers never
    // repeat and start at 2.
    static qsizetype line = 1;
    return ImportedDay { ++line, project, category, day, mark, note };
}

// "Run" in the category "Sport": 1 on 01-01, a zero day with a note on 01-02,
// "not-needed" on 01-03; "Read" without a category and without days.
struct History
{
    TrevalinDocument document;
    // statuses and the base categories come from the default configuration.
    TrevalinConfig config = defaultConfiguration({});
    // A fresh id for each History; tests compare categoryID against it.
    QUuid sport = QUuid::createUuid();

    History()
    {
        // The same category list goes into both config and document, so planning and applying
        // agree.
        config.categories = { { sport, u"Sport"_s, { u"green"_s } } };
        document.categories = config.categories;
        // "Run" holds progress on the first day, only a note on the second, and a "not-needed"
        // status on the third.
        document.projects = {
            { QUuid::createUuid(), u"Run"_s, sport,
                { { u"2026-01-01"_s, { { inProgress }, {} } }, { u"2026-01-02"_s, { {}, u"here"_s } },
                    { u"2026-01-03"_s, { { u"not-needed"_s }, {} } } } },
            { QUuid::createUuid(), u"Read"_s, std::nullopt, {} },
        };
    }
};

} // namespace

class TestImport final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plan_data();
    void plan();
    void newProjectsAndCategories();
    void applyLeavesOtherProjectsAlone();
    void importTakesABackupFirst();
    void malformedRowWritesNothing();
    void failedBackupWritesNothing();
    void demoModeImportsNothing();
    void loopExport();
    void loopExportAsZip_data();
    void loopExportAsZip();
    void loopArchiveWithoutHabits();
    void exportCsv();
};

void TestImport::plan_data()
{
    QTest::addColumn<QList<ImportedDay>>("days");
    QTest::addColumn<QString>("key");
    QTest::addColumn<std::optional<DayEntry>>("after");
    // after is the expected entry for key in "Run" after apply, and nullopt means no entry. counts
    // is compared with the summary fields in the order named in the column comment.
    QTest::addColumn<QList<int>>("counts"); // marks, notes, kept, same, duplicates, changed days

    using Entry = std::optional<DayEntry>;
    QTest::newRow("1 on an empty day")
        << QList<ImportedDay> { row(u"Run"_s, u"2026-01-05"_s, DayMark::progress) } << u"2026-01-05"_s
        << Entry(DayEntry { { inProgress }, {} }) << QList<int> { 1, 0, 0, 0, 0, 1 };
    QTest::newRow("1 on a zero day keeps its note")
        << QList<ImportedDay> { row(u"Run"_s, u"2026-01-02"_s, DayMark::progress) } << u"2026-01-02"_s
        << Entry(DayEntry { { inProgress }, u"here"_s }) << QList<int> { 1, 0, 0, 0, 0, 1 };
    QTest::newRow("1 replaces a state that is no progress")
        << QList<ImportedDay> { row(u"Run"_s, u"2026-01-03"_s, DayMark::progress) } << u"2026-01-03"_s
        << Entry(DayEntry { { inProgress }, {} }) << QList<int> { 1, 0, 0, 0, 0, 1 };
    // A zero mark over an existing progress mark is counted as kept, not as a change.
    QTest::newRow("0 never clears a 1")
        << QList<ImportedDay> { row(u"Run"_s, u"2026-01-01"_s, DayMark::zero) } << u"2026-01-01"_s
        << Entry(DayEntry { { inProgress }, {} }) << QList<int> { 0, 0, 1, 0, 0, 0 };
    // A zero mark on an empty day counts as the same and creates no entry.
    QTest::newRow("0 on an empty day adds nothing") << QList<ImportedDay> {
        row(u"Run"_s, u"2026-01-09"_s, DayMark::zero)
    } << u"2026-01-09"_s << Entry() << QList<int> { 0, 0, 0, 1, 0, 0 };
    QTest::newRow("the same 1")
        << QList<ImportedDay> { row(u"Run"_s, u"2026-01-01"_s, DayMark::progress) } << u"2026-01-01"_s
        << Entry(DayEntry { { inProgress }, {} }) << QList<int> { 0, 0, 0, 1, 0, 0 };
    QTest::newRow("a note fills an empty note")
        << QList<ImportedDay> { row(u"Run"_s, u"2026-01-01"_s, std::nullopt, u"fast, \"really\""_s) }
        << u"2026-01-01"_s << Entry(DayEntry { { inProgress }, u"fast, \"really\""_s })
        << QList<int> { 0, 1, 0, 0, 0, 1 };
    // An existing note wins over a different imported one; this counts as kept.
    QTest::newRow("a different note is kept")
        << QList<ImportedDay> { row(u"Run"_s, u"2026-01-02"_s, DayMark::zero, u"there"_s) } << u"2026-01-02"_s
        << Entry(DayEntry { {}, u"here"_s }) << QList<int> { 0, 0, 1, 0, 0, 0 };
    // The mark and the note are counted apart, so this single row adds one mark, one kept and one
    // changed day.
    QTest::newRow("1 with a different note: the mark changes, the note is kept") << QList<ImportedDay> {
        row(u"Run"_s, u"2026-01-02"_s, DayMark::progress, u"there"_s)
    } << u"2026-01-02"_s << Entry(DayEntry { { inProgress }, u"here"_s }) << QList<int> { 1, 0, 1, 0, 0, 1 };
    // Three rows for one day give two duplicates. The day gets one mark and one note, from the
    // first row, and counts as one changed day.
    QTest::newRow("duplicates: 1 wins over 0 whatever the order, the first note stays")
        << QList<ImportedDay> { row(u"Run"_s, u"2026-01-07"_s, DayMark::zero, u"first"_s),
               row(u"Run"_s, u"2026-01-07"_s, DayMark::progress, u"second"_s),
               row(u"Run"_s, u"2026-01-07"_s, DayMark::zero) }
        << u"2026-01-07"_s << Entry(DayEntry { { inProgress }, u"first"_s })
        << QList<int> { 1, 1, 0, 0, 2, 1 };
    QTest::newRow("duplicates: a row without a mark does not undo a 1") << QList<ImportedDay> {
        row(u"Run"_s, u"2026-01-08"_s, DayMark::progress),
        row(u"Run"_s, u"2026-01-08"_s, std::nullopt, u"n"_s)
    } << u"2026-01-08"_s << Entry(DayEntry { { inProgress }, u"n"_s }) << QList<int> { 1, 1, 0, 0, 1, 1 };
    // Project names match without regard to case.
    QTest::newRow("a name in another case is the same project")
        << QList<ImportedDay> { row(u"RUN"_s, u"2026-01-05"_s, DayMark::progress) } << u"2026-01-05"_s
        << Entry(DayEntry { { inProgress }, {} }) << QList<int> { 1, 0, 0, 0, 0, 1 };
}

void TestImport::plan()
{
    QFETCH(QList<ImportedDay>, days);
    QFETCH(QString, key);
    QFETCH(std::optional<DayEntry>, after);
    QFETCH(QList<int>, counts);

    History history;
    const TrevalinDocument before = history.document;
    // make only reads the document it is given; the next line checks that it is left as it was.
    const ImportPlan plan
        = ImportPlan::make(days, history.document, history.config.categories, history.config.statuses);
    QCOMPARE(history.document, before); // planning changes nothing
    const ImportSummary &summary = plan.summary();
    QCOMPARE((QList<int> { summary.marks, summary.notes, summary.kept, summary.same, summary.duplicates,
                 summary.changedDays }),
        counts);
    QCOMPARE(summary.rows, days.size());
    QVERIFY(summary.newProjects.isEmpty());

    TrevalinDocument document = history.document;
    // apply returns the ids of projects it changed. The category map is empty because these rows
    // name no new category.
    const QList<QUuid> changed = plan.apply(document, {});
    QCOMPARE(document.projects.size(), 2);
    const DayEntries &entries = document.projects.at(0).entries;
    QCOMPARE(entries.contains(key) ? std::optional(entries.value(key)) : std::nullopt, after);
    // A project id comes back exactly when the plan changed at least one day.
    QCOMPARE(changed, counts.last() > 0 ? QList<QUuid> { document.projects.at(0).id } : QList<QUuid> {});
    // Every other day and project is as it was.
    for (auto entry = before.projects.at(0).entries.cbegin(); entry != before.projects.at(0).entries.cend();
         ++entry) {
        if (entry.key() != key)
            QCOMPARE(entries.value(entry.key()), entry.value());
    }
    QCOMPARE(document.projects.at(1), before.projects.at(1));
}

// Category names match without regard to case: "sport" joins the existing "Sport", while "Music"
// and "music" make a single new category. Piano's second row names "Other", which is ignored
// because the first row's category wins.
void TestImport::newProjectsAndCategories()
{
    History history;
    const QList<ImportedDay> days { row(u"Swim"_s, u"2026-02-01"_s, DayMark::progress, {}, u"sport"_s),
        row(u"Piano"_s, u"2026-02-01"_s, DayMark::zero, u"scales"_s, u"Music"_s),
        row(u"Piano"_s, u"2026-02-02"_s, DayMark::progress, {}, u"Other"_s),
        row(u"Cello"_s, u"2026-02-03"_s, DayMark::zero, {}, u"music"_s) };
    const ImportPlan plan
        = ImportPlan::make(days, history.document, history.config.categories, history.config.statuses);
    // New projects are listed in the order their first row appears.
    QCOMPARE(plan.summary().newProjects, (QStringList { u"Swim"_s, u"Piano"_s, u"Cello"_s }));
    // A project's category is the one its first row names; "music" is "Music", made once.
    QCOMPARE(plan.summary().newCategories, QStringList { u"Music"_s });
    QCOMPARE(plan.summary().projects, 3);

    TrevalinDocument document = history.document;
    const QUuid music = QUuid::createUuid();
    // The map gives ids for category names, keyed in lower case as here; the caller supplies the
    // ids for categories the plan creates.
    plan.apply(document, { { u"sport"_s, history.sport }, { u"music"_s, music } });
    // The three new projects are appended after the existing two, in plan order.
    QCOMPARE(document.projects.size(), 5);
    QCOMPARE(document.projects.at(2).name, u"Swim"_s);
    QCOMPARE(document.projects.at(2).categoryID, std::optional(history.sport));
    QCOMPARE(document.projects.at(2).entries.value(u"2026-02-01"_s), (DayEntry { { inProgress }, {} }));
    QCOMPARE(document.projects.at(3).categoryID, std::optional(music));
    // A zero row with a note stores only the note; the progress row stores the status.
    QCOMPARE(document.projects.at(3).entries,
        (DayEntries { { u"2026-02-01"_s, { {}, u"scales"_s } },
            { u"2026-02-02"_s, { { inProgress }, {} } } }));
    // A project whose only row says 0 is still created, empty.
    QCOMPARE(document.projects.at(4).name, u"Cello"_s);
    QVERIFY(document.projects.at(4).entries.isEmpty());
}

void TestImport::applyLeavesOtherProjectsAlone()
{
    History history;
    // The plan is made against the History document, where "Run" comes first.
    const ImportPlan plan = ImportPlan::make({ row(u"Read"_s, u"2026-03-01"_s, DayMark::progress) },
        history.document, history.config.categories, history.config.statuses);
    TrevalinDocument document = history.document;
    // The target document differs in order and content from the planned one, so apply must not
    // find projects by position.
    document.projects.removeFirst(); // "Read" now first; "Run" gone
    document.projects.prepend({ QUuid::createUuid(), u"Other"_s, std::nullopt, {} });
    const TrevalinDocument before = document;
    plan.apply(document, {});
    QCOMPARE(document.projects.at(0), before.projects.at(0));
    QCOMPARE(document.projects.at(1).entries.value(u"2026-03-01"_s), (DayEntry { { inProgress }, {} }));
    // A project deleted since the plan was made is not brought back.
    TrevalinDocument without = history.document;
    without.projects.removeLast();
    const TrevalinDocument beforeWithout = without;
    plan.apply(without, {});
    // Nothing is added or changed when the planned project is gone.
    QCOMPARE(without, beforeWithout);
}

void TestImport::importTakesABackupFirst()
{
    StoreFixture fixture;
    auto store = fixture.start();
    QVERIFY(store->addProject(u"Run"_s));
    store->setDayMark(store->document().projects.first().id, QDateTime(QDate(2026, 12, 1), QTime()),
        DayMark::progress);
    const QByteArray dataBefore = StoreFixture::read(fixture.dataPath());
    const QByteArray configBefore = StoreFixture::read(fixture.configPath());
    QVERIFY(!dataBefore.isEmpty());
    QVERIFY(!configBefore.isEmpty());
    int changes = 0;
    // Counts documentChanged signals to show that the import announces its change.
    connect(store.get(), &TrevalinStore::documentChanged, this, [&changes] { ++changes; });

    const ImportPlan plan = ImportPlan::make(
        { row(u"Run"_s, u"2026-12-02"_s, DayMark::progress, u"Übung, \"quoted\""_s),
            row(u"Swim"_s, u"2026-12-03"_s, DayMark::progress, {}, u"Water"_s) },
        store->document(), store->config().categories, store->config().statuses);
    // importDays returns the backup folder on success and nullopt on failure.
    const std::optional<QString> folder = store->importDays(plan);
    QVERIFY(folder);
    QVERIFY(!store->errors().message());
    // The folder name carries the fixture's clock, which makes an exact comparison possible.
    QCOMPARE(*folder, fixture.appFolder() + u"/Backups/Before import 2026-12-14-103000"_s);
    QCOMPARE(StoreFixture::read(*folder + u"/Trevalin.md"_s), dataBefore);
    QCOMPARE(StoreFixture::read(*folder + u"/TrevalinConfig.md"_s), configBefore);
    // The backup holds exactly the data and configuration files, byte for byte as they were before
    // the import.
    QCOMPARE(QDir(*folder).entryList(QDir::Files),
        (QStringList { u"Trevalin.md"_s, u"TrevalinConfig.md"_s }));
    QVERIFY(changes > 0);

    // Written through the normal save: the file on disk is the store's.
    const TrevalinDocument onDisk = fixture.documentOnDisk();
    QCOMPARE(onDisk.projects, store->document().projects);
    QCOMPARE(onDisk.projects.size(), 2);
    QCOMPARE(onDisk.projects.at(0).entries.value(u"2026-12-01"_s), (DayEntry { { inProgress }, {} }));
    QCOMPARE(onDisk.projects.at(0).entries.value(u"2026-12-02"_s),
        (DayEntry { { inProgress }, u"Übung, \"quoted\""_s }));
    QCOMPARE(onDisk.projects.at(1).name, u"Swim"_s);
    // A category created by the import ("Water") is written to the configuration file, and the new
    // project points at its id.
    QCOMPARE(fixture.configOnDisk().categories.size(), 1);
    QCOMPARE(fixture.configOnDisk().categories.first().name, u"Water"_s);
    QCOMPARE(onDisk.projects.at(1).categoryID, std::optional(fixture.configOnDisk().categories.first().id));

    // A second import in the same second gets a folder of its own.
    const std::optional<QString> second = store->importDays(plan);
    QVERIFY(second);
    QCOMPARE(*second, fixture.appFolder() + u"/Backups/Before import 2026-12-14-103000 (2)"_s);
    QCOMPARE(StoreFixture::read(*folder + u"/Trevalin.md"_s), dataBefore);
}

void TestImport::malformedRowWritesNothing()
{
    StoreFixture fixture;
    auto store = fixture.start();
    QVERIFY(store->addProject(u"Run"_s));
    const QByteArray dataBefore = StoreFixture::read(fixture.dataPath());
    const QString file = fixture.root.path() + u"/import.csv"_s;
    fixture.write(file,
        "project,category,date,mark,note\nRun,,2026-12-01,1,\nRun,,2026-12-02,1,\"two\nlines\"\nRun,,2026-13-"
        "01,1,\n");
    const TrevalinResult<ImportSource> source = ImportSource::read(file, LocalFileSystem());
    // Reading fails before any plan is made, so no backup folder appears and the data file keeps
    // its bytes.
    QVERIFY(!source.ok());
    QCOMPARE(source.error().inEnglish(), file + u": Line 5: “2026-13-01” is not a date (YYYY-MM-DD)."_s);
    QCOMPARE(StoreFixture::read(fixture.dataPath()), dataBefore);
    QVERIFY(!QDir(fixture.appFolder() + u"/Backups"_s).exists());
    QCOMPARE(store->document().projects.first().entries.size(), 0);

    // A header of unknown columns is refused as a format neither reader knows.
    fixture.write(file, "neither,of,these\n1,2,3\n");
    const TrevalinResult<ImportSource> unknown = ImportSource::read(file, LocalFileSystem());
    QVERIFY(!unknown.ok());
    QVERIFY(unknown.error().inEnglish().contains(u"neither a Trevalin CSV export"_s));
}

void TestImport::failedBackupWritesNothing()
{
    StoreFixture fixture;
    auto faulty = std::make_shared<FaultyFileSystem>();
    // The faulty file system is set before start, so the store writes through it.
    fixture.fileSystem = faulty;
    auto store = fixture.start();
    QVERIFY(store->addProject(u"Run"_s));
    const QByteArray dataBefore = StoreFixture::read(fixture.dataPath());
    const QByteArray configBefore = StoreFixture::read(fixture.configPath());
    const TrevalinDocument documentBefore = store->document();
    const ImportPlan plan = ImportPlan::make({ row(u"Run"_s, u"2026-12-02"_s, DayMark::progress) },
        store->document(), store->config().categories, store->config().statuses);

    // The configuration's copy fails after the data file's was written.
    faulty->failOn(FaultyFileSystem::Operation::writeFileAtomically, u"TrevalinConfig.md"_s, 0,
        u"Disk full"_s);
    // The data file's copy was already written when the configuration's failed, yet the import
    // stops. The document and both live files stay as they were.
    QCOMPARE(store->importDays(plan), std::nullopt);
    QCOMPARE(store->errors().title(), u"Import Failed"_s);
    QCOMPARE(*store->errors().message(),
        u"Nothing was imported, because the backup of both files could not be taken: Disk full"_s);
    QCOMPARE(store->document(), documentBefore);
    QCOMPARE(StoreFixture::read(fixture.dataPath()), dataBefore);
    QCOMPARE(StoreFixture::read(fixture.configPath()), configBefore);

    faulty->clearFaults();
    // Second case: creating the backup directory itself fails, and again nothing is written.
    faulty->failOn(FaultyFileSystem::Operation::createDirectory, {}, 0, u"Read-only"_s);
    QCOMPARE(store->importDays(plan), std::nullopt);
    QCOMPARE(store->document(), documentBefore);
    QCOMPARE(StoreFixture::read(fixture.dataPath()), dataBefore);
}

void TestImport::demoModeImportsNothing()
{
    StoreFixture fixture;
    fixture.arguments = { u"--demo"_s };
    auto store = fixture.start(false);
    const TrevalinDocument before = store->document();
    const ImportPlan plan = ImportPlan::make({ row(u"New"_s, u"2026-12-02"_s, DayMark::progress) },
        store->document(), store->config().categories, store->config().statuses);
    // In demo mode importDays refuses, and not even the app folder is created.
    QCOMPARE(store->importDays(plan), std::nullopt);
    QCOMPARE(store->document(), before);
    QVERIFY(!QDir(fixture.appFolder()).exists());
}

void TestImport::loopExport()
{
    const QString habits = QStringLiteral(TREVALIN_TEST_DATA "/import/loop/Habits.csv");
    const TrevalinResult<ImportSource> source = ImportSource::read(habits, LocalFileSystem());
    QVERIFY2(source.ok(), source.ok() ? "" : qPrintable(source.error().inEnglish()));
    // The test folder's Habits.csv is read as the loopHabits format, with "Stretch" in missing and
    // nine days in all.
    QCOMPARE(source.value().format, ImportSource::Format::loopHabits);
    QCOMPARE(source.value().missing, QStringList { u"Stretch"_s });
    QCOMPARE(source.value().days.size(), 9);

    StoreFixture fixture;
    auto store = fixture.start();
    // Names match without regard to case, so only two new projects are made and the store ends
    // with three.
    QVERIFY(store->addProject(u"read"_s)); // Loop's "Read" lands here
    const ImportPlan plan = ImportPlan::make(source.value().days, store->document(),
        store->config().categories, store->config().statuses);
    QCOMPARE(plan.summary().newProjects, (QStringList { u"Run 5 km!"_s, u"Café"_s }));
    QVERIFY(store->importDays(plan));
    const QList<TrackedProject> &projects = store->document().projects;
    QCOMPARE(projects.size(), 3);
    // Days with only a note keep the note and carry no status.
    QCOMPARE(projects.at(0).entries,
        (DayEntries { { u"2026-12-09"_s, { { inProgress }, u"The \"Odyssey\""_s } },
            { u"2026-12-12"_s, { {}, u"Away, on a train"_s } }, { u"2026-12-13"_s, { {}, u"Ill"_s } },
            { u"2026-12-14"_s, { { inProgress }, {} } } }));
    QCOMPARE(projects.at(1).entries,
        (DayEntries { { u"2026-12-12"_s, { {}, u"Rain"_s } }, { u"2026-12-14"_s, { { inProgress }, {} } } }));
    QCOMPARE(projects.at(2).entries, (DayEntries { { u"2026-12-14"_s, { { inProgress }, {} } } }));

    // A malformed Checkmarks.csv stops the whole import, naming that file.
    QTemporaryDir copy;
    // A one-habit export whose check-mark file holds a value the reader does not know, on its
    // second data row.
    fixture.write(copy.filePath(u"Habits.csv"_s), "Position,Name\n001,Read\n");
    fixture.write(copy.filePath(u"001 Read/Checkmarks.csv"_s),
        "Date,Value,Notes\n2026-12-14,YES_MANUAL,\n2026-12-13,PERHAPS,\n");
    const TrevalinResult<ImportSource> broken
        = ImportSource::read(copy.filePath(u"Habits.csv"_s), LocalFileSystem());
    QVERIFY(!broken.ok());
    QCOMPARE(broken.error().inEnglish(),
        copy.filePath(u"001 Read/Checkmarks.csv"_s)
            + u": Line 3: “PERHAPS” is not a Loop Habit Tracker check mark."_s);
}

// Loop's export is a zip: read as it comes, it gives what the unpacked
// folder gives; an archive that is not one names itself and the problem.
void TestImport::loopExportAsZip_data()
{
    QTest::addColumn<QString>("folder"); // where the export's files sit inside the zip
    QTest::addColumn<int>("cut");        // bytes kept of the archive, 0: all
    QTest::addColumn<QString>("error");  // after "<archive>: ", empty: reads

    QTest::newRow("at the top") << QString() << 0 << QString();
    QTest::newRow("inside one folder") << u"Loop Habits CSV 2026-12-17/"_s << 0 << QString();
    // Truncating to 200 bytes leaves an archive that cannot be read.
    QTest::newRow("cut short") << QString() << 200 << u"The zip archive cannot be read: "_s;
}

void TestImport::loopExportAsZip()
{
    QFETCH(QString, folder);
    QFETCH(int, cut);
    QFETCH(QString, error);

    const QString unpacked = QStringLiteral(TREVALIN_TEST_DATA "/import/loop");
    QList<std::pair<QString, QByteArray>> files;
    // Every file under the test folder goes into the archive under its relative path, prefixed
    // with folder.
    QDirIterator it(unpacked, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        files.append({ folder + QDir(unpacked).relativeFilePath(file.fileName()), file.readAll() });
    }
    QByteArray archive = zipOf(files);
    if (cut > 0)
        archive.truncate(cut);
    QTemporaryDir temporary;
    const QString zipPath = temporary.filePath(u"Loop Habits CSV.zip"_s);
    StoreFixture::write(zipPath, archive);

    const TrevalinResult<ImportSource> fromZip = ImportSource::read(zipPath, LocalFileSystem());
    // Error rows check only the start of the message: the archive path, ": ", then the expected
    // text.
    if (!error.isEmpty()) {
        QVERIFY(!fromZip.ok());
        QVERIFY2(fromZip.error().inEnglish().startsWith(zipPath + u": "_s + error),
            qPrintable(fromZip.error().inEnglish()));
        return;
    }
    QVERIFY2(fromZip.ok(), fromZip.ok() ? "" : qPrintable(fromZip.error().inEnglish()));
    const TrevalinResult<ImportSource> fromFolder
        = ImportSource::read(unpacked + u"/Habits.csv"_s, LocalFileSystem());
    QVERIFY(fromFolder.ok());
    QCOMPARE(fromZip.value().format, ImportSource::Format::loopHabits);
    QCOMPARE(fromZip.value().missing, fromFolder.value().missing);
    // Reading from the zip gives the same days and missing names as reading the unpacked folder.
    QCOMPARE(fromZip.value().days, fromFolder.value().days);
    QCOMPARE(fromZip.value().days.size(), 9);
}

void TestImport::loopArchiveWithoutHabits()
{
    QTemporaryDir temporary;
    const QString zipPath = temporary.filePath(u"photos.zip"_s);
    // An archive holding only a check-mark file has no Habits.csv and is refused under the
    // archive's own name.
    StoreFixture::write(zipPath, zipOf({ { u"001 Read/Checkmarks.csv"_s, "Date,Value,Notes\n" } }));
    const TrevalinResult<ImportSource> read = ImportSource::read(zipPath, LocalFileSystem());
    QVERIFY(!read.ok());
    QCOMPARE(read.error().inEnglish(),
        zipPath + u" holds no Habits.csv: choose a Trevalin CSV export or Loop Habit Tracker’s export."_s);
    // A malformed Checkmarks.csv inside the archive is named by its place in it.
    StoreFixture::write(zipPath,
        zipOf({ { u"Habits.csv"_s, "Position,Name\n001,Read\n" },
            { u"001 Read/Checkmarks.csv"_s, "Date,Value,Notes\n2026-12-13,PERHAPS,\n" } }));
    const TrevalinResult<ImportSource> broken = ImportSource::read(zipPath, LocalFileSystem());
    QVERIFY(!broken.ok());
    // A file inside the archive is named as the archive path, a slash, and its path inside the
    // zip.
    QCOMPARE(broken.error().inEnglish(),
        zipPath + u"/001 Read/Checkmarks.csv: Line 2: “PERHAPS” is not a Loop Habit Tracker check mark."_s);
}

void TestImport::exportCsv()
{
    StoreFixture fixture;
    auto store = fixture.start();
    ScriptedSaveDialog dialog;
    store->files().setSaveDialog(&dialog);
    QVERIFY(store->addProject(u"Thèse, vol. 2"_s));
    store->setNote(store->document().projects.first().id, QDateTime(QDate(2026, 12, 1), QTime()),
        u"line\nbreak"_s);
    // The dialog has no answer yet, so the export is cancelled: one title and proposed name are
    // recorded, and no error.
    store->exportCsv(); // cancelled: nothing
    QCOMPARE(dialog.titles, QStringList { u"Export CSV"_s });
    QCOMPARE(dialog.proposedNames, QStringList { u"Trevalin.csv"_s });
    QVERIFY(!store->errors().message());

    const QString target = fixture.root.path() + u"/out.csv"_s;
    // The existing content "old" is replaced, not appended to.
    fixture.write(target, "old");
    dialog.answer = target;
    store->exportCsv();
    // Lines end in CRLF, and fields holding a comma or a newline are quoted. The newline inside
    // the note stays a bare LF, and a day holding only a note is written with mark 0.
    QCOMPARE(StoreFixture::read(target),
        QString(u"project,category,date,mark,note\r\n\"Thèse, vol. 2\",,2026-12-01,0,\"line\nbreak\"\r\n"_s)
            .toUtf8());

    // A target inside folders that do not exist makes the save fail and report "Save Failed".
    dialog.answer = fixture.root.path() + u"/missing/folder/out.csv"_s;
    store->exportCsv();
    QCOMPARE(store->errors().title(), u"Save Failed"_s);
}

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
