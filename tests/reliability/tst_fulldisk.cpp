// A full disk, for real: a tmpfs of 64 KiB mounted in a private mount
// namespace, filled up to a chosen number of free pages. A save must then
// either write the whole text or fail with the reason and leave the old file
// as it was; a store shows "Save Failed" and writes everything once there is
// room again. Where no mount namespace can be had the tests are skipped and
// the injected failures of tst_faultinjection stand in.
#include "files/saferecovery.h"
#include "model/daykeys.h"
#include "platform/confinedfolder.h"
#include "support/core/storefixture.h"
#include "support/mountnamespace.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

bool privateMountNamespace = false;
QString mountNamespaceProblem;

// A small tmpfs that lives as long as the object.
class TinyDisk
{
public:
    explicit TinyDisk(const QString &mountPoint) : m_path(QFile::encodeName(mountPoint))
    {
        QDir().mkpath(mountPoint);
        m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", 0, "size=64k,mode=0700") == 0;
        if (!m_mounted)
            m_problem = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~TinyDisk()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    Q_DISABLE_COPY_MOVE(TinyDisk)

    bool mounted() const { return m_mounted; }
    QString problem() const { return m_problem; }
    QString path() const { return QFile::decodeName(m_path); }

    qint64 freePages() const
    {
        struct statvfs info
        {
        };
        return ::statvfs(m_path.constData(), &info) == 0 ? qint64(info.f_bavail) : -1;
    }
    // Takes all free space but `pagesLeft` pages with one filler file.
    bool fill(qint64 pagesLeft)
    {
        const QByteArray filler = m_path + "/filler";
        const qint64 pages = freePages() - pagesLeft;
        if (pages <= 0)
            return freePages() == pagesLeft;
        const int descriptor = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (descriptor < 0)
            return false;
        const bool allocated = ::posix_fallocate(descriptor, 0, off_t(pages * 4096)) == 0;
        ::close(descriptor);
        return allocated && freePages() == pagesLeft;
    }
    void makeRoom() { QFile::remove(path() + QStringLiteral("/filler")); }

private:
    QByteArray m_path;
    bool m_mounted = false;
    QString m_problem;
};

const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));

} // namespace

class FullDiskTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void shortWritesAreNeverCommitted_data();
    void shortWritesAreNeverCommitted();
    void storeSavesOnAFullDisk_data();
    void storeSavesOnAFullDisk();
    void appendsStayWholeOnAFullDisk_data();
    void appendsStayWholeOnAFullDisk();
};

void FullDiskTest::init()
{
    if (!privateMountNamespace)
        QSKIP(qPrintable(QStringLiteral("no private mount namespace: %1").arg(mountNamespaceProblem)));
}

void FullDiskTest::shortWritesAreNeverCommitted_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pagesLeft");
    // Below 16 KiB the text sits in the file's buffer until it is committed;
    // above it the first write already meets the full disk.
    for (const int size : { 300, 2000, 6000, 20000 }) {
        for (const int pages : { 0, 1 })
            QTest::addRow("%d bytes, %d pages left", size, pages) << size << pages;
    }
}

void FullDiskTest::shortWritesAreNeverCommitted()
{
    QFETCH(int, size);
    QFETCH(int, pagesLeft);
    QTemporaryDir root;
    TinyDisk disk(root.path() + QStringLiteral("/disk"));
    QVERIFY2(disk.mounted(), qPrintable(disk.problem()));
    const QString path = disk.path() + QStringLiteral("/Trevalin.md");
    const QByteArray old = "the previous version\n";
    LocalFileSystem fileSystem;
    QVERIFY(fileSystem.writeFileAtomically(path, old).ok());
    QVERIFY(disk.fill(pagesLeft));

    const QByteArray text(size, 't');
    const TrevalinResult<void> written = fileSystem.writeFileAtomically(path, text);
    const QByteArray onDisk = StoreFixture::read(path);
    if (written) {
        QCOMPARE(onDisk.size(), text.size());
        QCOMPARE(onDisk, text);
    } else {
        QCOMPARE(onDisk, old);
        QVERIFY2(written.error().inEnglish().contains(noSpace), qPrintable(written.error().inEnglish()));
    }
    // No temporary file is left behind either way.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void FullDiskTest::appendsStayWholeOnAFullDisk_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pagesLeft");
    for (const int size : { 300, 6000, 20000 }) {
        for (const int pages : { 0, 1 })
            QTest::addRow("%d bytes, %d pages left", size, pages) << size << pages;
    }
}

// A change log takes a whole append or none of it: a part written before the
// disk filled up would fuse with the retry into a line no computer can read.
void FullDiskTest::appendsStayWholeOnAFullDisk()
{
    QFETCH(int, size);
    QFETCH(int, pagesLeft);
    QTemporaryDir root;
    TinyDisk disk(root.path() + QStringLiteral("/disk"));
    QVERIFY2(disk.mounted(), qPrintable(disk.problem()));
    TrevalinResult<ConfinedFolder> folder = ConfinedFolder::open(disk.path(), false);
    QVERIFY(folder.ok());
    const QString log = QStringLiteral("Trevalin/computer/changes.jsonl");
    const QByteArray old = "{\"field\":\"earlier\"}\n";
    QVERIFY(folder.value().appendToFile(log, old).ok());
    QVERIFY(disk.fill(pagesLeft));

    const QByteArray lines = QByteArray(size - 1, 'x') + '\n';
    const TrevalinResult<void> appended = folder.value().appendToFile(log, lines);
    const QByteArray onDisk = StoreFixture::read(disk.path() + u'/' + log);
    QCOMPARE(onDisk, appended ? old + lines : old);
    if (appended)
        return;
    QVERIFY2(appended.error().inEnglish().contains(noSpace), qPrintable(appended.error().inEnglish()));

    disk.makeRoom();
    QVERIFY(folder.value().appendToFile(log, lines).ok());
    QCOMPARE(StoreFixture::read(disk.path() + u'/' + log), old + lines);
}

void FullDiskTest::storeSavesOnAFullDisk_data()
{
    QTest::addColumn<int>("pagesLeft");
    for (int pages = 0; pages <= 3; ++pages)
        QTest::addRow("%d pages left", pages) << pages;
}

void FullDiskTest::storeSavesOnAFullDisk()
{
    QFETCH(int, pagesLeft);
    StoreFixture fixture;
    TinyDisk disk(fixture.root.path() + QStringLiteral("/disk"));
    QVERIFY2(disk.mounted(), qPrintable(disk.problem()));

    // The application folder lives on the small disk.
    TrevalinStoreEnvironment environment = fixture.environment();
    environment.applicationFolder = disk.path() + QStringLiteral("/app");
    const QString dataPath = environment.applicationFolder + QStringLiteral("/Trevalin.md");
    const QString configPath = environment.applicationFolder + QStringLiteral("/TrevalinConfig.md");
    auto store = std::make_unique<TrevalinStore>(std::nullopt, std::nullopt, true, environment);
    QVERIFY(!store->errors().message());
    QVERIFY(store->addProject(QStringLiteral("Reading")));
    const QUuid id = store->document().projects.at(0).id;
    store->setNote(id, store->now(), QString(9000, u'n'));
    QVERIFY(!store->errors().message());
    QVERIFY(disk.fill(pagesLeft));

    // Each edit meets a full disk of its own: a failed save frees what it took.
    const QByteArray dataBefore = StoreFixture::read(dataPath);
    const QByteArray configBefore = StoreFixture::read(configPath);
    QStringList reasons;
    // Each edit either fails in plain view, saying the disk is full, or is on disk whole.
    const auto edit = [&](bool savesData, const std::function<void()> &change) {
        disk.makeRoom();
        QVERIFY(disk.fill(pagesLeft));
        store->errors().dismiss();
        change();
        if (store->errors().message()) {
            QCOMPARE(store->errors().title(), QStringLiteral("Save Failed"));
            QVERIFY2(store->errors().message()->contains(noSpace), qPrintable(*store->errors().message()));
            reasons << *store->errors().message();
        } else if (savesData) {
            QCOMPARE(parseDataMarkdown(StoreFixture::read(dataPath)).value(), store->document());
        } else {
            QCOMPARE(parseConfigurationMarkdown(StoreFixture::read(configPath)).value(), store->config());
        }
    };
    edit(true, [&] { store->setNote(id, store->now(), QString(12000, u'm')); });
    edit(true, [&] { store->toggleDayMark(id, store->now().addDays(-1)); });
    edit(false, [&] {
        TrevalinColors colors = store->config().colors;
        colors.today = QStringLiteral("#123456");
        store->setColors(colors);
    });
    qInfo("%s", qPrintable(reasons.join(QStringLiteral(" / "))));
    // The 12 000-character note and the day after it cannot fit in what is left.
    QVERIFY2(reasons.size() >= 2, qPrintable(reasons.join(QStringLiteral(" / "))));

    // Old or new, whole, and the old one still beside a new one.
    for (const auto &[path, before] :
        { std::pair { dataPath, dataBefore }, std::pair { configPath, configBefore } }) {
        const QByteArray bytes = StoreFixture::read(path);
        QVERIFY2(!bytes.isEmpty(), qPrintable(path));
        const bool reads
            = path == dataPath ? parseDataMarkdown(bytes).ok() : parseConfigurationMarkdown(bytes).ok();
        QVERIFY2(reads, qPrintable(path));
        if (bytes != before)
            QVERIFY(StoreFixture::read(backupPath(path)) == before);
    }
    QCOMPARE(store->document().projects.at(0).entries.value(dayKey(store->now())).comment.size(), 12000);
    QCOMPARE(store->config().colors.today, QStringLiteral("#123456"));

    // Room again: the next save writes everything held in memory.
    disk.makeRoom();
    store->errors().dismiss();
    store->renameProject(id, QStringLiteral("Reading, with room"));
    store->setColors(store->config().colors);
    QVERIFY2(!store->errors().message(), qPrintable(store->errors().message().value_or(QString())));
    QCOMPARE(parseDataMarkdown(StoreFixture::read(dataPath)).value(), store->document());
    QCOMPARE(parseConfigurationMarkdown(StoreFixture::read(configPath)).value(), store->config());
}

int main(int argc, char **argv)
{
    mountNamespaceProblem = enterPrivateMountNamespace();
    privateMountNamespace = mountNamespaceProblem.isEmpty();

    QCoreApplication application(argc, argv);
    FullDiskTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fulldisk.moc"
