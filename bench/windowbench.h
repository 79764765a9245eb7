#pragma once

#include "samples.h"

#include <QSize>

class TrevalinStore;

struct WindowTimings
{
    Samples firstPaint;                 // a new window: show() until its rows are painted (the old reading)
    Samples firstPaintFromConstruction; // a new window: construction until its rows are painted
    Samples fullFrame;                  // the whole window painted again, synchronously
    Samples scrollStep;                 // one step of the vertical scroll bar until painted
    QSize size;
    int columns = 0;      // day columns of the calendar window
    int rowsOnScreen = 0; // project rows that fit the window
    int paintedRows = 0;  // project rows a scroll step painted
    QString screen;       // name of the screen the window was on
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

struct HistoryTimings
{
    Samples open;    // construction of the history window until its heatmap is painted
    Samples figures; // the figures and the year's days worked out alone
    qsizetype entries = 0;
    int years = 0; // years from the first entry to today
    QString problem;
};

// Opens the history window of the store's first project (offscreen) on `screen`.
HistoryTimings measureHistoryWindow(TrevalinStore &store, QScreen *screen, int repetitions);

struct ClickTimings
{
    Samples steady;         // clicks after the first
    double firstClick = -1; // the first click after the window was shown
    QString problem;
};

// Clicks day cells of the real main window on the history in `folder`
// (persistence on): mouse press and release sent to the rows view, timed
// until the release returned, which is after the save returned.
ClickTimings measureWindowClicks(const QString &folder, QScreen *screen, int repetitions);

// The child process of the start-up and memory figures: starts the store on
// `folder`, opens the main window offscreen, prints "painted" once its rows
// are painted, clicks one cell, prints "clicked-peak-kib N" (VmHWM of the
// whole process), waits until the data files are rewritten, prints
// "peak-kib N" and exits.
int runWindowChild(int argc, char **argv, const QString &folder);

struct ProcessTimings
{
    Samples firstPaint;  // process start until the child printed "painted"
    qint64 peakKiB = -1; // the whole process with its window, after one click and the rewrite it causes
    qint64 clickedPeakKiB = -1; // the same when the click returned, before the rewrite (the old reading)
    QString problem;
};

// Runs `program --window-child folder` `repetitions` times.
ProcessTimings measureWindowProcess(const QString &program, const QString &folder, int repetitions);
