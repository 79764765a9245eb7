#include "windowbench.h"

#include "core/trevalinstore.h"
#include "ui/matrix/matrixgeometry.h"
#include "ui/matrix/matrixrowsview.h"
#include "ui/matrix/trevalinview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>

#include <memory>

namespace {

// Counts the rows view's paint events and the rows they covered. Painting
// happens inside the event, so the count rises once a paint has finished.
class PaintCounter final : public QObject
{
public:
    int paints = 0;
    QRect lastExposed;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            lastExposed = static_cast<QPaintEvent *>(event)->rect();
        }
        return QObject::eventFilter(watched, event);
    }
};

// Runs the event loop until `done` holds; false after `limit` milliseconds.
template<typename Condition>
bool processUntil(Condition done, int limit = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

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
        auto view = std::make_unique<TrevalinView>(&store);
        view->setScreen(screen);
        view->move(screen->availableGeometry().topLeft());
        if (repetition > 0)
            view->resize(timings.size);
        PaintCounter counter;
        view->rowsView()->installEventFilter(&counter);

        QElapsedTimer timer;
        timer.start();
        view->show();
        if (!processUntil([&] { return counter.paints > 0; })) {
            timings.problem = QStringLiteral("the window never painted its rows");
            return timings;
        }
        const double firstPaint = double(timer.nsecsElapsed()) / 1e6;
        settle(30);
        if (repetition == 0)
            timings.size = view->size();
        else if (view->size() != timings.size)
            timings.problem = QStringLiteral("the window resized itself to %1×%2")
                                  .arg(view->width())
                                  .arg(view->height());
        timings.rowsOnScreen = view->rowsView()->height() / rowHeight;

        const double fullFrame = timeMilliseconds([&] { view->repaint(); });

        QScrollBar *bar = view->verticalBar();
        for (int step = 0; step < scrollSteps; ++step) {
            const int before = counter.paints;
            timer.restart();
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            if (!processUntil([&] { return counter.paints > before; })) {
                timings.problem = QStringLiteral("a scroll step painted nothing");
                break;
            }
            // The first window of the run also fills the font and icon caches.
            if (repetition > 0)
                timings.scrollStep.add(double(timer.nsecsElapsed()) / 1e6);
        }
        timings.paintedRows = (counter.lastExposed.height() + rowHeight - 1) / rowHeight + 1;
        if (repetition > 0) {
            timings.firstPaint.add(firstPaint);
            timings.fullFrame.add(fullFrame);
        }
        view->hide();
        view.reset();
        QCoreApplication::processEvents();
    }
    return timings;
}
