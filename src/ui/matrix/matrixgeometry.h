#pragma once

#include <QRect>
#include <QSize>
#include <QString>

// Lengths of the matrix window, shared by the header, rows, add row and
// footer so that their columns line up.
namespace MatrixGeometry {
inline constexpr int projectColumnWidth = 215;
inline constexpr int dayColumnWidth = 46;
inline constexpr int rowHeight = 46;
inline constexpr int headerHeight = 62;
inline constexpr int minimumContentWidth = 353;
inline constexpr int minimumContentHeight = 200;
inline constexpr int minimumViewportHeight = 108;
inline constexpr int scrollerGutter = 16;
inline constexpr int separatorThickness = 1;
inline constexpr int collapsedFooterHeight = 46;
// Text insets of the note editor.
inline constexpr int noteInsetX = 13;
inline constexpr int noteInsetY = 10;

inline int matrixWidth(int days)
{
    return projectColumnWidth + dayColumnWidth * days;
}
// Header plus one row per project plus the add row.
inline int gridContentHeight(int projects)
{
    return headerHeight + rowHeight * (projects + 1);
}
// Width the note text wraps to.
inline int noteTextWidth(int days)
{
    return qMax(dayColumnWidth * days - 2 * noteInsetX, 40);
}
} // namespace MatrixGeometry

// Result of one layout pass over the available content size.
struct MatrixLayout
{
    int width = 0; // at least the minimum content width
    int footerHeight = 0;
    int viewportHeight = 0; // header and rows, at least 108 unless the window is tiny
    bool verticalScroll = false;
    int verticalGutter = 0;
    int contentWidth = 0; // matrix width plus the vertical gutter
    bool horizontalScroll = false;
    int horizontalGutter = 0;
    int areaHeight = 0; // viewport, footer and horizontal gutter, clipped to the available height
};

MatrixLayout computeMatrixLayout(QSize available, int days, int projects, int footerHeight);

// What the content asks the window for, and the key that says when to ask again.
struct WindowSizeRequest
{
    QSize desired;
    QString signature; // "projects:days:footer"
};

WindowSizeRequest windowSizeRequest(int days, int projects, int footerHeight);

// The content size to give the window for `desired` on a screen whose
// visible area is `screenVisible` (empty when there is no screen).
QSize fittedContentSize(QSize desired, QRect screenVisible);

// Footer height for note text measuring `textHeight` when wrapped.
int noteFooterHeightForText(qreal textHeight);
