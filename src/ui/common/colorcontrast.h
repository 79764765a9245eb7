#pragma once

#include <QColor>
#include <QList>

// Contrast between colours as the accessibility guidelines measure it, and
// colours nudged until they reach a ratio against what they are drawn on.

// WCAG contrast ratio of two colours, each taken as opaque (1 to 21).
qreal contrastRatio(const QColor &first, const QColor &second);

// `color` itself when it stands out `ratio`:1 against every colour of
// `backgrounds`; else the same hue made lighter or darker, whichever reaches
// the ratio with the smaller change (black or white when neither does).
QColor standingOut(QColor color, const QList<QColor> &backgrounds, qreal ratio = 3.0);
