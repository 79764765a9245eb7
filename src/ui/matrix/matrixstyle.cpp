/*
 * Maps palette roles to the colours and fonts the matrix paints with, and measures and blends
 * colours. The role helpers read the palette each time they are called, so the results follow a
 * light or dark theme change. focusRing builds on contrast to choose a colour that reads against
 * every colour the ring touches.
 */
#include "ui/matrix/matrixstyle.h"

#include "ui/common/appearance.h"
#include "ui/common/colorcontrast.h"

#include <QPalette>

namespace MatrixStyle {

QColor withOpacity(QColor color, qreal opacity)
{
    // Scales the existing alpha instead of replacing it: a colour at alpha 0.5 with opacity 0.5
    // ends at 0.25.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

qreal contrast(const QColor &first, const QColor &second)
{
    // Passes both colours to contrastRatio.
    return contrastRatio(first, second);
}

QColor composite(const QColor &top, const QColor &bottom)
{
    const qreal alpha = top.alphaF();
    // The result is opaque. Each channel is mixed by top's alpha: a red of 1.0 at alpha 0.25 over
    // a red of 0.2 gives 0.25 + 0.15 = 0.4.
    return QColor::fromRgbF(float(top.redF() * alpha + bottom.redF() * (1 - alpha)),
        float(top.greenF() * alpha + bottom.greenF() * (1 - alpha)),
        float(top.blueF() * alpha + bottom.blueF() * (1 - alpha)));
}

QColor focusRing(const QPalette &palette, const QList<QColor> &neighbours)
{
    // Tries the highlight first and the text colour second, each forced opaque. With no neighbours
    // the highlight is returned at once.
    for (QColor candidate : { palette.color(QPalette::Highlight), palette.color(QPalette::Text) }) {
        candidate.setAlpha(255);
        bool standsOut = true;
        for (const QColor &neighbour : neighbours)
            standsOut = standsOut && contrast(candidate, neighbour) >= 3.0;
        if (standsOut)
            return candidate;
    }
    // Neither reaches 3:1 (a theme with low-contrast text): the stronger of black and white.
    qreal black = 100, white = 100;
    for (const QColor &neighbour : neighbours) {
        black = qMin(black, contrast(Qt::black, neighbour));
        white = qMin(white, contrast(Qt::white, neighbour));
    }
    return black >= white ? QColor(Qt::black) : QColor(Qt::white);
}

QColor primaryLabel(const QPalette &palette)
{
    return palette.color(QPalette::Text);
}

QColor secondaryLabel(const QPalette &palette)
{
    return withOpacity(palette.color(QPalette::Text), isDarkAppearance(palette) ? 0.55 : 0.5);
}

QColor separator(const QPalette &palette)
{
    // Hairlines are the text colour at low strength, which keeps them
    // visible on any background the desktop theme chooses.
    return withOpacity(palette.color(QPalette::WindowText), isDarkAppearance(palette) ? 0.16 : 0.12);
}

QColor placeholderText(const QPalette &palette)
{
    return palette.color(QPalette::PlaceholderText);
}

QColor barBackground(const QPalette &palette)
{
    return palette.color(QPalette::Window);
}

QColor textBackground(const QPalette &palette)
{
    return palette.color(QPalette::Base);
}

QColor windowBackground(const QPalette &palette)
{
    return palette.color(QPalette::Window);
}

QFont font(const QFont &base, int pixelSize, QFont::Weight weight, qreal letterSpacing)
{
    QFont result = base;
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    // A spacing of zero keeps the base font's own letter spacing.
    if (letterSpacing != 0)
        result.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return result;
}

} // namespace MatrixStyle
