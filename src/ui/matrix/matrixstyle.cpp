#include "ui/matrix/matrixstyle.h"

#include "ui/app/appearance.h"

#include <QPalette>

namespace MatrixStyle {

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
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
    if (letterSpacing != 0)
        result.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return result;
}

} // namespace MatrixStyle
