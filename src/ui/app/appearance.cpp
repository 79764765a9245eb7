/*
 * Compares window-text and window lightness to choose the dark appearance.
 */
#include "ui/app/appearance.h"

#include <QColor>
#include <QPalette>

bool isDarkAppearance(const QPalette &palette)
{
    return palette.color(QPalette::WindowText).lightnessF() > palette.color(QPalette::Window).lightnessF();
}
