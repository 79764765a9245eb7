// A folder reached by descriptor: no name inside it, whatever it is or becomes
// while a write runs, makes a read or a write land outside it.
#include "platform/confinedfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using Step = ConfinedFolder::Step;

namespace {

// Returns an empty array when the file can't be opened, so a missing file and an empty one read
// the same here.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening WriteOnly truncates an existing file, and the result is true only if every byte went out
// in one write call.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The link stores the target text as given, and the call fails, returning false, if the link name
// already exists.
bool makeLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// Every name below `folder` with its bytes (links as "-> target"), to compare before and after.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // A QMap keeps names sorted, so two snapshots compare equal whatever order the iterator visits
    // entries in.
    QMap<QString, QByteArray> files;
    // Hidden and System bring in dot names, links, fifos and sockets; without FollowSymlinks a
    // link to a folder is recorded as a link and not descended into.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Names are relative to the folder given, for example "sub/file.md", so snapshots taken of
        // different roots can be compared.
        const QString name = QDir(folder).relativeFilePath(path);
        // The link test comes first because isFile and isDir report on what a link points to.
        if (info.isSymLink())
            files.insert(name, "-> " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isFile())
            files.insert(name, readAll(path));
        else
            files.insert(name, info.isDir() ? "<folder>" : "<special>");
    }
    return files;
}

// The error text of a result, or nothing: QVERIFY2 builds its message even when it passes.
template <typename T> QByteArray why(const TrevalinResult<T> &result)
{
    return result.ok() ? QByteArray() : result.error().inEnglish().toUtf8();
}

} // namespace

// init rebuilds an inside and an outside folder as siblings under one temporary root before each
// test function and data row, and cleanup checks afterwards that the outside folder still holds
// only the victim file.
class TestConfinedFolder : public QObject
{
    Q_OBJECT

private:
    // Emptied and rebuilt by init, so no link, fifo or socket from one test is seen by the next.
    QTemporaryDir m_root;
    // The folder every ConfinedFolder in these tests is opened on.
    QString m_inside;
    QString m_outside;
    // The file that links made by the tests point at; cleanup requires its bytes and its folder to
    // be unchanged.
    QString m_victim;
    const QByteArray m_victimBytes = "the user's own file, never to be touched\n";

    // Opens the already existing inside folder without creating it; qFatal ends the whole run,
    // since no test can go on without the folder.
    ConfinedFolder folder()
    {
        TrevalinResult<ConfinedFolder> opened = ConfinedFolder::open(m_inside, false);
        if (!opened)
            qFatal("%s", qPrintable(opened.error().inEnglish()));
        return std::move(opened).value();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_root.isValid());
        // removeRecursively takes the root folder itself too, so mkpath has to make it again.
        QDir(m_root.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_root.path()));
        m_inside = m_root.filePath(QStringLiteral("inside"));
        m_outside = m_root.filePath(QStringLiteral("outside"));
        m_victim = m_outside + QStringLiteral("/victim.txt");
        QVERIFY(QDir().mkpath(m_inside));
        QVERIFY(QDir().mkpath(m_outside));
        QVERIFY(writeAll(m_victim, m_victimBytes));
    }

    void cleanup()
    {
        // Cleared first so a hook left by a test that stopped early cannot reach the next test.
        ConfinedFolder::setStepHook({});
        // Nothing outside ever changes.
        QCOMPARE(snapshot(m_outside),
            (QMap<QString, QByteArray> { { QStringLiteral("victim.txt"), m_victimBytes } }));
    }

    void openCreatesMissingFoldersAndFollowsItsOwnPath()
    {
        // None of a, a/b or a/b/c exists yet, so the first open must fail and the second must
        // create all three.
        const QString nested = m_root.filePath(QStringLiteral("a/b/c"));
        QVERIFY(!ConfinedFolder::open(nested, false).ok());
        TrevalinResult<ConfinedFolder> created = ConfinedFolder::open(nested, true);
        QVERIFY2(created.ok(), why(created).constData());
        // path() gives back the name as it was passed in, not a resolved one.
        QCOMPARE(created.value().path(), nested);
        // The folder's own path is the user's choice: a link there is followed.
        const QString viaLink = m_root.filePath(QStringLiteral("link-to-inside"));
        QVERIFY(makeLink(m_inside, viaLink));
        TrevalinResult<ConfinedFolder> linked = ConfinedFolder::open(viaLink, false);
        QVERIFY(linked.ok());
        // The write goes through the link to the real inside folder, as the next line checks.
        QVERIFY(linked.value().writeFileAtomically(QStringLiteral("x.md"), "x").ok());
        QCOMPARE(readAll(m_inside + QStringLiteral("/x.md")), QByteArray("x"));
        // Moved from, the folder keeps working.
        ConfinedFolder moved = std::move(linked).value();
        QVERIFY(moved.readFile(QStringLiteral("x.md")).ok());
    }

    // Each row is a name that is empty, absolute, or has an empty, "." or ".." component; every
    // operation must refuse all of them.
    void namesThatLeaveTheFolderAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << QStringLiteral("..");
        QTest::newRow("parent file") << QStringLiteral("../outside/victim.txt");
        QTest::newRow("parent inside a path") << QStringLiteral("sub/../../outside/victim.txt");
        // An absolute name of an existing file outside.
        QTest::newRow("absolute") << m_victim;
        QTest::newRow("dot") << QStringLiteral("./file.md");
        QTest::newRow("empty component") << QStringLiteral("sub//file.md");
        QTest::newRow("empty") << QString();
    }

    // After every operation is tried with the row's name, inside must still hold only "sub":
    // nothing was written, moved or created.
    void namesThatLeaveTheFolderAreRefused()
    {
        QFETCH(QString, name);
        ConfinedFolder confined = folder();
        // "sub" exists, so "sub/../.." cannot be refused merely because a folder along the way is
        // missing.
        QVERIFY(confined.createDirectory(QStringLiteral("sub")).ok());
        QVERIFY(!confined.writeFileAtomically(name, "written").ok());
        QVERIFY(!confined.appendToFile(name, "appended").ok());
        QVERIFY(!confined.readFile(name).ok());
        // fileVersion yields an optional, empty when the name is refused.
        QVERIFY(!confined.fileVersion(name));
        QVERIFY(!confined.removeFile(name).ok());
        QVERIFY(!confined.moveFile(name, QStringLiteral("moved.md")).ok());
        QVERIFY(!confined.linkReplacing(name, QStringLiteral("copy.md"), {}).ok());
        // For ".." this asks for "../made", a folder beside inside; the empty name is not tried
        // with these two calls.
        if (!name.isEmpty())
            QVERIFY(!confined.createDirectory(name + QStringLiteral("/made")).ok());
        if (!name.isEmpty())
            QVERIFY(!confined.entries(name).ok());
        // Only the folder made above remains, with no file, folder or temporary left by the
        // refused calls.
        QCOMPARE(snapshot(m_inside), (QMap<QString, QByteArray> { { QStringLiteral("sub"), "<folder>" } }));
    }

    // A link named like the target file points at the victim outside: every operation must refuse
    // it and leave the link itself in place.
    void linkAtTheTargetIsNeitherFollowedNorReplaced()
    {
        ConfinedFolder confined = folder();
        const QString link = m_inside + QStringLiteral("/Trevalin.md");
        QVERIFY(makeLink(m_victim, link));
        const QString name = QStringLiteral("Trevalin.md");
        const TrevalinResult<void> written = confined.writeFileAtomically(name, "written");
        QVERIFY(!written.ok());
        // The refusal must say why, naming a symbolic link.
        QVERIFY2(written.error().inEnglish().contains(QStringLiteral("symbolic link")),
            why(written).constData());
        QVERIFY(!confined.appendToFile(name, "appended").ok());
        QVERIFY(!confined.readFile(name).ok());
        QVERIFY(!confined.fileVersion(name));
        QVERIFY(!confined.removeFile(name).ok());
        QVERIFY(!confined.moveFile(name, QStringLiteral("moved.md")).ok());
        // The victim's real version is taken through a second folder opened on outside, so the
        // refused linkReplacing below is offered a version that matches the file behind the link.
        const TrevalinFileVersion victim
            = ConfinedFolder::open(m_outside, false)
                  .value()
                  .fileVersion(QStringLiteral("victim.txt"))
                  .value();
        QVERIFY(!confined.linkReplacing(name, QStringLiteral("backup.md"), victim).ok());
        // The link is not listed, since entries reports only files and folders.
        QVERIFY(confined.entries().value().isEmpty());
        // The link is still there with its original target, neither removed nor replaced by a
        // file.
        QCOMPARE(snapshot(m_inside),
            (QMap<QString, QByteArray> { { name, "-> " + QFile::encodeName(m_victim) } }));
    }

    // "sub" is a link to the outside folder, so any operation that walked into it would touch the
    // victim or add a name outside.
    void linkAtASubfolderIsNotEntered()
    {
        ConfinedFolder confined = folder();
        QVERIFY(makeLink(m_outside, m_inside + QStringLiteral("/sub")));
        const QString name = QStringLiteral("sub/victim.txt");
        QVERIFY(!confined.writeFileAtomically(name, "written").ok());
        // A name that doesn't exist yet below the linked folder is refused too, not created
        // outside.
        QVERIFY(!confined.writeFileAtomically(QStringLiteral("sub/new.md"), "written").ok());
        QVERIFY(!confined.appendToFile(name, "appended").ok());
        QVERIFY(!confined.readFile(name).ok());
        QVERIFY(!confined.fileVersion(name));
        QVERIFY(!confined.removeFile(name).ok());
        QVERIFY(!confined.moveFile(name, QStringLiteral("moved.md")).ok());
        QVERIFY(!confined.createDirectory(QStringLiteral("sub/made")).ok());
        QVERIFY(!confined.entries(QStringLiteral("sub")).ok());
        QVERIFY(confined.writeFileAtomically(QStringLiteral("mine.md"), "mine").ok());
        // Moving a file inside into the linked folder is refused, and the file stays where it was.
        QVERIFY(!confined.moveFile(QStringLiteral("mine.md"), QStringLiteral("sub/mine.md")).ok());
        QCOMPARE(readAll(m_inside + QStringLiteral("/mine.md")), QByteArray("mine"));
    }

    void specialFilesAreRefusedWithoutBlocking_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << QStringLiteral("fifo");
        QTest::newRow("socket") << QStringLiteral("socket");
        QTest::newRow("folder") << QStringLiteral("folder");
    }

    // An entry named like the target file is made as a fifo, a socket or a folder, and every file
    // operation must refuse it and return.
    void specialFilesAreRefusedWithoutBlocking()
    {
        QFETCH(QString, kind);
        ConfinedFolder confined = folder();
        const QString name = QStringLiteral("Trevalin.md");
        const QByteArray path = QFile::encodeName(m_inside + u'/' + name);
        // Stays -1 unless a socket is made, so only a real descriptor is closed at the end.
        int socketDescriptor = -1;
        if (kind == u"fifo") {
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else if (kind == u"socket") {
            socketDescriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
            // The address starts zeroed, so copying the path without its terminator still leaves
            // sun_path terminated, provided the check below holds.
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            // The path must be strictly shorter than sun_path, leaving at least one zero byte
            // after it.
            QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            // Binding a Unix socket to a path creates the socket file there.
            QCOMPARE(::bind(socketDescriptor, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        } else {
            // The folder kind is a directory named like the file.
            QVERIFY(QDir().mkpath(QFile::decodeName(path)));
        }
        // A pipe without a writer would block a plain open for good.
        QVERIFY(!confined.readFile(name).ok());
        QVERIFY(!confined.appendToFile(name, "appended").ok());
        QVERIFY(!confined.writeFileAtomically(name, "written").ok());
        QVERIFY(!confined.fileVersion(name));
        QVERIFY(!confined.removeFile(name).ok());
        QVERIFY(!confined.moveFile(name, QStringLiteral("moved.md")).ok());
        // The folder kind is listed as a folder; a fifo or socket is not listed at all.
        const QList<ConfinedFolder::Entry> entries = confined.entries().value();
        QCOMPARE(entries.size(), kind == u"folder" ? 1 : 0);
        QFileInfo info(QFile::decodeName(path));
        // The special entry is still there and was not replaced by a regular file.
        QVERIFY(info.exists() && !info.isFile());
        // Nothing else appeared beside it, not even a temporary from the refused atomic write.
        QCOMPARE(
            QDir(m_inside).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { name });
        // Closing the descriptor leaves the socket file behind; init removes it with the root.
        if (socketDescriptor >= 0)
            ::close(socketDescriptor);
    }

    // The file is 20 bytes: offset 10 gives the last 10, offset 20 gives nothing, and a cap of 20
    // fits exactly. A cap of 19 is refused, not cut short; offset 9 with cap 10 leaves 11 bytes,
    // over the cap; offset 21 and -1 are refused.
    void readHonoursOffsetAndSizeCap()
    {
        ConfinedFolder confined = folder();
        const QByteArray bytes = "0123456789abcdefghij";
        // The folder "log" doesn't exist yet; the write makes it.
        QVERIFY(confined.writeFileAtomically(QStringLiteral("log/changes"), bytes).ok());
        const QString name = QStringLiteral("log/changes");
        QCOMPARE(confined.readFile(name).value(), bytes);
        QCOMPARE(confined.readFile(name, 10).value(), QByteArray("abcdefghij"));
        // An offset equal to the size is allowed and reads nothing.
        QCOMPARE(confined.readFile(name, 20).value(), QByteArray());
        QCOMPARE(confined.readFile(name, 0, 20).value(), bytes);
        QCOMPARE(confined.readFile(name, 10, 10).value(), QByteArray("abcdefghij"));
        const TrevalinResult<QByteArray> tooLarge = confined.readFile(name, 0, 19);
        QVERIFY(!tooLarge.ok());
        QVERIFY2(tooLarge.error().inEnglish().contains(QStringLiteral("larger")), why(tooLarge).constData());
        // 20 - 9 = 11 bytes remain, one more than the cap of 10.
        QVERIFY(!confined.readFile(name, 9, 10).ok());
        QVERIFY(!confined.readFile(name, 21).ok());
        QVERIFY(!confined.readFile(name, -1).ok());
        QVERIFY(!confined.readFile(QStringLiteral("log/missing")).ok());
    }

    // The first append makes both folders and the file; the second extends it.
    void appendCreatesThenExtends()
    {
        ConfinedFolder confined = folder();
        const QString name = QStringLiteral("devices/one/changes.log");
        QVERIFY(confined.appendToFile(name, "first\n").ok());
        QVERIFY(confined.appendToFile(name, "second\n").ok());
        QCOMPARE(readAll(m_inside + u'/' + name), QByteArray("first\nsecond\n"));
        // 6 bytes of "first\n" plus 7 of "second\n" give 13.
        QCOMPARE(confined.fileVersion(name)->size, 13);
    }

    // Replacing a file keeps the permissions of the file it replaces and leaves no temporary
    // beside it.
    void writeReplacesOnlyRegularFilesAndLeavesNoTemporary()
    {
        ConfinedFolder confined = folder();
        const QString name = QStringLiteral("sub/Trevalin.md");
        QVERIFY(confined.writeFileAtomically(name, "old").ok());
        const QString path = m_inside + u'/' + name;
        // Owner read and write only, which is mode 0600.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(confined.writeFileAtomically(name, "new").ok());
        QCOMPARE(readAll(path), QByteArray("new"));
        struct stat status
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        // The replacement carries the 0600 set on the file it replaced.
        QCOMPARE(status.st_mode & 0777, 0600u);
        // Hidden is included so that a temporary with a dot name would show up too.
        QCOMPARE(QDir(m_inside + QStringLiteral("/sub")).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("Trevalin.md") });
    }

    // A name made in a folder (a new folder, a rename, a link) is on disk only
    // once that folder is flushed; until then a power cut can take it, and
    // everything written below it, however well flushed. Each one is flushed
    // before the call that made it returns.
    void newNamesAreFlushedBeforeTheCallReturns_data()
    {
        QTest::addColumn<QString>("operation");
        // Expected names in the order the hook sees them made.
        QTest::addColumn<QStringList>("newNames"); // relative to the inside folder, in order
        // Opening a/b with create makes "a", then "a/b".
        QTest::newRow("open with create")
            << QStringLiteral("open") << QStringList { QStringLiteral("a"), QStringLiteral("a/b") };
        QTest::newRow("make folders by path")
            << QStringLiteral("makeFolders") << QStringList { QStringLiteral("p"), QStringLiteral("p/q") };
        QTest::newRow("create a folder in a new folder")
            << QStringLiteral("createDirectory")
            << QStringList { QStringLiteral("Journal"), QStringLiteral("Journal/Damaged") };
        QTest::newRow("write into new folders")
            << QStringLiteral("write")
            << QStringList { QStringLiteral("x"), QStringLiteral("x/y"), QStringLiteral("x/y/f.md") };
        QTest::newRow("append in new folders")
            << QStringLiteral("append")
            << QStringList { QStringLiteral("Trevalin"), QStringLiteral("Trevalin/id"),
                   QStringLiteral("Trevalin/id/changes.jsonl") };
        // The folder "Damaged" is made first, then "segment" is renamed into it.
        QTest::newRow("move into a new folder") << QStringLiteral(
            "move") << QStringList { QStringLiteral("Damaged"), QStringLiteral("Damaged/segment") };
        // f.md.backup appears twice because two name-making steps are each reported with that
        // name.
        QTest::newRow("link a backup") << QStringLiteral(
            "link") << QStringList { QStringLiteral("f.md.backup"), QStringLiteral("f.md.backup") };
    }

    // Records every name made and every folder flush through the step hook, then requires the
    // names in the row's order with none left unflushed.
    void newNamesAreFlushedBeforeTheCallReturns()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, newNames);
        QVERIFY(writeAll(m_inside + QStringLiteral("/segment"), "record\n"));
        QVERIFY(writeAll(m_inside + QStringLiteral("/f.md"), "text"));
        ConfinedFolder confined = folder();
        // linkReplacing needs the current version of f.md, taken before the hook is set.
        const std::optional<TrevalinFileVersion> version = confined.fileVersion(QStringLiteral("f.md"));
        QVERIFY(version);
        QStringList made;    // names made, in order
        QStringList waiting; // made and not yet flushed
        // The hook gets each step with a full path and returns 0, so every step goes on.
        ConfinedFolder::setStepHook([&](Step step, const QString &name) {
            // For example ".../inside/a/b" becomes "a/b".
            const QString relative = QDir(m_inside).relativeFilePath(name);
            if (step == Step::makeFolder || step == Step::rename || step == Step::link) {
                made << relative;
                waiting << relative;
            } else if (step == Step::folderSync) {
                waiting.removeAll(relative);
            } else if (step == Step::dataSync && relative.endsWith(u".jsonl")) {
                made << relative; // an append makes its file's name by opening it
                waiting << relative;
            }
            return 0;
        });
        // A default TrevalinResult<void> is the success value, as the open branch below also uses.
        TrevalinResult<void> done;
        // open yields a folder rather than a void result, so its outcome is turned into one here.
        if (operation == u"open")
            done = ConfinedFolder::open(m_inside + QStringLiteral("/a/b"), true).ok()
                ? TrevalinResult<void>()
                : TrevalinResult<void>(TrevalinError(QStringLiteral("error.folder.create")));
        else if (operation == u"makeFolders")
            done = ConfinedFolder::makeFolders(m_inside + QStringLiteral("/p/q"));
        else if (operation == u"createDirectory")
            done = confined.createDirectory(QStringLiteral("Journal/Damaged"));
        else if (operation == u"write")
            done = confined.writeFileAtomically(QStringLiteral("x/y/f.md"), "text");
        else if (operation == u"append")
            done = confined.appendToFile(QStringLiteral("Trevalin/id/changes.jsonl"), "line\n");
        else if (operation == u"move")
            done = confined.moveFile(QStringLiteral("segment"), QStringLiteral("Damaged/segment"));
        else if (operation == u"link")
            done = confined.linkReplacing(QStringLiteral("f.md"), QStringLiteral("f.md.backup"), *version);
        // The hook captures made and waiting by reference, so it is cleared before any check can
        // return early.
        ConfinedFolder::setStepHook({});
        QVERIFY2(done.ok(), why(done).constData());
        QCOMPARE(made, newNames);
        // On failure the message lists the names made and never flushed.
        QVERIFY2(waiting.isEmpty(), qPrintable(waiting.join(u' ')));
    }

    // A write goes data, data flush, rename, folder flush; an append has no rename but still
    // flushes the folder, because it may have made the file's name.
    void writeFlushesDataThenRenameThenFolder()
    {
        ConfinedFolder confined = folder();
        QStringList steps;
        ConfinedFolder::setStepHook([&](Step step, const QString &) {
            // Indexed by the step's integer value; write and append report only these four steps.
            static const char *const names[] = { "write", "dataSync", "rename", "folderSync" };
            steps.append(QString::fromLatin1(names[int(step)]));
            return 0;
        });
        QVERIFY(confined.writeFileAtomically(QStringLiteral("Trevalin.md"), "text").ok());
        QCOMPARE(steps,
            (QStringList { QStringLiteral("write"), QStringLiteral("dataSync"), QStringLiteral("rename"),
                QStringLiteral("folderSync") }));
        steps.clear();
        // "log" is new, so the append makes its name and the folder must be flushed.
        QVERIFY(confined.appendToFile(QStringLiteral("log"), "a").ok());
        QCOMPARE(steps,
            (QStringList { QStringLiteral("write"), QStringLiteral("dataSync"),
                QStringLiteral("folderSync") }));
    }

    void aFailedStepIsAnError_data()
    {
        QTest::addColumn<int>("failing");
        QTest::addColumn<QByteArray>("onDisk");
        // A step that fails before the rename leaves the old bytes in place.
        QTest::newRow("write") << int(Step::write) << QByteArray("old");
        QTest::newRow("data flush") << int(Step::dataSync) << QByteArray("old");
        QTest::newRow("rename") << int(Step::rename) << QByteArray("old");
        // Renamed already: the bytes are there, but not known to be on disk.
        QTest::newRow("folder flush") << int(Step::folderSync) << QByteArray("new");
    }

    // Writes "old" with no hook, then fails one step with EIO and checks the error, the bytes left
    // on disk, and that no temporary remains.
    void aFailedStepIsAnError()
    {
        QFETCH(int, failing);
        QFETCH(QByteArray, onDisk);
        ConfinedFolder confined = folder();
        const QString name = QStringLiteral("Trevalin.md");
        QVERIFY(confined.writeFileAtomically(name, "old").ok());
        ConfinedFolder::setStepHook([&](Step step, const QString &) {
            // A nonzero return fails that step with that error number.
            return int(step) == failing ? EIO : 0;
        });
        const TrevalinResult<void> written = confined.writeFileAtomically(name, "new");
        QVERIFY(!written.ok());
        // The error text names the folder it happened in.
        QVERIFY2(written.error().inEnglish().contains(m_inside), why(written).constData());
        QCOMPARE(readAll(m_inside + u'/' + name), onDisk);
        // The file is the only one left, even when the rename itself failed.
        QCOMPARE(QDir(m_inside).entryList(QDir::Files | QDir::Hidden), QStringList { name });
        if (failing != int(Step::rename)) // an append renames nothing
            QVERIFY(!confined.appendToFile(QStringLiteral("log"), "a").ok());
    }

    // Only the regular file and the folder are listed, in the order a, b.md; the two links, to a
    // file and a folder outside, are left out.
    void entriesListFilesAndFoldersOnly()
    {
        ConfinedFolder confined = folder();
        QVERIFY(confined.writeFileAtomically(QStringLiteral("b.md"), "b").ok());
        QVERIFY(confined.createDirectory(QStringLiteral("a/deeper")).ok());
        QVERIFY(makeLink(m_victim, m_inside + QStringLiteral("/c.md")));
        QVERIFY(makeLink(m_outside, m_inside + QStringLiteral("/d")));
        const QList<ConfinedFolder::Entry> entries = confined.entries().value();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].name, QStringLiteral("a"));
        QVERIFY(entries[0].isFolder);
        QCOMPARE(entries[1].name, QStringLiteral("b.md"));
        QVERIFY(!entries[1].isFolder);
        // "a" holds just "deeper".
        QCOMPARE(confined.entries(QStringLiteral("a")).value().size(), 1);
        // Listed again, the folder itself shows the same names, not none.
        const QList<ConfinedFolder::Entry> again = confined.entries().value();
        QCOMPARE(again.size(), 2);
        QCOMPARE(again[1].name, QStringLiteral("b.md"));
    }

    // A move never overwrites an existing name, can make the folder it moves into, and removeFile
    // refuses a folder.
    void moveAndRemove()
    {
        ConfinedFolder confined = folder();
        QVERIFY(confined.writeFileAtomically(QStringLiteral("a.md"), "a").ok());
        QVERIFY(confined.writeFileAtomically(QStringLiteral("b.md"), "b").ok());
        // b.md exists, so the move is refused and both files keep their bytes.
        QVERIFY(!confined.moveFile(QStringLiteral("a.md"), QStringLiteral("b.md")).ok());
        QCOMPARE(readAll(m_inside + QStringLiteral("/a.md")), QByteArray("a"));
        QCOMPARE(readAll(m_inside + QStringLiteral("/b.md")), QByteArray("b"));
        QVERIFY(confined.moveFile(QStringLiteral("a.md"), QStringLiteral("archive/a.md")).ok());
        QCOMPARE(readAll(m_inside + QStringLiteral("/archive/a.md")), QByteArray("a"));
        QVERIFY(!QFile::exists(m_inside + QStringLiteral("/a.md")));
        QVERIFY(confined.removeFile(QStringLiteral("b.md")).ok());
        QVERIFY(!QFile::exists(m_inside + QStringLiteral("/b.md")));
        // "archive" is a folder, so removeFile refuses it.
        QVERIFY(!confined.removeFile(QStringLiteral("archive")).ok());
    }

    // Only a name followed by ".save-" and 16 lowercase hex digits counts as a leftover; a short
    // suffix, upper case, nothing before or a user's own wording does not.
    void leftoverTemporaryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("leftover");
        QTest::newRow("save temporary") << QStringLiteral("Trevalin.md.save-00a1b2c3d4e5f607") << true;
        QTest::newRow("the file") << QStringLiteral("Trevalin.md") << false;
        QTest::newRow("short suffix") << QStringLiteral("Trevalin.md.save-00a1") << false;
        QTest::newRow("upper case") << QStringLiteral("Trevalin.md.save-00A1B2C3D4E5F607") << false;
        QTest::newRow("nothing before") << QStringLiteral(".save-00a1b2c3d4e5f607") << false;
        QTest::newRow("user's name") << QStringLiteral("notes.save-my-work-please") << false;
    }

    void leftoverTemporaryNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, leftover);
        // A static check on the name alone, with no folder opened.
        QCOMPARE(ConfinedFolder::isLeftoverTemporaryName(name), leftover);
    }

    // Another process flips the name between a file and a link to a file
    // outside while writes, appends and reads run: not one byte may go out.
    void aNameFlippedToALinkDuringWritesNeverRedirectsThem()
    {
        ConfinedFolder confined = folder();
        const QString name = QStringLiteral("Trevalin.md");
        // Paths are encoded before the thread starts, so it works only with plain bytes.
        const QByteArray target = QFile::encodeName(m_inside + u'/' + name);
        const QByteArray spareLink = QFile::encodeName(m_inside + QStringLiteral("/flip-link"));
        const QByteArray spareFile = QFile::encodeName(m_inside + QStringLiteral("/flip-file"));
        const QByteArray victim = QFile::encodeName(m_victim);
        // Shared between the two threads, so both are atomic.
        std::atomic<bool> stop = false;
        std::atomic<int> flips = 0;
        // Each pass renames a link to the victim over the name, then a fresh empty file, so the
        // name keeps switching between a link and a regular file.
        std::thread flipper([&] {
            while (!stop) {
                // A link renamed over the name, then a file renamed over it again.
                const int file = ::open(spareFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                // A failed open is ignored; the rename that follows then simply fails.
                if (file >= 0)
                    ::close(file);
                if (::symlink(victim.constData(), spareLink.constData()) == 0)
                    ::rename(spareLink.constData(), target.constData());
                ::rename(spareFile.constData(), target.constData());
                // The pause gives the main loop room to run between flips.
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                ++flips;
            }
        });
        int written = 0;
        int refused = 0;
        int readsOfTheVictim = 0;
        // On a loaded machine the flipper may barely run during 3,000 rounds:
        // go on until it has flipped often enough to make the race real.
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < 3000 || (flips <= 200 && clock.elapsed() < 60000); ++round) {
            const QByteArray bytes = "written by round " + QByteArray::number(round) + '\n';
            // Every third round, starting with round 0, appends; the others write atomically.
            const TrevalinResult<void> result = round % 3 == 0
                ? confined.appendToFile(name, bytes)
                : confined.writeFileAtomically(name, bytes);
            // A refusal is allowed; only bytes landing outside are not.
            result.ok() ? ++written : ++refused;
            // A read that returns the victim's exact bytes could only have come through the link.
            if (const TrevalinResult<QByteArray> read = confined.readFile(name);
                read && read.value() == m_victimBytes)
                ++readsOfTheVictim;
        }
        // Set before join, since the flipper only leaves its loop once stop is true.
        stop = true;
        flipper.join();
        qInfo("%d writes done, %d refused, %d flips; victim unchanged", written, refused, flips.load());
        // The loop can end below 200 flips when the 60-second limit is reached; fewer than 101
        // flips fails the test.
        QVERIFY(flips > 100);
        QVERIFY(written > 0);
        QCOMPARE(readsOfTheVictim, 0);
        QCOMPARE(readAll(m_victim), m_victimBytes); // cleanup() checks the whole outside folder too
    }
};

// Creates a QCoreApplication without a GUI and runs every test slot.
QTEST_GUILESS_MAIN(TestConfinedFolder)
#include "tst_confinedfolder.moc"
