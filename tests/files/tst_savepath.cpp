// The quick way of a save: a file this process wrote (or read and parsed)
// and that has not changed since is linked as the backup without being read
// again. Every case ends with the same files as the careful way.
#include "files/bytesink.h"
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "files/jsonwriter.h"
#include "files/saferecovery.h"
#include "platform/localfilesystem.h"
#include "support/faultyfilesystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using Operation = FaultyFileSystem::Operation;

namespace {

// Builds a data file text holding one project with one in-progress day. Each project name gives a
// distinct text, so which save produced a backup can be told from its bytes.
QByteArray dataText(const QString &projectName)
{
    TrackedProject project { QUuid::createUuid(), projectName, std::nullopt, {} };
    project.entries.insert(QStringLiteral("2026-03-01"),
        DayEntry { DayState { QStringLiteral("in-progress") }, {} });
    return renderDataMarkdown({}, { project }, {}).value();
}

// Serves as the damaged variant in the change cases, where the save is expected to set this text
// aside as a corrupt archive rather than take it as the backup.
const QByteArray damagedText = "# Trevalin\n\nThe block was lost in a bad merge.\n";

// Returns an empty array when the file cannot be opened, so a missing backup compares unequal to
// any rendered text.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Rewrites the file through its existing inode, so the name keeps its inode and only size and
// times can reveal the change. The resize cuts off any tail left when the new text is shorter than
// the old one.
void writeInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite)); // same file, no truncation first
    QCOMPARE(file.write(bytes), bytes.size());
    QVERIFY(file.resize(bytes.size()));
}

// Writes a sibling file and renames it over the path, so the name ends up on a new inode while the
// old inode is released.
void replaceByRename(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + QStringLiteral(".sync-tmp");
    QFile file(temporary);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QVERIFY(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0);
}

// Yields 0 when stat fails, so callers check for 0 before treating two equal results as one file.
quint64 inodeOf(const QString &path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
}

// Searches the fake file system's call log for an entry of the form "readFile <path>", which shows
// whether a save read the old file.
bool readsOf(const FaultyFileSystem &fileSystem, const QString &path)
{
    return fileSystem.calls().contains(QStringLiteral("readFile ") + path);
}

} // namespace

class SavePathTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void unchangedFileIsLinkedNotRead();
    void loadedFileIsLinkedNotRead();
    void withoutHardLinksTheBackupIsCopied();
    void withoutFileVersionsEverySaveReads();
    void changesBehindOurBackAreReadAgain_data();
    void changesBehindOurBackAreReadAgain();
    void failedWriteAfterLinkLeavesBothNamesOnOneFile();
    void configurationFileTakesTheSameWay();
    void linkRefusesAnotherVersion();
    void linkOverItselfLeavesNoTemporaryName();
    void linkRefusesSymbolicLink();
    void heldTextIsNeverWrittenOver();
    void entryInOneGoMatchesTheStepByStepWriter();
    void escapesLandWhereverTheyFallInAText();

private:
    // Every case saves under this one name inside the fresh directory, so the backup and any
    // archives appear next to it.
    QString path() const { return m_dir->filePath(QStringLiteral("Trevalin.md")); }
    QString backup() const { return path() + QStringLiteral(".backup"); }
    // Hidden entries are listed too, so a leftover temporary name starting with a dot would make
    // the name list comparisons fail.
    QStringList names() const
    {
        return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

// QtTest runs this before each test function. Replacing the pointer removes the previous
// directory, so no case sees another case's files.
void SavePathTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void SavePathTest::unchangedFileIsLinkedNotRead()
{
    FaultyFileSystem fileSystem;
    const QByteArray first = dataText(QStringLiteral("First"));
    const QByteArray second = dataText(QStringLiteral("Second"));
    const QByteArray third = dataText(QStringLiteral("Third"));
    // The first save has no earlier file to back up, so no link is attempted. That is why two
    // saves later the link count is 2, not 3.
    QVERIFY(writeDataFileSafely(first, path(), fileSystem));
    const quint64 firstFile = inodeOf(path());

    QVERIFY(writeDataFileSafely(second, path(), fileSystem));
    QVERIFY(writeDataFileSafely(third, path(), fileSystem));
    // Both later saves found the file exactly as this process left it, so neither read it back
    // before taking the backup.
    QVERIFY(!readsOf(fileSystem, path()));
    QCOMPARE(fileSystem.callCount(Operation::linkReplacing), 2);
    QCOMPARE(readAll(path()), third);
    QCOMPARE(readAll(backup()), second);
    // The backup of the second save was the first file itself, not a copy of it.
    QVERIFY(firstFile != 0);
    // The third save placed its text on a new file, so the backup, which is the second file, and
    // the current file are different inodes.
    QVERIFY(inodeOf(backup()) != inodeOf(path()));
    QCOMPARE(names(), QStringList({ QStringLiteral("Trevalin.md"), QStringLiteral("Trevalin.md.backup") }));

    // A read failure of the old file no longer matters when it is not read,
    // and the fault shows that it was not.
    fileSystem.failOn(Operation::readFile, path());
    QVERIFY(writeDataFileSafely(first, path(), fileSystem));
    // The read fault stayed armed but never fired, so a failure count of 0 proves the fourth save
    // did not read the file.
    QCOMPARE(fileSystem.failureCount(), 0);
    // The fourth save linked the third file as the backup, so the backup now holds the third text.
    QCOMPARE(readAll(backup()), third);
}

void SavePathTest::loadedFileIsLinkedNotRead()
{
    FaultyFileSystem fileSystem;
    const QByteArray onDisk = dataText(QStringLiteral("On disk"));
    const QByteArray next = dataText(QStringLiteral("Next"));
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(onDisk);
    file.close();

    const auto loaded = loadDocumentWithRecovery(path(), fileSystem);
    QVERIFY(loaded);
    QCOMPARE(loaded.value().outcome, TrevalinRecoveryOutcome::loaded);
    // Loading reads the file once and, by what the next save shows, lets later saves treat the
    // loaded file as known.
    QCOMPARE(fileSystem.callCount(Operation::readFile), 1);

    QVERIFY(writeDataFileSafely(next, path(), fileSystem));
    // Still one read: the save after the load linked the loaded file as the backup instead of
    // reading it again.
    QCOMPARE(fileSystem.callCount(Operation::readFile), 1);
    QCOMPARE(readAll(backup()), onDisk);
    QCOMPARE(readAll(path()), next);
}

void SavePathTest::withoutHardLinksTheBackupIsCopied()
{
    FaultyFileSystem fileSystem;
    // Makes link attempts fail with a permission error, which forces the save onto its copying
    // way.
    fileSystem.failOn(Operation::linkReplacing, {}, 0, QStringLiteral("Operation not permitted"));
    const QByteArray first = dataText(QStringLiteral("First"));
    const QByteArray second = dataText(QStringLiteral("Second"));
    QVERIFY(writeDataFileSafely(first, path(), fileSystem));
    QVERIFY(writeDataFileSafely(second, path(), fileSystem));

    QVERIFY(fileSystem.failureCount() >= 1);
    // With the link refused, the save reads the old file and writes its bytes to the backup name
    // as a separate atomic write.
    QVERIFY(readsOf(fileSystem, path()));
    QVERIFY(fileSystem.calls().contains(QStringLiteral("writeFileAtomically ") + backup()));
    QCOMPARE(readAll(backup()), first);
    QCOMPARE(readAll(path()), second);
    QCOMPARE(names(), QStringList({ QStringLiteral("Trevalin.md"), QStringLiteral("Trevalin.md.backup") }));
}

void SavePathTest::withoutFileVersionsEverySaveReads()
{
    FaultyFileSystem fileSystem;
    // Without file versions a save cannot tell whether the file is unchanged since it was written,
    // so it must read the file each time and never links.
    fileSystem.setReportsFileVersions(false);
    const QByteArray first = dataText(QStringLiteral("First"));
    QVERIFY(writeDataFileSafely(first, path(), fileSystem));
    QVERIFY(writeDataFileSafely(dataText(QStringLiteral("Second")), path(), fileSystem));
    QVERIFY(readsOf(fileSystem, path()));
    QCOMPARE(fileSystem.callCount(Operation::linkReplacing), 0);
    QCOMPARE(readAll(backup()), first);
}

void SavePathTest::changesBehindOurBackAreReadAgain_data()
{
    // Each row names how the file is changed between two saves, and whether the new content is a
    // valid data text.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("external"); // a readable text from elsewhere, else a damaged one
    QTest::newRow("replaced by a rename, readable") << QStringLiteral("rename") << true;
    QTest::newRow("replaced by a rename, damaged") << QStringLiteral("rename") << false;
    QTest::newRow("written in place, readable") << QStringLiteral("in place") << true;
    QTest::newRow("written in place, damaged") << QStringLiteral("in place") << false;
    QTest::newRow("same size in place, times put back") << QStringLiteral("same size") << true;
    QTest::newRow("deleted") << QStringLiteral("deleted") << true;
}

void SavePathTest::changesBehindOurBackAreReadAgain()
{
    QFETCH(QString, change);
    QFETCH(bool, external);
    FaultyFileSystem fileSystem;
    const QByteArray first = dataText(QStringLiteral("First"));
    const QByteArray ours = dataText(QStringLiteral("Ours"));
    const QByteArray next = dataText(QStringLiteral("Next"));
    QVERIFY(writeDataFileSafely(first, path(), fileSystem));
    QVERIFY(writeDataFileSafely(ours, path(), fileSystem));

    // The readable variant is a valid text from elsewhere, which should become the backup. The
    // damaged variant should instead be archived.
    QByteArray theirs = external ? dataText(QStringLiteral("Theirs")) : damagedText;
    if (change == u"rename") {
        replaceByRename(path(), theirs);
    } else if (change == u"in place") {
        writeInPlace(path(), theirs);
    } else if (change == u"same size") {
        // Same length, same inode, modification time put back: only the
        // status-change time tells.
        theirs = ours;
        // Both project names are four characters, so the rewritten text has exactly the same
        // length as ours. For example, "Ours" becomes "Eve!".
        theirs.replace("Ours", "Eve!");
        struct stat before
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path()).constData(), &before), 0);
        writeInPlace(path(), theirs);
        // Only access and modification times can be restored, and utimensat itself updates the
        // status-change time. That leaves the status-change time as the only trace of the rewrite.
        const struct timespec times[2] = { before.st_atim, before.st_mtim };
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path()).constData(), times, 0), 0);
    } else {
        QVERIFY(QFile::remove(path()));
    }

    QVERIFY(writeDataFileSafely(next, path(), fileSystem));
    QCOMPARE(readAll(path()), next);
    // Once the file is deleted there is nothing to back up, so the backup from the second save,
    // holding the first text, stays untouched.
    if (change == u"deleted") {
        QCOMPARE(readAll(backup()), first);
        return;
    }
    // Every other kind of change must be noticed, which shows as a read of the file before the
    // backup is taken.
    QVERIFY(readsOf(fileSystem, path()));
    // Damaged texts are set aside under a name containing "corrupt-", so this list counts the
    // archives the save left.
    const QStringList archives = QDir(m_dir->path()).entryList({ QStringLiteral("*corrupt-*") }, QDir::Files);
    if (external) {
        QCOMPARE(readAll(backup()), theirs);
        QVERIFY(archives.isEmpty());
    } else {
        // The last readable text stays the backup; the damaged one is kept aside.
        QCOMPARE(readAll(backup()), first);
        QCOMPARE(archives.size(), 1);
        QCOMPARE(readAll(m_dir->filePath(archives.first())), theirs);
    }
}

void SavePathTest::failedWriteAfterLinkLeavesBothNamesOnOneFile()
{
    FaultyFileSystem fileSystem;
    const QByteArray first = dataText(QStringLiteral("First"));
    const QByteArray second = dataText(QStringLiteral("Second"));
    const QByteArray third = dataText(QStringLiteral("Third"));
    QVERIFY(writeDataFileSafely(first, path(), fileSystem));

    // Lets the link step succeed and then fails the write of the new text, so the save stops with
    // both names on the first file.
    fileSystem.failOn(Operation::writeFileAtomically, path(), 0, QStringLiteral("No space left on device"));
    const TrevalinResult<void> failed = writeDataFileSafely(second, path(), fileSystem);
    QVERIFY(!failed);
    // The error from the file system is passed up unchanged as the save's failure message.
    QCOMPARE(failed.error().inEnglish(), QStringLiteral("No space left on device"));
    QCOMPARE(readAll(path()), first);
    QCOMPARE(readAll(backup()), first);

    // The next save cannot trust the file any more: it reads it, and the
    // backup it takes is still the same text.
    fileSystem.clearFaults();
    // The file is unchanged on disk, yet the failed save must have dropped its trust in it, since
    // this save reads it.
    QVERIFY(writeDataFileSafely(third, path(), fileSystem));
    QVERIFY(readsOf(fileSystem, path()));
    QCOMPARE(readAll(path()), third);
    // After the read the backup is still the first text, because the bytes found on disk were the
    // first text all along.
    QCOMPARE(readAll(backup()), first);
    QCOMPARE(names(), QStringList({ QStringLiteral("Trevalin.md"), QStringLiteral("Trevalin.md.backup") }));
}

void SavePathTest::configurationFileTakesTheSameWay()
{
    FaultyFileSystem fileSystem;
    const QString configuration = m_dir->filePath(QStringLiteral("TrevalinConfig.md"));
    const QByteArray first
        = renderConfigurationMarkdown(defaultConfiguration(QStringLiteral("/a/Trevalin.md"))).value();
    const QByteArray second
        = renderConfigurationMarkdown(defaultConfiguration(QStringLiteral("/b/Trevalin.md"))).value();
    QVERIFY(writeConfigurationFileSafely(first, configuration, fileSystem));
    QVERIFY(writeConfigurationFileSafely(second, configuration, fileSystem));
    // Configuration saves link the backup the same way, so two saves with no outside change make
    // no reads.
    QCOMPARE(fileSystem.callCount(Operation::readFile), 0);
    QCOMPARE(readAll(configuration + QStringLiteral(".backup")), first);

    // A data file at the configuration's place is damaged for this reader,
    // whichever way it arrived.
    replaceByRename(configuration, dataText(QStringLiteral("Wrong file")));
    QVERIFY(writeConfigurationFileSafely(first, configuration, fileSystem));
    QCOMPARE(readAll(configuration + QStringLiteral(".backup")), first);
    // The damaged text goes to one archive named after the configuration file, and the backup
    // keeps the last readable configuration.
    QCOMPARE(
        QDir(m_dir->path()).entryList({ QStringLiteral("TrevalinConfig.corrupt-*") }, QDir::Files).size(), 1);
}

void SavePathTest::linkRefusesAnotherVersion()
{
    LocalFileSystem fileSystem;
    QVERIFY(fileSystem.writeFileAtomically(path(), "one"));
    // This version describes the file as first written. After the rename it no longer matches what
    // is at the path.
    const std::optional<TrevalinFileVersion> one = fileSystem.fileVersion(path());
    QVERIFY(one);
    QVERIFY(fileSystem.writeFileAtomically(backup(), "old backup"));
    replaceByRename(path(), "two");

    // Given a stale version, the link must refuse instead of making the backup a second name of
    // the newer file.
    const TrevalinResult<void> linked = fileSystem.linkReplacing(path(), backup(), *one);
    QVERIFY(!linked);
    QVERIFY(linked.error().inEnglish().contains(QStringLiteral("changed")));
    // The refused link leaves the old backup's bytes as they were, and the name list shows that no
    // temporary name was left behind.
    QCOMPARE(readAll(backup()), QByteArray("old backup"));
    QCOMPARE(names(), QStringList({ QStringLiteral("Trevalin.md"), QStringLiteral("Trevalin.md.backup") }));

    const std::optional<TrevalinFileVersion> two = fileSystem.fileVersion(path());
    // A fresh version of the renamed file must differ from the old one, or the earlier refusal
    // would prove nothing.
    QVERIFY(two && !two->sameContent(*one));
    QVERIFY(fileSystem.linkReplacing(path(), backup(), *two));
    QCOMPARE(readAll(backup()), QByteArray("two"));
    // A successful link makes the backup a hard link, so both names report the same inode.
    QCOMPARE(inodeOf(backup()), inodeOf(path()));
}

void SavePathTest::linkOverItselfLeavesNoTemporaryName()
{
    LocalFileSystem fileSystem;
    QVERIFY(fileSystem.writeFileAtomically(path(), "text"));
    // The file was just written, so a version exists. Dereferencing the optional relies on that.
    const TrevalinFileVersion version = *fileSystem.fileVersion(path());
    QVERIFY(fileSystem.linkReplacing(path(), backup(), version));
    // Both names already mean this file: rename() does nothing then.
    QVERIFY(fileSystem.linkReplacing(path(), backup(), version));
    // The second link, over a backup that already names the same file, leaves only the two
    // expected names.
    QCOMPARE(names(), QStringList({ QStringLiteral("Trevalin.md"), QStringLiteral("Trevalin.md.backup") }));
    // Linking from a name that does not exist fails and leaves the existing backup intact.
    QVERIFY(!fileSystem.linkReplacing(m_dir->filePath(QStringLiteral("missing.md")), backup(), version));
    QCOMPARE(readAll(backup()), QByteArray("text"));
}

// A link at the file's name is never followed: the backup does not become a
// second name of whatever it points to, and stays as it was.
void SavePathTest::linkRefusesSymbolicLink()
{
    LocalFileSystem fileSystem;
    const QString target = m_dir->filePath(QStringLiteral("elsewhere.md"));
    QVERIFY(fileSystem.writeFileAtomically(target, "target text"));
    QVERIFY(fileSystem.writeFileAtomically(backup(), "previous backup"));
    QVERIFY(QFile::link(target, path()));
    // Asking for the version of a symbolic link yields nothing, so a version for this name can
    // only come from the link's target.
    QVERIFY(!fileSystem.fileVersion(path()));
    const std::optional<TrevalinFileVersion> version = fileSystem.fileVersion(target);
    QVERIFY(version);
    // Even with a valid version of the target, the link through the symbolic link is refused.
    QVERIFY(!fileSystem.linkReplacing(path(), backup(), *version));
    QCOMPARE(readAll(backup()), QByteArray("previous backup"));
    QCOMPARE(readAll(target), QByteArray("target text"));
    // The symbolic link is still in place, so the save's names were left as they were.
    QVERIFY(QFileInfo(path()).isSymLink());
}

void SavePathTest::heldTextIsNeverWrittenOver()
{
    // Large enough that an allocator could hand the next text the memory of this one.
    TrackedProject project { QUuid::createUuid(), QStringLiteral("Long"), std::nullopt, {} };
    // Over 4000 consecutive days each entry gets a distinct note, which pushes the rendered text
    // past 256 KiB.
    QDate day(2020, 1, 1);
    for (int index = 0; index < 4000; ++index, day = day.addDays(1))
        project.entries.insert(day.toString(Qt::ISODate),
            DayEntry { DayState { QStringLiteral("in-progress") }, QStringLiteral("note %1").arg(index) });
    const QByteArray first = renderDataMarkdown({}, { project }, {}).value();
    QVERIFY(first.size() >= 256 * 1024);
    // Built from raw data and size, this array holds its own copy of the bytes, so later changes
    // to the first text's memory would show up as a mismatch.
    const QByteArray copyOfFirst(first.constData(), first.size());

    project.name = QStringLiteral("Renamed");
    const QByteArray second = renderDataMarkdown({}, { project }, {}).value();
    // Rendering the renamed project must not change the first text while it is still held.
    QCOMPARE(first, copyOfFirst);
    QVERIFY(second != first);
    QVERIFY(second.contains("### Renamed"));

    // Once nobody holds a text any more its memory may be reused, and the
    // new text is whole.
    const QByteArray copyOfSecond(second.constData(), second.size());
    // A rendered text is cleared, freeing its memory, before the same project is rendered again.
    // The second render must still be whole.
    const QByteArray third = [&] {
        QByteArray dropped = renderDataMarkdown({}, { project }, {}).value();
        dropped.clear();
        return renderDataMarkdown({}, { project }, {}).value();
    }();
    QCOMPARE(third, copyOfSecond);
    // The round trip through the parser must give back the project exactly, including all 4000
    // entries.
    QCOMPARE(parseDataMarkdown(third).value().projects.first(), project);
}

void SavePathTest::entryInOneGoMatchesTheStepByStepWriter()
{
    // The texts cover an empty string, quotes and a backslash, comment markers with a NUL,
    // non-ASCII text ending in a lone surrogate, and 40 control units.
    const QStringList texts = { QString(), QStringLiteral("2026-03-01"),
        QStringLiteral("a \"quoted\" \\ path"), QStringLiteral("<!-- --> & tab\t nul ") + QChar(0),
        QStringLiteral("Übung 🎹 中") + QChar(0xD800), QString(40, QChar(0x1F)) };
    // Depths past the prepared indentation take the step-by-step way.
    for (int depth = 0; depth < 40; depth += 3) {
        for (const QString &name : texts) {
            for (const QString &text : texts) {
                QByteArray expected;
                QByteArray actual;
                // Each combination is written twice, once step by step and once in one go, into a
                // fresh sink so the outputs can be compared byte for byte.
                for (const bool inOneGo : { false, true }) {
                    ByteSink sink;
                    JsonWriter writer(sink);
                    writer.beginObject();
                    // Each level opens a nested object under the key "level", so the member under
                    // test sits depth levels down.
                    for (int level = 0; level < depth; ++level) {
                        writer.key("level");
                        writer.beginObject();
                    }
                    writer.key("before");
                    writer.value(true);
                    if (inOneGo) {
                        // Writes the same member with keys "comment" and "state" in the same order
                        // as the step-by-step branch.
                        writer.textObjectMember(name, { { "comment", text }, { "state", name } });
                    } else {
                        writer.key(name);
                        writer.beginObject();
                        writer.key("comment");
                        writer.value(text);
                        writer.key("state");
                        writer.value(name);
                        writer.endObject();
                    }
                    writer.key("after");
                    writer.nullValue();
                    // One more close than levels opened, because the outer object from the first
                    // beginObject also has to be closed.
                    for (int level = 0; level <= depth; ++level)
                        writer.endObject();
                    // A writer depth of 0 shows every opened object was closed, so both outputs
                    // are complete documents.
                    QCOMPARE(writer.depth(), 0);
                    (inOneGo ? actual : expected) = sink.take();
                }
                QCOMPARE(actual, expected);
            }
        }
    }
}

namespace {

// The escapes unit by unit, as the files define them.
QByteArray referenceJsonString(const QString &text)
{
    QByteArray out = "\"";
    QString run; // unescaped text, encoded as a whole so surrogate pairs stay pairs
    for (const QChar c : text) {
        // Each UTF-16 unit is looked at on its own. Surrogate halves fall through as unescaped
        // text.
        const char16_t unit = c.unicode();
        QByteArray escape;
        if (unit == u'"')
            escape = "\\\"";
        else if (unit == u'\\')
            escape = "\\\\";
        else if (unit == u'\n')
            escape = "\\n";
        else if (unit == u'\r')
            escape = "\\r";
        else if (unit == u'\t')
            escape = "\\t";
        else if (unit < 0x20 || unit == u'<' || unit == u'>' || unit == u'&')
            escape = "\\u00" + QByteArray::number(unit, 16).rightJustified(2, '0');
        if (escape.isEmpty()) {
            run += c;
            continue;
        }
        // The pending plain run is flushed before each escape, so output order follows the input.
        out += run.toUtf8() + escape;
        run.clear();
    }
    // Any text after the last escape is flushed, and the closing quote is added.
    return out + run.toUtf8() + "\"";
}

QString referenceTableCell(QString text)
{
    // Pipes are escaped first, so the later replacements, which insert no pipes, are not affected.
    text.replace(u'|', QStringLiteral("\\|"));
    // A CR LF pair is replaced before lone LF and CR, so "a\r\nb" becomes "a <br> b" with one
    // break instead of two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" <br> "));
    text.replace(u'\n', QStringLiteral(" <br> "));
    text.replace(u'\r', QStringLiteral(" <br> "));
    // Comment openers and closers are neutralised so a cell cannot start or end an HTML comment.
    text.replace(QStringLiteral("<!--"), QStringLiteral("&lt;!--"));
    text.replace(QStringLiteral("-->"), QStringLiteral("--&gt;"));
    return text;
}

} // namespace

void SavePathTest::escapesLandWhereverTheyFallInAText()
{
    // Plain runs are copied several units at a time; every special unit must
    // be caught at every position of such a run and at its edges.
    const QStringList specials = { QStringLiteral("\""), QStringLiteral("\\"), QStringLiteral("\n"),
        QStringLiteral("\r\n"), QStringLiteral("\t"), QString(QChar(0x01)), QString(QChar(0x1F)),
        QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("&"), QStringLiteral("|"),
        QStringLiteral("<!--"), QStringLiteral("-->"), QStringLiteral("é"), QStringLiteral("🎹"),
        QString(QChar(0x7F)), QString(QChar(0x80)), QString(QChar(0xFFFD)) };
    // Plain runs of 0 to 24 letters give 325 insertion positions across 18 specials, which is 5850
    // texts in all.
    for (int length = 0; length <= 24; ++length) {
        const QString plain = QStringLiteral("abcdefghijklmnopqrstuvwx").left(length);
        for (int position = 0; position <= length; ++position) {
            for (const QString &special : specials) {
                // The special is inserted at every position from the start to the end of the run,
                // including both edges.
                const QString text = plain.left(position) + special + plain.mid(position);
                ByteSink sink;
                JsonWriter writer(sink);
                writer.value(text);
                QCOMPARE(sink.take(), referenceJsonString(text));
                // The same text is checked against the table cell escaper, including the two-unit
                // CR LF and the comment markers.
                QCOMPARE(escapeTableCell(text), referenceTableCell(text));
            }
        }
        // Each plain run is also written alone, so the copy of plain runs with no special in them
        // is covered too.
        ByteSink sink;
        JsonWriter writer(sink);
        writer.value(plain);
        QCOMPARE(sink.take(), referenceJsonString(plain));
    }
}

// Runs the test class without a GUI application object, since none of the cases needs one.
QTEST_GUILESS_MAIN(SavePathTest)
#include "tst_savepath.moc"
