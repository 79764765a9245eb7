#pragma once

class QPalette;

// The one place that decides between the light and the dark appearance:
// dark when the palette's window text is lighter than its window.
bool isDarkAppearance(const QPalette &palette);
