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
    if (whole.isEmpty() || bounds.height() <= bandHeight) {
        QScrollBar::paintEvent(event);
        return;
    }
    for (int top = bounds.top(); top <= bounds.bottom(); top += bandHeight) {
        engine->setSystemClip(whole & QRect(bounds.left(), top, bounds.width(), bandHeight));
        QScrollBar::paintEvent(event);
    }
    engine->setSystemClip(whole);
}
