#include "ui/matrix/matrixgeometry.h"

#include <QtMath>

using namespace MatrixGeometry;

MatrixLayout computeMatrixLayout(QSize available, int days, int projects, int footerHeight)
{
    MatrixLayout layout;
    const int gridHeight = gridContentHeight(projects);
    layout.width = qMax(available.width(), minimumContentWidth);
    layout.footerHeight = footerHeight;
    layout.viewportHeight = qMin(qMax(available.height() - footerHeight, minimumViewportHeight), gridHeight);

    auto decideScrolling = [&] {
        layout.verticalScroll = gridHeight > layout.viewportHeight;
        layout.verticalGutter = layout.verticalScroll ? scrollerGutter : 0;
        layout.contentWidth = matrixWidth(days) + layout.verticalGutter;
        layout.horizontalScroll = layout.contentWidth > layout.width;
        layout.horizontalGutter = layout.horizontalScroll ? scrollerGutter : 0;
    };
    decideScrolling();

    // The horizontal scroll bar lies under the footer. When the window is
    // too low for viewport, footer and bar, the viewport gives way rather
    // than the bar being cut off; this can only add a vertical scroll bar,
    // which keeps the horizontal one, so one more pass settles it.
    const int room = qMax(available.height() - footerHeight - layout.horizontalGutter, 0);
    if (layout.horizontalScroll && layout.viewportHeight > room) {
        layout.viewportHeight = room;
        decideScrolling();
    }
    layout.areaHeight
        = qMin(layout.horizontalGutter + layout.viewportHeight + footerHeight, qMax(available.height(), 0));
    return layout;
}

WindowSizeRequest windowSizeRequest(int days, int projects, int footerHeight)
{
    WindowSizeRequest request;
    request.desired = QSize(matrixWidth(days), gridContentHeight(projects) + footerHeight);
    request.signature = QString::number(projects) + QLatin1Char(':') + QString::number(days)
        + QLatin1Char(':') + QString::number(footerHeight);
    return request;
}

QSize fittedContentSize(QSize desired, QRect screenVisible)
{
    const int maximumHeight = qMax(screenVisible.height() - 80, minimumContentHeight);
    // The matrix will scroll vertically and show its scroll bar.
    const int gutter = maximumHeight < desired.height() ? scrollerGutter : 0;
    const int width = qMin(qMax(desired.width() + gutter, minimumContentWidth),
        qMax(screenVisible.width() - 40, minimumContentWidth));
    // Too narrow for every day: the horizontal scroll bar needs room of its
    // own, or it pushes the add row out of view behind a vertical bar.
    const int horizontalGutter = width < desired.width() + gutter ? scrollerGutter : 0;
    const int height = qMin(qMax(desired.height() + horizontalGutter, minimumContentHeight), maximumHeight);
    return { width, height };
}

int noteFooterHeightForText(qreal textHeight)
{
    return qMax(int(qCeil(textHeight)) + 2 * noteInsetY, collapsedFooterHeight);
}
