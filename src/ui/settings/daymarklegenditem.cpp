/*
 * A fixed-size legend entry that paints a day-mark badge, vertically centred, at the left and the
 * mark's text after a gap of 8 px, and reports a size hint that fits both. Setting new text
 * updates the accessible name and asks the layout to re-measure.
 */
#include "ui/settings/daymarklegenditem.h"

#include "ui/common/appearance.h"
#include "ui/common/daymarkbadge.h"

#include <QPainter>

namespace {

constexpr int itemSpacing = 8;

} // namespace

DayMarkLegendItem::DayMarkLegendItem(DayMark mark, QWidget *parent) : QWidget(parent), m_mark(mark)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DayMarkLegendItem::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The text width feeds sizeHint, so the layout is told to re-measure.
    updateGeometry();
    update();
}

QSize DayMarkLegendItem::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(m_text);
    // Width is badge, gap, text and 1 px of slack; height is the larger of the badge and one text
    // line.
    return { DayMarkBadge::badgeSize + itemSpacing + textWidth + 1,
        qMax(DayMarkBadge::badgeSize, fontMetrics().height()) };
}

QSize DayMarkLegendItem::minimumSizeHint() const
{
    return sizeHint();
}

void DayMarkLegendItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The badge is centred vertically when the row is taller than the badge.
    const QRectF badge(0, (height() - DayMarkBadge::badgeSize) / 2.0, DayMarkBadge::badgeSize,
        DayMarkBadge::badgeSize);
    DayMarkBadge::paint(&painter, badge, m_mark, isDarkAppearance(palette()));
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect textRect(DayMarkBadge::badgeSize + itemSpacing, 0,
        width() - DayMarkBadge::badgeSize - itemSpacing, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
