/*
 * Renders a one-colour SVG by replacing each "currentColor" with a concrete colour and drawing the
 * result through QSvgRenderer on every paint, so a palette change shows on the next paint without
 * rebuilding the icon. colorFor picks the colour for a mode, paint draws into any rectangle, and
 * the pixmap methods rasterise through paint onto a transparent image.
 */
#include "ui/common/symboliconengine.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>

SymbolIconEngine::SymbolIconEngine(QByteArray svg, QColor fixedColor)
    : m_svg(std::move(svg)), m_fixedColor(fixedColor)
{ }

QColor SymbolIconEngine::colorFor(QIcon::Mode mode) const
{
    const QPalette palette = QGuiApplication::palette();
    QColor color
        = m_fixedColor.isValid() ? m_fixedColor : palette.color(QPalette::Active, QPalette::WindowText);
    // Selected icons take the highlighted-text colour only when no fixed colour was given, so
    // fixed status colours keep their hue.
    if (mode == QIcon::Selected && !m_fixedColor.isValid())
        color = palette.color(QPalette::Active, QPalette::HighlightedText);
    // A disabled icon keeps 40% of the colour's alpha, so an opaque colour becomes 0.4.
    if (mode == QIcon::Disabled)
        color.setAlphaF(color.alphaF() * 0.4);
    return color;
}

void SymbolIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State)
{
    const QColor color = colorFor(mode);
    QByteArray svg = m_svg;
    // The hex name carries no alpha, so transparency goes through the painter opacity below.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return;
    // Keep the drawing square and centred in whatever rectangle we get.
    const int side = qMin(rect.width(), rect.height());
    // For example, a 32 x 20 rect gives a 20 x 20 target centred in it.
    QRect target(0, 0, side, side);
    target.moveCenter(rect.center());
    painter->save();
    painter->setOpacity(painter->opacity() * color.alphaF());
    renderer.render(painter, QRectF(target));
    painter->restore();
}

QPixmap SymbolIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap SymbolIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    // For example, 16 x 16 at scale 2 renders 32 x 32 pixels, and a device pixel ratio of 2 makes
    // it lay out as 16 x 16.
    const QSize pixelSize = size * scale;
    if (pixelSize.isEmpty())
        return {};
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The scope ends the painter before the image is converted.
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(), pixelSize), mode, state);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

QSize SymbolIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    const int side = qMin(size.width(), size.height());
    return { side, side };
}

QIconEngine *SymbolIconEngine::clone() const
{
    return new SymbolIconEngine(m_svg, m_fixedColor);
}

QString SymbolIconEngine::key() const
{
    return QStringLiteral("TrevalinSymbol");
}

bool SymbolIconEngine::isNull()
{
    return m_svg.isEmpty();
}
