#pragma once

#include "cli/commandoutput.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// `show` for a person at a terminal: projects as rows and days as columns,
// as the window shows them. A cell is 1 or 0, followed by * when the day has
// a note; colours come from the category where the terminal has them.
struct ShowGridStyle
{
    enum class Colors { none, basic, palette, full }; // 8 colours, 256, 24-bit

    Colors colors = Colors::none;
    int width = 0; // terminal columns; 0 when unknown: no day is left out
    QString today; // its column stands out
};

struct GridRow
{
    QString name;
    std::optional<QColor> color; // the category's
    QList<ShownDay> days;        // one per column
};

// `days` are the columns' day keys, oldest first. Where the terminal is too
// narrow, the oldest days are left out, then the days after today.
QByteArray showGrid(const QList<GridRow> &rows, const QStringList &days, const ShowGridStyle &style);
