/*
 * Draws the small rounded badge that shows a DayMark's raw value, in colours chosen by mark and by
 * light or dark appearance. The fixed-size DayMarkBadge widget paints through the static paint,
 * which other painters can also call directly. paint copies a cached pixmap from BadgePixmaps when
 * the painter's transform allows an exact copy, and otherwise draws with drawBadge. The cache is a
 * function-local static shared by every caller of paint.
 */
#include "ui/common/daymarkbadge.h"

#include "config/colorvalues.h"
#include "ui/common/appearance.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <vector>

namespace {

QColor resolvedHex(const char *hex, bool dark)
{
    return resolveColor(QLatin1String(hex)).resolved(dark);
}

void drawBadge(QPainter *painter, const QRectF &square, DayMark mark, bool dark)
{
    // save and restore leave the caller's render hints, font and pen as they were after the badge
    // is drawn.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(square, DayMarkBadge::cornerRadius, DayMarkBadge::cornerRadius);
    painter->fillPath(path, DayMarkBadge::fillColor(mark, dark));
    // The bold font is derived from the painter's current font, which both callers set beforehand.
    painter->setFont(DayMarkBadge::badgeFont(painter->font()));
    painter->setPen(DayMarkBadge::textColor(mark, dark));
    painter->drawText(square, Qt::AlignCenter, dayMarkRawValue(mark));
    painter->restore();
}

// The matrix paints the same few badges thousands of times, and a rounded,
// antialiased fill with shaped text is the dearest thing in a cell. Each
// look is drawn once into a pixmap at the same position within a device
// pixel, so copying it gives the pixels drawing it directly would.
class BadgePixmaps
{
public:
    // The pixmap for a badge whose top-left corner is `fraction` device
    // pixels into a pixel, on a device scaled by `scale`.
    const QPixmap &
    pixmap(DayMark mark, bool dark, qreal side, QPointF fraction, qreal scale, const QFont &font)
    {
        // A linear search on every key field, including the exact font and the quantised fraction;
        // the cap of 16 entries keeps it short.
        for (const Entry &entry : m_entries) {
            if (entry.mark == mark && entry.dark == dark && entry.side == side && entry.fraction == fraction
                && entry.scale == scale && entry.font == font)
                return entry.pixmap;
        }
        // When 16 looks are cached, the entry added first is dropped to make room.
        if (m_entries.size() >= 16)
            m_entries.erase(m_entries.begin());
        // The pixmap is sized in device pixels with room for the fraction. For example, side 20 at
        // scale 1.5 with fraction 0.25 needs ceil(30.25) = 31 pixels.
        QPixmap pixmap(int(std::ceil(fraction.x() + side * scale)),
            int(std::ceil(fraction.y() + side * scale)));
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setFont(font);
        // The fraction is turned back into logical units, because the pixmap's device pixel ratio
        // scales everything drawn into it.
        drawBadge(&painter, QRectF(fraction / scale, QSizeF(side, side)), mark, dark);
        painter.end();
        m_entries.push_back(Entry { mark, dark, side, fraction, scale, font, pixmap });
        return m_entries.back().pixmap;
    }

private:
    struct Entry
    {
        DayMark mark;
        bool dark;
        qreal side;
        QPointF fraction;
        qreal scale;
        QFont font;
        QPixmap pixmap;
    };
    std::vector<Entry> m_entries;
};

} // namespace

DayMarkBadge::DayMarkBadge(DayMark mark, QWidget *parent) : QWidget(parent), m_mark(mark)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(dayMarkRawValue(mark));
}

void DayMarkBadge::setMark(DayMark mark)
{
    if (m_mark == mark)
        return;
    m_mark = mark;
    setAccessibleName(dayMarkRawValue(mark));
    update();
}

QSize DayMarkBadge::sizeHint() const
{
    return { badgeSize, badgeSize };
}

QSize DayMarkBadge::minimumSizeHint() const
{
    return sizeHint();
}

QColor DayMarkBadge::textColor(DayMark mark, bool dark)
{
    if (dark)
        return resolvedHex(mark == DayMark::progress ? "#83E399" : "#FF9A93", true);
    return resolvedHex(mark == DayMark::progress ? "#17632C" : "#A82019", false);
}

QColor DayMarkBadge::fillColor(DayMark mark, bool dark)
{
    if (dark)
        return resolvedHex(mark == DayMark::progress ? "#193521" : "#48221F", true);
    return resolvedHex(mark == DayMark::progress ? "#DAF5E1" : "#FFC0BD", false);
}

QFont DayMarkBadge::badgeFont(const QFont &base)
{
    QFont font = base;
    font.setBold(true);
    return font;
}

QRectF DayMarkBadge::square(const QRectF &rect)
{
    // The badge never grows past badgeSize. It shrinks to the rect's shorter side when that is
    // smaller, and is centred on the rect.
    const qreal side = qMin<qreal>(badgeSize, qMin(rect.width(), rect.height()));
    QRectF square(0, 0, side, side);
    square.moveCenter(rect.center());
    return square;
}

void DayMarkBadge::paint(QPainter *painter, const QRectF &rect, DayMark mark, bool dark)
{
    const QRectF square = DayMarkBadge::square(rect);
    const qreal side = square.width();

    // Copied only where that is exact: an unrotated, evenly scaled device and
    // plain, opaque painting.
    const QTransform transform = painter->deviceTransform();
    // For example, a 2x scale with a translation passes. A rotation, a flip with a negative m11,
    // or 50% opacity draws directly instead.
    const bool plain = transform.type() <= QTransform::TxScale && transform.m11() > 0
        && transform.m11() == transform.m22() && painter->opacity() == 1.0
        && painter->compositionMode() == QPainter::CompositionMode_SourceOver && side > 0;
    if (!plain) {
        drawBadge(painter, square, mark, dark);
        return;
    }
    static BadgePixmaps pixmaps;
    const QPointF device = transform.map(square.topLeft());
    // Quantised so that float noise does not make new pixmaps.
    const QPointF whole(std::floor(device.x()), std::floor(device.y()));
    const QPointF fraction(std::round((device.x() - whole.x()) * 64) / 64,
        std::round((device.y() - whole.y()) * 64) / 64);
    const qreal scale = transform.m11();
    const QPixmap &pixmap = pixmaps.pixmap(mark, dark, side, fraction, scale, painter->font());
    // The whole-pixel corner is mapped back to logical coordinates, so the copy lands on device
    // pixel boundaries.
    painter->drawPixmap(transform.inverted().map(whole), pixmap);
}

void DayMarkBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    paint(&painter, QRectF(rect()), m_mark, isDarkAppearance(palette()));
}

void DayMarkBadge::changeEvent(QEvent *event)
{
    // A palette change can switch between the light and dark colours, and a font change alters the
    // text, so both repaint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}
