// The hybrid logical clock and the field-by-field merge of change logs.
#include "sync/hybridlogicalclock.h"
#include "sync/syncreplica.h"

#include <QtTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

HlcStamp stamp(qint64 wall, qint64 counter, const QString &computer)
{
    return HlcStamp { wall, counter, computer };
}

// A default replaces stamp is null, so the record does not name any earlier value.
SyncRecord
change(const QString &field, const QJsonValue &value, const HlcStamp &at, const HlcStamp &replaces = {})
{
    return SyncRecord { field, value, at, replaces };
}

// Everything a replica says about a set of fields and objects.
QString describe(const SyncReplica &replica, const QStringList &objects)
{
    QStringList lines;
    for (auto it = replica.fields().cbegin(); it != replica.fields().cend(); ++it)
        lines.append(it.key() + u'='
            + QString::fromUtf8(QJsonDocument(QJsonArray { it.value().value }).toJson(QJsonDocument::Compact))
            + u'@' + QString::number(it.value().stamp.wallMs) + u'.'
            + QString::number(it.value().stamp.counter) + it.value().stamp.computer);
    for (const QString &object : objects)
        lines.append(object + (replica.isAlive(object) ? u" alive"_s : u" gone"_s));
    lines.sort();
    return lines.join(u'\n');
}

} // namespace

class SyncMergeTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clockStamps_data();
    void clockStamps();
    void stampOrder();
    void merge_data();
    void merge();
    void duplicateRecordsChangeNothing();
};

void SyncMergeTest::clockStamps_data()
{
    // Steps: "n<wall>" takes a stamp at that local wall time, "o<wall>.<counter>" observes a remote stamp.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<qint64>("wall");
    QTest::addColumn<qint64>("counter");
    QTest::newRow("clock moves on") << QStringList { u"n100"_s, u"n200"_s } << qint64(200) << qint64(0);
    // Three stamps in the same millisecond get counters 0, 1 and 2.
    QTest::newRow("same millisecond")
        << QStringList { u"n100"_s, u"n100"_s, u"n100"_s } << qint64(100) << qint64(2);
    // After 500.0 a wall time of 100 would go backwards, so the clock stays at 500 and raises the
    // counter to 1.
    QTest::newRow("clock set back") << QStringList { u"n500"_s, u"n100"_s } << qint64(500) << qint64(1);
    // 100.0, then observing 10800100.4, then n200: the wall stays at the observed 10800100 and the
    // counter goes one past the remote 4, giving 5.
    QTest::newRow("remote clock hours ahead")
        << QStringList { u"n100"_s, u"o10800100.4"_s, u"n200"_s } << qint64(10800100) << qint64(5);
    // The remote 100.9 is behind both local readings, so n600 simply gives 600.0.
    QTest::newRow("remote clock behind")
        << QStringList { u"n500"_s, u"o100.9"_s, u"n600"_s } << qint64(600) << qint64(0);
    // Other computers refuse counters past the limit: the clock moves a millisecond instead.
    const QString nearLimit = u"o100."_s + QString::number(HybridLogicalClock::counterLimit - 1);
    // Observing 100.(limit-1) and taking another stamp at 100 would need counter = limit, so the
    // wall moves to 101 and the counter resets to 0.
    QTest::newRow("counter at its limit moves the wall")
        << QStringList { u"n100"_s, nearLimit, u"n100"_s } << qint64(101) << qint64(0);
    // After 100.0 and an observed 100.7 on the same wall time, the next stamp must be 100.8.
    QTest::newRow("same wall, remote counter ahead")
        << QStringList { u"n100"_s, u"o100.7"_s, u"n100"_s } << qint64(100) << qint64(8);
}

void SyncMergeTest::clockStamps()
{
    QFETCH(QStringList, steps);
    QFETCH(qint64, wall);
    QFETCH(qint64, counter);
    // Observed stamps come from "b"; the final comparison checks that stamps handed out still
    // carry "a".
    HybridLogicalClock clock(u"a"_s);
    HlcStamp last;
    HlcStamp previous;
    for (const QString &step : steps) {
        if (step.startsWith(u'n')) {
            last = clock.next(step.mid(1).toLongLong());
            // Every stamp handed out is later than the one before it.
            QVERIFY(previous < last);
            previous = last;
        } else {
            // "o<wall>.<counter>" splits on the dot into the two numbers.
            const QStringList parts = step.mid(1).split(u'.');
            clock.observe(stamp(parts.at(0).toLongLong(), parts.at(1).toLongLong(), u"b"_s));
        }
    }
    // Only stamps from next() are checked; observe() hands nothing out, it just moves the clock's
    // state.
    QCOMPARE(last, stamp(wall, counter, u"a"_s));
}

void SyncMergeTest::stampOrder()
{
    // Order is wall time first, then counter, then the computer string, as each pair shows.
    QVERIFY(stamp(1, 0, u"z"_s) < stamp(2, 0, u"a"_s));
    QVERIFY(stamp(2, 0, u"z"_s) < stamp(2, 1, u"a"_s));
    QVERIFY(stamp(2, 1, u"a"_s) < stamp(2, 1, u"b"_s));
    QCOMPARE(stamp(2, 1, u"a"_s) <=> stamp(2, 1, u"a"_s), std::strong_ordering::equal);
    QVERIFY(HlcStamp {}.isNull());
}

void SyncMergeTest::merge_data()
{
    QTest::addColumn<QList<SyncRecord>>("records");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("winner");
    // Fields whose value from computer "a" is overwritten when the records are applied on "a".
    QTest::addColumn<QStringList>("overwrittenOnA"); // fields listed on computer "a"
    QTest::addColumn<QStringList>("alive");
    QTest::addColumn<QStringList>("gone");

    const QString mark = u"project/p/day/2026-12-01/state"_s;
    const QString name = u"project/p/name"_s;
    const QString deleted = u"project/p/deleted"_s;

    // The second record names a's stamp in replaces, so it follows a's edit knowingly and nothing
    // is listed.
    QTest::newRow("ordered edit replaces silently")
        << QList<SyncRecord> { change(mark, u"1"_s, stamp(100, 0, u"a"_s)),
               change(mark, u"0"_s, stamp(200, 0, u"b"_s), stamp(100, 0, u"a"_s)) }
        << mark << QJsonValue(u"0"_s) << QStringList {} << QStringList { u"project/p"_s } << QStringList {};
    // Without replaces, b's newer edit still wins, but a's lost value is listed.
    QTest::newRow("concurrent newer edit is listed")
        << QList<SyncRecord> { change(mark, u"1"_s, stamp(100, 0, u"a"_s)),
               change(mark, u"0"_s, stamp(200, 0, u"b"_s)) }
        << mark << QJsonValue(u"0"_s) << QStringList { mark } << QStringList { u"project/p"_s }
        << QStringList {};
    QTest::newRow("concurrent older edit loses")
        << QList<SyncRecord> { change(mark, u"1"_s, stamp(200, 0, u"a"_s)),
               change(mark, u"0"_s, stamp(100, 0, u"b"_s)) }
        << mark << QJsonValue(u"1"_s) << QStringList {} << QStringList { u"project/p"_s } << QStringList {};
    // Wall and counter are equal, so "b" sorts after "a" and wins; a's "Mine" is listed.
    QTest::newRow("tie broken by computer id")
        << QList<SyncRecord> { change(name, u"Mine"_s, stamp(100, 3, u"a"_s)),
               change(name, u"Theirs"_s, stamp(100, 3, u"b"_s)) }
        << name << QJsonValue(u"Theirs"_s) << QStringList { name } << QStringList { u"project/p"_s }
        << QStringList {};
    // b's stamp wins, but the value is unchanged, so nothing is listed.
    QTest::newRow("same value at once is no conflict")
        << QList<SyncRecord> { change(mark, u"1"_s, stamp(100, 0, u"a"_s)),
               change(mark, u"1"_s, stamp(150, 0, u"b"_s)) }
        << mark << QJsonValue(u"1"_s) << QStringList {} << QStringList { u"project/p"_s } << QStringList {};
    // a took its stamp after seeing b's, so its counter 1 puts it after b even on the same wall
    // time.
    QTest::newRow("skewed clock: edit after seeing a future stamp still wins")
        << QList<SyncRecord> { change(mark, u"1"_s, stamp(10'800'000, 0, u"b"_s)),
               change(mark, u"0"_s, stamp(10'800'000, 1, u"a"_s), stamp(10'800'000, 0, u"b"_s)) }
        << mark << QJsonValue(u"0"_s) << QStringList {} << QStringList { u"project/p"_s } << QStringList {};
    // Each edit names the one before it, so on "a" no loss is reported and "Three" wins in every
    // order.
    QTest::newRow("chain of three computers")
        << QList<SyncRecord> { change(name, u"One"_s, stamp(100, 0, u"a"_s)),
               change(name, u"Two"_s, stamp(200, 0, u"b"_s), stamp(100, 0, u"a"_s)),
               change(name, u"Three"_s, stamp(300, 0, u"c"_s), stamp(200, 0, u"b"_s)) }
        << name << QJsonValue(u"Three"_s) << QStringList {} << QStringList { u"project/p"_s }
        << QStringList {};
    // The deletion at 200 is newer than both of p's edits (50 and 100), so p is gone.
    QTest::newRow("deletion wins over an older edit")
        << QList<SyncRecord> { change(name, u"P"_s, stamp(50, 0, u"a"_s)),
               change(deleted, true, stamp(200, 0, u"a"_s)), change(mark, u"1"_s, stamp(100, 0, u"b"_s)) }
        << deleted << QJsonValue(true) << QStringList {} << QStringList {} << QStringList { u"project/p"_s };
    // The edit at 300 is newer than the deletion at 200, so p is alive again, and a's deletion is
    // listed as overwritten.
    QTest::newRow("newer edit brings a deleted project back")
        << QList<SyncRecord> { change(name, u"P"_s, stamp(50, 0, u"a"_s)),
               change(deleted, true, stamp(200, 0, u"a"_s)), change(mark, u"1"_s, stamp(300, 0, u"b"_s)) }
        << name << QJsonValue(u"P"_s) << QStringList { deleted } << QStringList { u"project/p"_s }
        << QStringList {};
    QTest::newRow("deletion known only by itself")
        << QList<SyncRecord> { change(u"project/q/deleted"_s, true, stamp(10, 0, u"b"_s)) }
        << u"project/q/deleted"_s << QJsonValue(true) << QStringList {} << QStringList {}
        << QStringList { u"project/q"_s };
    // Only a broken or rewritten log holds two values under one stamp: every
    // computer keeps the same one, whatever order they arrive in.
    QTest::newRow("equal stamps: the value's bytes decide")
        << QList<SyncRecord> { change(name, u"Beta"_s, stamp(100, 0, u"b"_s)),
               change(name, u"Alpha"_s, stamp(100, 0, u"b"_s)),
               change(name, u"Gamma"_s, stamp(100, 0, u"b"_s)) }
        << name << QJsonValue(u"Gamma"_s) << QStringList {} << QStringList { u"project/p"_s }
        << QStringList {};
    QTest::newRow("equal stamps of a deletion")
        << QList<SyncRecord> { change(name, u"P"_s, stamp(50, 0, u"a"_s)),
               change(deleted, false, stamp(200, 0, u"b"_s)), change(deleted, true, stamp(200, 0, u"b"_s)) }
        << deleted << QJsonValue(true) << QStringList {} << QStringList {} << QStringList { u"project/p"_s };
    // The calendar and the colours merge per member (tst_storesync); other settings whole.
    QTest::newRow("settings merge like any field")
        << QList<SyncRecord> { change(u"setting/statuses"_s, QJsonArray { u"one"_s }, stamp(100, 0, u"a"_s)),
               change(u"setting/statuses"_s, QJsonArray { u"two"_s }, stamp(100, 0, u"b"_s)) }
        << u"setting/statuses"_s << QJsonValue(QJsonArray { u"two"_s })
        << QStringList { u"setting/statuses"_s } << QStringList {} << QStringList {};
}

void SyncMergeTest::merge()
{
    QFETCH(QList<SyncRecord>, records);
    QFETCH(QString, field);
    QFETCH(QJsonValue, winner);
    QFETCH(QStringList, overwrittenOnA);
    QFETCH(QStringList, alive);
    QFETCH(QStringList, gone);

    // Every order of arrival ends in the same state.
    QList<int> order(records.size());
    // next_permutation needs a sorted start to visit every order; three records give six runs.
    std::iota(order.begin(), order.end(), 0);
    QString first;
    do {
        SyncReplica replica;
        for (const int index : order)
            (void)replica.apply(records.at(index), u"nobody"_s);
        const QString state = describe(replica, alive + gone);
        // Every row has at least one record, so describe is empty only before the first run.
        if (first.isEmpty())
            first = state;
        QCOMPARE(state, first);
        QVERIFY(replica.field(field));
        QCOMPARE(replica.field(field)->value, winner);
        for (const QString &object : alive)
            QVERIFY2(replica.isAlive(object), qPrintable(object));
        for (const QString &object : gone)
            QVERIFY2(!replica.isAlive(object), qPrintable(object));
    } while (std::next_permutation(order.begin(), order.end()));

    // On computer "a", its own records came first; what the others' replace is listed.
    SyncReplica onA;
    QStringList listed;
    QList<SyncRecord> sorted = records;
    // a's records move to the front while keeping their relative order, as if "a" made them before
    // hearing from others.
    std::stable_partition(sorted.begin(), sorted.end(), [](const SyncRecord &record) {
        return record.stamp.computer == u"a"_s;
    });
    for (const SyncRecord &record : std::as_const(sorted)) {
        const SyncReplica::Outcome outcome = onA.apply(record, u"a"_s);
        if (outcome.overwritten) {
            // An overwritten value reported on "a" must be one of a's own.
            QCOMPARE(outcome.overwritten->lostStamp.computer, u"a"_s);
            listed.append(outcome.overwritten->field);
        }
    }
    QCOMPARE(listed, overwrittenOnA);
    // This order must also end in the state every permutation reached.
    QCOMPARE(describe(onA, alive + gone), first);
}

void SyncMergeTest::duplicateRecordsChangeNothing()
{
    SyncReplica replica;
    const SyncRecord record = change(u"project/p/name"_s, u"P"_s, stamp(100, 0, u"b"_s));
    // The first apply of a new field reports a change.
    QVERIFY(replica.apply(record, u"a"_s).changed);
    const SyncReplica::Outcome again = replica.apply(record, u"a"_s);
    // Applying the same record again reports neither a change nor an overwrite.
    QVERIFY(!again.changed);
    QVERIFY(!again.overwritten);
    // An older record after a newer one changes nothing either.
    QVERIFY(!replica.apply(change(u"project/p/name"_s, u"Old"_s, stamp(50, 0, u"c"_s)), u"a"_s).changed);
    QCOMPARE(replica.field(u"project/p/name"_s)->value, QJsonValue(u"P"_s));
    // With only a name field set, days() of the project is empty.
    QCOMPARE(replica.days(u"project/p"_s), QList<QString> {});
}

QTEST_APPLESS_MAIN(SyncMergeTest)
#include "tst_syncmerge.moc"
