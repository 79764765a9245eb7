#pragma once

#include "ui/matrix/daycell.h"

#include <QColor>

class QPainter;
class QPalette;
class QRect;

// Day cells painted as copies of images made once per look. A screen of
// cells repeats a handful of looks thousands of times, and a tint, a
// blended badge and a divider per cell made a 4K window's first paint
// longer than a frame.
namespace DayCellImages {

// Fills `rect` with `background` and paints the cell over it: the pixels
// DayCell::paint gives there. Copied where that is exact (whole device
// pixels, an evenly scaled device, plain painting, an opaque background);
// a focused cell is drawn directly.
void paint(QPainter *painter, const QRect &rect, const DayCell::ColumnLook &look, DayMark mark,
    DayCell::Marks marks, const QPalette &palette, const QColor &background);

} // namespace DayCellImages
