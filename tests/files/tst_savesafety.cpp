// Saves in the data folder that nothing in it can turn against the user: a
// name swapped for a link, a folder or a pipe where the file should be, a file
// that could not be read, one far too large, a backup that cannot be taken.
#include "files/datamarkdowncodec.h"
#include "files/saferecovery.h"
#include "platform/confinedfolder.h"
#include "platform/localfilesystem.h"
#include "support/faultyfilesystem.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the bytes of a full data file through the real renderer: one project with a fresh id and
// one day marked "in-progress". Each call takes a different project name, so the bytes of every
// save can be told apart. The call to value() assumes that rendering succeeds.
QByteArray dataText(const QString &projectName)
{
    TrackedProject project { QUuid::createUuid(), projectName, std::nullopt, {} };
    project.entries.insert(QStringLiteral("2026-03-01"),
        DayEntry { DayState { QStringLiteral("in-progress") }, {} });
    return renderDataMarkdown({}, { project }, {}).value();
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty file compare
// the same. In both cases a check against expected bytes fails instead of stopping the test.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opens and every byte is written. Truncate makes a rewrite fully replace
// a longer earlier content, such as a victim file that a stray save grew.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Turns a failed result into the message shown by QVERIFY2, and gives an empty message when the
// result succeeded.
template <typename T> QByteArray why(const TrevalinResult<T> &result)
{
    return result.ok() ? QByteArray() : result.error().inEnglish().toUtf8();
}

} // namespace

// For each test slot, a fresh temporary root holds a "data" folder, which saves go to, and an
// "outside" folder, which no save may reach.
class SaveSafetyTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before every slot, so each slot starts with empty folders under a new
    // temporary root.
    void init();
    // Clearing the hook matters because hooks capture a slot's locals by reference and would
    // otherwise outlive them. Resetting the root deletes the whole temporary tree.
    void cleanup();
    void dataFileFlippedToALinkNeverRedirectsASave();
    void aFileThatCouldNotBeReadIsNeverSavedOver();
    void permissionDeniedIsAnErrorNotDamage();
    void aFileAboveTheLimitIsDamageAndNeverRead();
    void aBackupThatCannotBeTakenNeverArchivesAGoodFile();
    void leftoversOfKilledSavesAreRemovedAtStart();
    void aSaveReturnsOnlyOnceItsDataAndRenameAreFlushed();
    void aFailedFlushFailsTheSave_data();
    void aFailedFlushFailsTheSave();

private:
    // Lists every entry in the data folder with "corrupt-" in its name, including system entries
    // such as pipes. An empty list shows that no file was archived as damaged.
    QStringList archives() const
    {
        return QDir(m_folder).entryList({ QStringLiteral("*corrupt-*") }, QDir::AllEntries | QDir::System);
    }
    // Kept in an optional so that init can create a new directory and cleanup can delete it.
    std::optional<QTemporaryDir> m_root;
    QString m_folder;
    QString m_outside;
    // With no argument this gives the data file's own path inside the data folder.
    QString path(const QString &name = QStringLiteral("Trevalin.md")) const { return m_folder + u'/' + name; }
};

void SaveSafetyTest::init()
{
    m_root.emplace();
    QVERIFY(m_root->isValid());
    m_folder = m_root->filePath(QStringLiteral("data"));
    m_outside = m_root->filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(m_folder));
    QVERIFY(QDir().mkpath(m_outside));
}

void SaveSafetyTest::cleanup()
{
    ConfinedFolder::setStepHook({});
    m_root.reset();
}

// Another process turns the data file and its backup into links to files
// outside, and back, while the app saves: not one byte may land outside.
void SaveSafetyTest::dataFileFlippedToALinkNeverRedirectsASave()
{
    // Each save is followed by a check that both files outside still hold exactly these bytes.
    const QByteArray victimBytes = "the user's own file\n";
    const QString dataVictim = m_outside + QStringLiteral("/data-victim");
    const QString backupVictim = m_outside + QStringLiteral("/backup-victim");
    QVERIFY(writeAll(dataVictim, victimBytes));
    QVERIFY(writeAll(backupVictim, victimBytes));
    const QByteArray good = dataText(QStringLiteral("Good"));
    QVERIFY(writeAll(path(), good));

    std::atomic<bool> stop = false;
    std::atomic<int> flips = 0;
    // Runs alongside the saves, swapping both the data file and its backup between a link to an
    // outside file and a regular file.
    std::thread flipper([&] {
        // Each pair is a name inside the data folder and the outside file that its link points to.
        const QList<std::pair<QByteArray, QByteArray>> names {
            { QFile::encodeName(path()), QFile::encodeName(dataVictim) },
            { QFile::encodeName(path(QStringLiteral("Trevalin.md.backup"))),
                QFile::encodeName(backupVictim) },
        };
        const QByteArray spareLink = QFile::encodeName(path(QStringLiteral("flip-link")));
        const QByteArray spareFile = QFile::encodeName(path(QStringLiteral("flip-file")));
        while (!stop) {
            for (const auto &[target, victim] : names) {
                // Prepares good text under a spare name, so that renaming it back over the target
                // later leaves a valid data file instead of a missing one.
                if (const int file = ::open(spareFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    file >= 0) {
                    (void)!::write(file, good.constData(), size_t(good.size()));
                    ::close(file);
                }
                // The link is made under a spare name and then renamed over the target. The name
                // therefore changes from file to link in one step, with no moment where it is
                // missing.
                if (::symlink(victim.constData(), spareLink.constData()) == 0)
                    ::rename(spareLink.constData(), target.constData());
                // A short pause while the name is a link gives a save the chance to meet it.
                std::this_thread::sleep_for(std::chrono::microseconds(20));
                ::rename(spareFile.constData(), target.constData());
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            // Counts full passes over both names, and the test requires enough passes for the race
            // to have been exercised.
            ++flips;
        }
    });

    LocalFileSystem fileSystem;
    int saved = 0;
    int writesOutside = 0;
    int rounds = 0;
    // Beside lower-priority work on two cores the flipper may barely run for
    // thousands of rounds: go on until it has flipped often enough.
    QElapsedTimer clock;
    clock.start();
    // Runs at least 600 rounds, then keeps going until 300 flips have happened or 60 seconds have
    // passed. Example: after 600 rounds with only 120 flips, the loop continues; if flips reach
    // 300 by round 450, it stops at round 600.
    for (; rounds < 600 || (flips < 300 && clock.elapsed() < 60'000); ++rounds) {
        const int round = rounds;
        // A save is allowed to fail when it meets a link; only the saves that get through are
        // counted.
        if (writeDataFileSafely(dataText(QStringLiteral("Round %1").arg(round)), path(), fileSystem))
            ++saved;
        for (const QString &victim : { dataVictim, backupVictim }) {
            // Both victims are checked after every save and restored when changed, so each later
            // round can catch a new write of its own.
            if (readAll(victim) != victimBytes) {
                ++writesOutside;
                QVERIFY(writeAll(victim, victimBytes));
            }
        }
    }
    // The thread is stopped and joined before any assertion, so it no longer touches the folder or
    // the captured locals.
    stop = true;
    flipper.join();
    qInfo("%d saves of %d done, %d flips, %d writes outside the data folder", saved, rounds, flips.load(),
        writesOutside);
    // Without this check, a run in which the flipper barely ran would pass without testing
    // anything.
    QVERIFY(flips >= 300);
    QVERIFY(saved > 0);
    QCOMPARE(writesOutside, 0);
    // The outside folder must hold exactly the two victims, hidden entries included, so no save
    // created a file there either.
    QCOMPARE(QDir(m_outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { QStringLiteral("backup-victim"), QStringLiteral("data-victim") }));
}

// An I/O error at start-up is not damage: the unread history must survive
// the clicks that follow, and so must its backup.
void SaveSafetyTest::aFileThatCouldNotBeReadIsNeverSavedOver()
{
    const QByteArray history = dataText(QStringLiteral("Years of history"));
    const QByteArray backup = dataText(QStringLiteral("The backup"));
    QVERIFY(writeAll(path(), history));
    QVERIFY(writeAll(backupPath(path()), backup));
    FaultyFileSystem fileSystem;
    fileSystem.failOn(FaultyFileSystem::Operation::readFile, path(), 1, QStringLiteral("Input/output error"));

    // The read fails with an I/O error, and the load must report it instead of treating the file
    // as damaged.
    const auto loaded = loadDocumentWithRecovery(path(), fileSystem);
    QVERIFY(!loaded);
    // The message has to carry both the cause and the promise not to save over the file.
    QVERIFY2(loaded.error().inEnglish().contains(QStringLiteral("Input/output error"))
            && loaded.error().inEnglish().contains(QStringLiteral("will not save over it")),
        why(loaded).constData());
    // The disk recovers; the app still has not read the file, so no click may rotate it away.
    for (int click = 0; click < 2; ++click) {
        // Two clicks in a row show that the refusal lasts as long as the file stays unread; it
        // does not give way after the first attempt.
        const TrevalinResult<void> saved
            = writeDataFileSafely(dataText(QStringLiteral("Empty start")), path(), fileSystem);
        QVERIFY(!saved);
        QVERIFY2(saved.error().inEnglish().contains(path()), why(saved).constData());
    }
    // The history, its backup and the archive list must all be exactly as they were before the
    // clicks.
    QCOMPARE(readAll(path()), history);
    QCOMPARE(readAll(backupPath(path())), backup);
    QVERIFY(archives().isEmpty());

    // Read at the next start, it is saved over as usual.
    QVERIFY(loadDocumentWithRecovery(path(), fileSystem));
    // Once the file has been read, a save rotates it into the backup as usual, so the backup now
    // holds the history.
    QVERIFY(writeDataFileSafely(dataText(QStringLiteral("Next")), path(), fileSystem));
    QCOMPARE(readAll(backupPath(path())), history);
}

void SaveSafetyTest::permissionDeniedIsAnErrorNotDamage()
{
    const QByteArray history = dataText(QStringLiteral("Mine"));
    const QByteArray backup = dataText(QStringLiteral("Older"));
    QVERIFY(writeAll(path(), history));
    QVERIFY(writeAll(backupPath(path()), backup));
    // Gives both folders mode 0755 (owner 7, group 5, others 5), so a user other than the owner
    // can still reach the file.
    for (const QString &folder : { m_root->path(), m_folder })
        QVERIFY(QFile::setPermissions(folder,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
                | QFile::ReadGroup | QFile::ExeGroup));
    // Mode 0 on the file itself means only root can open it.
    QVERIFY(QFile::setPermissions(path(), {}));
    LocalFileSystem fileSystem;
    // Root reads anything; a file-system identity of nobody's (this thread only) does not.
    const bool root = ::geteuid() == 0;
    // setfsuid changes only this thread's identity for file checks. It is switched back right
    // after the load, so the rest of the test, including deleting the temporary root, runs as root
    // again.
    if (root)
        ::setfsuid(65534);
    const auto loaded = loadDocumentWithRecovery(path(), fileSystem);
    if (root)
        ::setfsuid(0);
    // The message must name the path, give the system's error text and point to permissions.
    QVERIFY(!loaded);
    const QString message = loaded.error().inEnglish();
    QVERIFY2(message.contains(path()) && message.contains(QStringLiteral("Permission denied"))
            && message.contains(QStringLiteral("permissions")),
        qPrintable(message));
    // An unreadable file is not damage, so nothing is archived.
    QVERIFY(archives().isEmpty());
    QVERIFY(!writeDataFileSafely(dataText(QStringLiteral("Empty start")), path(), fileSystem));
    struct stat status
    {
    };
    // Checks the mode bits directly: they are still 0, so the refused save neither replaced the
    // file nor changed its permissions.
    QCOMPARE(::stat(QFile::encodeName(path()).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, 0u);
    // Restores owner read and write so that readAll can check the contents.
    QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(readAll(path()), history);
    QCOMPARE(readAll(backupPath(path())), backup);
}

void SaveSafetyTest::aFileAboveTheLimitIsDamageAndNeverRead()
{
    // Writes a valid backup so that recovery has something to restore.
    const QByteArray backup = dataText(QStringLiteral("The backup"));
    QVERIFY(writeAll(backupPath(path()), backup));
    {
        // Sparse: the test costs no disk space.
        QFile huge(path());
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // One byte past the limit. The size checks below depend on this exact boundary.
        QVERIFY(huge.resize(trevalinFileSizeLimit + 1));
    }
    LocalFileSystem local;
    // The local file system refuses the file by its size alone.
    const TrevalinResult<QByteArray> direct = local.readFile(path());
    QVERIFY(!direct);
    QVERIFY2(direct.error().inEnglish().contains(QStringLiteral("512 MiB")), why(direct).constData());

    // No faults are set on this one; it is used only to record which calls were made.
    FaultyFileSystem fileSystem;
    const auto loaded = loadDocumentWithRecovery(path(), fileSystem);
    QVERIFY2(loaded, why(loaded).constData());
    QCOMPARE(loaded.value().outcome, TrevalinRecoveryOutcome::recovered);
    // Recovery decides from the size, without ever calling readFile on the oversized file.
    QVERIFY(!fileSystem.calls().contains(QStringLiteral("readFile ") + path()));
    // The data file now holds the backup's contents.
    QCOMPARE(readAll(path()), backup);
    // There is exactly one archive, the result points to it, and it keeps the full oversized
    // length.
    QCOMPARE(archives().size(), 1);
    QCOMPARE(loaded.value().archivedPath, m_folder + u'/' + archives().first());
    QCOMPARE(QFileInfo(loaded.value().archivedPath).size(), trevalinFileSizeLimit + 1);

    // At the limit, a file is read as usual.
    QVERIFY(QFile::resize(path(), trevalinFileSizeLimit));
    QVERIFY(local.readFile(path()));
}

// A folder where the backup goes: six clicks used to leave six archives of
// a healthy file, and no word.
void SaveSafetyTest::aBackupThatCannotBeTakenNeverArchivesAGoodFile()
{
    QVERIFY(writeAll(path(), dataText(QStringLiteral("Good"))));
    // A folder stands at the backup path with a user's file inside it, so the backup cannot be
    // written there.
    QVERIFY(QDir().mkpath(backupPath(path())));
    QVERIFY(writeAll(backupPath(path()) + QStringLiteral("/inside"), "the user's"));
    LocalFileSystem fileSystem;
    // Loads first, because a data file that has not been read is never saved over.
    QVERIFY(loadDocumentWithRecovery(path(), fileSystem));

    const QByteArray before = readAll(path());
    QStringList reported;
    QByteArray last;
    for (int click = 0; click < 6; ++click) {
        last = dataText(QStringLiteral("Click %1").arg(click));
        const TrevalinResult<void> saved = writeDataFileSafely(last, path(), fileSystem);
        // Collects every refusal over the six clicks.
        if (!saved)
            reported << saved.error().inEnglish();
        if (click == 0)
            QCOMPARE(readAll(path()), before); // refused and reported: nothing changed
    }
    // Only the first click is refused and reported. The other five save, as the final content
    // equal to the last click's text shows.
    QCOMPARE(reported.size(), 1);
    QVERIFY2(reported.first().contains(backupPath(path())), qPrintable(reported.first()));
    QCOMPARE(readAll(path()), last);
    // The good file is never archived; on failure, the archive names are printed.
    QVERIFY2(archives().isEmpty(), qPrintable(archives().join(u' ')));
    // The user's file inside the blocking folder is left untouched.
    QCOMPARE(readAll(backupPath(path()) + QStringLiteral("/inside")), QByteArray("the user's"));

    // The way clear again, the backup is taken as before.
    QVERIFY(QDir(backupPath(path())).removeRecursively());
    // With the folder gone, a save rotates the current text, which is the last click's, into the
    // backup.
    QVERIFY(writeDataFileSafely(dataText(QStringLiteral("With a backup")), path(), fileSystem));
    QCOMPARE(readAll(backupPath(path())), last);
}

void SaveSafetyTest::leftoversOfKilledSavesAreRemovedAtStart()
{
    // A valid data file lets the load succeed, since the cleanup of leftovers is checked at
    // start-up.
    QVERIFY(writeAll(path(), dataText(QStringLiteral("Good"))));
    // The names the test expects to be removed: the data or backup name followed by ".save-" and
    // sixteen lowercase hex digits, or by ".link-" and hex digits.
    const QStringList ours { QStringLiteral("Trevalin.md.save-0123456789abcdef"),
        QStringLiteral("Trevalin.md.backup.save-fedcba9876543210"),
        QStringLiteral("Trevalin.md.link-1a2b3c4d"), QStringLiteral("Trevalin.md.backup.link-9f") };
    // Each of these names differs from a leftover in one way: a suffix that is not hex, the backup
    // itself, another file's prefix, a ".link-" suffix that is not hex, or uppercase digits.
    const QStringList theirs { QStringLiteral("Trevalin.md.save-my-notes"),
        QStringLiteral("Trevalin.md.backup"), QStringLiteral("Other.md.save-0123456789abcdef"),
        QStringLiteral("Trevalin.md.link-notes"), QStringLiteral("Trevalin.md.save-0123456789ABCDEF") };
    // Each file's content is its own name, so any file that survives can later be checked as
    // untouched.
    for (const QString &name : ours + theirs)
        QVERIFY(writeAll(path(name), name.toUtf8()));
    // A folder with our name is not a leftover of ours.
    QVERIFY(QDir().mkpath(path(QStringLiteral("Trevalin.md.save-aaaaaaaaaaaaaaaa"))));

    LocalFileSystem fileSystem;
    QVERIFY(loadDocumentWithRecovery(path(), fileSystem));
    // Only the names in theirs, the data file and the folder may remain.
    QStringList expected = theirs
        + QStringList { QStringLiteral("Trevalin.md"), QStringLiteral("Trevalin.md.save-aaaaaaaaaaaaaaaa") };
    expected.sort();
    QCOMPARE(QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        expected);
    // Each of theirs must still hold its own name.
    for (const QString &name : theirs)
        QCOMPARE(readAll(path(name)), name.toUtf8());
}

// The order is what makes a save durable: the new text on disk before the
// rename, the rename on disk before the click returns.
void SaveSafetyTest::aSaveReturnsOnlyOnceItsDataAndRenameAreFlushed()
{
    // An existing file makes the save take a backup before writing.
    QVERIFY(writeAll(path(), dataText(QStringLiteral("Old"))));
    QStringList steps;
    // Records every step together with its file name. Returning 0 lets each step go ahead as
    // usual.
    ConfinedFolder::setStepHook([&](ConfinedFolder::Step step, const QString &name) {
        // The array is indexed by the step's integer value, so its order must follow the values of
        // ConfinedFolder::Step.
        static const char *const names[] = { "write", "dataSync", "rename", "folderSync" };
        // Keeping only the last name component makes the record independent of the temporary
        // root's path.
        steps << QString::fromLatin1(names[int(step)]) + u' ' + QFileInfo(name).fileName();
        return 0;
    });
    // Without file versions the backup is a copy: both files go the same way.
    FaultyFileSystem fileSystem;
    fileSystem.setReportsFileVersions(false);
    QVERIFY(writeDataFileSafely(dataText(QStringLiteral("New")), path(), fileSystem));
    // Each file goes through write, data flush, rename and folder flush in that order. The backup
    // finishes all four steps before the data file's first step.
    const QStringList expected { QStringLiteral("write Trevalin.md.backup"),
        QStringLiteral("dataSync Trevalin.md.backup"), QStringLiteral("rename Trevalin.md.backup"),
        QStringLiteral("folderSync Trevalin.md.backup"), QStringLiteral("write Trevalin.md"),
        QStringLiteral("dataSync Trevalin.md"), QStringLiteral("rename Trevalin.md"),
        QStringLiteral("folderSync Trevalin.md") };
    QCOMPARE(steps, expected);
}

void SaveSafetyTest::aFailedFlushFailsTheSave_data()
{
    // Which step fails on the data file, and whether the new text is in place at the path
    // afterwards.
    QTest::addColumn<int>("failing");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("data flush") << int(ConfinedFolder::Step::dataSync) << false;
    QTest::newRow("rename") << int(ConfinedFolder::Step::rename) << false;
    // Only the folder flush comes after the rename, so only in this row is the new text already
    // visible.
    QTest::newRow("folder flush after the rename") << int(ConfinedFolder::Step::folderSync) << true;
}

void SaveSafetyTest::aFailedFlushFailsTheSave()
{
    QFETCH(int, failing);
    QFETCH(bool, renamed);
    const QByteArray old = dataText(QStringLiteral("Old"));
    const QByteArray next = dataText(QStringLiteral("New"));
    QVERIFY(writeAll(path(), old));
    LocalFileSystem fileSystem;
    QVERIFY(loadDocumentWithRecovery(path(), fileSystem));
    // Fails only the chosen step and only on the data file. The backup's steps all succeed, so the
    // backup is written.
    ConfinedFolder::setStepHook([&](ConfinedFolder::Step step, const QString &name) {
        return int(step) == failing && name == path() ? EIO : 0;
    });
    const TrevalinResult<void> saved = writeDataFileSafely(next, path(), fileSystem);
    // The save counts as failed even when the rename has already happened.
    QVERIFY(!saved);
    QVERIFY2(saved.error().inEnglish().contains(path()), why(saved).constData());
    // The old text stays beside the new one, and no temporary is left.
    QCOMPARE(readAll(path()), renamed ? next : old);
    // In every row the backup holds the old text, because it was finished before any step on the
    // data file.
    QCOMPARE(readAll(backupPath(path())), old);
    // Exactly these two files remain, so no temporary file from the failed save is left behind.
    QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        (QStringList { QStringLiteral("Trevalin.md"), QStringLiteral("Trevalin.md.backup") }));
}

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(SaveSafetyTest)
#include "tst_savesafety.moc"
