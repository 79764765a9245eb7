#include "ui/matrix/matrixscrollbar.h"

#include "ui/matrix/matrixgeometry.h"

#include <QPaintEngine>
#include <QPainter>

MatrixScrollBar::MatrixScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{ }

// The window's layout reserves a gutter of its own width for a scroll bar,
// whatever the style's bars measure.
QSize MatrixScrollBar::sizeHint() const
{
    const QSize hint = QScrollBar::sizeHint();
    return orientation() == Qt::Vertical
        ? QSize(MatrixGeometry::scrollerGutter, hint.height())
        : QSize(hint.width(), MatrixGeometry::scrollerGutter);
}

void MatrixScrollBar::paintEvent(QPaintEvent *event)
{
    // The region being painted is the engine's system clip, in device
    // pixels; narrowing it band by band clips every stroke of the style.
    QPaintEngine *engine = nullptr;
    {
        QPainter probe(this);
        engine = probe.paintEngine();
    }
    const QRegion whole = engine ? engine->systemClip() : QRegion();
    const QRect bounds = whole.boundingRect();
    const bool vertical = orientation() == Qt::Vertical;
    const int length = vertical ? bounds.height() : bounds.width();
    if (whole.isEmpty() || length <= bandLength) {
        QScrollBar::paintEvent(event);
        return;
    }
    for (int along = 0; along < length; along += bandLength) {
        const QRect band = vertical
            ? QRect(bounds.left(), bounds.top() + along, bounds.width(), bandLength)
            : QRect(bounds.left() + along, bounds.top(), bandLength, bounds.height());
        engine->setSystemClip(whole & band);
        QScrollBar::paintEvent(event);
    }
    engine->setSystemClip(whole);
}
