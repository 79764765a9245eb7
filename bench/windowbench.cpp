#include "windowbench.h"

#include "core/trevalinstore.h"
#include "ui/matrix/matrixgeometry.h"
#include "ui/matrix/matrixrowsview.h"
#include "ui/matrix/trevalinview.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScrollBar>

#include <memory>

namespace {

// Counts the rows view's paint events and the area they covered, to show
// that a frame paints only what is on screen.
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

} // namespace

WindowTimings measureWindow(TrevalinStore &store, int repetitions, int scrollSteps)
{
    using namespace MatrixGeometry;
    WindowTimings timings;
    timings.columns = int(store.visibleDates(store.now()).size());
    timings.size = QSize(matrixWidth(timings.columns) + scrollerGutter, 1080);

    for (int repetition = 0; repetition < repetitions; ++repetition) {
        auto view = std::make_unique<TrevalinView>(&store);
        view->resize(timings.size);
        PaintCounter counter;
        view->rowsView()->installEventFilter(&counter);

        timings.firstPaint.add(timeMilliseconds([&] {
            view->show();
            view->layoutNow();
            view->repaint();
        }));

        QScrollBar *bar = view->verticalBar();
        for (int step = 0; step < scrollSteps; ++step) {
            timings.scrollStep.add(timeMilliseconds([&] {
                bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                view->repaint();
            }));
        }
        const QRect exposed = counter.lastExposed;
        timings.paintedRows = exposed.isEmpty() ? 0 : (exposed.height() + rowHeight - 1) / rowHeight + 1;
        timings.paintedCells = timings.paintedRows * timings.columns;
        if (counter.paints == 0)
            timings.paintedRows = 0;
        view->hide();
        view.reset();
        QCoreApplication::processEvents();
    }
    return timings;
}
