#pragma once

#include "files/progresscsv.h"
#include "platform/trevalinerror.h"

#include <QList>
#include <QString>
#include <QStringList>

class TrevalinFileSystem;

// The days a file to import holds: a Trevalin CSV export, or Loop Habit
// Tracker's Habits.csv with the habit folders beside it. A failure names the
// file and, for a malformed row, its line.
struct ImportSource
{
    enum class Format { progressCsv, loopHabits };

    Format format = Format::progressCsv;
    QList<ImportedDay> days;
    QStringList missing; // Loop habits without a Checkmarks.csv

    static TrevalinResult<ImportSource> read(const QString &path, const TrevalinFileSystem &fileSystem);
};
