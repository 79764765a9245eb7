/*
 * Times the app's windows offscreen and in a child process. measureWindow, measureHistoryWindow
 * and measureWindowClicks each build a window in this process and install a PaintCounter on the
 * widget whose painting they wait for. They pump the event loop through processUntil until that
 * counter rises. Round 0 warms caches and is not added to the Samples; the click benchmark keeps
 * its first click apart as firstClick. runWindowChild is the child that measureWindowProcess
 * starts with "--window-child", and the parent parses the child's stdout lines, so the printed
 * prefixes and the parsed ones must match.
 */
#include "windowbench.h"

#include "benchenvironment.h"
#include "peakmemory.h"

#include "calendar/projecthistory.h"
#include "core/trevalinstore.h"
#include "ui/app/trevalinmainwindow.h"
#include "ui/history/heatmapview.h"
#include "ui/history/projecthistorywindow.h"
#include "ui/matrix/matrixgeometry.h"
#include "ui/matrix/matrixrowsview.h"
#include "ui/matrix/trevalinview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>

#include <cstdio>
#include <memory>

namespace {

// Counts the rows view's paint events and the rows they covered. Painting
// happens inside the event, so the count rises once a paint has finished.
class PaintCounter final : public QObject
{
public:
    // Raised once per Paint event on the watched widget; callers take a snapshot before an action
    // and wait until the count passes it.
    int paints = 0;
    QRect lastExposed;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            // Only the most recent paint's rectangle is kept; measureWindow reads it after its
            // scroll loop to derive paintedRows.
            lastExposed = static_cast<QPaintEvent *>(event)->rect();
        }
        // The base filter returns false, so the event still reaches the view and is painted.
        return QObject::eventFilter(watched, event);
    }
};

// Runs the event loop until `done` holds; false after `limit` milliseconds.
template <typename Condition> bool processUntil(Condition done, int limit = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before any events are processed, so one that already holds returns
    // true at once. The time limit is checked only between passes, so a long pass can overrun it.
    while (!done()) {
        if (timer.elapsed() > limit)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// Keeps processing events for a fixed time, each call capped at 5 ms, so deferred layout and
// resizes land before sizes are read.
void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

QByteArray offscreenPlatformWithBenchScreens(const QString &folder)
{
    const QString path = folder + QStringLiteral("/trevalin-bench-screens.json");
    QFile file(path);
    // If the config file cannot be written, falls back to the plain offscreen platform with its
    // default screen.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return "offscreen";
    file.write(R"({ "screens": [
        { "name": "1920x1080", "x": 0, "y": 0, "width": 1920, "height": 1080,
          "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 },
        { "name": "3840x2160", "x": 1920, "y": 0, "width": 3840, "height": 2160,
          "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })");
    return "offscreen:configfile=" + QFile::encodeName(path);
}

WindowTimings measureWindow(TrevalinStore &store, QScreen *screen, int repetitions, int scrollSteps)
{
    using namespace MatrixGeometry;
    WindowTimings timings;
    timings.screen = screen->name();
    timings.columns = int(store.visibleDates(store.now()).size());

    // Round 0 lets the window size itself on the screen and fills the font
    // and icon caches; the measured rounds open at that size, so their first
    // paint is not followed by a resize.
    for (int repetition = 0; repetition <= repetitions; ++repetition) {
        QElapsedTimer timer;
        timer.start();
        // The timer starts before construction, so firstPaintFromConstruction includes building
        // the view; `constructed` marks where building ended.
        auto view = std::make_unique<TrevalinView>(&store);
        view->setScreen(screen);
        view->move(screen->availableGeometry().topLeft());
        if (repetition > 0)
            view->resize(timings.size);
        PaintCounter counter;
        // Installed before show() so that the very first paint is counted.
        view->rowsView()->installEventFilter(&counter);

        const qint64 constructed = timer.nsecsElapsed();
        view->show();
        if (!processUntil([&] { return counter.paints > 0; })) {
            timings.problem = QStringLiteral("the window never painted its rows");
            return timings;
        }
        const double firstPaintFromConstruction = double(timer.nsecsElapsed()) / 1e6;
        // Subtracting the construction time leaves only show() up to the first rows paint.
        const double firstPaint = double(timer.nsecsElapsed() - constructed) / 1e6;
        settle(30);
        if (repetition == 0)
            timings.size = view->size();
        else if (view->size() != timings.size)
            timings.problem
                = QStringLiteral("the window resized itself to %1×%2").arg(view->width()).arg(view->height());
        // Integer division counts whole rows only: a rows view 700 px high with a rowHeight of 28
        // gives 25.
        timings.rowsOnScreen = view->rowsView()->height() / rowHeight;

        const double fullFrame = timeMilliseconds([&] { view->repaint(); });

        QScrollBar *bar = view->verticalBar();
        for (int step = 0; step < scrollSteps; ++step) {
            const int before = counter.paints;
            timer.restart();
            // One single step of the bar; the step's time runs until the rows view's next paint
            // completes.
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            if (!processUntil([&] { return counter.paints > before; })) {
                timings.problem = QStringLiteral("a scroll step painted nothing");
                // Leaves only the scroll loop; the round still records its other figures, and
                // later rounds still run.
                break;
            }
            // The first window of the run also fills the font and icon caches.
            if (repetition > 0)
                timings.scrollStep.add(double(timer.nsecsElapsed()) / 1e6);
        }
        // Ceiling division plus one: an exposed height of 56 with a rowHeight of 28 gives (56 +
        // 27) / 28 + 1 = 3. Only the last paint of the last round is used.
        timings.paintedRows = (counter.lastExposed.height() + rowHeight - 1) / rowHeight + 1;
        if (repetition > 0) {
            timings.firstPaint.add(firstPaint);
            timings.firstPaintFromConstruction.add(firstPaintFromConstruction);
            timings.fullFrame.add(fullFrame);
        }
        view->hide();
        // The window is destroyed each round, and the pending events are flushed so no round's
        // events spill into the next.
        view.reset();
        QCoreApplication::processEvents();
    }
    return timings;
}

HistoryTimings measureHistoryWindow(TrevalinStore &store, QScreen *screen, int repetitions)
{
    HistoryTimings timings;
    if (store.document().projects.isEmpty()) {
        timings.problem = QStringLiteral("no project");
        return timings;
    }
    // A reference into the store's document, used by every round.
    const TrackedProject &project = store.document().projects.first();
    timings.entries = project.entries.size();
    const QDate today = store.now().date();
    // Round 0 fills the font caches and is not counted.
    for (int repetition = 0; repetition <= repetitions; ++repetition) {
        QElapsedTimer timer;
        timer.start();
        auto window = std::make_unique<ProjectHistoryWindow>(&store, project.id);
        window->setScreen(screen);
        PaintCounter counter;
        window->heatmap()->installEventFilter(&counter);
        window->show();
        if (!processUntil([&] { return counter.paints > 0; })) {
            timings.problem = QStringLiteral("the heatmap never painted");
            return timings;
        }
        const double open = double(timer.nsecsElapsed()) / 1e6;
        // Builds the history again outside the window, so only the calculations are timed; the
        // results are discarded. If the first entry is two years before today's year, years is 3.
        const double figures = timeMilliseconds([&] {
            const ProjectHistory history(project, today, store.config().statuses);
            timings.years = today.year() - history.firstYear() + 1;
            (void)history.summary();
            (void)history.monthShares(today.year(), store.config().calendar);
            (void)history.yearDays(today.year(), store.config().calendar);
        });
        if (repetition > 0) {
            timings.open.add(open);
            timings.figures.add(figures);
        }
        window->hide();
        window.reset();
        QCoreApplication::processEvents();
    }
    return timings;
}

ClickTimings measureWindowClicks(const QString &folder, QScreen *screen, int repetitions)
{
    using namespace MatrixGeometry;
    ClickTimings timings;
    // The store is persistent here and uses the folder's settings file, so every click writes to
    // the folder's files.
    TrevalinStoreEnvironment environment = benchStoreEnvironment(folder);
    useSettingsFileIn(environment, folder);
    TrevalinStore store(std::nullopt, std::nullopt, true, environment);
    TrevalinMainWindow window(&store);
    window.setScreen(screen);
    window.move(screen->availableGeometry().topLeft());
    PaintCounter counter;
    MatrixRowsView *rows = window.view()->rowsView();
    rows->installEventFilter(&counter);
    window.show();
    if (!processUntil([&] { return counter.paints > 0; })) {
        timings.problem = QStringLiteral("the window never painted its rows");
        return timings;
    }
    settle(30);
    // Kept at least 1 and at most the number of projects, so the modulo below never divides by
    // zero and never aims at an empty row.
    const int rowsOnScreen
        = std::max(1, std::min(int(store.document().projects.size()), rows->height() / rowHeight));
    // The window may open scrolled to today: click only day columns in full view.
    QList<int> columnsOnScreen;
    for (int column = 0; column < int(store.visibleDates(store.now()).size()); ++column) {
        // A column counts only if row 0's cell lies wholly inside the rows view.
        if (rows->rect().contains(rows->cellRect(0, column)))
            columnsOnScreen.append(column);
    }
    if (columnsOnScreen.isEmpty()) {
        timings.problem = QStringLiteral("no day column is in full view");
        return timings;
    }
    int changes = 0;
    // A click is accepted only if it raised this count of documentChanged signals.
    QObject::connect(&store, &TrevalinStore::documentChanged, &store, [&changes] { ++changes; });
    for (int repetition = 0; repetition <= repetitions; ++repetition) {
        // Different rows and days on screen, as a user clicks around.
        const int column = columnsOnScreen.at(
            columnsOnScreen.size() - 1 - (repetition / rowsOnScreen) % columnsOnScreen.size());
        const QPoint point = rows->cellRect(repetition % rowsOnScreen, column).center();
        const QPoint global = rows->mapToGlobal(point);
        const int before = changes;
        // The press has LeftButton held; the release reports NoButton, since the button is up once
        // released.
        QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton,
            Qt::NoModifier);
        // sendEvent delivers synchronously, so the time covers everything the view and the store
        // do before the release returns.
        const double click = timeMilliseconds([&] {
            QCoreApplication::sendEvent(rows, &press);
            QCoreApplication::sendEvent(rows, &release);
        });
        // Stops at the first store error, whose message is preferred, or at a click that changed
        // nothing.
        if (store.errors().message() || changes == before) {
            timings.problem = store.errors().message().value_or(QStringLiteral("a click changed nothing"));
            break;
        }
        if (repetition == 0)
            timings.firstClick = click;
        else
            timings.steady.add(click);
        // The repaint the click asked for, outside the timed part.
        QCoreApplication::processEvents();
    }
    window.hide();
    return timings;
}

int runWindowChild(int argc, char **argv, const QString &folder)
{
    // Sets the platform only when the variable is unset or empty, and before QApplication reads
    // it, so a platform chosen by the caller stands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TrevalinStoreEnvironment environment = benchStoreEnvironment(folder);
    useSettingsFileIn(environment, folder);
    TrevalinStore store(std::nullopt, std::nullopt, true, environment);
    TrevalinMainWindow window(&store);
    PaintCounter counter;
    window.view()->rowsView()->installEventFilter(&counter);
    window.show();
    // 120 s, matching how long the parent waits for output.
    if (!processUntil([&] { return counter.paints > 0; }, 120000)) {
        std::fprintf(stderr, "the window never painted its rows\n");
        return 1;
    }
    // The flush pushes the line through a buffered pipe at once, because the parent's first-paint
    // clock stops when it reads it.
    std::printf("painted\n");
    std::fflush(stdout);
    // With no project nothing is toggled, but the child still reports its figures.
    if (!store.document().projects.isEmpty())
        store.toggleDayMark(store.document().projects.first().id, store.now());
    QCoreApplication::processEvents();
    std::printf("clicked-peak-kib %lld\n", static_cast<long long>(peakResidentKiB()));
    // The click is journalled; the data files are rewritten from memory
    // within a second, which belongs to the click's cost as much.
    if (!processUntil([&] { return !store.hasPendingSave(); }, 60000)) {
        std::fprintf(stderr, "the files were not rewritten after the click\n");
        return 1;
    }
    // A save error counts as failure even after the files were rewritten.
    if (store.errors().message()) {
        std::fprintf(stderr, "%s\n", qPrintable(*store.errors().message()));
        return 1;
    }
    std::printf("peak-kib %lld\n", static_cast<long long>(peakResidentKiB()));
    return 0;
}

ProcessTimings measureWindowProcess(const QString &program, const QString &folder, int repetitions)
{
    ProcessTimings timings;
    // Each repetition starts a fresh process; the timer starts before the process is launched.
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        QProcess child;
        QElapsedTimer timer;
        timer.start();
        child.start(program, { QStringLiteral("--window-child"), folder });
        double painted = -1;
        // The clock is read when the "painted" line is taken, so it spans process start,
        // application set-up and the first paint.
        while (painted < 0 && child.waitForReadyRead(120000)) {
            if (child.canReadLine() && child.readLine().startsWith("painted"))
                painted = double(timer.nsecsElapsed()) / 1e6;
        }
        // A run succeeds only with exit code 0 within the wait and a "painted" line seen.
        // Otherwise the child's stderr, or a default message, becomes the problem.
        if (!child.waitForFinished(120000) || child.exitCode() != 0 || painted < 0) {
            timings.problem = QString::fromUtf8(child.readAllStandardError()).trimmed();
            if (timings.problem.isEmpty())
                timings.problem = QStringLiteral("the window process failed");
            return timings;
        }
        timings.firstPaint.add(painted);
        // The rest of stdout is parsed after exit; 9 and 17 are the lengths of "peak-kib " and
        // "clicked-peak-kib ". A later run overwrites these figures.
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("peak-kib "))
                timings.peakKiB = line.mid(9).toLongLong();
            else if (line.startsWith("clicked-peak-kib "))
                timings.clickedPeakKiB = line.mid(17).toLongLong();
        }
    }
    return timings;
}
