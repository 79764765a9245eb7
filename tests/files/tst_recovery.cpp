/*
 * Exercises the recovery layer that loads and saves the data file and the configuration file,
 * inside real temporary folders. Each test builds a fresh Folder and writes chosen bytes into it.
 * It then calls one of loadDocumentWithRecovery, loadConfigurationWithRecovery,
 * archiveUnreadableFile, writeDataFileSafely or writeConfigurationFileSafely through a file-system
 * object. Finally it checks both the returned result and the exact set of files left behind.
 * LocalFileSystem gives normal behaviour, while FaultyFileSystem injects failures at a chosen
 * operation, path and occurrence, so the tests can check which bytes survive each failure.
 */
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "files/saferecovery.h"
#include "platform/localfilesystem.h"
#include "support/faultyfilesystem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using Operation = FaultyFileSystem::Operation;
// Registers the operation enum with Qt's meta-type system so it can serve as a column type in the
// data-driven tests below, which QTest::addColumn requires.
Q_DECLARE_METATYPE(FaultyFileSystem::Operation)

namespace {

// Builds valid data-file bytes holding one project with the given name and one day entry by
// rendering through the real data codec, so every good file in these tests is whatever the current
// renderer produces; value() assumes rendering succeeds.
QByteArray dataText(const QString &projectName)
{
    TrackedProject project { QUuid::createUuid(), projectName, std::nullopt, {} };
    project.entries.insert(QStringLiteral("2026-03-01"),
        DayEntry { DayState { QStringLiteral("in-progress") }, {} });
    return renderDataMarkdown({}, { project }, {}).value();
}

// Renders the default configuration for the given data-file path with the configuration codec; the
// tests show these bytes are a good configuration file but damaged when read as a data file.
QByteArray configText(const QString &path)
{
    return renderConfigurationMarkdown(defaultConfiguration(path)).value();
}

// A heading with no data block, used as the standard damaged file: the data loader cannot parse
// it, so it triggers recovery, quarantine or archiving.
const QByteArray damagedText = "# Trevalin\n\nThe block was lost in a bad merge.\n";

// A temporary application folder with helpers to place and inspect files.
class Folder
{
public:
    // Marks the test failed if the temporary directory could not be created; QVERIFY here only
    // returns from the constructor, so later steps still run against an invalid folder.
    Folder() { QVERIFY(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Truncates and replaces the whole file; writing an empty array leaves an empty file, which
    // the 'empty file' row relies on.
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    // Returns an empty array when the file is missing or cannot be opened, so a missing file and
    // an empty one read the same; tests that care also call exists().
    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool exists(const QString &name) const { return QFileInfo::exists(path(name)); }
    // Lists every file, hidden ones included, sorted by name, so a stray temporary, backup or
    // archive file shows up in comparisons.
    QStringList names() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    // Matches only on the 'corrupt-' part of the name, so archives of both the data and the
    // configuration files are counted.
    QStringList archives() const
    {
        return QDir(m_dir.path()).entryList({ QStringLiteral("*corrupt-*") }, QDir::Files, QDir::Name);
    }

private:
    // QTemporaryDir removes the folder and its contents when the Folder is destroyed, so each test
    // starts empty.
    QTemporaryDir m_dir;
};

// The archive name beside "Trevalin.md": name, seconds, lower-case UUID, extension.
const QRegularExpression dataArchiveName(QStringLiteral(
    "^Trevalin\\.corrupt-(\\d+)-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.md$"));

} // namespace

// QTest runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// with the same name minus that suffix.
class RecoveryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingFileCreatesNothing();
    void goodFileLoads();
    void damagedFileWithGoodBackupIsRecovered();
    void damagedFileAndBackupIsQuarantined_data();
    void damagedFileAndBackupIsQuarantined();
    void configurationLoaderUsesItsOwnParser();
    void archivesInTheSameSecondDiffer();
    void archiveNameWithoutExtension();
    void writeCreatesFolderAndKeepsBackups();
    void writeOverDamagedFileArchivesIt();
    void writeRefusesFileThatIsNotUtf8();
    void writeConfigurationKeepsBackup();
    void faultsWhileLoading_data();
    void faultsWhileLoading();
    void faultsWhileWriting_data();
    void faultsWhileWriting();
};

// A missing file is not an error: both loaders report 'missing' with no value and create no file,
// backup or archive.
void RecoveryTest::missingFileCreatesNothing()
{
    Folder folder;
    LocalFileSystem fileSystem;
    const auto data = loadDocumentWithRecovery(folder.path(QStringLiteral("Trevalin.md")), fileSystem);
    QVERIFY(data);
    QCOMPARE(data.value().outcome, TrevalinRecoveryOutcome::missing);
    QCOMPARE(data.value().value, std::nullopt);
    const auto config
        = loadConfigurationWithRecovery(folder.path(QStringLiteral("TrevalinConfig.md")), fileSystem);
    QVERIFY(config);
    QCOMPARE(config.value().outcome, TrevalinRecoveryOutcome::missing);
    QVERIFY(folder.names().isEmpty());
}

// A readable, parsable file loads as it is: no archive path is set, and loading alone writes no
// backup.
void RecoveryTest::goodFileLoads()
{
    Folder folder;
    LocalFileSystem fileSystem;
    folder.write(QStringLiteral("Trevalin.md"), dataText(QStringLiteral("Garden")));
    const auto loaded = loadDocumentWithRecovery(folder.path(QStringLiteral("Trevalin.md")), fileSystem);
    QVERIFY(loaded);
    QCOMPARE(loaded.value().outcome, TrevalinRecoveryOutcome::loaded);
    QCOMPARE(loaded.value().value->projects.first().name, QStringLiteral("Garden"));
    QVERIFY(loaded.value().archivedPath.isEmpty());
    QCOMPARE(folder.names(), QStringList { QStringLiteral("Trevalin.md") });
}

// A damaged main file with a valid backup: the damaged bytes are archived beside it, the backup's
// contents are written back into the main file, and the backup itself stays.
void RecoveryTest::damagedFileWithGoodBackupIsRecovered()
{
    Folder folder;
    LocalFileSystem fileSystem;
    const QByteArray backup = dataText(QStringLiteral("From backup"));
    folder.write(QStringLiteral("Trevalin.md"), damagedText);
    folder.write(QStringLiteral("Trevalin.md.backup"), backup);

    // The archive name carries a seconds timestamp; reading the clock before and after the call
    // gives a range it must fall within, even if a second boundary passes during the call.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const auto result = loadDocumentWithRecovery(folder.path(QStringLiteral("Trevalin.md")), fileSystem);
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    QVERIFY(result);
    QCOMPARE(result.value().outcome, TrevalinRecoveryOutcome::recovered);
    QCOMPARE(result.value().value->projects.first().name, QStringLiteral("From backup"));

    const QFileInfo archive(result.value().archivedPath);
    QCOMPARE(archive.absolutePath(), QFileInfo(folder.path(QStringLiteral("Trevalin.md"))).absolutePath());
    const QRegularExpressionMatch match = dataArchiveName.match(archive.fileName());
    QVERIFY2(match.hasMatch(), qPrintable(archive.fileName()));
    QVERIFY(match.captured(1).toLongLong() >= before && match.captured(1).toLongLong() <= after);
    QCOMPARE(folder.read(archive.fileName()), damagedText);
    QCOMPARE(folder.read(QStringLiteral("Trevalin.md")), backup);
    QCOMPARE(folder.read(QStringLiteral("Trevalin.md.backup")), backup);
    // Exactly three files: the restored main file, the untouched backup and one archive.
    QCOMPARE(folder.names().size(), 3);
}

// In each row neither the file nor its backup is usable, so the file must be archived and nothing
// restored.
void RecoveryTest::damagedFileAndBackupIsQuarantined_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("backup"); // empty: no backup file
    const QByteArray good = dataText(QStringLiteral("Good"));
    QByteArray notUtf8 = good;
    // Inserting these bytes into the heading makes otherwise valid text invalid as UTF-8, and the
    // rows using it expect that to count as damage.
    notUtf8.replace("# Trevalin", "# Trevalin \xE9t\xE9");
    QTest::newRow("no backup") << damagedText << QByteArray();
    QTest::newRow("damaged backup")
        << damagedText << QByteArray("<!-- TREVALIN_DATA_START\n{\nTREVALIN_DATA_END -->\n");
    QTest::newRow("backup not UTF-8") << damagedText << notUtf8;
    QTest::newRow("file not UTF-8") << notUtf8 << QByteArray();
    // A valid configuration file still counts as damaged at the data location, because the data
    // loader parses it with the data codec.
    QTest::newRow("configuration at the data location")
        << configText(QStringLiteral("/x/Trevalin.md")) << QByteArray();
    // An empty file is quarantined rather than reported missing, so 'missing' depends on the file
    // existing, not on its content.
    QTest::newRow("empty file") << QByteArray() << QByteArray();
}

// With no usable backup the outcome is 'quarantined': no value, no main file, its exact bytes in
// the single archive, and any backup left where it was.
void RecoveryTest::damagedFileAndBackupIsQuarantined()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, backup);
    Folder folder;
    LocalFileSystem fileSystem;
    folder.write(QStringLiteral("Trevalin.md"), file);
    // An empty backup column means no backup file at all, so no row ever writes an empty backup.
    if (!backup.isEmpty())
        folder.write(QStringLiteral("Trevalin.md.backup"), backup);

    const auto result = loadDocumentWithRecovery(folder.path(QStringLiteral("Trevalin.md")), fileSystem);
    QVERIFY(result);
    QCOMPARE(result.value().outcome, TrevalinRecoveryOutcome::quarantined);
    QCOMPARE(result.value().value, std::nullopt);
    QVERIFY(!folder.exists(QStringLiteral("Trevalin.md")));
    QCOMPARE(folder.read(QFileInfo(result.value().archivedPath).fileName()), file);
    QCOMPARE(folder.archives().size(), 1);
    // A damaged backup stays exactly where and as it was.
    QCOMPARE(folder.exists(QStringLiteral("Trevalin.md.backup")), !backup.isEmpty());
    QCOMPARE(folder.read(QStringLiteral("Trevalin.md.backup")), backup);
}

// The configuration loader parses with the configuration codec, so a data file at its path is
// damaged to it. The backup is restored, and the damaged file is archived under a
// 'TrevalinConfig.corrupt-' name that keeps the '.md' extension.
void RecoveryTest::configurationLoaderUsesItsOwnParser()
{
    Folder folder;
    LocalFileSystem fileSystem;
    const QByteArray config = configText(QStringLiteral("/somewhere/Trevalin.md"));
    // A data file at the configuration location is damaged; its good backup comes back.
    folder.write(QStringLiteral("TrevalinConfig.md"), dataText(QStringLiteral("Wrong file")));
    folder.write(QStringLiteral("TrevalinConfig.md.backup"), config);
    const auto result
        = loadConfigurationWithRecovery(folder.path(QStringLiteral("TrevalinConfig.md")), fileSystem);
    QVERIFY(result);
    QCOMPARE(result.value().outcome, TrevalinRecoveryOutcome::recovered);
    QCOMPARE(result.value().value->storage.dataFilePath, QStringLiteral("/somewhere/Trevalin.md"));
    QVERIFY(QFileInfo(result.value().archivedPath).fileName().startsWith(u"TrevalinConfig.corrupt-"));
    QVERIFY(result.value().archivedPath.endsWith(u".md"));
    QCOMPARE(folder.read(QStringLiteral("TrevalinConfig.md")), config);

    // A second load after recovery finds the restored file good, so recovery does not run again.
    const auto again
        = loadConfigurationWithRecovery(folder.path(QStringLiteral("TrevalinConfig.md")), fileSystem);
    QVERIFY(again);
    QCOMPARE(again.value().outcome, TrevalinRecoveryOutcome::loaded);
}

// archiveUnreadableFile accepts a seconds value and an identifier source, which lets this test
// force two archives in the same second and check that their names still differ.
void RecoveryTest::archivesInTheSameSecondDiffer()
{
    Folder folder;
    LocalFileSystem fileSystem;
    const QString path = folder.path(QStringLiteral("Trevalin.md"));

    // Forced clash: the first identifier is already taken, so a new one is drawn.
    const QUuid taken = QUuid::fromString(u"aaaaaaaa-0000-4000-8000-000000000001");
    const QUuid fresh = QUuid::fromString(u"bbbbbbbb-0000-4000-8000-000000000002");
    // The first archive uses 'taken'. The second call draws 'taken' again, finds that name already
    // used, and draws 'fresh'. The list empties only when exactly three identifiers are consumed.
    QList<QUuid> identifiers { taken, taken, fresh };
    const auto next = [&identifiers] { return identifiers.takeFirst(); };

    folder.write(QStringLiteral("Trevalin.md"), "first");
    // With a fixed seconds value the name is built from the base name, '.corrupt-', the seconds,
    // '-', the identifier in lower case, and then the original extension.
    const TrevalinResult<QString> first = archiveUnreadableFile(path, fileSystem, 1767225600, next);
    QVERIFY(first);
    QCOMPARE(QFileInfo(first.value()).fileName(),
        QStringLiteral("Trevalin.corrupt-1767225600-aaaaaaaa-0000-4000-8000-000000000001.md"));
    folder.write(QStringLiteral("Trevalin.md"), "second");
    const TrevalinResult<QString> second = archiveUnreadableFile(path, fileSystem, 1767225600, next);
    QVERIFY(second);
    QCOMPARE(QFileInfo(second.value()).fileName(),
        QStringLiteral("Trevalin.corrupt-1767225600-bbbbbbbb-0000-4000-8000-000000000002.md"));
    // All three identifiers were consumed: one for the first archive and two for the second.
    QVERIFY(identifiers.isEmpty());
    QCOMPARE(folder.read(QFileInfo(first.value()).fileName()), QByteArray("first"));
    QCOMPARE(folder.read(QFileInfo(second.value()).fileName()), QByteArray("second"));

    // And with real identifiers, twice in a row.
    folder.write(QStringLiteral("Trevalin.md"), "third");
    // Without the extra arguments the call uses the current time and generated identifiers; two
    // calls in quick succession must still give distinct paths.
    const TrevalinResult<QString> third = archiveUnreadableFile(path, fileSystem);
    folder.write(QStringLiteral("Trevalin.md"), "fourth");
    const TrevalinResult<QString> fourth = archiveUnreadableFile(path, fileSystem);
    QVERIFY(third && fourth);
    QVERIFY(third.value() != fourth.value());
    // Four archives remain, and the main file is gone because archiving moves it away rather than
    // leaving a copy behind.
    QCOMPARE(folder.archives().size(), 4);
    QVERIFY(!folder.exists(QStringLiteral("Trevalin.md")));
}

// A file without an extension gets no extension on its archive either: 'notes' with seconds 42 and
// the given identifier becomes 'notes.corrupt-42-' followed by that identifier.
void RecoveryTest::archiveNameWithoutExtension()
{
    Folder folder;
    LocalFileSystem fileSystem;
    folder.write(QStringLiteral("notes"), "x");
    const QUuid id = QUuid::fromString(u"12345678-1234-4234-8234-123456789abc");
    const TrevalinResult<QString> archived
        = archiveUnreadableFile(folder.path(QStringLiteral("notes")), fileSystem, 42, [id] { return id; });
    QVERIFY(archived);
    QCOMPARE(archived.value(),
        folder.path(QStringLiteral("notes.corrupt-42-12345678-1234-4234-8234-123456789abc")));
}

// writeDataFileSafely creates missing parent folders. The first write leaves no backup, and each
// later write turns the current good file into '.backup', so the backup always holds the save
// before the latest one.
void RecoveryTest::writeCreatesFolderAndKeepsBackups()
{
    Folder folder;
    LocalFileSystem fileSystem;
    const QString path = folder.path(QStringLiteral("new/nested/Trevalin.md"));
    const QByteArray first = dataText(QStringLiteral("First"));
    const QByteArray second = dataText(QStringLiteral("Second"));
    const QByteArray third = dataText(QStringLiteral("Third"));

    QVERIFY(writeDataFileSafely(first, path, fileSystem));
    QCOMPARE(folder.read(QStringLiteral("new/nested/Trevalin.md")), first);
    QVERIFY(!folder.exists(QStringLiteral("new/nested/Trevalin.md.backup")));

    QVERIFY(writeDataFileSafely(second, path, fileSystem));
    QCOMPARE(folder.read(QStringLiteral("new/nested/Trevalin.md.backup")), first);
    QVERIFY(writeDataFileSafely(third, path, fileSystem));
    QCOMPARE(folder.read(QStringLiteral("new/nested/Trevalin.md.backup")), second);
    QCOMPARE(folder.read(QStringLiteral("new/nested/Trevalin.md")), third);
    // Only the file and its backup remain in the nested folder, with no temporary files left over.
    QCOMPARE(QDir(folder.path(QStringLiteral("new/nested"))).entryList(QDir::Files).size(), 2);
}

// A damaged file is archived instead of becoming the backup, so the last good backup survives the
// save rather than being replaced by damaged bytes.
void RecoveryTest::writeOverDamagedFileArchivesIt()
{
    Folder folder;
    LocalFileSystem fileSystem;
    const QByteArray lastGood = dataText(QStringLiteral("Last good"));
    const QByteArray next = dataText(QStringLiteral("Next"));
    folder.write(QStringLiteral("Trevalin.md"), damagedText);
    folder.write(QStringLiteral("Trevalin.md.backup"), lastGood);

    QVERIFY(writeDataFileSafely(next, folder.path(QStringLiteral("Trevalin.md")), fileSystem));
    QCOMPARE(folder.read(QStringLiteral("Trevalin.md")), next);
    QCOMPARE(folder.read(QStringLiteral("Trevalin.md.backup")), lastGood);
    QCOMPARE(folder.archives().size(), 1);
    QCOMPARE(folder.read(folder.archives().first()), damagedText);
}

// A file that is not valid UTF-8 blocks the save entirely: the error mentions UTF-8, the file is
// untouched, and no backup or archive is made.
void RecoveryTest::writeRefusesFileThatIsNotUtf8()
{
    Folder folder;
    LocalFileSystem fileSystem;
    // These leading bytes make the file invalid UTF-8, while the rest is valid data text.
    const QByteArray notUtf8 = QByteArray("\xFF\xFE") + dataText(QStringLiteral("Latin"));
    folder.write(QStringLiteral("Trevalin.md"), notUtf8);
    const TrevalinResult<void> written = writeDataFileSafely(dataText(QStringLiteral("New")),
        folder.path(QStringLiteral("Trevalin.md")), fileSystem);
    QVERIFY(!written);
    QVERIFY(written.error().inEnglish().contains(u"UTF-8"));
    QCOMPARE(folder.read(QStringLiteral("Trevalin.md")), notUtf8);
    QCOMPARE(folder.names(), QStringList { QStringLiteral("Trevalin.md") });
}

// The configuration writer keeps a backup the same way: after two saves the backup holds 'first'.
// A data file placed at its path is then damaged for this writer, so it is archived and that
// backup of 'first' is kept.
void RecoveryTest::writeConfigurationKeepsBackup()
{
    Folder folder;
    LocalFileSystem fileSystem;
    const QString path = folder.path(QStringLiteral("TrevalinConfig.md"));
    const QByteArray first = configText(QStringLiteral("/a/Trevalin.md"));
    const QByteArray second = configText(QStringLiteral("/b/Trevalin.md"));
    QVERIFY(writeConfigurationFileSafely(first, path, fileSystem));
    QVERIFY(writeConfigurationFileSafely(second, path, fileSystem));
    QCOMPARE(folder.read(QStringLiteral("TrevalinConfig.md.backup")), first);

    // A data file in the configuration's place is damaged for this writer.
    folder.write(QStringLiteral("TrevalinConfig.md"), dataText(QStringLiteral("Misplaced")));
    QVERIFY(writeConfigurationFileSafely(first, path, fileSystem));
    QCOMPARE(folder.read(QStringLiteral("TrevalinConfig.md.backup")), first);
    QCOMPARE(folder.archives().size(), 1);
}

// Each row injects one failure while loading and gives the expected outcome, or -1 when the load
// itself must fail with the injected message.
void RecoveryTest::faultsWhileLoading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("faultPath");
    QTest::addColumn<int>("expected"); // TrevalinRecoveryOutcome, or -1 for a failed load
    QTest::addColumn<bool>("fileUnchanged");

    const QByteArray good = dataText(QStringLiteral("Good"));
    // A file that cannot be read is not damaged: it is not archived, nor replaced by its backup.
    QTest::newRow("reading a good file fails: a load error, nothing moved")
        << good << Operation::readFile << QStringLiteral("Trevalin.md") << -1 << true;
    // If moving the damaged file aside fails, the load fails, and nothing is archived or restored.
    QTest::newRow("archiving fails") << damagedText << Operation::moveItem << QString() << -1 << true;
    // A backup that cannot be read counts as unusable: the damaged file is still archived, and the
    // outcome is 'quarantined'.
    QTest::newRow("reading the backup fails")
        << damagedText << Operation::readFile << QStringLiteral("Trevalin.md.backup")
        << int(TrevalinRecoveryOutcome::quarantined) << false;
    // The damaged file has already been archived when writing the backup's contents back fails, so
    // the load fails, the main path stays empty, and the archive holds the original bytes.
    QTest::newRow("restoring the backup fails")
        << damagedText << Operation::writeFileAtomically << QString() << -1 << false;
}

// Each row must trigger exactly one injected failure. The backup must always survive byte for
// byte, and the damaged or unread file must survive either in place or as the single archive.
void RecoveryTest::faultsWhileLoading()
{
    QFETCH(QByteArray, file);
    QFETCH(Operation, operation);
    QFETCH(QString, faultPath);
    QFETCH(int, expected);
    QFETCH(bool, fileUnchanged);

    Folder folder;
    const QByteArray backup = dataText(QStringLiteral("Backup"));
    folder.write(QStringLiteral("Trevalin.md"), file);
    folder.write(QStringLiteral("Trevalin.md.backup"), backup);
    FaultyFileSystem fileSystem;
    // The injected message is checked below as the start of the load error, so the failure text
    // must be passed through at the front of the error.
    fileSystem.failOn(operation, faultPath, 0, QStringLiteral("Disk on fire"));

    const auto result = loadDocumentWithRecovery(folder.path(QStringLiteral("Trevalin.md")), fileSystem);
    QCOMPARE(fileSystem.failureCount(), 1);
    // A negative expectation means a failed load; when the file is also marked unchanged, no
    // archive may exist.
    if (expected < 0) {
        QVERIFY(!result);
        QVERIFY2(result.error().inEnglish().startsWith(QStringLiteral("Disk on fire")),
            qPrintable(result.error().inEnglish()));
        if (fileUnchanged)
            QVERIFY(folder.archives().isEmpty());
    } else {
        QVERIFY(result);
        QCOMPARE(int(result.value().outcome), expected);
    }
    QCOMPARE(folder.read(QStringLiteral("Trevalin.md.backup")), backup);
    if (fileUnchanged) {
        // Either left in place, or moved aside with the backup restored: the original bytes survive.
        if (folder.archives().isEmpty())
            QCOMPARE(folder.read(QStringLiteral("Trevalin.md")), file);
        else
            QCOMPARE(folder.read(folder.archives().first()), file);
    } else {
        QCOMPARE(folder.archives().size(), 1);
        QCOMPARE(folder.read(folder.archives().first()), file);
        QVERIFY(!folder.exists(QStringLiteral("Trevalin.md")));
    }
}

// Each row injects faults into a save of 'New' over either a good 'Old' file or a damaged one,
// with a 'Previous' backup in place. It then states what must remain: the bytes at the path,
// whether the backup still holds 'Previous' or was replaced by 'Old', and how many archives exist.
void RecoveryTest::faultsWhileWriting_data()
{
    QTest::addColumn<bool>("existingGood");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("faultPath");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("onDisk"); // "old" or "new"
    QTest::addColumn<QString>("backup"); // "previous" (untouched) or "old"
    QTest::addColumn<int>("archives");
    QTest::addColumn<bool>("allWritesFailToo");

    QTest::newRow("creating the folder fails")
        << true << Operation::createDirectory << QString() << 0 << false << QStringLiteral("old")
        << QStringLiteral("previous") << 0 << false;
    QTest::newRow("reading the existing file fails")
        << true << Operation::readFile << QString() << 0 << false << QStringLiteral("old")
        << QStringLiteral("previous") << 0 << false;
    // A good file is never archived for want of a backup: the save is refused once and says so.
    QTest::newRow("writing the backup fails: nothing changes, the failure is reported")
        << true << Operation::writeFileAtomically << QStringLiteral("Trevalin.md.backup") << 0 << false
        << QStringLiteral("old") << QStringLiteral("previous") << 0 << false;
    // Occurrence 2 makes the second atomic write fail. By then the first write has replaced the
    // backup 'Previous' with 'Old', and the main file still holds 'Old'.
    QTest::newRow("writing the new file fails (second write)")
        << true << Operation::writeFileAtomically << QString() << 2 << false << QStringLiteral("old")
        << QStringLiteral("old") << 0 << false;
    // With allWritesFailToo, every atomic write fails as well as the move; the good file stays at
    // its path and the backup is untouched.
    QTest::newRow("backup and archive both fail")
        << true << Operation::moveItem << QString() << 0 << false << QStringLiteral("old")
        << QStringLiteral("previous") << 0 << true;
    // The existing file is damaged here, so the save must archive it first; when that move fails,
    // the save stops with the file still in place.
    QTest::newRow("archiving a damaged file fails")
        << false << Operation::moveItem << QString() << 0 << false << QStringLiteral("old")
        << QStringLiteral("previous") << 0 << false;
    // The file moved aside for the save comes back when the save fails, so
    // the place is never left empty.
    QTest::newRow("writing over a damaged file fails")
        << false << Operation::writeFileAtomically << QString() << 0 << false << QStringLiteral("old")
        << QStringLiteral("previous") << 0 << false;
    QTest::newRow("every write fails")
        << true << Operation::writeFileAtomically << QString() << 0 << false << QStringLiteral("old")
        << QStringLiteral("previous") << 0 << false;
    // The second move fails and every atomic write fails, yet the good file is still at its path
    // and no archive is left.
    QTest::newRow("every write fails and the good file stays")
        << true << Operation::moveItem << QString() << 2 << false << QStringLiteral("old")
        << QStringLiteral("previous") << 0 << true;
    // The error says where the damaged file is now.
    QTest::newRow("every write fails and the damaged file cannot be put back")
        << false << Operation::moveItem << QString() << 2 << false << QString() << QStringLiteral("previous")
        << 1 << true;
}

// Sets up an 'Old' file, good or damaged, with a 'Previous' backup, injects the row's faults, and
// then checks the result, the bytes at the path, the backup and the archives. At least one fault
// must fire, and a failed save's error must start with the injected message.
void RecoveryTest::faultsWhileWriting()
{
    QFETCH(bool, existingGood);
    QFETCH(Operation, operation);
    QFETCH(QString, faultPath);
    QFETCH(int, occurrence);
    QFETCH(bool, succeeds);
    QFETCH(QString, onDisk);
    QFETCH(QString, backup);
    QFETCH(int, archives);
    QFETCH(bool, allWritesFailToo);

    Folder folder;
    const QByteArray previous = dataText(QStringLiteral("Previous"));
    const QByteArray old = existingGood ? dataText(QStringLiteral("Old")) : damagedText;
    const QByteArray next = dataText(QStringLiteral("New"));
    folder.write(QStringLiteral("Trevalin.md"), old);
    folder.write(QStringLiteral("Trevalin.md.backup"), previous);

    FaultyFileSystem fileSystem;
    fileSystem.failOn(operation, faultPath, occurrence, QStringLiteral("No space left"));
    // This second fault makes every atomic write fail too, so the steps taken after the first
    // failure cannot succeed either.
    if (allWritesFailToo)
        fileSystem.failOn(Operation::writeFileAtomically, {}, 0, QStringLiteral("No space left"));

    const TrevalinResult<void> written
        = writeDataFileSafely(next, folder.path(QStringLiteral("Trevalin.md")), fileSystem);
    QVERIFY(fileSystem.failureCount() >= 1);
    QCOMPARE(written.ok(), succeeds);
    if (!succeeds)
        QVERIFY2(written.error().inEnglish().startsWith(QStringLiteral("No space left")),
            qPrintable(written.error().inEnglish()));
    // An empty onDisk value means nothing may remain at the path, because the damaged file could
    // not be moved back.
    if (onDisk == u"old")
        QCOMPARE(folder.read(QStringLiteral("Trevalin.md")), old);
    else if (onDisk == u"new")
        QCOMPARE(folder.read(QStringLiteral("Trevalin.md")), next);
    else
        QVERIFY(!folder.exists(QStringLiteral("Trevalin.md")));
    QCOMPARE(folder.read(QStringLiteral("Trevalin.md.backup")), backup == u"old" ? old : previous);
    QCOMPARE(folder.archives().size(), archives);
    if (archives == 1)
        QCOMPARE(folder.read(folder.archives().first()), old);
    if (onDisk.isEmpty())
        QVERIFY2(written.error().inEnglish().contains(folder.archives().value(0, QStringLiteral("<none>"))),
            qPrintable(written.error().inEnglish()));
}

// Generates main() without a GUI application; the moc include below supplies the meta-object code
// for the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(RecoveryTest)
#include "tst_recovery.moc"
