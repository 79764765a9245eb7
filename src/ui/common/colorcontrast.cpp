/*
 * Computes WCAG contrast from relative luminance. standingOut looks for a colour that reaches a
 * target ratio against several backgrounds by mixing it towards white and towards black in 40
 * linear steps. It keeps whichever hit stays closer in lightness to the original.
 */
#include "ui/common/colorcontrast.h"

#include <cmath>
#include <optional>

namespace {

qreal relativeLuminance(const QColor &color)
{
    auto channel = [](qreal value) {
        // Each channel's sRGB transfer curve is undone before weighting; for example, 0.5 becomes
        // about 0.214.
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}

qreal weakestContrast(const QColor &color, const QList<QColor> &backgrounds)
{
    // The start is 21, the highest ratio possible. An empty background list therefore returns 21,
    // and any colour counts as standing out.
    qreal weakest = 21;
    for (const QColor &background : backgrounds)
        weakest = qMin(weakest, contrastRatio(color, background));
    return weakest;
}

// `color` mixed towards `target` in small steps until it reaches the ratio;
// nothing when even `target` does not.
std::optional<QColor> mixedUntilStandingOut(const QColor &color, const QColor &target,
    const QList<QColor> &backgrounds, qreal ratio)
{
    constexpr int steps = 40;
    for (int step = 1; step <= steps; ++step) {
        const qreal t = qreal(step) / steps;
        const QColor mixed = QColor::fromRgbF(float(color.redF() + (target.redF() - color.redF()) * t),
            float(color.greenF() + (target.greenF() - color.greenF()) * t),
            float(color.blueF() + (target.blueF() - color.blueF()) * t));
        if (weakestContrast(mixed, backgrounds) >= ratio)
            return mixed;
    }
    return std::nullopt;
}

} // namespace

qreal contrastRatio(const QColor &first, const QColor &second)
{
    const qreal a = relativeLuminance(first) + 0.05;
    const qreal b = relativeLuminance(second) + 0.05;
    return a > b ? a / b : b / a;
}

QColor standingOut(QColor color, const QList<QColor> &backgrounds, qreal ratio)
{
    // Alpha is dropped first, because the ratio treats every colour as opaque.
    color.setAlpha(255);
    if (weakestContrast(color, backgrounds) >= ratio)
        return color;
    const std::optional<QColor> lighter = mixedUntilStandingOut(color, Qt::white, backgrounds, ratio);
    const std::optional<QColor> darker = mixedUntilStandingOut(color, Qt::black, backgrounds, ratio);
    auto distance = [&color](const QColor &other) {
        return std::abs(other.lightnessF() - color.lightnessF());
    };
    if (lighter && darker)
        return distance(*lighter) <= distance(*darker) ? *lighter : *darker;
    if (lighter)
        return *lighter;
    if (darker)
        return *darker;
    // When neither mix reaches the ratio, white or black is returned, whichever has the better
    // weakest contrast.
    return weakestContrast(Qt::white, backgrounds) >= weakestContrast(Qt::black, backgrounds)
        ? QColor(Qt::white)
        : QColor(Qt::black);
}
