#pragma once

#include "samples.h"

#include <QSize>

class TrevalinStore;

struct WindowTimings
{
    Samples firstPaint; // a new window: show() until its rows are painted
    Samples fullFrame;  // the whole window painted again, synchronously
    Samples scrollStep; // one step of the vertical scroll bar until painted
    QSize size;
    int columns = 0;        // day columns of the calendar window
    int rowsOnScreen = 0;   // project rows that fit the window
    int paintedRows = 0;    // project rows a scroll step painted
    QString screen;         // name of the screen the window was on
    QString problem;
};

class QScreen;

// The QT_QPA_PLATFORM value for two offscreen screens, a common 1920×1080 one
// and a 3840×2160 one on which the window can show every column of a wide
// calendar window; `folder` receives the platform's config file.
QByteArray offscreenPlatformWithBenchScreens(const QString &folder);

// Measures the main window's content on `store` (offscreen) on `screen`, at
// the size the window gives itself there.
WindowTimings measureWindow(TrevalinStore &store, QScreen *screen, int repetitions, int scrollSteps);
