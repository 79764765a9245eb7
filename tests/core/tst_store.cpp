// The store against real files in a temporary folder: start-up, saving,
// marking days, projects and categories, calendar window, streaks, demo mode.
#include "support/core/storefixture.h"
#include "support/faultyfilesystem.h"
#include "support/scriptedsavedialog.h"

#include "calendar/calendarwindow.h"
#include "calendar/streaks.h"
#include "model/daykeys.h"
#include "platform/chosendatafile.h"

#include <QSignalSpy>

// Tests the store against real files in a temporary folder, through a StoreFixture that starts
// stores, reads and writes the data and configuration files, and exposes a clock, per-device
// settings and application info. Most tests start a store the way the application does. They then
// check its in-memory state and also the bytes on disk, since a change counts only once it is
// written. Other tests build a store directly from a document and a configuration to test one rule
// in isolation. FailingDefaults and ScriptedSaveDialog let a test script settings-write failures
// and save-dialog answers. The two metatype declarations let QTest data columns carry optional
// values.
Q_DECLARE_METATYPE(std::optional<DayEntry>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Raw state text of a progress mark. Rows and expectations share this one string, so an entry
// written by a test compares equal to one the store produces.
const QString inProgress = QStringLiteral("in-progress");

// Local midnight of the given date. Callers add seconds to it to land inside that day, for example
// one hour in to show that any time of day counts as that day.
QDateTime day(int year, int month, int dayOfMonth)
{
    return QDate(year, month, dayOfMonth).startOfDay();
}

// Each call draws a new random id, so two projects with the same name are still distinct. The
// project starts with no entries and, unless a category id is given, no category.
TrackedProject project(const QString &name, std::optional<QUuid> category = std::nullopt)
{
    return TrackedProject { QUuid::createUuid(), name, category, {} };
}

// Per-device settings that behave like QSettings on a read-only folder while
// `failing` is set: the value holds in memory, the write reports failure,
// and the next successful write carries everything held to `stored`.
class FailingDefaults final : public TrevalinDeviceSettings
{
public:
    // Read by every write: while true, the value still changes in memory but the write reports
    // failure and nothing reaches `stored`.
    bool failing = false;
    // Counts every setValue and remove, whether or not it failed. A test uses it to prove the
    // store stops rewriting a value once it has been stored.
    int writes = 0;
    // What value() returns. It changes even while writes fail, just as settings held in memory
    // would.
    QHash<QString, QVariant> memory;
    // Snapshot of `memory` taken at the last successful write. A value refused earlier and left in
    // memory is therefore carried here by the next good write, unless the store puts the old value
    // back first.
    QHash<QString, QVariant> stored;

    // Reads the in-memory side, so a value whose write failed still reads back as set.
    QVariant value(const QString &key) const override { return memory.value(key); }
    void setValue(const QString &key, const QVariant &value) override
    {
        memory.insert(key, value);
        written();
    }
    void remove(const QString &key) override
    {
        memory.remove(key);
        written();
    }
    // Reports only the most recent write: one successful write after a failure clears the error.
    TrevalinResult<void> lastWriteResult() const override
    {
        if (m_lastFailed)
            return TrevalinError { QStringLiteral("Trevalin could not write its settings file.") };
        return {};
    }

private:
    // Called after each memory change. It records the failure before deciding whether to copy, so
    // a failing write leaves `stored` as it was and a good write copies the whole of `memory`.
    void written()
    {
        ++writes;
        m_lastFailed = failing;
        if (!failing)
            stored = memory;
    }
    bool m_lastFailed = false;
};

// Starts a store on the fixture's files, with the fixture's environment but the given device
// settings. No document or configuration is passed, so the store starts from the fixture's files
// the way fixture.start() does.
std::unique_ptr<TrevalinStore>
startWithDefaults(const StoreFixture &fixture, std::shared_ptr<TrevalinDeviceSettings> defaults)
{
    TrevalinStoreEnvironment environment = fixture.environment();
    environment.deviceSettings = std::move(defaults);
    return std::make_unique<TrevalinStore>(std::nullopt, std::nullopt, true, environment);
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data fills the rows that the slot of
// the same name reads with QFETCH, and runs once for each row.
class StoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstLaunchWritesBothFilesQuietly();
    void damagedConfigurationIsRestoredFromItsBackup();
    void bothFilesDamagedGiveOneAlert();
    void recoveryNoticeSaysWhatWasRestored_data();
    void recoveryNoticeSaysWhatWasRestored();
    void loadErrorShowsBesideARecoveryNotice();
    void todayColourIsUpgraded_data();
    void todayColourIsUpgraded();
    void blankDataPathIsRepaired();
    void tildePathResolvesInHome();
    void dataPathsResolveBesideTheConfiguration_data();
    void dataPathsResolveBesideTheConfiguration();
    void relativeDataPathIgnoresTheWorkingFolder();
    void unusableChosenFileIsIgnored();
    void dataFileCategoriesSurviveWithoutConfiguration();
    void needsOnboardingEndsWithTheFirstProject();

    void togglingWritesBeforeReturning();
    void markingKeepsNotes_data();
    void markingKeepsNotes();
    void rangeResetsClearProgressOnly();
    void notesFollowTheirRules_data();
    void notesFollowTheirRules();
    void unknownProjectChangesNothing();
    void saveFailureKeepsTheChange();
    void settingsWriteFailureIsShown();

    void projectsAreOrderedByCategory();
    void namesAreTrimmedAndBlankRefused();
    void deletingTheSelectedProjectClosesTheNote();
    void categoriesKeepBothFilesInStep();
    void colourResetTouchesOnlyFiveColours();
    void onboardingCreatesTwoProjects();

    void visibleDatesFollowTheWindow_data();
    void visibleDatesFollowTheWindow();
    void hugeWindowStaysBounded();
    void daylightSavingWeekHasMidnightColumns();
    void streaks_data();
    void streaks();
    void windowTitleCountsStreaks();

    void demoCounts_data();
    void demoCounts();
    void demoWritesNothing();

    void exportAndChooseLocation();
    void unwritableLocationIsNotChosen();
    void refusedChoiceKeepsTheOldLocation();
    void reloadConfiguration();
};

void StoreTest::firstLaunchWritesBothFilesQuietly()
{
    // A fresh fixture has neither file, so this start is a first launch.
    StoreFixture fixture;
    auto store = fixture.start();
    QVERIFY(QFile::exists(fixture.dataPath()));
    QVERIFY(QFile::exists(fixture.configPath()));
    QVERIFY(!store->errors().message());
    // Creating the default files is not a user change, so neither the sync state nor the stored
    // unsynced flag is set.
    QVERIFY(!store->sync().hasUnsyncedChanges());
    QVERIFY(!fixture.defaults->value(QStringLiteral("TrevalinHasUnsyncedChanges")).toBool());
    QCOMPARE(fixture.configOnDisk().storage.dataFilePath, fixture.dataPath());
    QCOMPARE(store->sync().state(), TrevalinSyncState::localOnly());
    // With no projects yet the store asks for onboarding.
    QVERIFY(store->needsOnboarding());
}

void StoreTest::damagedConfigurationIsRestoredFromItsBackup()
{
    StoreFixture fixture;
    // The configuration points at the fixture's data path, so the restored backup leads the store
    // to the same data file.
    TrevalinConfig config = defaultConfiguration(fixture.dataPath());
    const ProjectCategory kept { QUuid::createUuid(), QStringLiteral("Kept"),
        CategoryColor { QStringLiteral("teal") } };
    config.categories = { kept };
    // The backup sits beside the file, under the same name with ".backup" added. The real file is
    // then overwritten with text that is not a configuration.
    fixture.write(fixture.configPath() + QStringLiteral(".backup"), StoreFixture::render(config));
    fixture.write(fixture.configPath(), "# not a configuration\n");

    TrevalinDocument document;
    // One project refers to the category kept in the backup, the other to an id found in neither
    // file. After the start only the first keeps its category.
    document.projects = { project(QStringLiteral("Keeps"), kept.id),
        project(QStringLiteral("Loses"), QUuid::createUuid()) };
    fixture.write(fixture.dataPath(), StoreFixture::render(document, config));

    auto store = fixture.start();
    QCOMPARE(store->errors().title(), QStringLiteral("Data Recovered"));
    QVERIFY(store->errors().message());
    QVERIFY(store->errors().message()->startsWith(
        QStringLiteral("Trevalin preserved the unreadable configuration file at ")));
    // Takes the archive path out of the notice text. For a message of the form "... file at P and
    // restored ...", the text after the first " at " and before " and restored" is P.
    const QString archived
        = store->errors()
              .message()
              ->section(QStringLiteral(" at "), 1)
              .section(QStringLiteral(" and restored"), 0, 0);
    // The unreadable file is kept at the named path, not deleted.
    QVERIFY2(QFile::exists(archived), qPrintable(archived));
    QCOMPARE(store->config().categories, config.categories);
    QCOMPARE(store->document().projects.at(0).categoryID, std::optional<QUuid>(kept.id));
    QCOMPARE(store->document().projects.at(1).categoryID, std::nullopt);
}

void StoreTest::bothFilesDamagedGiveOneAlert()
{
    StoreFixture fixture;
    fixture.write(fixture.configPath(), "broken");
    fixture.write(fixture.dataPath(), "broken too");
    auto store = fixture.start();
    QCOMPARE(store->errors().title(), QStringLiteral("Data Recovered"));
    // Both notices come in one alert, separated by a blank line: the configuration first, then the
    // project file.
    const QStringList notices = store->errors().message().value_or(QString()).split(QStringLiteral("\n\n"));
    QCOMPARE(notices.size(), 2);
    QVERIFY(notices.at(0).contains(QStringLiteral("configuration file")));
    QVERIFY(notices.at(1).contains(QStringLiteral("project file")));
    // Neither had a backup: nothing is said to be restored.
    for (const QString &notice : notices) {
        QVERIFY2(notice.contains(QStringLiteral("nothing could be restored")), qPrintable(notice));
        QVERIFY(!notice.contains(QStringLiteral("restored a safe")));
    }
    // The places of both files hold fresh, readable files again.
    QVERIFY(parseConfigurationMarkdown(StoreFixture::read(fixture.configPath())));
    QVERIFY(parseDataMarkdown(StoreFixture::read(fixture.dataPath())));
}

void StoreTest::recoveryNoticeSaysWhatWasRestored_data()
{
    QTest::addColumn<bool>("dataFile");
    // The marker "good" is replaced in the test by the real bytes of the file before it was
    // damaged. Any other non-empty value is written as it stands, which gives a backup that cannot
    // be read.
    QTest::addColumn<QByteArray>("backup"); // empty: none
    QTest::addColumn<QString>("expected");
    // Each expected value is the tail of the notice for its case. The data file and the
    // configuration use different wording when a copy is restored, and the same wording when
    // nothing could be.
    const QString restoredData = QStringLiteral(" and restored a safe local copy.");
    const QString restoredConfig = QStringLiteral(" and restored safe settings.");
    const QString nothing = QStringLiteral(", but nothing could be restored: there was no readable backup.");
    QTest::newRow("data file, readable backup") << true << QByteArray("good") << restoredData;
    QTest::newRow("data file, no backup") << true << QByteArray() << nothing;
    QTest::newRow("data file, damaged backup") << true << QByteArray("damaged too") << nothing;
    QTest::newRow("configuration, readable backup") << false << QByteArray("good") << restoredConfig;
    QTest::newRow("configuration, no backup") << false << QByteArray() << nothing;
    QTest::newRow("configuration, damaged backup") << false << QByteArray("damaged too") << nothing;
}

// The start-up alert says a copy was restored only when one was.
void StoreTest::recoveryNoticeSaysWhatWasRestored()
{
    QFETCH(bool, dataFile);
    QFETCH(QByteArray, backup);
    QFETCH(QString, expected);
    StoreFixture fixture;
    TrevalinConfig config = defaultConfiguration(fixture.dataPath());
    // Onboarding is marked done and one project exists, so the start does not create anything that
    // would change the files on its own.
    config.onboardingCompleted = true;
    TrevalinDocument document;
    document.projects = { project(QStringLiteral("Kept")) };
    fixture.write(fixture.configPath(), StoreFixture::render(config));
    fixture.write(fixture.dataPath(), StoreFixture::render(document, config));
    // The row picks which of the two files is damaged; the other stays valid.
    const QString damaged = dataFile ? fixture.dataPath() : fixture.configPath();
    const QByteArray good = StoreFixture::read(damaged);
    if (!backup.isEmpty())
        fixture.write(damaged + QStringLiteral(".backup"), backup == "good" ? good : backup);
    fixture.write(damaged, "damaged");

    auto store = fixture.start();
    const QString message = store->errors().message().value_or(QString());
    // The phrase may end the message or be followed by more text, so both positions are accepted.
    QVERIFY2(message.endsWith(expected) || message.contains(expected + QStringLiteral(" ")),
        qPrintable(message));
    // Every row leaves exactly one archived copy whose name matches "*.corrupt-*" in the app
    // folder, whether or not anything could be restored.
    QCOMPARE(QDir(fixture.appFolder()).entryList({ QStringLiteral("*.corrupt-*") }).size(), 1);
    // When the backup was readable, the damaged path now holds exactly the good bytes again.
    if (backup == "good")
        QCOMPARE(StoreFixture::read(damaged), good);
}

// A recovery notice and a load error must both reach the user in the same alert.
void StoreTest::loadErrorShowsBesideARecoveryNotice()
{
    // The configuration is restored from its backup while the data path names
    // a folder: the alert must still say that the data file was not read.
    StoreFixture fixture;
    fixture.write(fixture.configPath() + QStringLiteral(".backup"),
        StoreFixture::render(defaultConfiguration(fixture.dataPath())));
    fixture.write(fixture.configPath(), "broken");
    // A folder at the data path means the data file cannot be read, while the backup still
    // restores the configuration.
    QVERIFY(QDir().mkpath(fixture.dataPath()));

    auto store = fixture.start();
    QCOMPARE(store->errors().title(), QStringLiteral("Data Recovered"));
    const QStringList parts = store->errors().message().value_or(QString()).split(QStringLiteral("\n\n"));
    QCOMPARE(parts.size(), 2);
    QVERIFY(parts.at(0).contains(QStringLiteral("configuration file")));
    // The second part names the data path that could not be read.
    QVERIFY2(parts.at(1).contains(fixture.dataPath()), qPrintable(parts.at(1)));
    // The store does not replace the folder with a file.
    QVERIFY(QFileInfo(fixture.dataPath()).isDir());
}

void StoreTest::todayColourIsUpgraded_data()
{
    // Configured colour for today, style revision, expected colour after the start, and whether
    // the configuration file is rewritten.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<std::optional<qint64>>("revision");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("rewritten");
    // With no revision, the stored value "#0a84ff", given in lower case, is still recognised and
    // replaced by "#FFD60A".
    QTest::newRow("old blue in lower case")
        << QStringLiteral("#0a84ff") << std::optional<qint64>() << QStringLiteral("#FFD60A") << true;
    // With no revision, another colour is kept, but the revision is still raised, so the file is
    // rewritten.
    QTest::newRow("another colour keeps it")
        << QStringLiteral("#123456") << std::optional<qint64>() << QStringLiteral("#123456") << true;
    // At revision 2 nothing is compared or changed, so the same stored value as the first row
    // stays as it is and the file keeps its bytes.
    QTest::newRow("current revision untouched")
        << QStringLiteral("#0a84ff") << std::optional<qint64>(2) << QStringLiteral("#0a84ff") << false;
}

void StoreTest::todayColourIsUpgraded()
{
    QFETCH(QString, stored);
    QFETCH(std::optional<qint64>, revision);
    QFETCH(QString, expected);
    QFETCH(bool, rewritten);
    StoreFixture fixture;
    TrevalinConfig config = defaultConfiguration(fixture.dataPath());
    config.colors.today = stored;
    config.styleRevision = revision;
    const QByteArray original = StoreFixture::render(config);
    fixture.write(fixture.configPath(), original);

    auto store = fixture.start();
    QCOMPARE(store->config().colors.today, expected);
    // Every row ends at style revision 2, whatever revision it started from.
    QCOMPARE(store->config().styleRevision, std::optional<qint64>(2));
    QCOMPARE(StoreFixture::read(fixture.configPath()) != original, rewritten);
    // A style upgrade that rewrites the file counts as a change to sync. The data-path repair in
    // blankDataPathIsRepaired does not.
    QCOMPARE(store->sync().hasUnsyncedChanges(), rewritten);
}

void StoreTest::blankDataPathIsRepaired()
{
    StoreFixture fixture;
    // A data path of only spaces is treated as no path at all.
    TrevalinConfig config = defaultConfiguration(QStringLiteral("   "));
    fixture.write(fixture.configPath(), StoreFixture::render(config));
    auto store = fixture.start();
    QCOMPARE(store->config().storage.dataFilePath, fixture.dataPath());
    // The repaired path is written into the configuration file as well, not only held in memory.
    QCOMPARE(fixture.configOnDisk().storage.dataFilePath, fixture.dataPath());
    // Re-pointing at the default file is not a user change.
    QVERIFY(!store->sync().hasUnsyncedChanges());
}

void StoreTest::tildePathResolvesInHome()
{
    StoreFixture fixture;
    // A path starting with "~/" resolves under the fixture's home folder. The test checks the
    // resolved path and that the data file was created there.
    fixture.write(fixture.configPath(), StoreFixture::render(defaultConfiguration(QStringLiteral("~/x.md"))));
    auto store = fixture.start();
    QCOMPARE(store->files().dataFilePath(), fixture.home() + QStringLiteral("/x.md"));
    QVERIFY(QFile::exists(fixture.home() + QStringLiteral("/x.md")));
}

void StoreTest::dataPathsResolveBesideTheConfiguration_data()
{
    QTest::addColumn<QString>("configured");
    // Worked examples: "../Data.md" gives {root}/Data.md, and so does "~/../Data.md", so both the
    // app folder and the home folder sit directly under the fixture's root.
    QTest::addColumn<QString>("expected"); // {app}, {home}, {root} stand for the fixture's folders

    QTest::newRow("file name") << QStringLiteral("Data.md") << QStringLiteral("{app}/Data.md");
    QTest::newRow("dot folder") << QStringLiteral("./sub/Data.md") << QStringLiteral("{app}/sub/Data.md");
    QTest::newRow("parent folder") << QStringLiteral("../Data.md") << QStringLiteral("{root}/Data.md");
    QTest::newRow("trimmed") << QStringLiteral(" \tData.md\n") << QStringLiteral("{app}/Data.md");
    QTest::newRow("absolute") << QStringLiteral("/var/tmp/Data.md") << QStringLiteral("/var/tmp/Data.md");
    // A double slash collapses, "." is dropped and "x/.." cancels out, leaving /var/tmp/Data.md.
    QTest::newRow("absolute, not clean")
        << QStringLiteral("/var//tmp/./x/../Data.md") << QStringLiteral("/var/tmp/Data.md");
    QTest::newRow("home") << QStringLiteral("~") << QStringLiteral("{home}");
    QTest::newRow("home with slash") << QStringLiteral("~/") << QStringLiteral("{home}");
    QTest::newRow("in home")
        << QStringLiteral("~/Documents/Data.md") << QStringLiteral("{home}/Documents/Data.md");
    QTest::newRow("in home, double slash")
        << QStringLiteral("~//Data.md") << QStringLiteral("{home}/Data.md");
    QTest::newRow("leaving home") << QStringLiteral("~/../Data.md") << QStringLiteral("{root}/Data.md");
    // Another account's home is never looked up: "~name" is an ordinary name.
    QTest::newRow("other user") << QStringLiteral("~root/Data.md") << QStringLiteral("{app}/~root/Data.md");
    QTest::newRow("other user alone") << QStringLiteral("~nobody") << QStringLiteral("{app}/~nobody");
    // Only a leading "~" alone or followed by "/" is treated as home. "~~", or "~" in the middle
    // of a path, stays a literal folder name under the app folder.
    QTest::newRow("double tilde") << QStringLiteral("~~/Data.md") << QStringLiteral("{app}/~~/Data.md");
    QTest::newRow("tilde inside") << QStringLiteral("sub/~/Data.md") << QStringLiteral("{app}/sub/~/Data.md");
    // Both no text and text that is only whitespace give the default file name in the app folder.
    QTest::newRow("empty") << QString() << QStringLiteral("{app}/Trevalin.md");
    QTest::newRow("blank") << QStringLiteral(" \n ") << QStringLiteral("{app}/Trevalin.md");
}

void StoreTest::dataPathsResolveBesideTheConfiguration()
{
    QFETCH(QString, configured);
    QFETCH(QString, expected);
    StoreFixture fixture;
    auto store = fixture.start();
    // Placeholders in the expected path are swapped for the fixture's real folders before
    // comparing.
    expected.replace(QStringLiteral("{app}"), fixture.appFolder())
        .replace(QStringLiteral("{home}"), fixture.home())
        .replace(QStringLiteral("{root}"), fixture.root.path());

    // Wherever the application was started from.
    const QString started = QDir::currentPath();
    QVERIFY(QDir().mkpath(fixture.root.path() + QStringLiteral("/elsewhere")));
    // The same text is resolved with the working folder set to a folder under the root and to "/".
    // The result must not depend on either.
    for (const QString &folder :
        { fixture.root.path() + QStringLiteral("/elsewhere"), QStringLiteral("/") }) {
        QVERIFY(QDir::setCurrent(folder));
        const QString resolved = store->files().resolveDataFilePath(configured);
        // Restores the working folder before comparing, because a failing QCOMPARE returns at once
        // and would otherwise leave the process in another folder.
        QVERIFY(QDir::setCurrent(started));
        QCOMPARE(resolved, expected);
    }
}

void StoreTest::relativeDataPathIgnoresTheWorkingFolder()
{
    StoreFixture fixture;
    // The configured text is relative; the expected file is under the app folder.
    const QString dataPath = fixture.appFolder() + QStringLiteral("/kept/Data.md");
    const TrevalinConfig config = defaultConfiguration(QStringLiteral("kept/Data.md"));
    fixture.write(fixture.configPath(), StoreFixture::render(config));
    const TrevalinDocument document { {}, { project(QStringLiteral("Kept")) } };
    fixture.write(dataPath, StoreFixture::render(document, config));
    const QByteArray configBytes = StoreFixture::read(fixture.configPath());

    const QString started = QDir::currentPath();
    const QString elsewhere = fixture.root.path() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    // The store is started from another working folder. The working folder is restored right after
    // the start, before any check can return early.
    QVERIFY(QDir::setCurrent(elsewhere));
    auto store = fixture.start();
    QVERIFY(QDir::setCurrent(started));

    QCOMPARE(store->files().dataFilePath(), dataPath);
    QCOMPARE(store->document().projects, document.projects);
    QVERIFY(!store->errors().message());
    // The configured text stays relative, and nothing appeared where the application started.
    QCOMPARE(StoreFixture::read(fixture.configPath()), configBytes);
    // The listing includes hidden entries, so even a dot file left where the application started
    // would fail the test.
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
}

void StoreTest::unusableChosenFileIsIgnored()
{
    StoreFixture fixture;
    // The chosen data file lies in a folder that does not exist, so the store falls back to the
    // configured path.
    fixture.defaults->setValue(QStringLiteral("TrevalinDataFileSecurityBookmark"),
        encodeChosenDataFile(fixture.root.path() + QStringLiteral("/gone/Chosen.md")));
    auto store = fixture.start();
    QCOMPARE(store->files().dataFilePath(), fixture.dataPath());
    // The unusable choice stays in the device settings; it is only passed over.
    QVERIFY(fixture.defaults->value(QStringLiteral("TrevalinDataFileSecurityBookmark")).isValid());

    // A chosen file whose folder exists wins over the configured path.
    QDir().mkpath(fixture.root.path() + QStringLiteral("/chosen"));
    const QString chosen = fixture.root.path() + QStringLiteral("/chosen/Chosen.md");
    fixture.defaults->setValue(QStringLiteral("TrevalinDataFileSecurityBookmark"),
        encodeChosenDataFile(chosen));
    // The earlier store is replaced by a new start that reads the updated setting.
    store = fixture.start();
    QCOMPARE(store->files().dataFilePath(), chosen);
    // Picking the chosen file also sets the configured data path in memory.
    QCOMPARE(store->config().storage.dataFilePath, chosen);
}

void StoreTest::dataFileCategoriesSurviveWithoutConfiguration()
{
    StoreFixture fixture;
    TrevalinDocument document;
    // Only the data file exists, and it carries a category that no configuration names yet.
    document.categories = { ProjectCategory { QUuid::createUuid(), QStringLiteral("Old"),
        CategoryColor { QStringLiteral("red") } } };
    document.projects = { project(QStringLiteral("One"), document.categories.at(0).id) };
    fixture.write(fixture.dataPath(),
        StoreFixture::render(document, defaultConfiguration(fixture.dataPath())));
    auto store = fixture.start();
    QCOMPARE(store->document(), document);
    // An existing project means onboarding is not needed, even though no configuration existed
    // before.
    QVERIFY(!store->needsOnboarding());
    // The first configuration written holds them, so the next start keeps
    // every project's category, and so do the saves after it.
    QCOMPARE(store->config().categories, document.categories);
    QCOMPARE(fixture.configOnDisk().categories, document.categories);
    // The first store is destroyed before the second start, which then relies on the configuration
    // the first one wrote.
    store.reset();
    store = fixture.start();
    QCOMPARE(store->document(), document);
    QVERIFY(store->addProject(QStringLiteral("Two")));
    // Saves are flushed before reading the file, so any deferred write has landed before the bytes
    // are checked.
    store->flushSaves();
    QCOMPARE(fixture.documentOnDisk().projects.at(0).categoryID, document.projects.at(0).categoryID);
    QCOMPARE(fixture.documentOnDisk().categories, document.categories);
}

void StoreTest::needsOnboardingEndsWithTheFirstProject()
{
    StoreFixture fixture;
    auto store = fixture.start();
    QVERIFY(store->needsOnboarding());
    QVERIFY(store->addProject(QStringLiteral("First")));
    // The first project alone ends onboarding, while the configured onboarding flag stays false.
    QVERIFY(!store->needsOnboarding());
    QCOMPARE(store->config().onboardingCompleted, std::optional<bool>(false));
}

void StoreTest::togglingWritesBeforeReturning()
{
    StoreFixture fixture;
    auto store = fixture.start();
    QVERIFY(store->addProject(QStringLiteral("Write")));
    const QUuid id = store->document().projects.at(0).id;
    // Days are taken from the fixture's clock, so day keys are the same on every run.
    const QDateTime today = fixture.clock->now();

    store->toggleDayMark(id, today);
    // The file is read right after the call with no flush, which shows the toggle has already
    // written before returning.
    QCOMPARE(fixture.documentOnDisk().projects.at(0).entries.value(dayKey(today)),
        (DayEntry { DayState { inProgress }, {} }));
    // Marking a day also selects that cell, keyed by the start of the local day rather than the
    // exact time.
    QCOMPARE(store->selection().current(),
        std::optional<CellSelection>(CellSelection { id, startOfLocalDay(today) }));
    QVERIFY(store->sync().hasUnsyncedChanges());
    // The unsynced flag is set both in the sync state and in the device settings, so it still
    // holds after the store is gone.
    QVERIFY(fixture.defaults->value(QStringLiteral("TrevalinHasUnsyncedChanges")).toBool());

    store->toggleDayMark(id, today);
    // A second toggle on a day with only a progress mark removes its entry completely.
    QVERIFY(fixture.documentOnDisk().projects.at(0).entries.isEmpty());
    // The previous version is kept as the backup.
    const auto backup = parseDataMarkdown(StoreFixture::read(fixture.dataPath() + QStringLiteral(".backup")));
    QVERIFY(backup);
    // The backup holds the version just replaced, which still had the one entry.
    QCOMPARE(backup.value().projects.at(0).entries.size(), 1);
}

void StoreTest::markingKeepsNotes_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("comment");
    // State and note before the toggle, and the entry expected after it. An empty optional means
    // the day has no entry left.
    QTest::addColumn<std::optional<DayEntry>>("afterToggle");
    const auto entry = [](const QString &state, const QString &comment) {
        return std::optional<DayEntry>(DayEntry { DayState { state }, comment });
    };
    // Worked rules: a progress day, or a day whose status has the complete meaning, loses its
    // state; any other state, including unknown and not-needed, becomes progress. The note
    // survives in every case, and an entry left with neither state nor note is removed.
    QTest::newRow("empty day") << QString() << QString() << entry(inProgress, {});
    QTest::newRow("progress day") << inProgress << QString() << std::optional<DayEntry>();
    QTest::newRow("progress with note")
        << inProgress << QStringLiteral("note") << entry({}, QStringLiteral("note"));
    QTest::newRow("note only")
        << QString() << QStringLiteral("note") << entry(inProgress, QStringLiteral("note"));
    QTest::newRow("not needed") << QStringLiteral("not-needed") << QString() << entry(inProgress, {});
    QTest::newRow("configured complete")
        << QStringLiteral("done") << QStringLiteral("x") << entry({}, QStringLiteral("x"));
    QTest::newRow("unknown status") << QStringLiteral("mystery") << QString() << entry(inProgress, {});
}

void StoreTest::markingKeepsNotes()
{
    QFETCH(QString, state);
    QFETCH(QString, comment);
    QFETCH(std::optional<DayEntry>, afterToggle);
    StoreFixture fixture;
    TrevalinConfig config = defaultConfiguration(fixture.dataPath());
    // Adds a status "done" with the complete meaning, so the "configured complete" row can check
    // that a configured completion clears like progress.
    config.statuses.append(TrevalinStatusDefinition { QStringLiteral("done"), QStringLiteral("Done"),
        StatusMeaning::complete, StatusSymbolSource::emoji, QStringLiteral("x"), QStringLiteral("#000000"),
        std::nullopt });
    TrevalinDocument document;
    TrackedProject tracked = project(QStringLiteral("P"));
    const QDateTime today = fixture.clock->now();
    // A day with neither state nor note gets no entry at all, so the "empty day" row starts with
    // no key.
    if (!state.isEmpty() || !comment.isEmpty())
        tracked.entries.insert(dayKey(today), DayEntry { DayState { state }, comment });
    document.projects = { tracked };
    // The store is built directly from the document and configuration rather than from files, so
    // only the toggle rule is tested.
    TrevalinStore store(document, config, false, fixture.environment());

    store.toggleDayMark(tracked.id, today);
    QCOMPARE(store.dayEntry(tracked.id, today), afterToggle);
}

void StoreTest::rangeResetsClearProgressOnly()
{
    StoreFixture fixture;
    TrackedProject tracked = project(QStringLiteral("Range"));
    const auto progress = [](const QString &comment = {}) {
        return DayEntry { DayState { QStringLiteral("in-progress") }, comment };
    };
    // The entries cover a day long before the calendar window, days on both sides of the reset
    // day, and a key that is not a date.
    tracked.entries.insert(QStringLiteral("2020-01-01"), progress()); // long before the window
    tracked.entries.insert(QStringLiteral("2026-12-13"), progress(QStringLiteral("kept")));
    tracked.entries.insert(QStringLiteral("2026-12-14"),
        DayEntry { DayState { QStringLiteral("complete") }, {} });
    tracked.entries.insert(QStringLiteral("2026-12-15"), progress());
    tracked.entries.insert(QStringLiteral("2026-12-16"),
        DayEntry { DayState { QStringLiteral("not-needed") }, {} });
    tracked.entries.insert(QStringLiteral("garbage"), progress());
    TrevalinDocument document { {}, { tracked } };
    // The reset day is 2026-12-14 at one in the morning, so any time inside the day counts as that
    // day. With false, days up to and including it are reset.
    TrevalinStore through(document, defaultConfiguration({}), false, fixture.environment());
    through.resetRangeToZero(tracked.id, day(2026, 12, 14).addSecs(3600), false);
    const auto &entries = through.document().projects.at(0).entries;
    QVERIFY(!entries.contains(QStringLiteral("2020-01-01")));
    // The progress mark before the reset day is cleared but its note stays, so the entry remains
    // with an empty state.
    QCOMPARE(entries.value(QStringLiteral("2026-12-13")), (DayEntry { DayState {}, QStringLiteral("kept") }));
    // The day itself is reset as well: its complete entry, which has no note, is gone.
    QVERIFY(!entries.contains(QStringLiteral("2026-12-14")));
    // A day after the reset day is left alone when resetting backwards.
    QVERIFY(entries.contains(QStringLiteral("2026-12-15")));
    // A key that is not a date is never touched in either direction.
    QVERIFY(entries.contains(QStringLiteral("garbage")));

    // A second store is built from the same unchanged document. With true, only days after the
    // reset day are cleared.
    TrevalinStore after(document, defaultConfiguration({}), false, fixture.environment());
    after.resetRangeToZero(tracked.id, day(2026, 12, 14), true);
    const auto &later = after.document().projects.at(0).entries;
    // The reset day itself is kept when resetting forwards.
    QVERIFY(later.contains(QStringLiteral("2026-12-14")));
    QVERIFY(!later.contains(QStringLiteral("2026-12-15")));
    // The not-needed mark after the reset day is kept, and only the progress day is removed.
    QCOMPARE(later.value(QStringLiteral("2026-12-16")).state.rawValue, QStringLiteral("not-needed"));
    QVERIFY(later.contains(QStringLiteral("garbage")));
}

void StoreTest::notesFollowTheirRules_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("note");
    QTest::addColumn<std::optional<DayEntry>>("expected");
    QTest::addColumn<bool>("showsNote");
    // Worked rules: an empty note on an empty day leaves no entry; on a progress day it removes
    // the old note and keeps the state. Notes are stored exactly as given, spaces and line breaks
    // included, unlike project names, which are trimmed.
    QTest::newRow("empty note on empty day") << QString() << QString() << std::optional<DayEntry>() << false;
    QTest::newRow("empty note on progress day")
        << inProgress << QString() << std::optional<DayEntry>(DayEntry { DayState { inProgress }, {} })
        << false;
    QTest::newRow("spaces are kept")
        << QString() << QStringLiteral("   ")
        << std::optional<DayEntry>(DayEntry { {}, QStringLiteral("   ") }) << true;
    QTest::newRow("lines are kept")
        << inProgress << QStringLiteral("a\nb")
        << std::optional<DayEntry>(DayEntry { DayState { inProgress }, QStringLiteral("a\nb") }) << true;
}

void StoreTest::notesFollowTheirRules()
{
    QFETCH(QString, state);
    QFETCH(QString, note);
    QFETCH(std::optional<DayEntry>, expected);
    QFETCH(bool, showsNote);
    StoreFixture fixture;
    TrackedProject tracked = project(QStringLiteral("Notes"));
    const QDateTime today = fixture.clock->now();
    // Days given a state start with the note "old", so each row shows what setNote does to an
    // existing note.
    if (!state.isEmpty())
        tracked.entries.insert(dayKey(today), DayEntry { DayState { state }, QStringLiteral("old") });
    TrevalinStore store(TrevalinDocument { {}, { tracked } }, defaultConfiguration({}), false,
        fixture.environment());
    // The cell is selected with false as the last argument, so whether the note shows afterwards
    // depends on setNote and the note it leaves.
    store.selection().select(tracked.id, today, false);
    store.setNote(tracked.id, today, note);
    QCOMPARE(store.dayEntry(tracked.id, today), expected);
    QCOMPARE(store.selection().showsNote(), showsNote);
}

void StoreTest::unknownProjectChangesNothing()
{
    StoreFixture fixture;
    auto store = fixture.start();
    QVERIFY(store->addProject(QStringLiteral("Only")));
    const TrevalinDocument before = store->document();
    const QByteArray onDisk = StoreFixture::read(fixture.dataPath());
    // A random id matches no project in the document.
    const QUuid stranger = QUuid::createUuid();
    // Every call below that names a project is made with the unknown id, and none of them may
    // change anything.
    store->toggleDayMark(stranger, fixture.clock->now());
    store->setDayMark(stranger, fixture.clock->now(), DayMark::progress);
    store->resetRangeToZero(stranger, fixture.clock->now(), false);
    store->setNote(stranger, fixture.clock->now(), QStringLiteral("x"));
    store->assignCategory(std::nullopt, stranger);
    QVERIFY(!store->renameProject(stranger, QStringLiteral("x")));
    // The document is unchanged, nothing is selected, and the data file keeps its exact bytes, so
    // no save was attempted.
    QCOMPARE(store->document(), before);
    QVERIFY(!store->selection().current());
    QCOMPARE(StoreFixture::read(fixture.dataPath()), onDisk);
}

void StoreTest::saveFailureKeepsTheChange()
{
    StoreFixture fixture;
    // Atomic writes through this file system can be made to fail on demand, and later made to
    // succeed again.
    auto failing = std::make_shared<FaultyFileSystem>();
    fixture.fileSystem = failing;
    auto store = fixture.start();
    QVERIFY(store->addProject(QStringLiteral("Fragile")));
    const QUuid id = store->document().projects.at(0).id;
    const QDateTime today = fixture.clock->now();
    store->setNote(id, today, QStringLiteral("before"));
    // Dismissing the earlier notice means the title and message read below come only from the
    // failure.
    store->errors().dismiss();

    failing->failOn(FaultyFileSystem::Operation::writeFileAtomically, {}, 0,
        QStringLiteral("No space left on device"));
    // The spy counts errorChanged from here on: one failed save must give exactly one signal.
    QSignalSpy errors(&store->errors(), &ErrorNotice::errorChanged);
    store->toggleDayMark(id, today);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(store->errors().title(), QStringLiteral("Save Failed"));
    QVERIFY(store->errors().message()->contains(QStringLiteral("No space left on device")));
    // The in-memory change is kept even though it could not be written.
    QCOMPARE(store->dayMark(store->document().projects.at(0), today), DayMark::progress);
    // The file on disk is still the previous version.
    const TrevalinDocument onDisk = fixture.documentOnDisk();
    QCOMPARE(onDisk.projects.size(), 1);
    QCOMPARE(onDisk.projects.at(0).entries.value(dayKey(today)),
        (DayEntry { DayState {}, QStringLiteral("before") }));

    // Once writes work again, the next save writes the whole current document, including the
    // progress mark made while saving failed.
    failing->clearFaults();
    store->setNote(id, today, QStringLiteral("after"));
    QCOMPARE(fixture.documentOnDisk().projects.at(0).entries.value(dayKey(today)),
        (DayEntry { DayState { inProgress }, QStringLiteral("after") }));
}

void StoreTest::settingsWriteFailureIsShown()
{
    StoreFixture fixture;
    auto defaults = std::make_shared<FailingDefaults>();
    // The store uses FailingDefaults, so each settings write can be made to fail.
    const auto started = startWithDefaults(fixture, defaults);
    TrevalinStore &store = *started;
    const QString flagKey = QStringLiteral("TrevalinHasUnsyncedChanges");
    QVERIFY(!store.errors().message());

    // From here each settings write reports failure, while data-file writes still succeed.
    defaults->failing = true;
    QSignalSpy errors(&store.errors(), &ErrorNotice::errorChanged);
    QVERIFY(store.addProject(QStringLiteral("Unsettled")));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(store.errors().title(), QStringLiteral("Save Failed"));
    QCOMPARE(store.errors().message(),
        std::optional<QString>(QStringLiteral("Trevalin could not write its settings file.")));
    // The change itself was saved, and the flag holds in memory.
    QCOMPARE(fixture.documentOnDisk().projects.size(), 1);
    QVERIFY(store.sync().hasUnsyncedChanges());
    // The unsynced flag never reached the stored settings.
    QVERIFY(!defaults->stored.value(flagKey).toBool());

    // Every change tries the flag again until it is stored, then stops writing it.
    store.errors().dismiss();
    const QUuid id = store.document().projects.at(0).id;
    store.toggleDayMark(id, fixture.clock->now());
    // The count covers every errorChanged since the spy was made, across the failed addProject,
    // the dismissal and the failed retry during the toggle.
    QCOMPARE(errors.size(), 3);
    QVERIFY(store.errors().message());
    defaults->failing = false;
    store.errors().dismiss();
    // With writes working, the next change stores the flag and shows no error.
    store.toggleDayMark(id, fixture.clock->now());
    QVERIFY(!store.errors().message());
    QVERIFY(defaults->stored.value(flagKey).toBool());
    const int writes = defaults->writes;
    store.toggleDayMark(id, fixture.clock->now());
    // Once the flag is stored, a further change writes no settings at all.
    QCOMPARE(defaults->writes, writes);
    QVERIFY(!store.errors().message());

    // Stopping sync that is not stored would start it again at the next start.
    const QString syncFolder = fixture.root.path() + QStringLiteral("/sync");
    QVERIFY(QDir().mkpath(syncFolder));
    const QString folderKey = QStringLiteral("TrevalinSyncFolder");
    // Setting a sync folder while writes succeed stores its path.
    store.sync().setSyncFolder(syncFolder);
    QVERIFY(!store.errors().message());
    QCOMPARE(defaults->stored.value(folderKey).toString(), syncFolder);
    defaults->failing = true;
    store.sync().setSyncFolder(QString());
    QCOMPARE(store.errors().message(),
        std::optional<QString>(QStringLiteral("Trevalin could not write its settings file.")));
    // Clearing it while writes fail reports the error and leaves the old folder stored.
    QCOMPARE(defaults->stored.value(folderKey).toString(), syncFolder);
    defaults->failing = false;
    store.errors().dismiss();
    store.sync().setSyncFolder(QString());
    QVERIFY(!store.errors().message());
    // The retry after writes recover removes the stored key.
    QVERIFY(!defaults->stored.contains(folderKey));
}

void StoreTest::projectsAreOrderedByCategory()
{
    StoreFixture fixture;
    TrevalinConfig config = defaultConfiguration({});
    // Both categories are configured. The configuration lists "a" twice, and the document carries
    // the same list.
    const ProjectCategory a { QUuid::createUuid(), QStringLiteral("A"),
        CategoryColor { QStringLiteral("blue") } };
    const ProjectCategory b { QUuid::createUuid(), QStringLiteral("B"),
        CategoryColor { QStringLiteral("red") } };
    config.categories = { a, b, a }; // a hand-edited duplicate ranks by its first place
    // p1 and p4 are in B, p3 is in A, p2 has no category, and p5 names a category that is not
    // configured.
    const TrackedProject p1
        = project(QStringLiteral("p1"), b.id),
        p2 = project(QStringLiteral("p2")), p3 = project(QStringLiteral("p3"), a.id),
        p4 = project(QStringLiteral("p4"), b.id), p5 = project(QStringLiteral("p5"), QUuid::createUuid());
    TrevalinStore store(TrevalinDocument { config.categories, { p1, p2, p3, p4, p5 } }, config, false,
        fixture.environment());
    QStringList names;
    for (const TrackedProject &ordered : store.orderedProjects())
        names.append(ordered.name);
    // Worked order: A's project p3, then B's p1 and p4 in document order, then p2 and p5, the
    // projects without a configured category, in document order.
    QCOMPARE(names,
        (QStringList { QStringLiteral("p3"), QStringLiteral("p1"), QStringLiteral("p4"), QStringLiteral("p2"),
            QStringLiteral("p5") }));
}

void StoreTest::namesAreTrimmedAndBlankRefused()
{
    StoreFixture fixture;
    auto store = fixture.start();
    // The bytes of the freshly written empty data file, used to show that a refused name writes
    // nothing.
    const QByteArray empty = StoreFixture::read(fixture.dataPath());
    QVERIFY(!store->addProject(QStringLiteral(" \n\t ")));
    QCOMPARE(StoreFixture::read(fixture.dataPath()), empty);
    // Leading and trailing whitespace, including a line break, is trimmed from a name.
    QVERIFY(store->addProject(QStringLiteral("  Garden \n")));
    QCOMPARE(store->document().projects.at(0).name, QStringLiteral("Garden"));
    const QUuid id = store->document().projects.at(0).id;
    // A blank rename is refused and the old name stays.
    QVERIFY(!store->renameProject(id, QStringLiteral("   ")));
    QCOMPARE(store->document().projects.at(0).name, QStringLiteral("Garden"));
    QVERIFY(store->renameProject(id, QStringLiteral(" Yard ")));
    // An accepted rename is written to the data file in its trimmed form.
    QCOMPARE(fixture.documentOnDisk().projects.at(0).name, QStringLiteral("Yard"));
    // A category with a blank name is refused as well.
    QVERIFY(!store->addCategory(QStringLiteral("  "), CategoryColor { QStringLiteral("blue") }));
}

void StoreTest::deletingTheSelectedProjectClosesTheNote()
{
    StoreFixture fixture;
    auto store = fixture.start();
    QVERIFY(store->addProject(QStringLiteral("Gone")));
    const QUuid id = store->document().projects.at(0).id;
    // Selecting with true opens the note for the cell.
    store->selection().select(id, fixture.clock->now(), true);
    QVERIFY(store->selection().showsNote());
    store->deleteProject(id);
    // Deleting the project clears the selection and any empty note being composed, so no note
    // stays open for a project that no longer exists.
    QVERIFY(!store->selection().current());
    QVERIFY(!store->selection().isComposingEmptyNote());
    QVERIFY(fixture.documentOnDisk().projects.isEmpty());
}

void StoreTest::categoriesKeepBothFilesInStep()
{
    StoreFixture fixture;
    auto store = fixture.start();
    QVERIFY(store->addProject(QStringLiteral("Sorted")));
    const QUuid projectID = store->document().projects.at(0).id;
    const std::optional<QUuid> id
        = store->addCategory(QStringLiteral(" Work "), CategoryColor { QStringLiteral("blue") });
    QVERIFY(id);
    QCOMPARE(fixture.configOnDisk().categories.at(0).name, QStringLiteral("Work"));
    QCOMPARE(fixture.documentOnDisk().categories, fixture.configOnDisk().categories);

    // A category id that is not configured is ignored and the project keeps no category.
    store->assignCategory(QUuid::createUuid(), projectID); // not configured: nothing happens
    QCOMPARE(store->document().projects.at(0).categoryID, std::nullopt);
    store->assignCategory(*id, projectID);
    QCOMPARE(fixture.documentOnDisk().projects.at(0).categoryID, id);

    // A blank name refuses the colour too.
    store->updateCategory(
        ProjectCategory { *id, QStringLiteral("  "), CategoryColor { QStringLiteral("red") } });
    QCOMPARE(store->config().categories.at(0).color.rawValue, QStringLiteral("blue"));

    // Deleting a category keeps its projects and only clears their category.
    store->deleteCategory(*id);
    QCOMPARE(store->document().projects.size(), 1);
    QCOMPARE(fixture.documentOnDisk().projects.at(0).categoryID, std::nullopt);
    QVERIFY(fixture.configOnDisk().categories.isEmpty());
    // No trace of the category name remains in the data file.
    QVERIFY(!StoreFixture::read(fixture.dataPath()).contains("Work"));
}

void StoreTest::colourResetTouchesOnlyFiveColours()
{
    StoreFixture fixture;
    auto store = fixture.start();
    // Colours and calendar settings are changed first, so the reset shows which of them it
    // restores.
    TrevalinColors colors = store->config().colors;
    colors.blank = QStringLiteral("#111111");
    colors.today = QStringLiteral("#222222");
    colors.note = QStringLiteral("#333333");
    store->setColors(colors);
    TrevalinCalendarConfig calendar = store->config().calendar;
    calendar.holidayStyle = TrevalinDayStyle { DayRepresentation::dimmed, QStringLiteral("#444444") };
    calendar.weekendStyle.colorHex = QStringLiteral("#555555");
    calendar.pastDays = 3;
    store->setCalendar(calendar);

    // Reads the configuration file, so the reset is checked as it was written, not only in memory.
    store->resetColorsToDefaults();
    const TrevalinConfig reset = fixture.configOnDisk();
    // The blank colour and the number of past days are not reset.
    QCOMPARE(reset.colors.blank, QStringLiteral("#111111"));
    // Today, note, holiday and weekend colours are back at the values checked below.
    QCOMPARE(reset.colors.today, QStringLiteral("#FFD60A"));
    QCOMPARE(reset.colors.note, QStringLiteral("#FFD60A"));
    QCOMPARE(reset.calendar.holidayStyle,
        (TrevalinDayStyle { DayRepresentation::dimmed, QStringLiteral("#AF52DE") }));
    QCOMPARE(reset.calendar.weekendStyle.colorHex, QStringLiteral("#8E8E93"));
    QCOMPARE(reset.calendar.pastDays, 3);
}

void StoreTest::onboardingCreatesTwoProjects()
{
    StoreFixture fixture;
    auto store = fixture.start();
    const QDateTime today = fixture.clock->now();
    // Each project gets a list of three day flags. This call is refused because the second name is
    // blank.
    QVERIFY(!store->completeOnboarding({ QStringLiteral("A"), QStringLiteral(" ") },
        { { true, false, true }, { false, false, false } }, today));
    // Refused because the first flag list has two entries instead of three.
    QVERIFY(!store->completeOnboarding({ QStringLiteral("A"), QStringLiteral("B") },
        { { true, false }, { false, false, false } }, today));
    // A refused call creates no projects.
    QVERIFY(store->document().projects.isEmpty());

    QVERIFY(store->completeOnboarding({ QStringLiteral(" Write "), QStringLiteral("Run") },
        { { true, false, true }, { false, false, false } }, today));
    const TrevalinDocument onDisk = fixture.documentOnDisk();
    QCOMPARE(onDisk.projects.size(), 2);
    QCOMPARE(onDisk.projects.at(0).name, QStringLiteral("Write"));
    QCOMPARE(onDisk.projects.at(0).entries.keys(),
        (QStringList { QStringLiteral("2026-12-12"), QStringLiteral("2026-12-14") }));
    QVERIFY(onDisk.projects.at(1).entries.isEmpty());
    // Completing onboarding sets the configured flag to true, which adding a first project alone
    // does not do.
    QCOMPARE(fixture.configOnDisk().onboardingCompleted, std::optional<bool>(true));
    QVERIFY(!store->needsOnboarding());
}

void StoreTest::visibleDatesFollowTheWindow_data()
{
    QTest::addColumn<qint64>("past");
    QTest::addColumn<qint64>("future");
    // Weekdays are numbered from 1 for Sunday to 7 for Saturday, as the "around a Monday" row
    // shows.
    QTest::addColumn<QList<qint64>>("weekdays");
    QTest::addColumn<QStringList>("expected");
    const QList<qint64> all { 1, 2, 3, 4, 5, 6, 7 };
    QTest::newRow("today only") << qint64(
        0) << qint64(0) << all << QStringList { QStringLiteral("2026-12-14") };
    // From Monday 2026-12-14, three days back and one ahead run from Friday to Tuesday. Numbers 2
    // to 6 keep Monday to Friday, so the Saturday and Sunday in between drop out.
    QTest::newRow("weekdays around a Monday")
        << qint64(3) << qint64(1) << QList<qint64> { 2, 3, 4, 5, 6 }
        << QStringList { QStringLiteral("2026-12-11"), QStringLiteral("2026-12-14"),
               QStringLiteral("2026-12-15") };
    // A negative number of past days behaves like zero: the window starts today.
    QTest::newRow("negative past behaves as zero") << qint64(
        -4) << qint64(1) << all << QStringList { QStringLiteral("2026-12-14"), QStringLiteral("2026-12-15") };
    QTest::newRow("no weekday visible") << qint64(7) << qint64(7) << QList<qint64> {} << QStringList {};
}

void StoreTest::visibleDatesFollowTheWindow()
{
    QFETCH(qint64, past);
    QFETCH(qint64, future);
    QFETCH(QList<qint64>, weekdays);
    QFETCH(QStringList, expected);
    TrevalinCalendarConfig calendar = defaultConfiguration({}).calendar;
    calendar.pastDays = past;
    calendar.futureDays = future;
    calendar.visibleWeekdays = std::set<qint64>(weekdays.cbegin(), weekdays.cend());
    QStringList keys;
    // The reference time is 23:59, yet every date must come back at midnight.
    for (const QDateTime &date : visibleDates(QDateTime(QDate(2026, 12, 14), QTime(23, 59)), calendar)) {
        QCOMPARE(date.time(), QTime(0, 0));
        keys.append(dayKey(date));
    }
    QCOMPARE(keys, expected);
}

void StoreTest::hugeWindowStaysBounded()
{
    StoreFixture fixture;
    TrevalinConfig config = defaultConfiguration({});
    // Past and future days far larger than any window the store shows.
    config.calendar.pastDays = 100000000;
    config.calendar.futureDays = 100000000;
    TrevalinStore store(TrevalinDocument {}, config, false, fixture.environment());
    const QList<QDateTime> dates = store.visibleDates(fixture.clock->now());
    // The window is capped at maximumCalendarWindowDays on each side, plus today.
    QCOMPARE(dates.size(), 2 * maximumCalendarWindowDays + 1);
    // The cap applies only to the dates returned; the configured value stays as set.
    QCOMPARE(store.config().calendar.pastDays, 100000000); // the stored value is not rewritten
}

void StoreTest::daylightSavingWeekHasMidnightColumns()
{
    // Europe/Berlin moves to summer time on 2026-03-29.
    TrevalinCalendarConfig calendar = defaultConfiguration({}).calendar;
    calendar.pastDays = 3;
    calendar.futureDays = 3;
    // At 00:30 on 30 March, three days each way give 27 March to 2 April.
    const QList<QDateTime> dates = visibleDates(QDateTime(QDate(2026, 3, 30), QTime(0, 30)), calendar);
    QCOMPARE(dates.size(), 7);
    QCOMPARE(dayKey(dates.first()), QStringLiteral("2026-03-27"));
    for (const QDateTime &date : dates)
        QCOMPARE(date.time(), QTime(0, 0));
    // The 29 March column is only 23 hours long, so the dates are local midnights and not steps of
    // a fixed 24 hours.
    QCOMPARE(dates.at(2).secsTo(dates.at(3)), 23 * 3600);

    TrackedProject tracked = project(QStringLiteral("DST"));
    for (const QString &key :
        { QStringLiteral("2026-03-28"), QStringLiteral("2026-03-29"), QStringLiteral("2026-03-30") })
        tracked.entries.insert(key, DayEntry { DayState { inProgress }, {} });
    // A streak still counts three days across the short day.
    QCOMPARE(streakLength(tracked, QDateTime(QDate(2026, 3, 30), QTime(0, 30)), {}), 3);
}

void StoreTest::streaks_data()
{
    QTest::addColumn<QStringList>("states"); // today, yesterday, two days ago, ...
    QTest::addColumn<int>("expected");
    // Worked rules: leaving today unmarked does not break a streak that ran to yesterday, but two
    // empty days end it. A complete day continues a streak, while not-needed ends it.
    QTest::newRow("three days") << QStringList { inProgress, inProgress, inProgress } << 3;
    QTest::newRow("not marked today yet") << QStringList { QString(), inProgress, inProgress } << 2;
    QTest::newRow("two zero days end it") << QStringList { QString(), QString(), inProgress } << 0;
    QTest::newRow("complete continues")
        << QStringList { inProgress, QStringLiteral("complete"), inProgress } << 3;
    QTest::newRow("not needed ends") << QStringList { inProgress, QStringLiteral("not-needed"),
        inProgress } << 1;
    QTest::newRow("nothing") << QStringList {} << 0;
}

void StoreTest::streaks()
{
    QFETCH(QStringList, states);
    QFETCH(int, expected);
    // A fixed Monday evening, so the day keys do not depend on the fixture's clock.
    const QDateTime now(QDate(2026, 12, 14), QTime(18, 0));
    TrackedProject tracked = project(QStringLiteral("Streak"));
    for (int offset = 0; offset < states.size(); ++offset) {
        // Empty strings mean no entry for that day rather than an entry with an empty state.
        if (!states.at(offset).isEmpty())
            tracked.entries.insert(dayKey(dayByAdding(-offset, now)),
                DayEntry { DayState { states.at(offset) }, {} });
    }
    QCOMPARE(streakLength(tracked, now, {}), expected);
}

void StoreTest::windowTitleCountsStreaks()
{
    StoreFixture fixture;
    TrackedProject running = project(QStringLiteral("Running"));
    running.entries.insert(dayKey(fixture.clock->now()), DayEntry { DayState { inProgress }, {} });
    TrevalinStore store(
        TrevalinDocument { {}, { running, project(QStringLiteral("b")), project(QStringLiteral("c")) } },
        defaultConfiguration({}), false, fixture.environment());
    // Three projects, only one marked today: the count of ongoing streaks is 1 and the word is
    // singular.
    QCOMPARE(store.windowTitle(), QStringLiteral("Trevalin - 3 projects, 1 ongoing streak"));
}

void StoreTest::demoCounts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QVariant>("info");
    // A count given as a floating-point number is still accepted. Text, even "5", and a boolean
    // switch demo mode off.
    QTest::addColumn<int>("projects"); // 0: demo mode is off
    QTest::newRow("demo") << QStringList { QStringLiteral("--demo") } << QVariant() << 3;
    // Both flags together give the large demo of 21 projects.
    QTest::newRow("both arguments") << QStringList {
        QStringLiteral("--demo"), QStringLiteral("--demo-large")
    } << QVariant() << 21;
    QTest::newRow("info count 5") << QStringList {} << QVariant(5.0) << 5;
    // A count of 2 still gives the three sample projects.
    QTest::newRow("info count 2 keeps samples") << QStringList {} << QVariant(2) << 3;
    QTest::newRow("info count 0") << QStringList {} << QVariant(0) << 0;
    QTest::newRow("info text") << QStringList {} << QVariant(QStringLiteral("5")) << 0;
    QTest::newRow("info boolean") << QStringList {} << QVariant(true) << 0;
}

void StoreTest::demoCounts()
{
    QFETCH(QStringList, arguments);
    QFETCH(QVariant, info);
    QFETCH(int, projects);
    StoreFixture fixture;
    fixture.arguments = arguments;
    if (info.isValid())
        fixture.appInfo->info.insert(QStringLiteral("TrevalinDemoProjectCount"), info);
    auto store = fixture.start();
    QCOMPARE(store->document().projects.size(), projects);
    // Persistence is off exactly when demo mode is on.
    QCOMPARE(store->persistenceEnabled(), projects == 0);
    // Projects beyond the samples take names ending in their position counted from 1, such as the
    // fourth and fifth here.
    if (projects == 5) {
        QCOMPARE(store->document().projects.at(3).name, QStringLiteral("Launch website 4"));
        QCOMPARE(store->document().projects.at(4).name, QStringLiteral("Research prototype 5"));
    }
    if (projects == 3) {
        // On a Monday the prototype was worked on Thursday and Sunday: a streak of one.
        const TrackedProject &prototype = store->document().projects.at(1);
        // The second sample project has marks on Thursday 2026-12-10 and Sunday 2026-12-13, with
        // Friday and Saturday empty.
        QCOMPARE(prototype.entries.keys(),
            (QStringList { QStringLiteral("2026-12-10"), QStringLiteral("2026-12-13") }));
        // With today still unmarked, Sunday carries the streak, but the two empty days before it
        // end the count at one.
        QCOMPARE(store->streakLength(prototype, fixture.clock->now()), 1);
        // Two sample projects have ongoing streaks, so the plural wording is used.
        QCOMPARE(store->windowTitle(), QStringLiteral("Trevalin - 3 projects, 2 ongoing streaks"));
        QVERIFY(!store->needsOnboarding());
    }
}

void StoreTest::demoWritesNothing()
{
    StoreFixture fixture;
    fixture.arguments = { QStringLiteral("--demo-large") };
    auto store = fixture.start();
    const QUuid id = store->document().projects.at(0).id;
    store->toggleDayMark(id, fixture.clock->now());
    store->addProject(QStringLiteral("More"));
    store->addCategory(QStringLiteral("New"), CategoryColor { QStringLiteral("blue") });
    // The 21 demo projects plus the one just added show that changes still apply in memory.
    QCOMPARE(store->document().projects.size(), 22);

    // Nor does it remember a data location it never wrote.
    const QString dataFilePath = store->files().dataFilePath();
    // The dialog answers with a path under the fixture's root folder.
    ScriptedSaveDialog dialog;
    dialog.answer = fixture.root.path() + QStringLiteral("/Chosen.md");
    store->files().setSaveDialog(&dialog);
    store->chooseDataLocation();
    QCOMPARE(store->files().dataFilePath(), dataFilePath);
    QVERIFY(!fixture.defaults->value(QStringLiteral("TrevalinDataFileSecurityBookmark")).isValid());
    QVERIFY(!QFile::exists(*dialog.answer));
    // Nothing was written: no chosen-file setting, no file at the answer, and not even the app
    // folder was created.
    QVERIFY(!QDir(fixture.appFolder()).exists());
}

void StoreTest::exportAndChooseLocation()
{
    StoreFixture fixture;
    auto store = fixture.start();
    ScriptedSaveDialog dialog;
    store->files().setSaveDialog(&dialog);
    QVERIFY(store->addProject(QStringLiteral("Exported")));
    // The dialog has no answer yet, so export is cancelled and must raise no error.
    store->exportMarkdown(); // cancelled: nothing, no message
    QVERIFY(!store->errors().message());
    // The dialog records each request's title and proposed file name.
    QCOMPARE(dialog.titles.last(), QStringLiteral("Export Markdown"));
    QCOMPARE(dialog.proposedNames.last(), QStringLiteral("Trevalin.md"));

    const QString target = fixture.root.path() + QStringLiteral("/export.md");
    // A file already exists at the target, so export must overwrite it.
    fixture.write(target, "old");
    dialog.answer = target;
    store->exportMarkdown();
    // The export holds exactly the bytes of the data file.
    QCOMPARE(StoreFixture::read(target), StoreFixture::read(fixture.dataPath()));
    // Unlike data saves, an export leaves no backup beside the target.
    QVERIFY(!QFile::exists(target + QStringLiteral(".backup")));

    const QString moved = fixture.root.path() + QStringLiteral("/elsewhere/Moved.md");
    // The target folder exists, so the move can succeed.
    QDir().mkpath(QFileInfo(moved).absolutePath());
    dialog.answer = moved;
    const QByteArray oldFile = StoreFixture::read(fixture.dataPath());
    store->chooseDataLocation();
    QCOMPARE(dialog.titles.last(), QStringLiteral("Choose Trevalin Data Location"));
    QCOMPARE(dialog.proposedNames.last(), QStringLiteral("Trevalin.md"));
    QCOMPARE(store->files().dataFilePath(), moved);
    // The old data file is left where it was, with its previous bytes.
    QCOMPARE(StoreFixture::read(fixture.dataPath()), oldFile);
    // The new location is written into the configuration, and a readable data file is written
    // there.
    QCOMPARE(fixture.configOnDisk().storage.dataFilePath, moved);
    QVERIFY(parseDataMarkdown(StoreFixture::read(moved)));

    // Reloading keeps the chosen location: the configuration names it now.
    store->reloadConfiguration();
    QVERIFY(!store->errors().message());
    QCOMPARE(store->files().dataFilePath(), moved);
}

// A place that cannot take the data file, for the superuser too: its folder is a file.
void StoreTest::unwritableLocationIsNotChosen()
{
    StoreFixture fixture;
    auto store = fixture.start();
    ScriptedSaveDialog dialog;
    store->files().setSaveDialog(&dialog);
    QVERIFY(store->addProject(QStringLiteral("Stays")));
    const TrevalinDocument document = store->document();
    const TrevalinConfig config = store->config();
    const QByteArray dataBytes = StoreFixture::read(fixture.dataPath());
    const QByteArray configBytes = StoreFixture::read(fixture.configPath());
    const QString blocked = fixture.root.path() + QStringLiteral("/blocked");
    // A file takes the place where the chosen path's folder would be, so the data file cannot be
    // created there.
    fixture.write(blocked, "a file, not a folder");

    dialog.answer = blocked + QStringLiteral("/Moved.md");
    // The spy shows that a refused choice emits no configuration change.
    QSignalSpy configChanges(store.get(), &TrevalinStore::configChanged);
    store->chooseDataLocation();
    QCOMPARE(store->errors().title(), QStringLiteral("Save Failed"));
    QVERIFY(store->errors().message());
    QCOMPARE(store->files().dataFilePath(), fixture.dataPath());
    // Path, configuration, settings and both files are all exactly as before, and the blocking
    // file is untouched.
    QCOMPARE(store->config(), config);
    QCOMPARE(configChanges.size(), 0);
    QVERIFY(!fixture.defaults->value(QStringLiteral("TrevalinDataFileSecurityBookmark")).isValid());
    QCOMPARE(StoreFixture::read(fixture.dataPath()), dataBytes);
    QCOMPARE(StoreFixture::read(fixture.configPath()), configBytes);
    QCOMPARE(StoreFixture::read(blocked), QByteArray("a file, not a folder"));

    // The next start finds the projects where they were, and changes still go there.
    auto restarted = fixture.start();
    QCOMPARE(restarted->files().dataFilePath(), fixture.dataPath());
    QCOMPARE(restarted->document(), document);
    store->errors().dismiss();
    // The first store still saves to the original path after the refused move.
    store->toggleDayMark(document.projects.at(0).id, fixture.clock->now());
    QVERIFY(!store->errors().message());
    QCOMPARE(fixture.documentOnDisk(), store->document());
}

void StoreTest::refusedChoiceKeepsTheOldLocation()
{
    StoreFixture fixture;
    // The store uses FailingDefaults, so remembering the chosen location can be made to fail.
    auto defaults = std::make_shared<FailingDefaults>();
    const auto started = startWithDefaults(fixture, defaults);
    TrevalinStore &store = *started;
    ScriptedSaveDialog dialog;
    store.files().setSaveDialog(&dialog);
    QVERIFY(store.addProject(QStringLiteral("Stays")));
    const QString chosenDataFileKey = QStringLiteral("TrevalinDataFileSecurityBookmark");
    const QByteArray previous = encodeChosenDataFile(fixture.dataPath());
    // Records a previous chosen-file setting while writes still succeed, so it is also in
    // `stored`.
    defaults->setValue(chosenDataFileKey, previous);
    const QByteArray configBytes = StoreFixture::read(fixture.configPath());

    const QString moved = fixture.root.path() + QStringLiteral("/elsewhere/Moved.md");
    dialog.answer = moved;
    // Only the settings write fails; the target folder can be created.
    defaults->failing = true;
    store.chooseDataLocation();
    QCOMPARE(store.errors().title(), QStringLiteral("Save Failed"));
    QCOMPARE(store.files().dataFilePath(), fixture.dataPath());
    QCOMPARE(store.config().storage.dataFilePath, fixture.dataPath());
    QCOMPARE(StoreFixture::read(fixture.configPath()), configBytes);
    // The store put the previous value back in memory after the refused write.
    QCOMPARE(defaults->memory.value(chosenDataFileKey).toByteArray(), previous);

    // The refused value is not carried to disk by the next settings write.
    defaults->failing = false;
    // A good write copies the whole of `memory` to `stored`, so it would carry the refused path if
    // it were still held.
    defaults->setValue(QStringLiteral("TrevalinSyncFolder"), QString());
    QCOMPARE(defaults->stored.value(chosenDataFileKey).toByteArray(), previous);
}

void StoreTest::reloadConfiguration()
{
    StoreFixture fixture;
    auto store = fixture.start();
    QVERIFY(store->addProject(QStringLiteral("Current")));

    // A data path naming an existing file elsewhere brings its projects.
    const QString other = fixture.root.path() + QStringLiteral("/other.md");
    // An existing data file elsewhere with a single project.
    fixture.write(other,
        StoreFixture::render(TrevalinDocument { {}, { project(QStringLiteral("Other")) } },
            defaultConfiguration({})));
    // A chosen file is recorded first; the reload then drops it in favour of the path the
    // configuration names.
    fixture.defaults->setValue(QStringLiteral("TrevalinDataFileSecurityBookmark"),
        encodeChosenDataFile(fixture.dataPath()));
    fixture.write(fixture.configPath(), StoreFixture::render(defaultConfiguration(other)));
    store->reloadConfiguration();
    QCOMPARE(store->files().dataFilePath(), other);
    QCOMPARE(store->document().projects.at(0).name, QStringLiteral("Other"));
    QVERIFY(!fixture.defaults->value(QStringLiteral("TrevalinDataFileSecurityBookmark")).isValid());

    // A path naming no file keeps the projects and writes them there.
    const QString fresh = fixture.root.path() + QStringLiteral("/fresh/new.md");
    fixture.write(fixture.configPath(), StoreFixture::render(defaultConfiguration(fresh)));
    store->reloadConfiguration();
    // With no file to read there, the current projects are kept and written to the new path.
    QCOMPARE(store->document().projects.at(0).name, QStringLiteral("Other"));
    QVERIFY(parseDataMarkdown(StoreFixture::read(fresh)));

    // A file without the block changes nothing.
    const TrevalinConfig before = store->config();
    // Markdown without the configuration block is reported and changes nothing in the store.
    fixture.write(fixture.configPath(), "# just Markdown\n");
    store->reloadConfiguration();
    QCOMPARE(store->errors().title(), QStringLiteral("Configuration Reload Failed"));
    QCOMPARE(store->errors().message(),
        std::optional<QString>(
            QStringLiteral("The Markdown file does not contain a complete Trevalin JSON block.")));
    QCOMPARE(store->config(), before);
}

// Runs the tests under a QCoreApplication, without a GUI. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(StoreTest)
#include "tst_store.moc"
