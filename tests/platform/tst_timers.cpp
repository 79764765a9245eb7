// The timers the sync engine and the copy refresh run on: the real ones on
// QTimer, and the manual ones tests drive, which must keep the same rules.
#include "platform/trevalintimer.h"
#include "support/manualtimers.h"

#include <QStringList>
#include <QTest>

using namespace std::chrono_literals;

// Checks the two timer sets behind the TrevalinTimers interface against one set of rules:
// SystemTimers on the real event loop, and ManualTimers, whose time moves only when advance() is
// called. Timers come from create() with an interval, once or repeatedly, and a callback, and they
// do nothing until start(). The manual cases pin down the order at equal due times, restarting
// from the current time, stopping, destruction, and timers started from inside a callback.
class TimersTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void systemTimerRunsOnceOrRepeatedly();
    void manualTimersRunInOrderOfTime();
    void manualTimersRestartStopAndGo();
    void manualTimerStartedByACallbackRunsInTheSameStep();
};

void TimersTest::systemTimerRunsOnceOrRepeatedly()
{
    SystemTimers timers;
    int once = 0;
    int repeated = 0;
    const auto single = timers.create(10ms, TrevalinTimers::Repeat::once, [&] { ++once; });
    const auto repeating = timers.create(10ms, TrevalinTimers::Repeat::repeatedly, [&] { ++repeated; });
    QVERIFY(!single->isActive());
    single->start();
    repeating->start();
    QVERIFY(single->isActive());
    // QTRY_COMPARE spins the event loop until the single timer has fired, so its isActive() must
    // turn false by itself after that one run.
    QTRY_COMPARE(once, 1);
    QVERIFY(!single->isActive());
    QTRY_VERIFY(repeated >= 3);
    QVERIFY(repeating->isActive());
    repeating->stop();
    QVERIFY(!repeating->isActive());
    QCOMPARE(once, 1);
}

void TimersTest::manualTimersRunInOrderOfTime()
{
    ManualTimers timers;
    QStringList runs;
    const auto a = timers.create(30ms, TrevalinTimers::Repeat::once, [&] { runs << QStringLiteral("a"); });
    const auto b = timers.create(10ms, TrevalinTimers::Repeat::repeatedly, [&] {
        runs << QStringLiteral("b");
    });
    const auto c = timers.create(30ms, TrevalinTimers::Repeat::once, [&] { runs << QStringLiteral("c"); });
    QCOMPARE(timers.nextDue(), std::nullopt);
    a->start();
    b->start();
    c->start();
    QCOMPARE(timers.activeCount(), 3);
    // nextDue() is measured from the current elapsed time: b, the shortest at 10 ms, comes first.
    QCOMPARE(timers.nextDue(), std::optional(10ms));

    timers.advance(9ms);
    QVERIFY(runs.isEmpty());
    timers.advance(26ms);
    // Due at the same time: in the order they were started.
    QCOMPARE(runs,
        (QStringList { QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"),
            QStringLiteral("b") }));
    QCOMPARE(timers.elapsed(), 35ms);
    QCOMPARE(timers.activeCount(), 1);
    // Only the repeating b is left; it ran at 10, 20 and 30 ms, so at 35 ms its next run is 5 ms
    // away.
    QCOMPARE(timers.nextDue(), std::optional(5ms));
}

void TimersTest::manualTimersRestartStopAndGo()
{
    ManualTimers timers;
    int runs = 0;
    auto timer = timers.create(100ms, TrevalinTimers::Repeat::once, [&] { ++runs; });
    timer->start();
    timers.advance(60ms);
    timer->start(); // again from now: due at 160 ms
    timers.advance(99ms);
    QCOMPARE(runs, 0);
    timers.advance(1ms);
    QCOMPARE(runs, 1);
    QVERIFY(!timer->isActive());

    timer->start();
    timer->stop();
    timers.advance(1s);
    QCOMPARE(runs, 1);

    timer->start();
    // Destroying a started timer takes it out of the set, so nothing fires later.
    timer.reset();
    QCOMPARE(timers.activeCount(), 0);
    timers.advance(1s);
    QCOMPARE(runs, 1);
}

void TimersTest::manualTimerStartedByACallbackRunsInTheSameStep()
{
    ManualTimers timers;
    QList<std::chrono::milliseconds> at;
    std::unique_ptr<TrevalinTimer> second = timers.create(20ms, TrevalinTimers::Repeat::once, [&] {
        at << timers.elapsed();
    });
    const auto first = timers.create(10ms, TrevalinTimers::Repeat::once, [&] {
        at << timers.elapsed();
        second->start();
    });
    first->start();
    // first fires at 10 ms and starts second, which is due at 30 ms and so still runs within this
    // one advance; elapsed() inside each callback reports that callback's due time, not 30 ms.
    timers.advance(30ms);
    QCOMPARE(at, (QList<std::chrono::milliseconds> { 10ms, 30ms }));
}

QTEST_GUILESS_MAIN(TimersTest)
#include "tst_timers.moc"
