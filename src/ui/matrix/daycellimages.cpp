/*
 * Paints day cells by copying cached pixmaps, one pixmap per distinct look. paint() first checks
 * whether a copy would give exactly the pixels that direct painting would. If it would not, the
 * cell is painted directly with DayCell::paint. One cache, a function-level static, is shared by
 * every caller. Each pixmap is drawn with no overlays, so the note dot is painted over the copy
 * afterwards and focused cells always take the direct path.
 */
#include "ui/matrix/daycellimages.h"

#include "ui/common/appearance.h"
#include "ui/common/daymarkbadge.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <vector>

namespace {

// The key for one cached image. It holds every input that changes the pixels, including the scale
// and the font, and the defaulted == compares all of them.
struct CellLook
{
    QColor tint;
    QColor divider;
    qreal dividerWidth;
    QColor background;
    DayMark mark;
    bool dark;
    QSize size;
    qreal scale;
    QFont font;
    friend bool operator==(const CellLook &, const CellLook &) = default;
};

class CellImages
{
public:
    // Searches the list in order. The returned reference is into the vector, so it must be used
    // before the next call adds an image.
    const QPixmap &image(const CellLook &look, const QPalette &palette)
    {
        for (const auto &[known, image] : m_images) {
            if (known == look)
                return image;
        }
        // Holidays and custom tints make a few dozen looks at most.
        if (m_images.size() >= 64)
            m_images.erase(m_images.begin());
        // The pixmap is sized in device pixels, with a device pixel ratio, so logical-coordinate
        // drawing fills it. For example, a 30×30 cell at a scale of 1.5 becomes a 45×45 pixmap
        // with a ratio of 1.5.
        QPixmap image(QSize(qRound(look.size.width() * look.scale), qRound(look.size.height() * look.scale)));
        image.setDevicePixelRatio(look.scale);
        QPainter painter(&image);
        painter.setFont(look.font);
        const QRect cell(QPoint(), look.size);
        // A new pixmap's contents are undefined, so the opaque background goes down first, as in
        // direct painting.
        painter.fillRect(cell, look.background);
        // Empty marks: the focus ring is never cached, and the note dot is added by the caller.
        DayCell::paint(&painter, QRectF(cell), { look.tint, look.divider, look.dividerWidth }, look.mark, {},
            palette);
        painter.end();
        m_images.emplace_back(look, image);
        return m_images.back().second;
    }

private:
    std::vector<std::pair<CellLook, QPixmap>> m_images;
};

bool isWhole(qreal value)
{
    // True only for a value with no fractional part; 15.0 passes and 37.5 does not.
    return value == std::round(value);
}

} // namespace

void DayCellImages::paint(QPainter *painter, const QRect &rect, const DayCell::ColumnLook &look, DayMark mark,
    DayCell::Marks marks, const QPalette &palette, const QColor &background)
{
    const QTransform transform = painter->deviceTransform();
    // m11 is taken as the scale. The check below also requires m22 to equal it, with no rotation
    // or shear.
    const qreal scale = transform.m11();
    const QPointF device = transform.map(QPointF(rect.topLeft()));
    // Example at a scale of 1.5: a 30×30 rect at (10, 20) maps to (15, 30) and 45×45 device
    // pixels, all whole, so the copy is used. At a scale of 1.25, the width of 37.5 fails the
    // check and the cell is painted directly.
    const bool exact = !marks.focused && background.alpha() == 255 && transform.type() <= QTransform::TxScale
        && scale > 0 && transform.m22() == scale && painter->opacity() == 1.0
        && painter->compositionMode() == QPainter::CompositionMode_SourceOver && isWhole(device.x())
        && isWhole(device.y()) && isWhole(rect.width() * scale) && isWhole(rect.height() * scale);
    if (!exact) {
        painter->fillRect(rect, background);
        DayCell::paint(painter, QRectF(rect), look, mark, marks, palette);
        return;
    }
    // Built on first use and shared by every painter in the process.
    static CellImages images;
    const bool dark = isDarkAppearance(palette);
    painter->drawPixmap(rect.topLeft(),
        images.image({ look.tint, look.divider, look.dividerWidth, background, mark, dark, rect.size(), scale,
                         painter->font() },
            palette));
    // The note dot is not part of the cache key, so it is drawn on top of the copied pixmap.
    if (marks.noted)
        DayCell::paintNoteDot(painter, DayMarkBadge::square(QRectF(rect)), mark, dark);
}
