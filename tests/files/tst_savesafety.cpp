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
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray dataText(const QString &projectName)
{
    TrackedProject project { QUuid::createUuid(), projectName, std::nullopt, {} };
    project.entries.insert(QStringLiteral("2026-03-01"), DayEntry { DayState { QStringLiteral("in-progress") }, {} });
    return renderDataMarkdown({}, { project }, {}).value();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

template<typename T>
QByteArray why(const TrevalinResult<T> &result)
{
    return result.ok() ? QByteArray() : result.error().description.toUtf8();
}

} // namespace

class SaveSafetyTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void dataFileFlippedToALinkNeverRedirectsASave();

private:
    std::optional<QTemporaryDir> m_root;
    QString m_folder;
    QString m_outside;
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
    const QByteArray victimBytes = "the user's own file\n";
    const QString dataVictim = m_outside + QStringLiteral("/data-victim");
    const QString backupVictim = m_outside + QStringLiteral("/backup-victim");
    QVERIFY(writeAll(dataVictim, victimBytes));
    QVERIFY(writeAll(backupVictim, victimBytes));
    const QByteArray good = dataText(QStringLiteral("Good"));
    QVERIFY(writeAll(path(), good));

    std::atomic<bool> stop = false;
    std::atomic<int> flips = 0;
    std::thread flipper([&] {
        const QList<std::pair<QByteArray, QByteArray>> names {
            { QFile::encodeName(path()), QFile::encodeName(dataVictim) },
            { QFile::encodeName(path(QStringLiteral("Trevalin.md.backup"))), QFile::encodeName(backupVictim) },
        };
        const QByteArray spareLink = QFile::encodeName(path(QStringLiteral("flip-link")));
        const QByteArray spareFile = QFile::encodeName(path(QStringLiteral("flip-file")));
        while (!stop) {
            for (const auto &[target, victim] : names) {
                if (const int file = ::open(spareFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644); file >= 0) {
                    (void)!::write(file, good.constData(), size_t(good.size()));
                    ::close(file);
                }
                if (::symlink(victim.constData(), spareLink.constData()) == 0)
                    ::rename(spareLink.constData(), target.constData());
                std::this_thread::sleep_for(std::chrono::microseconds(20));
                ::rename(spareFile.constData(), target.constData());
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++flips;
        }
    });

    LocalFileSystem fileSystem;
    int saved = 0;
    int writesOutside = 0;
    int rounds = 0;
    for (; (rounds < 600 || flips < 300) && rounds < 20'000; ++rounds) {
        const int round = rounds;
        if (writeDataFileSafely(dataText(QStringLiteral("Round %1").arg(round)), path(), fileSystem))
            ++saved;
        for (const QString &victim : { dataVictim, backupVictim }) {
            if (readAll(victim) != victimBytes) {
                ++writesOutside;
                QVERIFY(writeAll(victim, victimBytes));
            }
        }
    }
    stop = true;
    flipper.join();
    qInfo("%d saves of %d done, %d flips, %d writes outside the data folder", saved, rounds, flips.load(),
        writesOutside);
    QVERIFY(flips >= 300);
    QVERIFY(saved > 0);
    QCOMPARE(writesOutside, 0);
    QCOMPARE(QDir(m_outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { QStringLiteral("backup-victim"), QStringLiteral("data-victim") }));
}

QTEST_GUILESS_MAIN(SaveSafetyTest)
#include "tst_savesafety.moc"
