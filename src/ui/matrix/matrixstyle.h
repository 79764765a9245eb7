#pragma once

#include <QColor>
#include <QFont>
#include <QList>

class QPalette;

// Colours and fonts of the platform the matrix stands on, taken from the
// palette so that light and dark follow the desktop.
namespace MatrixStyle {
QColor primaryLabel(const QPalette &palette);
QColor secondaryLabel(const QPalette &palette);
QColor separator(const QPalette &palette);
QColor placeholderText(const QPalette &palette);
// Behind header and footer (the bar material) and behind the rows.
QColor barBackground(const QPalette &palette);
QColor textBackground(const QPalette &palette);
QColor windowBackground(const QPalette &palette);
QColor withOpacity(QColor color, qreal opacity);
// WCAG contrast ratio of two colours, each taken as opaque.
qreal contrast(const QColor &first, const QColor &second);
// `top` painted over the opaque `bottom`.
QColor composite(const QColor &top, const QColor &bottom);
// The keyboard focus ring: the theme's highlight where it stands out 3:1
// against every colour it meets, else the text colour.
QColor focusRing(const QPalette &palette, const QList<QColor> &neighbours);

// `base` in the given pixel size and weight (sizes are the design's points).
QFont font(const QFont &base, int pixelSize, QFont::Weight weight, qreal letterSpacing = 0);
inline constexpr int bodySize = 13;
inline constexpr int caption2Size = 10;
} // namespace MatrixStyle
