#pragma once

#include "samples.h"

#include <QSize>

class TrevalinStore;

struct WindowTimings
{
    Samples firstPaint; // show, lay out and paint a new window once
    Samples scrollStep; // one step of the vertical scroll bar, painted
    QSize size;
    int columns = 0;       // day columns of the calendar window
    int paintedRows = 0;   // project rows painted in the last frame
    int paintedCells = 0;  // their painted day cells
};

// Measures the main window's content on `store` (offscreen), sized so that
// every day column of its calendar window is on screen.
WindowTimings measureWindow(TrevalinStore &store, int repetitions, int scrollSteps);
