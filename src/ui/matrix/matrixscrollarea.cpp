#include "ui/matrix/matrixscrollarea.h"

#include "ui/matrix/matrixgeometry.h"
#include "ui/matrix/matrixrowsview.h"
#include "ui/matrix/matrixscrollbar.h"
#include "ui/matrix/notefooter.h"
#include "ui/matrix/timelineheader.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

using namespace MatrixGeometry;

MatrixScrollArea::MatrixScrollArea(TimelineHeader *header, MatrixRowsView *rows, NoteFooter *footer,
    QWidget *parent)
    : QAbstractScrollArea(parent), m_header(header), m_rows(rows), m_footer(footer)
{
    setObjectName(QStringLiteral("matrixScrollArea"));
    setFrameShape(QFrame::NoFrame);
    // The rows hold the keyboard focus themselves, not through the area.
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBar(new MatrixScrollBar(Qt::Vertical));
    setHorizontalScrollBar(new MatrixScrollBar(Qt::Horizontal));
    verticalScrollBar()->setObjectName(QStringLiteral("matrixVerticalScrollBar"));
    horizontalScrollBar()->setObjectName(QStringLiteral("matrixHorizontalScrollBar"));
    verticalScrollBar()->setSingleStep(rowHeight / 2);
    horizontalScrollBar()->setSingleStep(dayColumnWidth / 2);

    setViewport(rows);
    rows->setFocusProxy(nullptr);
    header->setParent(this);
    footer->setParent(this);

    m_besideHeader = new QWidget;
    m_besideFooter = new QWidget;
    addScrollBarWidget(m_besideHeader, Qt::AlignTop);
    addScrollBarWidget(m_besideFooter, Qt::AlignBottom);
}

void MatrixScrollArea::setContent(QSize content, int headerHeight, int footerHeight, bool verticalScroll,
    bool horizontalScroll)
{
    m_besideHeader->setFixedHeight(headerHeight);
    m_besideFooter->setFixedHeight(footerHeight);

    // The ranges follow from the viewport that the bars leave, which the
    // window's layout already fixed: its width less the vertical gutter, its
    // height less the header, the footer and the horizontal gutter.
    const int viewportWidth = qMax(width() - (verticalScroll ? scrollerGutter : 0), 1);
    const int viewportHeight
        = qMax(height() - headerHeight - footerHeight - (horizontalScroll ? scrollerGutter : 0), 1);
    verticalScrollBar()->setPageStep(viewportHeight);
    verticalScrollBar()->setRange(0, verticalScroll ? qMax(0, content.height() - viewportHeight) : 0);
    horizontalScrollBar()->setPageStep(viewportWidth);
    horizontalScrollBar()->setRange(0, horizontalScroll ? qMax(0, content.width() - viewportWidth) : 0);
    // Lays the bars and the viewport out now, from the ranges just set,
    // instead of on the area's next turn of the event loop.
    setViewportMargins(0, headerHeight, 0, footerHeight);
    placeMargins();
}

void MatrixScrollArea::setHeaderAccessory(QWidget *accessory)
{
    m_accessory = accessory;
    placeAccessory();
}

QList<QWidget *> MatrixScrollArea::readingOrder() const
{
    return { m_header, m_accessory, m_rows, m_footer, verticalScrollBar()->parentWidget(),
        horizontalScrollBar()->parentWidget() };
}

void MatrixScrollArea::placeMargins()
{
    const QRect rows = viewport()->geometry();
    const QMargins margins = viewportMargins();
    // Not over the vertical scroll bar's gutter: the dates end where the rows do.
    m_header->setGeometry(rows.left(), rows.top() - margins.top(), rows.width(), margins.top());
    m_footer->setGeometry(rows.left(), rows.bottom() + 1, rows.width(), margins.bottom());
    placeAccessory();
}

void MatrixScrollArea::placeAccessory()
{
    if (!m_accessory)
        return;
    constexpr int inset = 4;
    const QSize size = m_accessory->sizeHint();
    const QRect title = m_header->columnRect(-1).translated(m_header->pos());
    m_accessory->setGeometry(title.right() + 1 - inset - size.width(),
        m_header->y() + (m_header->height() - size.height()) / 2, size.width(), size.height());
    // A header squeezed by a tiny window has no room for it.
    m_accessory->setVisible(m_header->height() >= size.height());
    m_accessory->raise();
    m_header->setTitleTrailingSpace(size.width() + inset);
}

bool MatrixScrollArea::event(QEvent *event)
{
    const bool handled = QAbstractScrollArea::event(event);
    // The accessory's size follows its texts.
    if (event->type() == QEvent::LayoutRequest)
        placeAccessory();
    return handled;
}

void MatrixScrollArea::scrollContentsBy(int, int)
{
    const int horizontal = horizontalScrollBar()->value();
    m_header->setHorizontalOffset(horizontal);
    m_rows->setOffsets(horizontal, verticalScrollBar()->value());
    m_footer->setHorizontalOffset(horizontal);
    placeAccessory();
}

bool MatrixScrollArea::viewportEvent(QEvent *event)
{
    // The rows paint and handle their own input; only the wheel scrolls here.
    if (event->type() == QEvent::Wheel)
        return QAbstractScrollArea::viewportEvent(event);
    // Header and footer follow the viewport when a scroll bar comes or goes.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        placeMargins();
    return false;
}

void MatrixScrollArea::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const bool sideways = qAbs(delta.x()) > qAbs(delta.y()) || (event->modifiers() & Qt::ShiftModifier);
    QScrollBar *bar = sideways ? horizontalScrollBar() : verticalScrollBar();
    if (bar->maximum() <= bar->minimum()) {
        event->ignore();
        return;
    }
    QCoreApplication::sendEvent(bar, event);
}

void MatrixScrollArea::keyPressEvent(QKeyEvent *event)
{
    // Keys the rows leave alone go on to the window (its shortcuts), not to
    // the area's own scrolling by arrows and pages.
    event->ignore();
}
