// Change log lines: encoding, and reading whatever state a delivered log is in.
#include "sync/syncrecord.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The index picks both the field and the wall time, so sample(1) < sample(2) < sample(3) by stamp;
// only indexes above 1 carry a replaced stamp, which lets one test cover records with and without
// it.
SyncRecord sample(int index)
{
    return SyncRecord { u"project/p/day/2026-12-0%1/state"_s.arg(index), u"1"_s,
        HlcStamp { 1'765'000'000'000 + index, 0, u"a"_s },
        index > 1 ? HlcStamp { 1'765'000'000'000, 0, u"b"_s } : HlcStamp {} };
}

// A record as Qt's JSON writer writes it: the logs of every version so far.
QByteArray writtenByQt(const SyncRecord &record)
{
    // A stamp is written as a three-element array in the order wall time, counter, computer; the
    // malformed rows below use the same layout.
    const auto stamp = [](const HlcStamp &value) {
        return QJsonArray { value.wallMs, value.counter, value.computer };
    };
    // An undefined value is written as JSON null. QJsonObject keeps its keys sorted, so the
    // expected line lists them alphabetically and encodeSyncRecord must produce the same key order
    // byte for byte.
    QJsonObject object { { u"field"_s, record.field },
        { u"value"_s, record.value.isUndefined() ? QJsonValue() : record.value },
        { u"stamp"_s, stamp(record.stamp) } };
    // A null replaced stamp leaves the key out entirely rather than writing an empty array.
    if (!record.replaces.isNull())
        object.insert(u"replaces"_s, stamp(record.replaces));
    // Compact output has no line breaks of its own; the appended newline is what ends the record
    // in the log.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

class SyncLogTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void malformedLines_data();
    void malformedLines();
    void chunks_data();
    void chunks();
};

void SyncLogTest::roundTrip_data()
{
    QTest::addColumn<SyncRecord>("record");
    QTest::newRow("mark") << sample(1);
    QTest::newRow("with the replaced stamp") << sample(2);
    // The raw line break must come out escaped, or the count of '\n' in roundTrip would be 2.
    QTest::newRow("note with a line break and quotes") << SyncRecord { u"project/p/day/2026-12-01/note"_s,
        u"line one\n\"two\" -->"_s, HlcStamp { 5, 2, u"c"_s }, {} };
    QTest::newRow("null category") << SyncRecord { u"project/p/category"_s, QJsonValue(),
        HlcStamp { 5, 0, u"c"_s }, {} };
    QTest::newRow("setting object") << SyncRecord { u"setting/colors"_s,
        QJsonObject { { u"blank"_s, u"#fff"_s } }, HlcStamp { 5, 0, u"c"_s }, {} };
    // Each control character, the backslash and DEL must be escaped or kept exactly as Qt's writer
    // does, since roundTrip compares bytes.
    QTest::newRow("control characters, backslash, delete") << SyncRecord { u"project/p/day/2026-12-01/note"_s,
        u"a\\b\tc\r\b\f\u0001\u001f\u007f|"_s, HlcStamp { 5, 0, u"c"_s }, {} };
    QTest::newRow("non-ASCII and a pair of surrogates") << SyncRecord { u"category/k/name"_s,
        u"Gr\u00fcn \u2028 \u65e5 \U0001F600"_s, HlcStamp { 9'007'199'254'740'992, 12, u"computer \u00e9"_s },
        {} };
    // Unpaired surrogates are invalid UTF-16; the encoder still has to match Qt's bytes, and the
    // decoder has to give back an equal record.
    QTest::newRow("lone surrogates") << SyncRecord { u"project/p/name"_s, QString(u"x\xd800y\xdc00"_s),
        HlcStamp { 5, 0, u"c"_s }, HlcStamp { 4, 1, u"d"_s } };
    QTest::newRow("true") << SyncRecord { u"setting/flag"_s, true, HlcStamp { 5, 0, u"c"_s }, {} };
    QTest::newRow("number") << SyncRecord { u"setting/width"_s, 12.5, HlcStamp { 5, 0, u"c"_s }, {} };
    QTest::newRow("array") << SyncRecord { u"setting/days"_s, QJsonArray { 1, u"two"_s },
        HlcStamp { 5, 0, u"c"_s }, {} };
}

void SyncLogTest::roundTrip()
{
    QFETCH(SyncRecord, record);
    const QByteArray line = encodeSyncRecord(record);
    // Matching Qt's writer byte for byte keeps new lines identical to those in logs already
    // written.
    QCOMPARE(line, writtenByQt(record));
    // One line per record: a line break inside a value would split it.
    QCOMPARE(line.count('\n'), 1);
    QVERIFY(line.endsWith('\n'));
    const std::optional<SyncRecord> decoded = decodeSyncRecord(line);
    QVERIFY(decoded);
    QCOMPARE(*decoded, record);
}

void SyncLogTest::malformedLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("hello");
    // Thirty bytes end inside the object and drop the closing newline, so the JSON parser fails.
    QTest::newRow("cut short") << encodeSyncRecord(sample(1)).first(30);
    QTest::newRow("array") << QByteArray("[1,2]");
    QTest::newRow("no field") << QByteArray(R"({"value":"1","stamp":[1,0,"a"]})");
    QTest::newRow("no value") << QByteArray(R"({"field":"f","stamp":[1,0,"a"]})");
    QTest::newRow("stamp without computer") << QByteArray(R"({"field":"f","value":1,"stamp":[1,0,""]})");
    QTest::newRow("negative wall time") << QByteArray(R"({"field":"f","value":1,"stamp":[-1,0,"a"]})");
    QTest::newRow("fractional counter") << QByteArray(R"({"field":"f","value":1,"stamp":[1,0.5,"a"]})");
    QTest::newRow("bad replaced stamp")
        << QByteArray(R"({"field":"f","value":1,"stamp":[1,0,"a"],"replaces":"x"})");
}

// Each row must make decodeSyncRecord return an empty optional, whether the JSON itself is broken
// or a stamp is out of range.
void SyncLogTest::malformedLines()
{
    QFETCH(QByteArray, line);
    QVERIFY(!decodeSyncRecord(line));
}

void SyncLogTest::chunks_data()
{
    const QByteArray one = encodeSyncRecord(sample(1));
    const QByteArray two = encodeSyncRecord(sample(2));
    const QByteArray three = encodeSyncRecord(sample(3));
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("records");
    // Bytes the reader has finished with; anything past this offset stays for the next call.
    QTest::addColumn<qsizetype>("consumed");
    QTest::addColumn<int>("damaged");
    QTest::newRow("whole lines") << one + two << 2 << (one + two).size() << 0;
    // chopped(1) drops the newline of the second record, so it is held back and consumption stops
    // right after the first.
    QTest::newRow("last line without its end waits") << one + two.chopped(1) << 1 << one.size() << 0;
    QTest::newRow("last line half written waits") << one + two.first(20) << 1 << one.size() << 0;
    // A bad line at the end is neither consumed nor counted as damaged, even though it ends in a
    // newline.
    QTest::newRow("damaged last line waits") << one + QByteArray("{garbage\n") << 1 << one.size() << 0;
    // The bad line is skipped because a good line follows it. Consumed is (one + two).size() + 9,
    // since "{garbage\n" is 9 bytes, and it counts as one damaged line.
    QTest::newRow("damaged line before others is skipped")
        << one + QByteArray("{garbage\n") + two << 2 << (one + two).size() + 9 << 1;
    // The two empty lines are consumed (+2) but count as neither records nor damage.
    QTest::newRow("blank lines") << QByteArray("\n\n") + one << 1 << one.size() + 2 << 0;
    QTest::newRow("nothing yet") << QByteArray() << 0 << qsizetype(0) << 0;
    QTest::newRow("three") << one + two + three << 3 << (one + two + three).size() << 0;
}

void SyncLogTest::chunks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, records);
    QFETCH(qsizetype, consumed);
    QFETCH(int, damaged);
    const SyncLogChunk chunk = takeSyncRecords(bytes);
    QCOMPARE(chunk.records.size(), records);
    QCOMPARE(chunk.consumed, consumed);
    QCOMPARE(chunk.damagedLines, damaged);
    // Every row that yields records starts with sample(1), so the first decoded record must equal
    // it.
    if (records > 0)
        QCOMPARE(chunk.records.first(), sample(1));
}

QTEST_APPLESS_MAIN(SyncLogTest)
#include "tst_synclog.moc"
