/*
 * Round colour swatches for picking from a fixed set of values, plus a helper that draws the same
 * filled circle into an icon for list rows. A swatch is checkable only so its checked state
 * mirrors setCurrent; nextCheckState is empty, so a click emits clicked without toggling anything,
 * and the owner calls setCurrent on the swatch that now holds the value. Swatch and icon both
 * resolve the colour for the appearance at the moment they draw.
 */
#include "ui/settings/colorswatchbutton.h"

#include "config/colorvalues.h"
#include "ui/common/appearance.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

// Gap in pixels between the filled circle and the ring drawn around it.
constexpr int ringGap = 3;

} // namespace

ColorSwatchButton::ColorSwatchButton(const QString &colorValue, int diameter, QWidget *parent)
    : QAbstractButton(parent), m_colorValue(colorValue), m_diameter(diameter)
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Checked is how a screen reader hears that this is the chosen colour;
    // the owner decides which one that is, never the click itself.
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ColorSwatchButton::setCurrent(bool current)
{
    if (m_current == current)
        return;
    m_current = current;
    setChecked(current);
    update();
}

// Empty so a click leaves the checked state alone; only setCurrent changes it.
void ColorSwatchButton::nextCheckState() { }

QSize ColorSwatchButton::sizeHint() const
{
    // Room for the ring that marks the current value and for the focus ring.
    const int side = m_diameter + 2 * ringGap + 2;
    // With diameter 20 the side is 20 + 2·3 + 2 = 28 px.
    return { side, side };
}

void ColorSwatchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(palette());
    QRectF circle(0, 0, m_diameter, m_diameter);
    circle.moveCenter(QRectF(rect()).center());
    QColor fill = resolveColor(m_colorValue).resolved(dark);
    // Pressed feedback: 20% lighter on a dark appearance, 15% darker on a light one.
    if (isDown())
        fill = dark ? fill.lighter(120) : fill.darker(115);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);

    if (m_current || hasFocus()) {
        // Focus takes precedence: a swatch that is both current and focused gets the highlight
        // colour.
        QPen ring(hasFocus() ? palette().color(QPalette::Highlight) : palette().color(QPalette::WindowText));
        ring.setWidthF(1.5);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        // The ellipse grows by ringGap minus half the 1.5 px pen, so the stroke's outer edge lies
        // exactly ringGap outside the fill.
        painter.drawEllipse(
            circle.adjusted(-ringGap + 0.75, -ringGap + 0.75, ringGap - 0.75, ringGap - 0.75));
    }
}

QIcon colorCircleIcon(const QString &colorValue, int diameter, bool dark)
{
    // The ratio is at least 1; with diameter 12 at ratio 2 the pixmap has 24×24 device pixels and
    // draws at 12×12 logical pixels.
    const qreal ratio = qMax<qreal>(1.0, qGuiApp->devicePixelRatio());
    QPixmap pixmap(QSize(diameter, diameter) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(resolveColor(colorValue).resolved(dark));
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    // Painting has to end before the pixmap is handed to QIcon.
    painter.end();
    return QIcon(pixmap);
}
