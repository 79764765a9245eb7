// The change journal: its records, reading up to damage, keeping what does
// not read, rotation, and replaying field changes onto a state.
#include "sync/changejournal.h"

#include "config/trevalinconfig.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Segment files are named by a ten-digit zero-padded number; the tests expect the first two
// segments under these names.
const QString segmentOne = QStringLiteral("0000000001.jsonl");
const QString segmentTwo = QStringLiteral("0000000002.jsonl");

// One change per record, marking day n of December 2026 as in progress; n is padded to two digits,
// e.g. 7 gives 2026-12-07, so each record's field shows which n made it.
QList<SyncFieldChange> changesNumbered(int n)
{
    return { { QStringLiteral("project/3f2504e0-4f89-41d3-9a0c-0305e82c3301/day/2026-12-%1/state")
                   .arg(n, 2, 10, QLatin1Char('0')),
        QStringLiteral("in-progress") } };
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return from this helper on failure, so the caller continues after a failed
// write, with the failure recorded.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

TrackedProject project(const char *id, const QString &name, DayEntries entries = {})
{
    return TrackedProject { QUuid(QString::fromLatin1(id)), name, std::nullopt, std::move(entries) };
}

} // namespace

// Tests the journal's record codec in memory and the journal on disk, each disk case in a fresh
// temporary folder.
class ChangeJournalTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordsRoundTrip();
    void damagedLinesDoNotDecode_data();
    void damagedLinesDoNotDecode();
    void readingStopsAtDamageAndKeepsTheRest_data();
    void readingStopsAtDamageAndKeepsTheRest();
    void linesUpToTheLimitOnly_data();
    void linesUpToTheLimitOnly();
    void rotationDeletesOnlyWhatTheFilesHold();
    void appliedChangesGiveTheStateTheyWereTakenFrom_data();
    void appliedChangesGiveTheStateTheyWereTakenFrom();
    void recordsReplayOneAfterAnother();
};

void ChangeJournalTest::recordsRoundTrip()
{
    // Quotes, a newline, a control character, a tab, a backslash and a character outside the basic
    // plane, plus null, object and boolean values, so the encoding must escape all of them and
    // decode to the same record.
    const JournalRecord record { 42,
        { { QStringLiteral("project/3f2504e0-4f89-41d3-9a0c-0305e82c3301/name"),
              QStringLiteral("Piano \u2713 \"x\"\nline") },
            { QStringLiteral("project/3f2504e0-4f89-41d3-9a0c-0305e82c3301/category"), QJsonValue() },
            { QStringLiteral("setting/colors"),
                QJsonObject { { QStringLiteral("note"), QStringLiteral("#FFAA00") } } },
            { QStringLiteral("project/3f2504e0-4f89-41d3-9a0c-0305e82c3301/day/2026-12-01/note"),
                QStringLiteral("tab\t \u0001 \\ \U0001F600 \u00e9") },
            { QStringLiteral("setting/flag"), true } } };
    const QByteArray line = encodeJournalRecord(record);
    // The JSON as Qt's writer writes it, which journals of earlier versions hold.
    QJsonArray changes;
    for (const SyncFieldChange &change : record.changes)
        changes.append(QJsonObject { { QStringLiteral("field"), change.field },
            { QStringLiteral("value"), change.value } });
    // A line is eight checksum characters, a space, the compact JSON and a newline: sliced(9)
    // drops the checksum and space and chopped(1) the newline, leaving what Qt's compact writer
    // produces.
    QCOMPARE(line.sliced(9).chopped(1),
        QJsonDocument(QJsonObject { { QStringLiteral("seq"), record.sequence },
                          { QStringLiteral("changes"), changes } })
            .toJson(QJsonDocument::Compact));
    QVERIFY(line.endsWith('\n'));
    QCOMPARE(line.count('\n'), 1); // one line, whatever the texts hold
    // The decoder takes the line without its newline.
    const std::optional<JournalRecord> decoded = decodeJournalRecord(QByteArrayView(line).chopped(1));
    QVERIFY(decoded);
    QCOMPARE(*decoded, record);
}

void ChangeJournalTest::damagedLinesDoNotDecode_data()
{
    QTest::addColumn<QByteArray>("line");
    // A valid line without its newline, which each case below damages in one way.
    const QByteArray good = encodeJournalRecord({ 7, changesNumbered(1) }).chopped(1);
    QByteArray flipped = good;
    // The middle byte lies in the JSON, past the nine leading characters, so flipping its lowest
    // bit keeps the length and only the checksum can catch it.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] ^ 0x01;
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("torn in the middle") << good.left(good.size() / 2);
    QTest::newRow("one bit flipped") << flipped;
    // The space and JSON stay but the checksum is replaced, so the checksum's value is compared,
    // not only its form.
    QTest::newRow("checksum changed") << QByteArray("ffffffff") + good.mid(8);
    QTest::newRow("no checksum") << good.mid(9);
    QTest::newRow("checksum without space") << good.left(8) + good.mid(9);
    // A well-formed record behind a checksum computed for another one, so the checksum must match
    // the JSON that follows it.
    QTest::newRow("checksum of another record") << good.left(9) + QByteArray(R"({"seq":1,"changes":[]})");
}

void ChangeJournalTest::damagedLinesDoNotDecode()
{
    QFETCH(QByteArray, line);
    QVERIFY(!decodeJournalRecord(line));
}

void ChangeJournalTest::readingStopsAtDamageAndKeepsTheRest_data()
{
    // Segment one holds records 1..3 and segment two record 4 unless the
    // case says otherwise; `taken` records read, `damagedIn` the segment.
    QTest::addColumn<QByteArray>("one");
    QTest::addColumn<QByteArray>("two");
    QTest::addColumn<int>("taken");
    QTest::addColumn<int>("damagedIn");
    // Record n carries changesNumbered(n), so the test checks both the order and the content of
    // what is read.
    const auto line = [](int sequence) {
        return encodeJournalRecord({ sequence, changesNumbered(sequence) });
    };
    const QByteArray whole = line(1) + line(2) + line(3);
    QTest::newRow("whole") << whole << line(4) << 4 << 0;
    // Only segment two is damaged: segment one's three records are taken and reading reports
    // segment 2.
    QTest::newRow("last line torn") << whole << line(4).chopped(5) << 3 << 2;
    QTest::newRow("last line without its end") << whole << line(4).chopped(1) << 3 << 2;
    // Reading stops at the first bad line even though record 3 after it is valid, so only record 1
    // is taken.
    QTest::newRow("damage in the middle, good records after it")
        << line(1) + QByteArray("garbage\n") + line(3) << line(4) << 1 << 1;
    // Sequence 3 straight after 1 is a gap and counts as damage, keeping only record 1.
    QTest::newRow("a record missing") << line(1) + line(3) << line(4) << 1 << 1;
    // A repeated sequence is damage too: records 1 and 2 are taken, and the second 2 stops the
    // reading in segment 1.
    QTest::newRow("a record twice") << line(1) + line(2) + line(2) << line(3) << 2 << 1;
    // Zero bytes after segment one's last good line make segment 1 the damaged one, so record 4 in
    // segment two is not read either.
    QTest::newRow("zero bytes from a power cut") << whole + QByteArray(40, '\0') << line(4) << 3 << 1;
    // A checksum that holds does not make a line longer than any save writes one.
    const QByteArray longLine = encodeJournalRecord({ 2,
        { { QStringLiteral("project/3f2504e0-4f89-41d3-9a0c-0305e82c3301/day/2026-12-02/note"),
            QString(ChangeJournal::lineLimit, u'x') } } });
    // The long line's checksum holds, so in the cases below only the length limit can reject it.
    QVERIFY(decodeJournalRecord(QByteArrayView(longLine).chopped(1)));
    QTest::newRow("a line longer than the limit") << line(1) + longLine + line(3) << line(4) << 1 << 1;
    // Even as the unterminated end of the last segment, an overlong line is damage: segment one's
    // three records are taken.
    QTest::newRow("a line longer than the limit, without its end") << whole << longLine.chopped(1) << 3 << 2;
}

void ChangeJournalTest::readingStopsAtDamageAndKeepsTheRest()
{
    QFETCH(QByteArray, one);
    QFETCH(QByteArray, two);
    QFETCH(int, taken);
    QFETCH(int, damagedIn);
    QTemporaryDir root;
    // The journal keeps its segments in a Journal folder under the root given to open, so the test
    // writes them there before opening.
    const QString folder = root.path() + QStringLiteral("/Journal");
    QVERIFY(QDir().mkpath(folder));
    writeAll(folder + u'/' + segmentOne, one);
    writeAll(folder + u'/' + segmentTwo, two);

    TrevalinResult<ChangeJournal> journal = ChangeJournal::open(root.path(), false);
    QVERIFY(journal);
    const TrevalinResult<JournalContents> contents = journal.value().read();
    QVERIFY(contents);
    QCOMPARE(contents.value().records.size(), taken);
    // Records come back in order with sequences 1 to taken, each with its own changes.
    for (int index = 0; index < taken; ++index) {
        QCOMPARE(contents.value().records.at(index).sequence, index + 1);
        QCOMPARE(contents.value().records.at(index).changes, changesNumbered(index + 1));
    }
    QCOMPARE(contents.value().damagedSegment, qint64(damagedIn));
    // A reason is given exactly when a segment is reported damaged.
    QCOMPARE(!contents.value().damageReason.has_value(), damagedIn == 0);

    // Returns the path of the copy of the damaged segment, named by its number and the given
    // timestamp, or an empty text when nothing was damaged.
    const TrevalinResult<QString> archived
        = journal.value().archiveDamage(contents.value(), QStringLiteral("20261214-103000"));
    QVERIFY(archived);
    const QStringList kept = QDir(folder + QStringLiteral("/Damaged")).entryList(QDir::Files, QDir::Name);
    if (damagedIn == 0) {
        QVERIFY(archived.value().isEmpty());
        QVERIFY(kept.isEmpty());
        return;
    }
    // The damaged segment and every later one are kept byte for byte, none applied in part.
    QCOMPARE(archived.value(),
        folder
            + QStringLiteral("/Damaged/%1-20261214-103000.jsonl").arg(damagedIn, 10, 10, QLatin1Char('0')));
    // Segments from the damaged one to the last are moved: two when segment 1 is damaged, one when
    // segment 2 is.
    QCOMPARE(kept.size(), 3 - damagedIn);
    QCOMPARE(readAll(archived.value()), damagedIn == 1 ? one : two);
    if (damagedIn == 1)
        QCOMPARE(readAll(folder + QStringLiteral("/Damaged/0000000002-20261214-103000.jsonl")), two);
    // A whole segment before the damage stays, and the next record follows
    // the last one read, so a later reading does not stop there again.
    QCOMPARE(QFileInfo::exists(folder + u'/' + segmentOne), damagedIn == 2);
    // The next append follows the last record read, so its sequence is taken + 1 and no gap stops
    // the reading after it.
    QVERIFY(journal.value().append(changesNumbered(20)));
    const TrevalinResult<JournalContents> after = journal.value().read();
    QVERIFY(after);
    QCOMPARE(after.value().damagedSegment, qint64(0));
    // Damage in segment 1 moved everything, so only the new record is left, e.g. sequence 2 after
    // one record read; damage in segment 2 leaves segment one's three records plus the new fourth.
    QCOMPARE(after.value().records.size(), damagedIn == 2 ? taken + 1 : 1);
    QCOMPARE(after.value().records.last().sequence, taken + 1);
}

void ChangeJournalTest::linesUpToTheLimitOnly_data()
{
    QTest::addColumn<qsizetype>("over"); // bytes the line is longer than the limit
    QTest::newRow("one byte under") << qsizetype(-1);
    QTest::newRow("at the limit") << qsizetype(0);
    QTest::newRow("one byte over") << qsizetype(1);
    // The whole line is 100 MiB, so reading must reject it by its length rather than decode it.
    QTest::newRow("a hundred megabytes") << qsizetype(100 * 1024 * 1024) - ChangeJournal::lineLimit;
}

// A record as long as the limit is written and read; a longer one is not
// written (the caller writes the files instead), and found in a journal it
// stops the reading as damage, before it is decoded.
void ChangeJournalTest::linesUpToTheLimitOnly()
{
    QFETCH(qsizetype, over);
    const QString field = QStringLiteral("project/3f2504e0-4f89-41d3-9a0c-0305e82c3301/day/2026-12-01/note");
    // Length of a record with an empty note, newline excluded; the note is padded with one-byte
    // characters so the line without its newline is exactly lineLimit + over bytes, as checked
    // next.
    const qsizetype empty = encodeJournalRecord({ 1, { { field, QString() } } }).size() - 1;
    const QList<SyncFieldChange> changes { { field,
        QString(ChangeJournal::lineLimit + over - empty, u'n') } };
    const QByteArray line = encodeJournalRecord({ 1, changes });
    QCOMPARE(line.size() - 1, ChangeJournal::lineLimit + over);

    QTemporaryDir root;
    TrevalinResult<ChangeJournal> journal = ChangeJournal::open(root.path(), true);
    QVERIFY(journal);
    const TrevalinResult<void> appended = journal.value().append(changes);
    // Appending succeeds only up to the limit; a longer record returns an error and leaves the
    // segment empty.
    QCOMPARE(appended.ok(), over <= 0);
    const QString segment = journal.value().path() + u'/' + segmentOne;
    if (over <= 0) {
        QCOMPARE(readAll(segment), line);
        const TrevalinResult<JournalContents> contents = journal.value().read();
        QVERIFY(contents);
        QCOMPARE(contents.value().records.size(), 1);
        QCOMPARE(contents.value().records.at(0).changes, changes);
        return;
    }
    QCOMPARE(appended.error().kind, QStringLiteral("error.journal.recordTooLong"));
    QVERIFY(readAll(segment).isEmpty());
    // The refused record used up no sequence number: the next append would still be 1.
    QCOMPARE(journal.value().nextSequence(), 1);

    // The overlong line is written straight into the segment to check that reading treats it as
    // damage and archiveDamage keeps it byte for byte.
    writeAll(segment, line);
    const TrevalinResult<JournalContents> contents = journal.value().read();
    QVERIFY(contents);
    QVERIFY(contents.value().records.isEmpty());
    QCOMPARE(contents.value().damagedSegment, qint64(1));
    QCOMPARE(contents.value().damageReason->kind, QStringLiteral("error.journal.longRecord"));
    QVERIFY(journal.value().archiveDamage(contents.value(), QStringLiteral("20261214-103000")));
    QCOMPARE(readAll(journal.value().path() + QStringLiteral("/Damaged/0000000001-20261214-103000.jsonl")),
        line);
}

void ChangeJournalTest::rotationDeletesOnlyWhatTheFilesHold()
{
    QTemporaryDir root;
    TrevalinResult<ChangeJournal> opened = ChangeJournal::open(root.path(), true);
    QVERIFY(opened);
    ChangeJournal &journal = opened.value();
    QCOMPARE(journal.rotate(), qint64(0)); // nothing recorded, nothing covered
    QVERIFY(journal.append(changesNumbered(1)));
    QVERIFY(journal.append(changesNumbered(2)));
    // Both records sit in segment one and rotate reports 1, the value discardThrough takes to
    // remove that segment.
    const qint64 covered = journal.rotate();
    QCOMPARE(covered, qint64(1));
    QVERIFY(journal.append(changesNumbered(3))); // while the files are written
    // Record 3 went to segment two after the rotation, so discarding through 1 leaves it, as the
    // file list below shows.
    QVERIFY(journal.discardThrough(covered));

    const QString folder = root.path() + QStringLiteral("/Journal");
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList { segmentTwo });
    const TrevalinResult<JournalContents> contents = journal.read();
    QVERIFY(contents);
    QCOMPARE(contents.value().records.size(), 1);
    QCOMPARE(contents.value().records.first().changes, changesNumbered(3));

    // A later run continues the numbering in a segment of its own.
    TrevalinResult<ChangeJournal> reopened = ChangeJournal::open(root.path(), true);
    QVERIFY(reopened);
    // Numbering continues after the three records; the new run writes to segment 3, after the two
    // segment numbers used so far, though segment one is gone.
    QCOMPARE(reopened.value().nextSequence(), qint64(4));
    QVERIFY(reopened.value().append(changesNumbered(4)));
    QCOMPARE(QDir(folder).entryList(QDir::Files),
        (QStringList { segmentTwo, QStringLiteral("0000000003.jsonl") }));
    // Reading spans both remaining segments: record 3 from the first run and record 4 from this
    // one.
    QCOMPARE(reopened.value().read().value().records.size(), 2);
}

void ChangeJournalTest::appliedChangesGiveTheStateTheyWereTakenFrom_data()
{
    QTest::addColumn<SyncedState>("before");
    QTest::addColumn<SyncedState>("after");
    const QUuid work(QStringLiteral("{6ba7b810-9dad-41d1-80b4-00c04fd430c8}"));
    const QUuid health(QStringLiteral("{6ba7b811-9dad-41d1-80b4-00c04fd430c8}"));
    const DayEntry progress { DayState { QStringLiteral("in-progress") }, {} };
    SyncedState base;
    base.categories = { { work, QStringLiteral("Work"), CategoryColor { QStringLiteral("blue") } },
        { health, QStringLiteral("Health"), CategoryColor { QStringLiteral("#34C759") } } };
    base.projects = { project("{3f2504e0-4f89-41d3-9a0c-0305e82c3300}", QStringLiteral("Piano"),
                          { { QStringLiteral("2026-12-13"), progress } }),
        project("{3f2504e0-4f89-41d3-9a0c-0305e82c3301}", QStringLiteral("Run")),
        project("{3f2504e0-4f89-41d3-9a0c-0305e82c3302}", QStringLiteral("Read")) };
    // Run is in Health and the other two projects have no category, so a case can move projects
    // both into and out of a category.
    base.projects[1].categoryID = health;
    base.settings = syncedSettingsOf(defaultConfiguration(QStringLiteral("/data/Trevalin.md")));

    SyncedState state = base;
    state.projects[0].entries.insert(QStringLiteral("2026-12-14"), progress);
    QTest::newRow("a day marked") << base << state;
    state = base;
    state.projects[0].entries.remove(QStringLiteral("2026-12-13"));
    QTest::newRow("a day cleared") << base << state;
    state = base;
    // A note with a pipe, comment markers and a newline must come back unchanged through the
    // journal's JSON.
    state.projects[0].entries[QStringLiteral("2026-12-13")].comment
        = QStringLiteral("scales | <!-- -->\nsecond line");
    QTest::newRow("a note") << base << state;
    state = base;
    state.projects[2].name = QStringLiteral("Read more");
    state.projects[2].categoryID = work;
    state.projects[1].categoryID.reset();
    QTest::newRow("renamed and moved between categories") << base << state;
    state = base;
    state.projects.append(project("{3f2504e0-4f89-41d3-9a0c-0305e82c3303}", QStringLiteral("New"),
        { { QStringLiteral("2026-12-14"), progress } }));
    QTest::newRow("a project added") << base << state;
    state = base;
    state.projects.removeAt(0);
    QTest::newRow("the first project deleted") << base << state;
    state = base;
    state.projects.removeAt(1);
    // Health goes together with Run, the only project in it, and a new category is added at the
    // end.
    state.categories.removeAt(1);
    state.categories.append({ QUuid(QStringLiteral("{6ba7b812-9dad-41d1-80b4-00c04fd430c8}")),
        QStringLiteral("Music"), CategoryColor { QStringLiteral("red") } });
    QTest::newRow("categories deleted and added") << base << state;
    state = base;
    state.settings.insert(QStringLiteral("onboardingCompleted"), true);
    QTest::newRow("a setting") << base << state;
}

void ChangeJournalTest::appliedChangesGiveTheStateTheyWereTakenFrom()
{
    QFETCH(SyncedState, before);
    QFETCH(SyncedState, after);
    // The changes come from the difference between the two states; a case with no difference would
    // prove nothing, so it must not be empty.
    const QList<SyncFieldChange> changes = syncFieldChanges(before, after);
    QVERIFY(!changes.isEmpty());
    // Through the codec, as a replay reads them.
    const std::optional<JournalRecord> decoded
        = decodeJournalRecord(encodeJournalRecord({ 1, changes }).chopped(1));
    QVERIFY(decoded);
    SyncedState replayed = before;
    applyFieldChanges(replayed, decoded->changes);
    QCOMPARE(replayed, after);
    // A crash after the files were written but before the journal was
    // deleted replays onto the new state: it must stay as it is.
    applyFieldChanges(replayed, decoded->changes);
    QCOMPARE(replayed, after);
}

// A journal of many saves replays to the state of the last one: projects
// added (with ids whose Qt hash is the same, as a crafted journal may hold),
// moved, renamed and deleted between them, and categories reordered.
void ChangeJournalTest::recordsReplayOneAfterAnother()
{
    // Builds an id from n with n repeated in its last four bytes; the check below shows ids 1 and
    // 2 hash alike with seed 0, so the replay meets projects whose hashes collide.
    const auto collidingId = [](quint32 n) {
        return QUuid(n, 0xaaaa, 0x4bbb, 0x8c, 0xcc, 0, 0, uchar(n >> 24), uchar(n >> 16), uchar(n >> 8),
            uchar(n));
    };
    QVERIFY(qHash(collidingId(1), 0) == qHash(collidingId(2), 0));
    SyncedState state;
    state.settings = syncedSettingsOf(defaultConfiguration(QStringLiteral("/data/Trevalin.md")));
    for (int index = 0; index < 3; ++index)
        state.categories.append(
            { QUuid::createUuid(), u"Category %1"_s.arg(index), CategoryColor { u"blue"_s } });
    const SyncedState first = state;
    QList<JournalRecord> records;
    const auto save = [&](const SyncedState &next) {
        // Each save records the changes from the current state to the next and then makes next
        // current, so these records replayed in order onto first must reach the final state.
        records.append({ records.size() + 1, syncFieldChanges(state, next) });
        state = next;
    };
    std::optional<TrackedProject> deletedLast;
    // 600 saves, with moduli that spread deletions, moves, renames and category reorders over
    // different saves; e.g. n = 59 deletes the last project and n = 60 puts it back before adding
    // project 60.
    for (quint32 n = 1; n <= 600; ++n) {
        SyncedState next = state;
        // The last project deleted, and put back by the next save (another
        // computer's merge, say): it is a new item again, at the end.
        if (deletedLast) {
            next.projects.append(*std::exchange(deletedLast, std::nullopt));
            save(next);
            next = state;
        }
        if (n % 59 == 0) {
            deletedLast = next.projects.takeLast();
            save(next);
            next = state;
        }
        next.projects.append(TrackedProject { collidingId(n), u"Project %1"_s.arg(n), std::nullopt, {} });
        if (n % 37 == 0)
            next.projects.move(next.projects.size() - 1, 3); // moved up: the others shift down
        if (n % 41 == 0)
            next.projects.removeAt(int(n % next.projects.size()));
        if (n % 43 == 0)
            next.projects[int(n % next.projects.size())].name += u" renamed"_s;
        if (n % 200 == 0)
            next.categories.move(0, 2);
        save(next);
    }
    SyncedState replayed = first;
    // All the records are replayed in one call onto the state from before the first save.
    applyFieldChanges(replayed, records);
    QCOMPARE(replayed, state);
}

// Runs without a GUI application object; these tests work only on files and data.
QTEST_GUILESS_MAIN(ChangeJournalTest)
#include "tst_changejournal.moc"
