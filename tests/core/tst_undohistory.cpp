// The window session's steps back and forth, on a plain value: merging by
// key, sealing, groups, and what recording does while a step is applied.
#include "core/undohistory.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A value changed only through `set`, which records its own step back the
// way the store's operations do.
struct Recorded
{
    UndoHistory history;
    QString value;

    void set(const QString &next, const QString &mergeKey = {})
    {
        const QString before = value;
        value = next;
        history.record({ [this, before] { set(before); }, [this, next] { set(next); }, mergeKey });
    }
};

// "a,b," reads as { "a", "b", "" }.
QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(u',');
}

} // namespace

class TestUndoHistory final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stepsBackAndForth_data();
    void stepsBackAndForth();
    void aNewStepForgetsWhatCouldBeRedone();
    void groupsAreOneStep();
};

void TestUndoHistory::stepsBackAndForth_data()
{
    // Each edit: the value and its merge key; then how many undos and the
    // value after them, and the value after redoing them all.
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("sealBetween");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QStringList>("afterEachUndo");
    QTest::newRow("unmerged edits") << words("a,b,c") << words(",,") << false << 3 << words("b,a,");
    QTest::newRow("keystrokes of one note")
        << words("s,sc,sca") << words("n1,n1,n1") << false << 1 << words("");
    QTest::newRow("two notes") << words("s,sc,t") << words("n1,n1,n2") << false << 2 << words("sc,");
    QTest::newRow("one note, sealed between editings")
        << words("s,sc,x") << words("n1,n1,n1") << true << 3 << words("sc,s,");
}

void TestUndoHistory::stepsBackAndForth()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, keys);
    QFETCH(bool, sealBetween);
    QFETCH(int, steps);
    QFETCH(QStringList, afterEachUndo);
    Recorded recorded;
    QSignalSpy changed(&recorded.history, &UndoHistory::changed);
    for (qsizetype index = 0; index < edits.size(); ++index) {
        recorded.set(edits.at(index), keys.at(index));
        if (sealBetween)
            recorded.history.seal();
    }
    QCOMPARE(recorded.history.undoCount(), steps);
    QCOMPARE(changed.count(), edits.size());
    for (const QString &expected : afterEachUndo) {
        QVERIFY(recorded.history.canUndo());
        recorded.history.undo();
        QCOMPARE(recorded.value, expected);
    }
    QVERIFY(!recorded.history.canUndo());
    // The steps back recorded nothing of their own.
    QCOMPARE(recorded.history.undoCount(), 0);
    for (int step = 0; step < steps; ++step)
        recorded.history.redo();
    QVERIFY(!recorded.history.canRedo());
    QCOMPARE(recorded.value, edits.constLast());
    QCOMPARE(recorded.history.undoCount(), steps);
}

void TestUndoHistory::aNewStepForgetsWhatCouldBeRedone()
{
    Recorded recorded;
    recorded.set(QStringLiteral("a"), QStringLiteral("n"));
    recorded.history.undo();
    QVERIFY(recorded.history.canRedo());
    // A step back ends the merging: the same key starts a new step.
    recorded.set(QStringLiteral("b"), QStringLiteral("n"));
    QVERIFY(!recorded.history.canRedo());
    recorded.set(QStringLiteral("bc"), QStringLiteral("n"));
    QCOMPARE(recorded.history.undoCount(), 1);
    recorded.history.undo();
    QCOMPARE(recorded.value, QString());
}

void TestUndoHistory::groupsAreOneStep()
{
    Recorded recorded;
    recorded.set(QStringLiteral("before"));
    recorded.history.beginGroup();
    recorded.set(QStringLiteral("one"));
    recorded.history.beginGroup();
    recorded.set(QStringLiteral("two"), QStringLiteral("n"));
    recorded.history.endGroup();
    // Inside the outer group nothing is a step of its own yet.
    QCOMPARE(recorded.history.undoCount(), 1);
    recorded.set(QStringLiteral("three"));
    recorded.history.endGroup();
    QCOMPARE(recorded.history.undoCount(), 2);
    // Parts undo in reverse, so the value before the group comes back.
    recorded.history.undo();
    QCOMPARE(recorded.value, QStringLiteral("before"));
    recorded.history.redo();
    QCOMPARE(recorded.value, QStringLiteral("three"));
    // A group that recorded nothing adds no step; an extra end is ignored.
    recorded.history.beginGroup();
    recorded.history.endGroup();
    recorded.history.endGroup();
    QCOMPARE(recorded.history.undoCount(), 2);
    // A grouped step never merges with a following keyed one.
    recorded.set(QStringLiteral("four"), QStringLiteral("n"));
    QCOMPARE(recorded.history.undoCount(), 3);
}

QTEST_GUILESS_MAIN(TestUndoHistory)
#include "tst_undohistory.moc"
