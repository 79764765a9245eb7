/*
 * Draws a day mark as a rounded square with the mark's raw value centred in bold. The static
 * paint() serves both this widget and other painters. The fill and text colours depend on whether
 * the mark is progress or any other mark, and on dark or light appearance. The widget keeps only
 * its mark: setMark() and palette or font changes schedule a repaint, and paintEvent passes the
 * mark to paint().
 */
#include "ui/matrix/daymarkbadge.h"

#include "config/colorvalues.h"
#include "ui/app/appearance.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

QColor resolvedHex(const char *hex, bool dark)
{
    // Resolves a hex string through the config colour parser, then takes its dark or light
    // variant.
    return resolveColor(QLatin1String(hex)).resolved(dark);
}

} // namespace

DayMarkBadge::DayMarkBadge(DayMark mark, QWidget *parent)
    : QWidget(parent), m_mark(mark)
{
    // Translucent, so the widget's corners outside the rounded square show what lies beneath.
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Screen readers read the badge as the mark's raw value.
    setAccessibleName(dayMarkRawValue(mark));
}

void DayMarkBadge::setMark(DayMark mark)
{
    // Setting the same mark again neither changes the name nor repaints.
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
    // The colour depends on two things: progress versus any other mark, and dark versus light
    // appearance.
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

void DayMarkBadge::paint(QPainter *painter, const QRectF &rect, DayMark mark, bool dark)
{
    // The side is badgeSize unless the rect is smaller. A rect 10 px wide gives a 10-px square,
    // centred in the rect.
    const qreal side = qMin<qreal>(badgeSize, qMin(rect.width(), rect.height()));
    QRectF square(0, 0, side, side);
    square.moveCenter(rect.center());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(square, cornerRadius, cornerRadius);
    painter->fillPath(path, fillColor(mark, dark));
    // Bolds the painter's current font, so the caller's font decides the size and family.
    painter->setFont(badgeFont(painter->font()));
    painter->setPen(textColor(mark, dark));
    painter->drawText(square, Qt::AlignCenter, dayMarkRawValue(mark));
    painter->restore();
}

void DayMarkBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Sets the widget's font on the painter, because paint() derives the badge font from whatever
    // font the painter holds.
    painter.setFont(font());
    paint(&painter, QRectF(rect()), m_mark, isDarkAppearance(palette()));
}

void DayMarkBadge::changeEvent(QEvent *event)
{
    // A palette change can switch between dark and light colours, and a font change alters the
    // text, so both need a repaint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}
