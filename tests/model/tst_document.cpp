/*
 * Tests the small helpers of the document model. These are the raw texts of day marks, how uuids
 * are written and read strictly, and the DayEntries container that holds a project's days. A
 * script of edits drives the container, which must end sorted by key as plain text, with one entry
 * per key and each entry still under its key. A separate test edits a copy in six ways and checks
 * that the original it was copied from never changes.
 */
#include "model/trevalindocument.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

class DocumentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dayMarkRawTexts();
    void uuidTextIsUpperCase36Characters();
    void uuidsAreReadStrictly_data();
    void uuidsAreReadStrictly();
    void dayEntriesStaySortedAndUnique_data();
    void dayEntriesStaySortedAndUnique();
    void editingACopyOfTheDaysLeavesTheOriginal();
};

namespace {

// Builds a day entry in the in-progress state. The tests store the key as the comment, so each
// entry can later be matched to the key it was stored under.
DayEntry progress(const QString &comment = {})
{
    return { { QStringLiteral("in-progress") }, comment };
}

} // namespace

// Only the exact texts "0" and "1" map to marks. Other digits and padded text give nullopt.
void DocumentTest::dayMarkRawTexts()
{
    QCOMPARE(dayMarkRawValue(DayMark::zero), QStringLiteral("0"));
    QCOMPARE(dayMarkRawValue(DayMark::progress), QStringLiteral("1"));
    QCOMPARE(dayMarkFromRaw(u"0"), DayMark::zero);
    QCOMPARE(dayMarkFromRaw(u"1"), DayMark::progress);
    QCOMPARE(dayMarkFromRaw(u"2"), std::nullopt);
    QCOMPARE(dayMarkFromRaw(u" 1"), std::nullopt);
    QCOMPARE(dayMarkFromRaw(u""), std::nullopt);
}

// uuidText writes 36 upper-case characters without braces, and reading that text back gives the
// same id.
void DocumentTest::uuidTextIsUpperCase36Characters()
{
    const QUuid id = QUuid::fromString(u"{6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b}");
    QCOMPARE(uuidText(id), QStringLiteral("6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B"));
    QCOMPARE(uuidFromText(uuidText(id)), id);
}

// Hex digits of either case are accepted, but only in the hyphenated 8-4-4-4-12 layout. Braces,
// missing or moved hyphens, non-hex characters and padding are all refused.
void DocumentTest::uuidsAreReadStrictly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("upper") << QStringLiteral("6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B") << true;
    QTest::newRow("lower") << QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b") << true;
    QTest::newRow("mixed") << QStringLiteral("6f1C2b3A-4d5e-4F60-8a7b-9c0D1e2f3a4b") << true;
    QTest::newRow("nil") << QStringLiteral("00000000-0000-0000-0000-000000000000") << true;
    QTest::newRow("braces") << QStringLiteral("{6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B}") << false;
    QTest::newRow("no hyphens") << QStringLiteral("6F1C2B3A4D5E4F608A7B9C0D1E2F3A4B") << false;
    QTest::newRow("moved hyphen") << QStringLiteral("6F1C2B3-A4D5E-4F60-8A7B-9C0D1E2F3A4B") << false;
    QTest::newRow("not hex") << QStringLiteral("6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4G") << false;
    QTest::newRow("trailing space") << QStringLiteral("6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4 ") << false;
    QTest::newRow("empty") << QString() << false;
}

void DocumentTest::uuidsAreReadStrictly()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<QUuid> id = uuidFromText(text);
    QCOMPARE(id.has_value(), valid);
    // A valid text renders back as its upper-case form, so letter case is the only thing that
    // reading drops.
    if (valid)
        QCOMPARE(uuidText(*id), text.toUpper());
}

// Edits as "+key" (insert), ">key" (insert at the end hint), "-key"
// (remove) and "=key" (the entry, added when missing), in order.
void DocumentTest::dayEntriesStaySortedAndUnique_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("in order at the end") << QStringList { u">2026-12-01"_s, u">2026-12-02"_s,
        u">2026-12-03"_s } << QStringList { u"2026-12-01"_s, u"2026-12-02"_s, u"2026-12-03"_s };
    // With the end hint, keys that arrive out of order still land in sorted position, and the
    // repeated key replaces the first entry rather than adding a second one.
    QTest::newRow("end hint out of order")
        << QStringList { u">2026-12-03"_s, u">2026-12-01"_s, u">2026-12-02"_s, u">2026-12-01"_s }
        << QStringList { u"2026-12-01"_s, u"2026-12-02"_s, u"2026-12-03"_s };
    QTest::newRow("in the middle and replaced")
        << QStringList { u"+2026-12-05"_s, u"+2026-12-01"_s, u"+2026-12-03"_s, u"+2026-12-05"_s }
        << QStringList { u"2026-12-01"_s, u"2026-12-03"_s, u"2026-12-05"_s };
    // Removing a key that is absent leaves the entries as they were.
    QTest::newRow("removed, missing removed") << QStringList { u"+2026-12-01"_s, u"+2026-12-02"_s,
        u"-2026-12-01"_s, u"-2026-12-09"_s } << QStringList { u"2026-12-02"_s };
    // Indexing a missing key adds a default entry. A second lookup of the same key finds that
    // entry rather than adding another.
    QTest::newRow("looked up adds once") << QStringList { u"=2026-12-02"_s, u"=2026-12-01"_s,
        u"=2026-12-02"_s } << QStringList { u"2026-12-01"_s, u"2026-12-02"_s };
    // A key that is not a date sorts by text comparison. "notes" sorts after keys that start with
    // a digit, because digits come before letters.
    QTest::newRow("hand-edited key sorts as text") << QStringList { u">2026-12-01"_s, u">notes"_s,
        u"+2026-11-30"_s } << QStringList { u"2026-11-30"_s, u"2026-12-01"_s, u"notes"_s };
}

void DocumentTest::dayEntriesStaySortedAndUnique()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, keys);
    DayEntries entries;
    for (const QString &edit : std::as_const(edits)) {
        const QString key = edit.mid(1);
        // The first character of each edit selects the operation and the rest is the key. Both
        // inserts must return an iterator positioned at the key they stored.
        switch (edit.at(0).unicode()) {
        case '+':
            QCOMPARE(entries.insert(key, progress(key)).key(), key);
            break;
        case '>':
            QCOMPARE(entries.insert(entries.cend(), key, progress(key)).key(), key);
            break;
        case '-': {
            // remove must return how many entries it dropped: 1 for a present key, 0 for an absent
            // one.
            const qsizetype had = entries.contains(key) ? 1 : 0;
            QCOMPARE(entries.remove(key), had);
            QVERIFY(!entries.contains(key));
            break;
        }
        case '=':
            // Setting the comment to the key lets the final check also cover entries that were
            // created by lookup.
            entries[key].comment = key;
            break;
        }
    }
    QCOMPARE(entries.keys(), keys);
    for (const QString &key : std::as_const(keys)) {
        // Every surviving entry's comment must still equal its key, which shows that no edit moved
        // a value to another key.
        QCOMPARE(entries.value(key).comment, key);
        QCOMPARE(entries.constFind(key).key(), key);
    }
    QVERIFY(entries.constFind(u"2027-01-01") == entries.cend());
    // value() on a missing key returns the given fallback.
    QCOMPARE(entries.value(u"2027-01-01", progress(u"fallback"_s)).comment, u"fallback"_s);
    // "0000" sorts before every key in these rows, so lowerBound must return the first key in
    // order.
    QCOMPARE(entries.lowerBound(u"0000").key(), keys.first());
}

// The document's copies share their days; a copy edited in any way must not
// change the days of the others.
void DocumentTest::editingACopyOfTheDaysLeavesTheOriginal()
{
    // The entries are listed out of order, and the keys must still come back sorted.
    const DayEntries original { { u"2026-12-02"_s, progress(u"b"_s) },
        { u"2026-12-01"_s, progress(u"a"_s) } };
    QCOMPARE(original.keys(), (QStringList { u"2026-12-01"_s, u"2026-12-02"_s }));
    // The six edits write through the copy in different ways: insert, remove, indexing, find, a
    // begin iterator and erase.
    const std::function<void(DayEntries &)> edits[] = {
        [](DayEntries &days) { days.insert(u"2026-12-03"_s, progress()); },
        [](DayEntries &days) { days.remove(u"2026-12-01"); },
        [](DayEntries &days) { days[u"2026-12-01"_s].comment = u"changed"_s; },
        [](DayEntries &days) { days.find(u"2026-12-02")->comment = u"changed"_s; },
        [](DayEntries &days) { days.begin().value().comment = u"changed"_s; },
        [](DayEntries &days) { days.erase(days.begin()); },
    };
    for (const auto &edit : edits) {
        DayEntries copy = original;
        edit(copy);
        // Each edit must make the copy differ from the original, so an edit that did nothing would
        // fail the test. The original must still hold both days with their first comments.
        QVERIFY(copy != original);
        QCOMPARE(original.keys(), (QStringList { u"2026-12-01"_s, u"2026-12-02"_s }));
        QCOMPARE(original.value(u"2026-12-01").comment, u"a"_s);
        QCOMPARE(original.value(u"2026-12-02").comment, u"b"_s);
    }
}

QTEST_GUILESS_MAIN(DocumentTest)
#include "tst_document.moc"
