// Hostile input from every side: damaged, huge, binary and deeply nested
// files, marker texts in every field, absurd numbers in the configuration, a
// remote catalog that is huge, slow or malformed, and a sync folder holding
// unsafe revisions, links that lead outside it and files that are not text.
// Each gets a clear error or a recovery, never a crash, a hang or a write
// outside the application's folders.
#include "copy/copycatalogcodec.h"
#include "copy/copytexts.h"
#include "copy/remotecopyrefresh.h"
#include "files/jsondecoder.h"
#include "files/saferecovery.h"
#include "model/daykeys.h"
#include "support/core/storefixture.h"
#include "support/manualtimers.h"
#include "sync/syncrecord.h"
#include "sync/trevalinsyncstate.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <limits>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Each test writes files into a StoreFixture's folders and snapshots the whole temporary tree with
// treeOf. It then starts a store and checks the store's state, its alert, the files it saved and a
// second snapshot, using changesOutside to find any path touched beyond the folders it allows.
// HostileServer plays the remote catalog on loopback and answers each connection through whatever
// callback the test sets. ManualTimers hold the fetch deadlines, so only the test decides when
// they fire. For filesThatAreNotFiles the store runs in a second copy of this executable: main
// sees this argument followed by a folder, calls startStoreIn instead of the test runner, and the
// parent checks the lines it prints.
const QString startStoreArgument = QStringLiteral("--start-store-in");

// Every file under a folder with a digest of its bytes (links as their target
// text), so a test can tell exactly what appeared or changed anywhere.
QHash<QString, QByteArray> treeOf(const QString &folder)
{
    QHash<QString, QByteArray> tree;
    // Hidden and system entries are included, so a dot file or a pipe, socket or link made
    // anywhere under the folder shows up; Subdirectories walks the whole tree below it.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Links are checked first, so a link is recorded by its target text and never read
        // through. A pipe or socket is not a regular file and falls to the size branch, so taking
        // a snapshot never opens one and never blocks on it. Regular files of 8 MiB or more are
        // recorded only by size, so a same-length rewrite of such a file is not seen here.
        if (info.isSymLink())
            tree.insert(path, "link:" + QFile::encodeName(info.symLinkTarget()));
        else if (info.isFile() && info.size() < 8 * 1024 * 1024)
            tree.insert(path, QCryptographicHash::hash(StoreFixture::read(path), QCryptographicHash::Sha256));
        else
            tree.insert(path, "size:" + QByteArray::number(info.size()));
    }
    return tree;
}

// Paths that appeared or changed outside the allowed folders.
QStringList changesOutside(const QHash<QString, QByteArray> &before, const QHash<QString, QByteArray> &after,
    const QStringList &allowed)
{
    QStringList changes;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // A path is inside a folder when it is the folder itself or starts with the folder and a
        // slash: with /t/app allowed, /t/app/a.md is inside but /t/appx/a.md is not. An empty
        // allowed list leaves every path outside.
        const bool inside = std::any_of(allowed.cbegin(), allowed.cend(), [&](const QString &folder) {
            return it.key() == folder || it.key().startsWith(folder + u'/');
        });
        // A path missing from before yields an empty value, which never equals a digest, a link
        // text or a size text, so new paths count as changes just as changed ones do.
        if (!inside && before.value(it.key()) != it.value())
            changes << it.key();
    }
    // Removals are reported whether or not they lie in an allowed folder.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            changes << it.key() + QStringLiteral(" (gone)");
    }
    return changes;
}

TrevalinDocument sampleDocument(const QString &projectName)
{
    // Each call makes a fresh project id, so tests keep the returned document to compare with what
    // the store later loads.
    TrackedProject project { QUuid::createUuid(), projectName, std::nullopt, {} };
    project.entries.insert(QStringLiteral("2026-12-12"),
        DayEntry { DayState { QStringLiteral("in-progress") }, {} });
    return TrevalinDocument { {}, { project } };
}

TrevalinConfig sampleConfiguration(const StoreFixture &fixture)
{
    // The cases without a backup compare against defaultConfiguration of this same path, which
    // differs from this value only in the onboarding flag.
    TrevalinConfig config = defaultConfiguration(fixture.dataPath());
    config.onboardingCompleted = true;
    return config;
}

// A data file whose JSON block holds `json` as it is.
QByteArray dataFileWithBlock(const QByteArray &json)
{
    // There is no configuration block and no escaping: the bytes sit between the data markers
    // exactly as given, so a test can place JSON there that the writer would never produce.
    return "# Trevalin\n\n<!-- TREVALIN_DATA_START\n" + json + "\nTREVALIN_DATA_END -->\n";
}

// The default configuration's text with one JSON member's value replaced as raw text.
QByteArray configurationWith(const StoreFixture &fixture, const QString &member, const QByteArray &rawValue)
{
    QString text = QString::fromUtf8(StoreFixture::render(sampleConfiguration(fixture)));
    // The first group captures the quoted member with its colon and space, and the second matches
    // a signed integer or a bracketed list with no nested bracket. For member pastDays and value
    // 7.5, "pastDays": N becomes "pastDays": 7.5. Q_ASSERT stops early when the member is missing
    // or has another kind of value.
    const QRegularExpression pattern(QStringLiteral("(\"%1\": )(-?[0-9]+|\\[[^\\]]*\\])").arg(member));
    Q_ASSERT(pattern.match(text).hasMatch());
    // \1 puts the captured key back, so only the value changes, at every place the pattern
    // matches.
    text.replace(pattern, QStringLiteral("\\1") + QString::fromUtf8(rawValue));
    return text.toUtf8();
}

// One HTTP server on loopback whose every connection is handed to `answer`.
class HostileServer final : public QObject
{
public:
    // Called once per connection, after the first read that holds the end of the request headers.
    // It must be set before any client connects, since calling an empty std::function throws.
    std::function<void(QTcpSocket *)> answer;
    // Counts connections answered, not requests: a socket answers only once, even if it sends
    // more.
    int answered = 0;
    int closed = 0; // connections the client ended or the server closed

    // No port is given, so the system picks a free one, which url reads back.
    bool start() { return m_server.listen(QHostAddress::LocalHost); }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/copy/en.json").arg(m_server.serverPort()));
    }

    HostileServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Parenting ties each socket's life to the server; timers that an answer creates
                // under a socket end with that socket.
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::disconnected, this, [this] { ++closed; });
                // Answer once the request has arrived.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The property marks a socket as answered so later reads on it are ignored; a
                    // blank line, \r\n\r\n, ends the HTTP request headers.
                    if (!socket->property("answered").toBool() && socket->readAll().contains("\r\n\r\n")) {
                        socket->setProperty("answered", true);
                        ++answered;
                        answer(socket);
                    }
                });
            }
        });
    }

private:
    QTcpServer m_server;
};

QByteArray headers(const QByteArray &extra = {})
{
    // The final \r\n ends the header section, so extra must be whole header lines, each ending in
    // \r\n. For example, headers("Content-Length: 0\r\n") is a complete response with an empty
    // body.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + extra + "\r\n";
}

// No reply is left under `owner`: the request was dropped and nothing more can arrive.
bool noReplyUnder(const QObject &owner)
{
    // findChildren searches recursively, so a reply parented to any descendant of owner also
    // counts.
    return owner.findChildren<QNetworkReply *>().isEmpty();
}

} // namespace

// Each slot with a _data partner runs once for each row added there and reads that row through
// QFETCH.
class HostileInputTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unreadableFilesAreArchivedAndRestored_data();
    void unreadableFilesAreArchivedAndRestored();
    void largeAndOddFilesLoad_data();
    void largeAndOddFilesLoad();
    void markerTextsInEveryField();
    void absurdConfigurationNumbers_data();
    void absurdConfigurationNumbers();
    void filesThatAreNotFiles_data();
    void filesThatAreNotFiles();
    void emptyInputsAreRefused();
    void hostileCatalogServers_data();
    void hostileCatalogServers();
    void slowCatalogNeverBlocksTheStore();
    void hostileSyncFolders_data();
    void hostileSyncFolders();
};

void HostileInputTest::unreadableFilesAreArchivedAndRestored_data()
{
    QTest::addColumn<bool>("dataFile"); // else the configuration file
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<bool>("withBackup");

    // Opens an array 100,000 times inside the data block and never closes one.
    const QByteArray deepArrays = dataFileWithBlock(QByteArray(100'000, '['));
    // 100,000 repeats of the five bytes {"a": make 500,000 bytes of objects that never close; they
    // are wrapped in the data block where the damage list is built.
    QByteArray deepObjects;
    for (int depth = 0; depth < 100'000; ++depth)
        deepObjects += "{\"a\":";
    const QByteArray png
        = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489");
    QByteArray binary(4096, '\0');
    // 131 is odd, so index * 131 + 7 modulo 256 visits every byte value once in each run of 256
    // indices: index 0 gives 7, index 1 gives 138 and index 2 gives 13. The 4096 bytes therefore
    // hold each value 16 times, zero included.
    for (qsizetype index = 0; index < binary.size(); ++index)
        binary[index] = char((index * 131 + 7) % 256);
    // 100 MiB of one letter with no marker anywhere, so the loader has to reject the whole file.
    const QByteArray hundredMegabytes(100 * 1024 * 1024, 'x');

    const struct
    {
        const char *name;
        QByteArray bytes;
    } damages[] = {
        { "100 MB without a block", hundredMegabytes },
        { "100k nested arrays", deepArrays },
        { "100k nested objects", dataFileWithBlock(deepObjects) },
        { "invalid UTF-8",
            dataFileWithBlock("{\"categories\": [], \"projects\": [{\"id\": \"\xff\xfe\"}]}") },
        { "raw NUL inside the JSON",
            dataFileWithBlock(QByteArray("{\"categories\": [], \"pro\0jects\": []}", 35)) },
        { "a picture", png },
        { "binary noise", binary },
        { "empty", QByteArray() },
        { "a start marker only", "<!-- TREVALIN_DATA_START <!-- TREVALIN_CONFIG_START {}" },
        { "the other file's block",
            "<!-- TREVALIN_CONFIG_START {} TREVALIN_CONFIG_END --> "
            "<!-- TREVALIN_DATA_START {} TREVALIN_DATA_END -->" },
    };
    // Two files, ten damages and two backup choices give 40 combinations; skipping the large case
    // without a backup leaves 38 rows.
    for (const bool dataFile : { true, false }) {
        for (const auto &damage : damages) {
            // The 100 MB case once per file is enough.
            for (const bool backup : { true, false }) {
                // Only the 100 MiB damage is over 1 MiB; the largest of the others, the nested
                // objects, is about half a megabyte.
                if (damage.bytes.size() > 1024 * 1024 && !backup)
                    continue;
                QTest::addRow("%s: %s, %s", dataFile ? "data" : "configuration", damage.name,
                    backup ? "good backup" : "no backup")
                    << dataFile << damage.bytes << backup;
            }
        }
    }
}

void HostileInputTest::unreadableFilesAreArchivedAndRestored()
{
    QFETCH(bool, dataFile);
    QFETCH(QByteArray, damaged);
    QFETCH(bool, withBackup);

    StoreFixture fixture;
    const TrevalinConfig config = sampleConfiguration(fixture);
    const TrevalinDocument document = sampleDocument(QStringLiteral("From the backup"));
    // Both files are first written good, and the data file is rendered with the configuration as
    // well. The file under test is then read back, so the backup holds exactly what the writer
    // produced.
    fixture.write(fixture.dataPath(), StoreFixture::render(document, config));
    fixture.write(fixture.configPath(), StoreFixture::render(config));
    const QString path = dataFile ? fixture.dataPath() : fixture.configPath();
    const QByteArray good = StoreFixture::read(path);
    fixture.write(path, damaged);
    // Without this backup the store has nothing to restore from and must start empty or from the
    // defaults.
    if (withBackup)
        fixture.write(backupPath(path), good);
    // Taken after every setup write, so the comparison counts only what the store does at start-up
    // and on the later edit.
    const auto before = treeOf(fixture.root.path());

    auto store = fixture.start();

    // The damaged bytes are archived untouched, never overwritten.
    const QStringList archives
        = QDir(fixture.appFolder()).entryList({ QStringLiteral("*corrupt-*") }, QDir::Files);
    QCOMPARE(archives.size(), 1);
    QVERIFY(StoreFixture::read(fixture.appFolder() + u'/' + archives.first()) == damaged);
    QCOMPARE(store->errors().title(), QStringLiteral("Data Recovered"));
    // The alert names the archive, so the user can find the bytes that were set aside.
    QVERIFY(store->errors().message() && store->errors().message()->contains(archives.first()));
    if (withBackup) {
        // The damaged file now holds the backup's bytes as they were, not a fresh rendering.
        QCOMPARE(StoreFixture::read(path), good);
        if (dataFile)
            QCOMPARE(store->document(), document);
        else
            QCOMPARE(store->config(), config);
    } else {
        // Nothing to restore: an empty history or the default settings, written anew.
        if (dataFile) {
            QVERIFY(store->document().projects.isEmpty());
            QVERIFY(fixture.documentOnDisk().projects.isEmpty());
        } else {
            QCOMPARE(store->config(), defaultConfiguration(fixture.dataPath()));
            QCOMPARE(fixture.configOnDisk(), store->config());
        }
    }
    // The store keeps working and saving.
    QVERIFY(store->addProject(QStringLiteral("Afterwards")));
    QVERIFY(!store->errors().message() || store->errors().title() == u"Data Recovered");
    QCOMPARE(fixture.documentOnDisk(), store->document());
    // Only the application folder may change; everything else under the fixture's root must stay
    // as it was.
    const QStringList outside = changesOutside(before, treeOf(fixture.root.path()), { fixture.appFolder() });
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u' ')));
}

void HostileInputTest::largeAndOddFilesLoad_data()
{
    QTest::addColumn<QByteArray>("prefix"); // Markdown before the block
    QTest::addColumn<QString>("note");      // a note in the JSON

    // Each row is 40 bytes, so 2,600,000 rows make 104,000,000 bytes, just under 100 MiB, that the
    // loader must pass over to reach the block.
    QTest::newRow("100 MB of tables before the block")
        << QByteArray("| 2026-01-01 | 1 | a row nobody reads |\n").repeated(2'600'000) << QString();
    // 104,857,600 characters that the store has to load and save inside the data block.
    QTest::newRow("a 100 MB note") << QByteArray() << QString(100 * 1024 * 1024, u'n');
    // The explicit length keeps the NUL bytes in the array; the byte-order mark opens the file.
    QTest::newRow("NUL bytes and a byte-order mark outside the block")
        << QByteArray("\xef\xbb\xbf# Trevalin\n\0\0\0 zero bytes\n", 27) << QString();
    // The note mixes U+0000, U+0001, U+001F, U+007F and U+2028; JSON requires the first three to
    // be escaped inside a string.
    QTest::newRow("escaped NUL and controls in a note")
        << QByteArray() << QStringLiteral("a") + QChar(0) + QStringLiteral("b\u0001\u001f\u007f\u2028c");
    // Each of these is a surrogate pair in a QString; U+10000 is the first code point past the
    // BMP.
    QTest::newRow("characters beyond the BMP")
        << QByteArray() << QStringLiteral("\U0001F3B8\U0001F600 \U00010000");
}

void HostileInputTest::largeAndOddFilesLoad()
{
    QFETCH(QByteArray, prefix);
    QFETCH(QString, note);

    StoreFixture fixture;
    const TrevalinConfig config = sampleConfiguration(fixture);
    TrevalinDocument document = sampleDocument(QStringLiteral("Large"));
    // Rows with an empty note keep the sample's single day entry.
    if (!note.isEmpty())
        document.projects[0].entries.insert(QStringLiteral("2026-12-13"), DayEntry { DayState {}, note });
    // The prefix goes before the rendered file, so the block itself is exactly what the writer
    // produces.
    fixture.write(fixture.dataPath(), prefix + StoreFixture::render(document, config));
    fixture.write(fixture.configPath(), StoreFixture::render(config));

    auto store = fixture.start();
    // A load error or a recovery fails here, with the alert text as the message.
    QVERIFY2(!store->errors().message(), qPrintable(store->errors().message().value_or(QString())));
    QCOMPARE(store->document(), document);
    QVERIFY(QDir(fixture.appFolder()).entryList({ QStringLiteral("*corrupt-*") }, QDir::Files).isEmpty());

    // A save writes it all back, and it reads back equal.
    store->toggleDayMark(document.projects[0].id, store->now());
    QVERIFY(!store->errors().message());
    QCOMPARE(fixture.documentOnDisk(), store->document());
}

void HostileInputTest::markerTextsInEveryField()
{
    // The text holds both block markers with JSON inside, a bare HTML comment, a table pipe, a
    // backslash and a carriage return with a line feed.
    const QString markers = QStringLiteral(
        "<!-- TREVALIN_DATA_START {\"categories\": []} TREVALIN_DATA_END --> "
        "<!-- TREVALIN_CONFIG_START {} TREVALIN_CONFIG_END --> <!-- --> | \\ \r\n");
    StoreFixture fixture;
    TrevalinConfig config = sampleConfiguration(fixture);
    // Every built-in status takes the text in its name, symbol and fill colour, and one more
    // status is added with it in every text field.
    for (TrevalinStatusDefinition &status : config.statuses) {
        status.name = markers;
        status.symbol = markers;
        status.fillColorHex = markers;
    }
    config.statuses.append(TrevalinStatusDefinition { markers, markers, StatusMeaning::complete,
        StatusSymbolSource::emoji, markers, markers, std::nullopt });
    fixture.write(fixture.configPath(), StoreFixture::render(config));

    auto store = fixture.start();
    QVERIFY(!store->errors().message());
    // The project name, the category name and colour, the note, the colours, the holidays and the
    // style colours all get the text below, and none of these edits may raise an alert.
    QVERIFY(store->addProject(markers));
    const QUuid id = store->document().projects.at(0).id;
    const std::optional<QUuid> category = store->addCategory(markers, CategoryColor { markers });
    QVERIFY(category);
    store->assignCategory(category, id);
    store->setNote(id, store->now(), markers);
    store->setDayMark(id, store->now().addDays(-1), DayMark::progress);
    TrevalinColors colors { markers, markers, markers, markers, markers };
    store->setColors(colors);
    TrevalinCalendarConfig calendar = store->config().calendar;
    // A holiday that is not a date sits next to a valid one, and both must survive a save and a
    // new start.
    calendar.holidayDates = { markers, QStringLiteral("2026-12-25") };
    calendar.weekdayStyle.colorHex = markers;
    calendar.holidayStyle.colorHex = markers;
    store->setCalendar(calendar);
    QVERIFY(!store->errors().message());

    // Each file holds its own block exactly once, and the other file's not at all.
    const QByteArray data = StoreFixture::read(fixture.dataPath());
    const QByteArray configuration = StoreFixture::read(fixture.configPath());
    QCOMPARE(data.count("<!-- TREVALIN_DATA_START"), 1);
    QCOMPARE(data.count("TREVALIN_DATA_END -->"), 1);
    QCOMPARE(data.count("<!-- TREVALIN_CONFIG_START"), 0);
    QCOMPARE(configuration.count("<!-- TREVALIN_CONFIG_START"), 1);
    QCOMPARE(configuration.count("TREVALIN_CONFIG_END -->"), 1);
    QCOMPARE(configuration.count("<!-- TREVALIN_DATA_START"), 0);
    // The HTML comment around each block opens once and closes once.
    QCOMPARE(data.count("<!--"), 1);
    QCOMPARE(data.count("-->"), 1);
    QCOMPARE(configuration.count("<!--"), 1);
    QCOMPARE(configuration.count("-->"), 1);

    // A new start reads exactly what was saved.
    const TrevalinDocument savedDocument = store->document();
    const TrevalinConfig savedConfig = store->config();
    // The first store is destroyed before the second starts, so the two never run on the same
    // folder at once.
    store.reset();
    auto again = fixture.start();
    QVERIFY(!again->errors().message());
    QCOMPARE(again->document(), savedDocument);
    QCOMPARE(again->config(), savedConfig);
}

void HostileInputTest::absurdConfigurationNumbers_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("readable");

    // The two ends of a signed 64-bit integer, 9223372036854775807 and -9223372036854775808; the
    // 20-digit value below lies past the upper one.
    const QByteArray largest = QByteArray::number(std::numeric_limits<qint64>::max());
    const QByteArray smallest = QByteArray::number(std::numeric_limits<qint64>::min());
    QTest::newRow("past days 10^18")
        << QStringLiteral("pastDays") << QByteArray("1000000000000000000") << true;
    QTest::newRow("future days at the limit") << QStringLiteral("futureDays") << largest << true;
    QTest::newRow("past days at the lower limit") << QStringLiteral("pastDays") << smallest << true;
    // Values far above and below the weekday range, zero, eight and the 64-bit maximum; after
    // loading, only weekdays from 1 to 7 may remain.
    QTest::newRow("weekdays 10^9 and worse")
        << QStringLiteral("visibleWeekdays") << QByteArray("[1000000000, -1000000000, 0, 8, " + largest + "]")
        << true;
    QTest::newRow("style revision at the limit") << QStringLiteral("styleRevision") << largest << true;
    QTest::newRow("style revision at the lower limit") << QStringLiteral("styleRevision") << smallest << true;
    // 1e18 is the first row's number in exponent form and is accepted; 7.5 is not a whole number
    // and, like the 20-digit value, makes the file unreadable.
    QTest::newRow("past days written 1e18") << QStringLiteral("pastDays") << QByteArray("1e18") << true;
    QTest::newRow("past days beyond 64 bits")
        << QStringLiteral("pastDays") << QByteArray("99999999999999999999") << false;
    QTest::newRow("past days a fraction") << QStringLiteral("pastDays") << QByteArray("7.5") << false;
    // "3, " is three bytes, so the list text is 30,003 bytes here and 300,003 bytes in the next
    // row; only the larger one is refused.
    QTest::newRow("10^4 weekdays")
        << QStringLiteral("visibleWeekdays") << QByteArray("[" + QByteArray("3, ").repeated(10'000) + "4]")
        << true;
    // Numbers take ten times their bytes once parsed: past the file's share of memory.
    QTest::newRow("10^5 weekdays")
        << QStringLiteral("visibleWeekdays") << QByteArray("[" + QByteArray("3, ").repeated(100'000) + "4]")
        << false;
}

void HostileInputTest::absurdConfigurationNumbers()
{
    QFETCH(QString, member);
    QFETCH(QByteArray, value);
    QFETCH(bool, readable);

    StoreFixture fixture;
    const TrevalinDocument document = sampleDocument(QStringLiteral("Calendar"));
    // The data file is rendered with the untouched configuration, so only the configuration file
    // carries the bad value.
    fixture.write(fixture.dataPath(), StoreFixture::render(document, sampleConfiguration(fixture)));
    fixture.write(fixture.configPath(), configurationWith(fixture, member, value));

    // Times start-up and the save together; the time is only printed, never checked.
    QElapsedTimer clock;
    clock.start();
    auto store = fixture.start();
    if (readable) {
        QVERIFY2(!store->errors().message(), qPrintable(store->errors().message().value_or(QString())));
    } else {
        // Refused as a whole: archived, and the settings start from the defaults.
        QCOMPARE(store->errors().title(), QStringLiteral("Data Recovered"));
        QCOMPARE(QDir(fixture.appFolder()).entryList({ QStringLiteral("*corrupt-*") }, QDir::Files).size(),
            1);
    }
    // Damage to the configuration alone must leave the loaded document as written.
    QCOMPARE(store->document(), document);

    // The window the matrix draws stays bounded and shows at least a day.
    const QList<QDateTime> dates = store->visibleDates(store->now());
    QVERIFY(!dates.isEmpty());
    // Even with 10^18 past days, the window may hold at most maximumCalendarWindowDays on each
    // side plus one day; the title and a non-negative streak must still come out.
    QVERIFY(dates.size() <= 2 * maximumCalendarWindowDays + 1);
    QVERIFY(!store->windowTitle().isEmpty());
    QVERIFY(store->streakLength(store->document().projects.at(0), store->now()) >= 0);
    const TrevalinCalendarConfig &calendar = store->config().calendar;
    // Whatever the file held, both day counts end up non-negative, every weekday lies from 1 to 7,
    // and the style revision is set and at least 2.
    QVERIFY(calendar.pastDays >= 0 && calendar.futureDays >= 0);
    QVERIFY(std::all_of(calendar.visibleWeekdays.cbegin(), calendar.visibleWeekdays.cend(),
        [](qint64 weekday) { return weekday >= 1 && weekday <= 7; }));
    QVERIFY(store->config().styleRevision && *store->config().styleRevision >= 2);

    // Whatever was repaired is saved and reads back as it is in memory.
    store->setColors(store->config().colors);
    QVERIFY(!store->errors().message() || store->errors().title() == u"Data Recovered");
    QCOMPARE(fixture.configOnDisk(), store->config());
    qInfo("started and saved in %lld ms", qint64(clock.elapsed()));
}

void HostileInputTest::filesThatAreNotFiles_data()
{
    QTest::addColumn<bool>("dataFile");
    QTest::addColumn<QString>("kind");
    // Two files and five kinds of entry make ten rows.
    for (const bool dataFile : { true, false }) {
        for (const QString &kind :
            { QStringLiteral("pipe"), QStringLiteral("folder"), QStringLiteral("link to a folder"),
                QStringLiteral("link to a file"), QStringLiteral("socket") })
            QTest::addRow("%s as a %s", dataFile ? "data file" : "configuration", qPrintable(kind))
                << dataFile << kind;
    }
}

// A pipe under a file's name would block a plain open() until someone writes
// to it; a folder (the home folder, say) must never be moved aside. Anything
// but a regular file is a load error: nothing on disk changes, not at start-up
// and not by the edit after it. The store runs in a child process, so a hang
// shows as a timeout instead of stopping the test run.
void HostileInputTest::filesThatAreNotFiles()
{
    QFETCH(bool, dataFile);
    QFETCH(QString, kind);

    StoreFixture fixture;
    const TrevalinConfig config = sampleConfiguration(fixture);
    const TrevalinDocument document = sampleDocument(QStringLiteral("Kept"));
    fixture.write(fixture.dataPath(), StoreFixture::render(document, config));
    fixture.write(fixture.configPath(), StoreFixture::render(config));
    const QString path = dataFile ? fixture.dataPath() : fixture.configPath();
    const QByteArray good = StoreFixture::read(path);
    // A good backup stays next to the odd entry; the output must still never say Data Recovered,
    // so the entry is not treated as damage.
    fixture.write(backupPath(path), good);
    // The real file is removed so that the odd entry can take its exact path.
    QVERIFY(QFile::remove(path));
    const QString elsewhere = fixture.root.path() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    // Lies outside the application folder, and the link cases point at it or its folder, so any
    // write through a link changes it and shows in the snapshots.
    fixture.write(elsewhere + QStringLiteral("/own.txt"), "the user's own file");
    // Stays -1 unless a socket is made; it is closed only after the child ends, so the socket
    // stays bound while the store looks at it.
    int socketDescriptor = -1;
    if (kind == u"pipe") {
        // With no writer, opening this pipe for reading blocks, which is the hang the child
        // process guards against.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
        fixture.write(path + QStringLiteral("/inside.txt"), "a file in the folder");
    } else if (kind == u"link to a folder") {
        QVERIFY(QFile::link(elsewhere, path));
    } else if (kind == u"link to a file") {
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/own.txt"), path));
    } else {
        socketDescriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The zeroed address keeps a terminating NUL only when the name is shorter than sun_path.
        QVERIFY(size_t(name.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        // bind creates the socket's entry on disk at path.
        QCOMPARE(::bind(socketDescriptor, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    }
    // Not const: the entries the edit may save are removed from it below.
    auto before = treeOf(fixture.root.path());

    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child is this same executable; main sees the argument and runs startStoreIn on the
    // application folder.
    child.start(QCoreApplication::applicationFilePath(), { startStoreArgument, fixture.appFolder() });
    QVERIFY(child.waitForStarted());
    // Ten seconds of wall time; a child still running is killed and waited for, so no process
    // outlives the test.
    const bool finished = child.waitForFinished(10'000);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    if (socketDescriptor >= 0)
        ::close(socketDescriptor);
    QVERIFY2(finished, qPrintable(QStringLiteral("start-up hangs on a %1 at %2").arg(kind, path)));
    const QByteArray output = child.readAll();
    // startStoreIn always returns 0, so this catches a crash or other abnormal end, with the
    // child's output as the message.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    // The alert names the path and says nothing was changed, at start and after an edit.
    QVERIFY2(output.contains("Trevalin did not open “" + QFile::encodeName(path) + "”"), output.constData());
    QVERIFY2(output.contains("Nothing was changed on disk"), output.constData());
    QVERIFY2(output.contains("after an edit: Save Failed: Trevalin did not open"), output.constData());
    QVERIFY2(!output.contains("Data Recovered"), output.constData());
    // Only the other file (and its backup) is saved by the edit.
    const QString other = dataFile ? fixture.configPath() : fixture.dataPath();
    auto after = treeOf(fixture.root.path());
    // The other file and its backup may be written by the edit, so both snapshots drop them before
    // the comparison.
    for (const QString &saved : { other, backupPath(other) }) {
        before.remove(saved);
        after.remove(saved);
    }
    // Equal key counts catch an entry that vanished or appeared; with no allowed folder,
    // changesOutside then flags any other difference anywhere in the tree.
    QCOMPARE(after.keys().size(), before.keys().size());
    const QStringList changed = changesOutside(before, after, {});
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u' ')));
}

// An empty answer arrives as a null view; simdjson copies from the pointer,
// so both decoders refuse it before (found by the sanitizer run).
void HostileInputTest::emptyInputsAreRefused()
{
    // A null view, a null array and an empty but non-null array are three distinct empty inputs,
    // and each must be refused.
    QVERIFY(!decodeCopyCatalog(QByteArrayView()));
    QVERIFY(!decodeCopyCatalog(QByteArray()));
    QVERIFY(!decodeCopyCatalog(QByteArray("")));
    JsonDecoder decoder;
    // Besides refusing, the decoder has to say in English that the input was empty.
    QVERIFY(!decoder.parseWithinShare(QByteArrayView(), 0, 0, 0, false));
    QVERIFY2(decoder.error().inEnglish().contains(QStringLiteral("empty")),
        qPrintable(decoder.error().inEnglish()));
    // The Markdown parsers for both files must refuse a null view too.
    QVERIFY(!parseDataMarkdown(QByteArrayView()));
    QVERIFY(!parseConfigurationMarkdown(QByteArrayView()));
}

void HostileInputTest::hostileCatalogServers_data()
{
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<bool>("merged");
    QTest::addColumn<bool>("onlyTheDeadlineEndsIt");
    // These seven end by themselves and fall back to the built-in catalog; the slow drip ends only
    // at the deadline, and many texts is the one answer that merges.
    for (const char *behaviour : { "empty body", "100 MB without length", "length larger than the body",
             "deeply nested", "not UTF-8", "decompression bomb", "redirect loop" })
        QTest::newRow(behaviour) << QString::fromLatin1(behaviour) << false << false;
    QTest::newRow("slow drip") << QStringLiteral("slow drip") << false << true;
    QTest::newRow("20k texts under the cap") << QStringLiteral("many texts") << true << false;
}

void HostileInputTest::hostileCatalogServers()
{
    QFETCH(QString, behaviour);
    QFETCH(bool, merged);
    QFETCH(bool, onlyTheDeadlineEndsIt);

    HostileServer server;
    int connections = 0;
    // Captures behaviour and connections by reference; it runs inside the event loop that the QTRY
    // macros below spin.
    server.answer = [&](QTcpSocket *socket) {
        ++connections;
        if (behaviour == u"empty body") {
            socket->write(headers("Content-Length: 0\r\n"));
        } else if (behaviour == u"slow drip") {
            // Never silent long enough for an inactivity timeout; only the overall deadline ends it.
            socket->write(headers("Content-Length: 100000\r\n") + "{");
            // At one space every 20 ms, the promised 100,000 bytes would take over half an hour to
            // arrive.
            auto *drip = new QTimer(socket);
            QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
            drip->start(20);
        } else if (behaviour == u"100 MB without length") {
            // With no length and Connection: close, the body ends only when the server closes the
            // connection.
            socket->write(headers("Connection: close\r\n"));
            auto *pump = new QTimer(socket);
            // Shared storage, so every timer call adds to the same running total.
            auto sent = std::make_shared<qint64>(0);
            QObject::connect(pump, &QTimer::timeout, socket, [socket, sent, pump] {
                // Stops once the client has left or 100 MiB has been queued, then closes from the
                // server's side.
                if (socket->state() != QAbstractSocket::ConnectedState || *sent >= 100 * 1024 * 1024) {
                    pump->stop();
                    socket->disconnectFromHost();
                    return;
                }
                // Writes 1 MiB only while less than 4 MiB waits to be sent, so the server's own
                // memory stays bounded when the client reads slowly or stops.
                if (socket->bytesToWrite() < 4 * 1024 * 1024) {
                    socket->write(QByteArray(1024 * 1024, ' '));
                    *sent += 1024 * 1024;
                }
            });
            pump->start(1);
        } else if (behaviour == u"length larger than the body") {
            // Promises 999,999 bytes, sends 13 and closes, so the reply ends short of its stated
            // length.
            socket->write(headers("Content-Length: 999999\r\n") + "{\"version\": 9");
            socket->disconnectFromHost();
        } else if (behaviour == u"deeply nested") {
            // 500,000 opening brackets with a correct length: the body arrives whole, so only the
            // decoder can refuse it.
            const QByteArray body = QByteArray(500'000, '[');
            socket->write(headers("Content-Length: " + QByteArray::number(body.size()) + "\r\n") + body);
        } else if (behaviour == u"not UTF-8") {
            // A raw 0xff 0xfe pair inside a string value makes the body invalid UTF-8 while the
            // JSON shape stays intact.
            const QByteArray body
                = R"({"version": 9, "locale": "en", "strings": {"error.save.title": "Sa)"
                  "\xff\xfe"
                  R"(ve"}, "onboardingGraphics": {}})";
            socket->write(headers("Content-Length: " + QByteArray::number(body.size()) + "\r\n") + body);
        } else if (behaviour == u"decompression bomb") {
            // 200 MB of spaces in a little over 200 KB.
            const QByteArray body = qCompress(QByteArray(200 * 1024 * 1024, ' '), 9).mid(4);
            socket->write(
                headers("Content-Encoding: deflate\r\nContent-Length: " + QByteArray::number(body.size())
                    + "\r\n")
                + body);
        } else if (behaviour == u"redirect loop") {
            // Each on a new connection: one kept open would wait for an answer this server never gives.
            socket->write(
                "HTTP/1.1 302 Found\r\nLocation: /copy/en.json?again\r\nContent-Length: 0\r\n"
                "Connection: close\r\n\r\n");
            socket->disconnectFromHost();
        } else if (behaviour == u"many texts") {
            QByteArray strings;
            // Keys key.0 to key.19999, each with the value text; a comma goes before every entry
            // but the first.
            for (int index = 0; index < 20'000; ++index)
                strings
                    += (index ? "," : "") + QByteArray("\"key.") + QByteArray::number(index) + "\": \"text\"";
            // Version 99 marks the merged result; the test expects all 20,000 keys added to the
            // built-in ones.
            const QByteArray body = "{\"version\": 99, \"locale\": \"en\", \"strings\": {" + strings
                + "}, \"onboardingGraphics\": {}}";
            socket->write(headers("Content-Length: " + QByteArray::number(body.size()) + "\r\n") + body);
        }
    };
    QVERIFY(server.start());

    QNetworkAccessManager network;
    QObject context;
    // Manual timers never advance on their own, so the 1500 ms deadline passed below fires only
    // when the test calls advance.
    ManualTimers timers;
    int calls = 0;
    TrevalinCopyCatalog result;
    QElapsedTimer clock;
    clock.start();
    // The built-in catalog is what the fetch falls back to or merges into; the callback counts its
    // calls and keeps the last catalog.
    fetchRemoteCopyCatalog(
        builtInCopyCatalog(), server.url(), &network, &context,
        [&](const TrevalinCopyCatalog &catalog) {
            ++calls;
            result = catalog;
        },
        1500ms, timers);
    // For the slow drip the test waits until the server has answered and flushes pending events,
    // checks that no result came early, then fires the deadline by hand.
    if (onlyTheDeadlineEndsIt) {
        QTRY_VERIFY(server.answered >= 1);
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
        timers.advance(1500ms);
    }
    // The others end by themselves: their time never reaches the deadline.
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20'000);
    // Real time, not the manual clock: each case must settle within 10 seconds.
    QVERIFY2(clock.elapsed() < 10'000, qPrintable(QString::number(clock.elapsed())));
    if (merged) {
        QCOMPARE(result.version, 99);
        QCOMPARE(result.strings.size(), builtInCopyCatalog().strings.size() + 20'000);
    } else {
        // Every refused answer leaves the result equal to the built-in catalog.
        QCOMPARE(result, builtInCopyCatalog());
    }
    QVERIFY(connections >= 1);
    if (behaviour == u"redirect loop")
        QVERIFY2(connections > 1, "the redirects were not followed"); // followed until Qt's limit ends them
    // Once no reply is left, firing the deadline again and flushing events must not bring a second
    // call.
    QTRY_VERIFY(noReplyUnder(network));
    timers.advance(1500ms);
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);
}

void HostileInputTest::slowCatalogNeverBlocksTheStore()
{
    HostileServer server;
    server.answer = [](QTcpSocket *socket) {
        // Headers with a length but no body yet; the drip then sends a space every 20 ms, so the
        // connection never goes quiet.
        socket->write(headers("Content-Length: 100000\r\n"));
        auto *drip = new QTimer(socket);
        QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
        drip->start(20);
    };
    QVERIFY(server.start());
    StoreFixture fixture;
    auto timers = std::make_shared<ManualTimers>();
    // The store's fetch deadline runs on these manual timers, so the test moves it in exact steps.
    fixture.timers = timers;
    // Points the store's catalog fetch at this server.
    fixture.appInfo->info.insert(QStringLiteral("TrevalinCopyURL"), server.url().toString());
    auto store = fixture.start();
    // Records every change of texts; a catalog that never completes must cause none.
    QSignalSpy copies(&store->texts(), &CopyTexts::copyChanged);
    QTRY_COMPARE(server.answered, 1);

    // Edits go on while the catalog trickles in.
    QVERIFY(store->addProject(QStringLiteral("Meanwhile")));
    // A project added while the fetch is pending is saved at once.
    QCOMPARE(fixture.documentOnDisk(), store->document());
    const std::chrono::milliseconds timeout = fixture.environment().copyRefreshTimeout;
    // One millisecond short of the deadline: the reply is still alive under the store, the server
    // has seen no close, and the deadline is the only active timer.
    timers->advance(timeout - 1ms);
    QCoreApplication::processEvents();
    QVERIFY(!noReplyUnder(*store));
    QCOMPARE(server.closed, 0);
    QCOMPARE(timers->activeCount(), 1);

    // The fetch gives up by itself at its deadline: the request is dropped and
    // the store keeps its texts and its data.
    timers->advance(1ms);
    QTRY_VERIFY(noReplyUnder(*store));
    QTRY_COMPARE(server.closed, 1);
    // No timer is left, no change of texts was signalled, and error.save.title keeps its built-in
    // text.
    QCOMPARE(timers->activeCount(), 0);
    QCOMPARE(copies.size(), 0);
    QCOMPARE(store->texts().text(QStringLiteral("error.save.title")), QStringLiteral("Save Failed"));
    QCOMPARE(store->document().projects.size(), 1);
    QCOMPARE(fixture.documentOnDisk(), store->document());
    // Still one answered connection: the store did not try again after giving up.
    QCOMPARE(server.answered, 1);
}

void HostileInputTest::hostileSyncFolders_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<TrevalinSyncState::Case>("state");
    QTest::addColumn<QString>("detail");

    using Case = TrevalinSyncState::Case;
    QTest::newRow("log linked outside") << QStringLiteral("link log") << Case::synced << QString();
    QTest::newRow("computer folder linked outside")
        << QStringLiteral("link computer") << Case::synced << QString();
    // Only linking the Trevalin folder itself out of the sync folder fails the sync; the other
    // links leave it in the synced state.
    QTest::newRow("Trevalin folder linked outside")
        << QStringLiteral("link root") << Case::failed << QString();
    QTest::newRow("old layout linked outside")
        << QStringLiteral("link old layout") << Case::synced << QString();
    QTest::newRow("old data file linked outside")
        << QStringLiteral("link old data") << Case::synced << QString();
    QTest::newRow("log is a picture") << QStringLiteral("picture") << Case::synced << QString();
    QTest::newRow("log is a pipe") << QStringLiteral("pipe") << Case::synced << QString();
    QTest::newRow("log is a folder") << QStringLiteral("folder") << Case::synced << QString();
    // The failure's text must name the log file it is about.
    QTest::newRow("log of 300 MB") << QStringLiteral(
        "huge") << Case::failed << QStringLiteral("changes.jsonl");
    // The lines after these name this computer's project: it asks before anything is replaced.
    QTest::newRow("deeply nested line")
        << QStringLiteral("nested") << Case::conflict << QStringLiteral("sync.detail.join");
    // Each of these is refused before it reaches the merge, and the status counts them.
    QTest::newRow("fields that name nothing of ours")
        << QStringLiteral("bad fields") << Case::synced << QStringLiteral("4 refused");
}

void HostileInputTest::hostileSyncFolders()
{
    QFETCH(QString, setup);
    QFETCH(TrevalinSyncState::Case, state);
    QFETCH(QString, detail);

    // This computer has its own projects; the folder is new to it.
    StoreFixture fixture;
    const QString sync = fixture.root.path() + QStringLiteral("/sync");
    const QString outside = fixture.root.path() + QStringLiteral("/outside");
    // Another computer's folder inside the sync folder's Trevalin folder; most setups put their
    // hostile entry here.
    const QString other = sync + QStringLiteral("/Trevalin/other");
    // The sync folder is given through the defaults the store reads at start-up.
    fixture.defaults->setValue(QStringLiteral("TrevalinSyncFolder"), sync);
    const TrevalinConfig config = sampleConfiguration(fixture);
    const TrevalinDocument local = sampleDocument(QStringLiteral("Local"));
    fixture.write(fixture.dataPath(), StoreFixture::render(local, config));
    fixture.write(fixture.configPath(), StoreFixture::render(config));

    // What another computer, or someone with access to the folder, left there.
    const QByteArray victim = StoreFixture::render(sampleDocument(QStringLiteral("Victim")), config);
    const QString project = QStringLiteral("project/") + uuidText(local.projects[0].id);
    // A record renaming this computer's project to Victim, stamped with the current clock by a
    // computer called other; if any setup let it through, the local name would change.
    const QByteArray victimLog = encodeSyncRecord(SyncRecord { project + QStringLiteral("/name"),
        QStringLiteral("Victim"),
        HlcStamp { fixture.clock->nowMSecsSinceEpoch(), 0, QStringLiteral("other") }, {} });
    // The files the links lead to; both must stay byte for byte as written.
    fixture.write(outside + QStringLiteral("/victim.md"), victim);
    fixture.write(outside + QStringLiteral("/changes.jsonl"), victimLog);
    QVERIFY(QDir().mkpath(sync));

    if (setup == u"link log") {
        QVERIFY(QDir().mkpath(other));
        QVERIFY(QFile::link(outside + QStringLiteral("/changes.jsonl"),
            other + QStringLiteral("/changes.jsonl")));
    } else if (setup == u"link computer") {
        QVERIFY(QDir().mkpath(sync + QStringLiteral("/Trevalin")));
        QVERIFY(QFile::link(outside, other));
    } else if (setup == u"link root") {
        QVERIFY(QFile::link(outside, sync + QStringLiteral("/Trevalin")));
    } else if (setup == u"link old layout") {
        QVERIFY(QFile::link(outside, sync + QStringLiteral("/Documents")));
    } else if (setup == u"link old data") {
        QVERIFY(QDir().mkpath(sync + QStringLiteral("/Documents/Trevalin")));
        QVERIFY(QFile::link(outside + QStringLiteral("/victim.md"),
            sync + QStringLiteral("/Documents/Trevalin/Trevalin.md")));
    } else if (setup == u"picture") {
        fixture.write(other + QStringLiteral("/changes.jsonl"),
            QByteArray::fromHex("89504e470d0a1a0aff00fe0a0a"));
    } else if (setup == u"pipe") {
        QVERIFY(QDir().mkpath(other));
        QCOMPARE(::mkfifo(QFile::encodeName(other + QStringLiteral("/changes.jsonl")).constData(), 0600), 0);
    } else if (setup == u"folder") {
        QVERIFY(QDir().mkpath(other + QStringLiteral("/changes.jsonl")));
    } else if (setup == u"huge") {
        QVERIFY(QDir().mkpath(other));
        QFile huge(other + QStringLiteral("/changes.jsonl"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(300LL * 1024 * 1024)); // sparse: costs no disk
    } else if (setup == u"nested") {
        // 200,000 opening brackets on the first line, then the renaming record on the next.
        fixture.write(other + QStringLiteral("/changes.jsonl"),
            "{\"field\":" + QByteArray(200'000, '[') + "\n" + victimLog);
    } else if (setup == u"bad fields") {
        QByteArray log;
        // Four records: a day path that climbs out with .., an id that is not a uuid, a category
        // no one has, and a day that is not a valid date.
        for (const QString &field :
            { project + QStringLiteral("/day/../../x/state"), QStringLiteral("project/not-a-uuid/name"),
                QStringLiteral("category/") + uuidText(QUuid::createUuid()) + QStringLiteral("/position"),
                project + QStringLiteral("/day/2026-13-45/note") })
            log += encodeSyncRecord(
                SyncRecord { field, QStringLiteral("x"), HlcStamp { 5, 0, QStringLiteral("other") }, {} });
        fixture.write(other + QStringLiteral("/changes.jsonl"), log);
    }
    // Taken after all setup, so only what the store writes counts.
    const auto before = treeOf(fixture.root.path());

    TrevalinStoreEnvironment environment = fixture.environment();
    // Short retry and discovery delays let the store reach its final state well within the
    // ten-second wait.
    environment.syncRetryDelays = { 20ms, 20ms };
    environment.syncDiscoveryDelays = { 30ms, 30ms };
    // Built directly rather than through fixture.start, so the changed environment applies.
    auto store = std::make_unique<TrevalinStore>(std::nullopt, std::nullopt, true, environment);
    QTRY_VERIFY_WITH_TIMEOUT(store->sync().state().kind() == state, 10'000);
    if (!detail.isEmpty()) {
        // A failure's text is rendered from its error; other states carry a copy key.
        const TrevalinSyncState &reached = store->sync().state();
        const QString shown = reached.error() ? store->texts().text(*reached.error()) : reached.text();
        QVERIFY2(shown.contains(detail), qPrintable(shown));
    }
    // A local edit is written, or tried, through whatever is there.
    store->setNote(local.projects[0].id, store->now(), QStringLiteral("edited after connecting"));
    // The checks below run right after this request, without waiting for the sync to finish.
    store->sync().requestSyncNow();

    // The local state is this computer's: nothing remote replaced it.
    QCOMPARE(store->document().projects.size(), 1);
    QCOMPARE(store->document().projects[0].name, QStringLiteral("Local"));
    QCOMPARE(fixture.documentOnDisk(), store->document());
    // Nothing was written outside the application folder and the sync folder,
    // and nothing behind a link that leads out of the sync folder.
    const QStringList changes
        = changesOutside(before, treeOf(fixture.root.path()), { fixture.appFolder(), sync });
    QVERIFY2(changes.isEmpty(), qPrintable(changes.join(u' ')));
    QCOMPARE(StoreFixture::read(outside + QStringLiteral("/victim.md")), victim);
    QCOMPARE(StoreFixture::read(outside + QStringLiteral("/changes.jsonl")), victimLog);
    // Only the two files written there, so nothing new appeared outside either.
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);
}

// The child of filesThatAreNotFiles: starts a store on the folder, prints
// what it would show, and ends.
static int startStoreIn(const QString &folder)
{
    TrevalinStoreEnvironment environment;
    environment.applicationFolder = folder;
    // The home folder is the application folder too, so the child writes nowhere else in the
    // test's tree.
    environment.homeFolder = folder;
    auto appInfo = std::make_shared<StaticAppInfo>();
    // A loopback address, so the catalog fetch never leaves the machine.
    appInfo->info.insert(QStringLiteral("TrevalinCopyURL"),
        QStringLiteral("http://127.0.0.1:9/copy/en.json"));
    environment.appInfo = appInfo;
    TrevalinStore store(std::nullopt, std::nullopt, true, environment);
    // Prints the start-up alert as title and message, with nothing after the colon when there is
    // no message.
    std::printf("%s: %s\n", qPrintable(store.errors().title()),
        qPrintable(store.errors().message().value_or(QString())));
    // One edit saves both files.
    store.errors().dismiss();
    (void)store.addCategory(QStringLiteral("Errands"), CategoryColor { QStringLiteral("teal") });
    std::printf("after an edit: %s: %s\n", qPrintable(store.errors().title()),
        qPrintable(store.errors().message().value_or(QString())));
    // Always 0, so the parent judges the child by its printed lines and by how the process ended.
    return 0;
}

int main(int argc, char **argv)
{
    // Created first in both modes, so both the child's store and the tests have an application
    // object.
    QCoreApplication application(argc, argv);
    // Exactly two arguments after the program name, the first matching startStoreArgument, switch
    // to child mode; any other command line goes to the test runner.
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == startStoreArgument)
        return startStoreIn(QString::fromLocal8Bit(argv[2]));
    HostileInputTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostileinput.moc"
