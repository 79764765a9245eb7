// Reading files out of a zip that came from outside: only the files asked
// for, names taken as names, a size cap counted on what really unpacks, and a
// clear error instead of a crash for a damaged archive.
#include "files/ziparchive.h"
#include "support/zipbuilder.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Files = QList<std::pair<QString, QByteArray>>;
using Contents = QHash<QString, QByteArray>;

class TestZipArchive final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheFilesAskedFor_data();
    void readsTheFilesAskedFor();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();
};

void TestZipArchive::readsTheFilesAskedFor_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<Contents>("expected");

    const QByteArray habits = "Position,Name\n001,Read\n";
    const QByteArray marks = "Date,Value,Notes\n2026-12-14,YES_MANUAL,\n";
    QTest::newRow("csv files only, folders skipped")
        << Files { { u"Habits.csv"_s, habits }, { u"001 Read/"_s, {} },
               { u"001 Read/Checkmarks.csv"_s, marks }, { u"001 Read/Scores.png"_s, "\x89PNG" } }
        << ZipArchive::defaultByteLimit
        << Contents { { u"Habits.csv"_s, habits }, { u"001 Read/Checkmarks.csv"_s, marks } };
    // Nothing is unpacked to disk, so a climbing name is just a name.
    QTest::newRow("climbing name stays a name") << Files {
        { u"../../Habits.csv"_s, habits }
    } << ZipArchive::defaultByteLimit << Contents { { u"../../Habits.csv"_s, habits } };
    QTest::newRow("non-ASCII names") << Files {
        { u"003 Café/Checkmarks.csv"_s, marks }
    } << ZipArchive::defaultByteLimit << Contents { { u"003 Café/Checkmarks.csv"_s, marks } };
    QTest::newRow("empty archive") << Files {} << ZipArchive::defaultByteLimit << Contents {};
    QTest::newRow("exactly at the limit") << Files {
        { u"a.csv"_s, QByteArray(4096, 'a') }
    } << qint64(4096) << Contents { { u"a.csv"_s, QByteArray(4096, 'a') } };
    // What is not asked for does not count towards the limit.
    QTest::newRow("large files not asked for") << Files { { u"big.bin"_s, QByteArray(100000, 'b') },
        { u"a.csv"_s, "x" } } << qint64(10) << Contents { { u"a.csv"_s, "x" } };
}

void TestZipArchive::readsTheFilesAskedFor()
{
    QFETCH(Files, files);
    QFETCH(qint64, limit);
    QFETCH(Contents, expected);

    const QByteArray archive = zipOf(files);
    QVERIFY(ZipArchive::looksLikeZip(archive));
    const TrevalinResult<Contents> read = ZipArchive::readFiles(
        archive, [](const QString &path) { return path.endsWith(u".csv"_s); }, limit);
    QVERIFY2(read.ok(), read.ok() ? "" : qPrintable(read.error().description));
    QCOMPARE(read.value(), expected);
}

void TestZipArchive::refusesWhatItCannotRead_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("error");

    const QByteArray two
        = zipOf({ { u"a.csv"_s, QByteArray(3000, 'a') }, { u"b.csv"_s, QByteArray(3000, 'b') } });
    // Together past the limit, each below it: the cap counts every file taken.
    QTest::newRow("files together past the limit")
        << two << qint64(5000)
        << u"The zip archive unpacks to more than 0 MB; unpack it and choose its Habits.csv."_s;
    // Highly compressible: 64 MB of zeros in a small archive.
    QTest::newRow("small archive, huge content")
        << zipOf({ { u"zeros.csv"_s, QByteArray(64 * 1024 * 1024, '\0') } }) << qint64(32 * 1024 * 1024)
        << u"The zip archive unpacks to more than 32 MB; unpack it and choose its Habits.csv."_s;
    QTest::newRow("cut short") << two.left(two.size() / 2) << ZipArchive::defaultByteLimit << QString();
    // The first file's packed bytes, just past its 35-byte header.
    QByteArray scrambled = two;
    for (qsizetype i = 36; i < 60; ++i)
        scrambled[i] = char(scrambled[i] ^ 0x5a);
    QTest::newRow("packed bytes scrambled") << scrambled << ZipArchive::defaultByteLimit << QString();
    QTest::newRow("only a signature")
        << QByteArray("PK\x03\x04", 4) << ZipArchive::defaultByteLimit << QString();
}

void TestZipArchive::refusesWhatItCannotRead()
{
    QFETCH(QByteArray, archive);
    QFETCH(qint64, limit);
    QFETCH(QString, error);

    const TrevalinResult<Contents> read = ZipArchive::readFiles(
        archive, [](const QString &) { return true; }, limit);
    QVERIFY(!read.ok());
    if (error.isEmpty())
        QVERIFY2(read.error().description.startsWith(u"The zip archive cannot be read: "_s),
            qPrintable(read.error().description));
    else
        QCOMPARE(read.error().description, error);
}

QTEST_GUILESS_MAIN(TestZipArchive)
#include "tst_ziparchive.moc"
