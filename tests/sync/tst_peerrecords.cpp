// Records read from another computer's log: what is taken, refused, kept for
// a newer version or held until this computer's clock catches up.
#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"
#include "sync/peerrecordcheck.h"
#include "sync/syncfieldpath.h"
#include "sync/syncfields.h"
#include "sync/syncrecord.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using Kind = PeerRecordVerdict::Kind;

// The fixed time handed to checkPeerRecord as the current time, and the default wall time of every
// verdict row, so the future-tolerance rows can be placed to the millisecond against it.
constexpr qint64 now = 1'797'000'000'000; // December 2026
const QUuid projectID(u"6ba7b810-9dad-41d1-80b4-00c04fd430c8"_s);
const QString project = u"project/"_s + uuidText(projectID);
// The same id with its letters lowered; the accepted row built from it expects the checker to
// rewrite the field into the form `project` has.
const QString lowerProject = u"project/"_s + uuidText(projectID).toLower();

// Looks one key up in the synced settings of the default configuration, so a row can start from a
// value that a fresh configuration produces.
QJsonValue defaultSetting(const QString &key)
{
    return syncedSettingsOf(defaultConfiguration(QString())).value(key);
}

} // namespace

// Registers the verdict kind as a metatype, which QTest needs before a data column can carry it.
Q_DECLARE_METATYPE(PeerRecordVerdict::Kind)

class PeerRecordsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void verdicts_data();
    void verdicts();
    void damagedLinesAreCountedNotParsed_data();
    void damagedLinesAreCountedNotParsed();
    void escapedLoneSurrogateIsRefused();
    void fieldPathsReadBackAsWritten_data();
    void fieldPathsReadBackAsWritten();
};

// Each row gives a field path, a value, a wall time and a counter, the verdict kind expected, and
// the field and value the record should hold after an accepted check.
void PeerRecordsTest::verdicts_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<qint64>("wall");
    QTest::addColumn<qint64>("counter");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("canonicalField"); // for accepted records
    QTest::addColumn<QJsonValue>("canonicalValue");

    const QString note = project + u"/day/2026-12-02/note"_s;
    // Most rows expect the record back unchanged, so this helper repeats field and value as the
    // canonical pair and defaults the stamp to now with counter 0. Rows where the checker rewrites
    // something spell out all seven columns instead.
    const auto row = [&](const char *name, const QString &field, const QJsonValue &value, Kind kind,
                         qint64 wall = now, qint64 counter = 0) {
        QTest::newRow(name) << field << value << wall << counter << kind << field << value;
    };
    row("a note", note, u"read two chapters"_s, Kind::accepted);
    // Only the id inside the field is rewritten here; the text value stays as given.
    QTest::newRow("an id in lower case is kept in the files' form")
        << lowerProject + u"/name"_s << QJsonValue(u"Alpha"_s) << now << qint64(0) << Kind::accepted
        << project + u"/name"_s << QJsonValue(u"Alpha"_s);
    // Here the id sits in the value, so the value is rewritten to the `uuidText` form and the
    // field is left alone.
    QTest::newRow("a category id in lower case")
        << project + u"/category"_s << QJsonValue(uuidText(projectID).toLower()) << now << qint64(0)
        << Kind::accepted << project + u"/category"_s << QJsonValue(uuidText(projectID));
    // A default QJsonValue is null, and a null category is taken as having none.
    row("no category", project + u"/category"_s, QJsonValue(), Kind::accepted);
    row("a position", project + u"/position"_s, 3, Kind::accepted);
    row("the default calendar", u"setting/calendar"_s, defaultSetting(u"calendar"_s), Kind::accepted);
    // All members keep their defaults except one, which shows that a calendar object need not
    // equal the default to be accepted.
    QJsonObject shorter = defaultSetting(u"calendar"_s).toObject();
    shorter.insert(u"futureDays"_s, 3);
    row("a calendar with one member changed", u"setting/calendar"_s, shorter, Kind::accepted);

    // Refused rows break a rule this version knows. In `verdicts` each refusal must carry a
    // non-empty reason.
    row("a setting that does not read", u"setting/calendar"_s, u"garbage"_s, Kind::refused);
    row("an id that is no id", u"project/not-a-uuid/name"_s, u"x"_s, Kind::refused);
    row("a day that is no day", project + u"/day/2026-13-45/note"_s, u"x"_s, Kind::refused);
    // A `..` segment is refused even though it sits after the day segment.
    row("a path that climbs", project + u"/day/../../x/state"_s, u"x"_s, Kind::refused);
    row("an empty segment", project + u"//name"_s, u"x"_s, Kind::refused);
    row("a name that is a number", project + u"/name"_s, 7, Kind::refused);
    row("a lone surrogate", note, QString(u"a"_s + QChar(0xD800) + u"b"_s), Kind::refused);
    // Together with the next row this pins the limit as inclusive: `textLength` characters pass
    // and one more is refused.
    row("a note over the limit", note, QString(PeerRecordLimits::textLength + 1, u'x'), Kind::refused);
    row("a note at the limit", note, QString(PeerRecordLimits::textLength, u'x'), Kind::accepted);
    row("half a position", project + u"/position"_s, 1.5, Kind::refused);
    row("a deletion that is text", project + u"/deleted"_s, u"yes"_s, Kind::refused);
    row("a category that is no id", project + u"/category"_s, u"Work"_s, Kind::refused);
    // Either stamp part at 2^53 is refused. Such a line may already be dropped by the line reader,
    // and `verdicts` accepts either outcome for a refused row.
    row("a counter of 2^53", note, u"x"_s, Kind::refused, now, qint64(1) << 53);
    row("a wall time of 2^53", note, u"x"_s, Kind::refused, qint64(1) << 53);

    // Paths or shapes this version does not know are kept as unknown rather than refused. For the
    // calendar the two cases split: a plain string is refused, while an object whose member has an
    // unexpected type counts as unknown.
    row("a newer version's setting", u"setting/reminderTime"_s, u"08:00"_s, Kind::unknown);
    row("a newer version's project field", project + u"/icon"_s, u"star"_s, Kind::unknown);
    row("a newer version's object", u"widget/7/size"_s, 3, Kind::unknown);
    row("a newer version's calendar form", u"setting/calendar"_s,
        QJsonObject { { u"pastDays"_s, u"seven"_s } }, Kind::unknown);

    // A wall time exactly at the tolerance is accepted, and one millisecond more makes the record
    // deferred rather than refused.
    row("within a day ahead", note, u"x"_s, Kind::accepted, now + PeerRecordLimits::futureToleranceMs);
    row("more than a day ahead", note, u"x"_s, Kind::deferred, now + PeerRecordLimits::futureToleranceMs + 1);
    row("year 9999", note, u"x"_s, Kind::deferred, 253'402'300'799'000);
}

void PeerRecordsTest::verdicts()
{
    QFETCH(QString, field);
    QFETCH(QJsonValue, value);
    QFETCH(qint64, wall);
    QFETCH(qint64, counter);
    QFETCH(Kind, kind);
    QFETCH(QString, canonicalField);
    QFETCH(QJsonValue, canonicalValue);

    // Through a line, as a log delivers it.
    const QByteArray line
        = encodeSyncRecord(SyncRecord { field, value, HlcStamp { wall, counter, u"peer"_s }, {} });
    const SyncLogChunk chunk = takeSyncRecords(line);
    if (chunk.records.isEmpty()) {
        // Some are damage already to the line reader; never to be taken.
        QCOMPARE(kind, Kind::refused);
        // The reader either counts the line as damaged or stops without consuming it. Adding 1 for
        // `consumed == 0` makes the sum exactly 1 in both cases, and 2 if both happened at once.
        QCOMPARE(chunk.damagedLines + qsizetype(chunk.consumed == 0), 1);
        return;
    }
    // `checkPeerRecord` rewrites the record in place into its canonical form, so a mutable copy is
    // taken and its field and value are compared afterwards.
    SyncRecord record = chunk.records.at(0);
    const PeerRecordVerdict verdict = checkPeerRecord(record, now);
    QCOMPARE(verdict.kind, kind);
    // A reason is given exactly when the record is refused; every other kind leaves it empty.
    QCOMPARE(verdict.reason.isEmpty(), kind != Kind::refused);
    if (kind == Kind::accepted) {
        QCOMPARE(record.field, canonicalField);
        QCOMPARE(record.value, canonicalValue);
    }
}

void PeerRecordsTest::damagedLinesAreCountedNotParsed_data()
{
    QTest::addColumn<QByteArray>("line");
    const QByteArray good = encodeSyncRecord(
        SyncRecord { project + u"/name"_s, u"Alpha"_s, HlcStamp { now, 0, u"peer"_s }, {} });
    QByteArray invalidUtf8 = good;
    // Only the name bytes are replaced, so the rest of the line stays well-formed JSON and only
    // the encoding is wrong.
    invalidUtf8.replace("Alpha", "Al\xff\xfe");
    QTest::newRow("not UTF-8") << invalidUtf8;
    QByteArray huge = good;
    // A name of `lineBytes` characters plus the rest of the record makes the line longer than the
    // reader's limit.
    huge.replace("Alpha", QByteArray(PeerRecordLimits::lineBytes, 'a'));
    QTest::newRow("longer than a line may be") << huge;
    // The line ends with a newline, so the reader sees a complete line whose JSON is cut short.
    QTest::newRow("not JSON") << QByteArray("{\"field\":\n");
}

// A damaged line followed by a good one is counted and skipped; the good one is read.
void PeerRecordsTest::damagedLinesAreCountedNotParsed()
{
    QFETCH(QByteArray, line);
    const QByteArray good = encodeSyncRecord(
        SyncRecord { project + u"/name"_s, u"Alpha"_s, HlcStamp { now, 1, u"peer"_s }, {} });
    // The good line comes directly after the damaged one, so the reader must find the next line
    // start on its own.
    const SyncLogChunk chunk = takeSyncRecords(line + good);
    QCOMPARE(chunk.damagedLines, 1);
    QCOMPARE(chunk.records.size(), 1);
    QCOMPARE(chunk.records.at(0).value, QJsonValue(u"Alpha"_s));
    // `lineStarts` holds each record's byte offset, and the good record begins right where the
    // damaged line ends.
    QCOMPARE(chunk.lineStarts.at(0), line.size());
    // `consumed` covers both lines, so the damaged line is skipped for good and not handed back to
    // be read again.
    QCOMPARE(chunk.consumed, line.size() + good.size());
}

// Written as an escape the line is valid UTF-8 and JSON; the text it makes is not whole.
void PeerRecordsTest::escapedLoneSurrogateIsRefused()
{
    const QByteArray line = "{\"field\":\"" + project.toUtf8()
        + "/day/2026-12-02/note\",\"stamp\":[1797000000000,0,\"peer\"],\"value\":\"a\\ud800b\"}\n";
    const SyncLogChunk chunk = takeSyncRecords(line);
    QCOMPARE(chunk.records.size(), 1);
    SyncRecord record = chunk.records.at(0);
    QCOMPARE(checkPeerRecord(record, now).kind, Kind::refused);
}

// One row per writer and leaf. Row names carry the leaf's integer, and the `project` and
// `category` prefixes keep shared leaves such as `name` apart.
void PeerRecordsTest::fieldPathsReadBackAsWritten_data()
{
    using Leaf = SyncFieldPath::Leaf;
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("leaf");
    for (const Leaf leaf : { Leaf::name, Leaf::category, Leaf::position, Leaf::deleted })
        QTest::addRow("project %d", int(leaf)) << projectFieldPath(projectID, leaf) << int(leaf);
    for (const Leaf leaf : { Leaf::name, Leaf::color, Leaf::position, Leaf::deleted })
        QTest::addRow("category %d", int(leaf)) << categoryFieldPath(projectID, leaf) << int(leaf);
    for (const Leaf leaf : { Leaf::dayState, Leaf::dayNote })
        QTest::addRow("day %d", int(leaf)) << dayFieldPath(projectID, u"2026-12-02"_s, leaf) << int(leaf);
    QTest::newRow("setting") << settingFieldPath(u"calendar"_s) << int(Leaf::setting);
}

// What the writers make, the reader reads back to the same parts and text.
void PeerRecordsTest::fieldPathsReadBackAsWritten()
{
    QFETCH(QString, written);
    QFETCH(int, leaf);
    // The second argument is a predicate over a QStringView, which here answers true for every
    // input.
    const ParsedSyncFieldPath parsed = parseSyncFieldPath(written, [](QStringView) { return true; });
    QCOMPARE(parsed.status, ParsedSyncFieldPath::Status::known);
    QCOMPARE(int(parsed.path.leaf), leaf);
    // `text()` rebuilds the path, and it must equal the writer's string character for character.
    QCOMPARE(parsed.path.text(), written);
    if (parsed.path.kind != SyncFieldPath::Kind::setting) {
        QCOMPARE(parsed.path.id, projectID);
        // `syncObjectOf` works from the raw text, so matching it to `path.object()` ties the two
        // ways of finding a record's object together.
        QCOMPARE(syncObjectOf(written), parsed.path.object());
    }
}

// No QApplication is created; the tests need no event loop.
QTEST_APPLESS_MAIN(PeerRecordsTest)
#include "tst_peerrecords.moc"
