#pragma once

#include "files/progresscsv.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// Loop Habit Tracker's CSV export, so its users can bring their history
// along. The export (a zip, read as it is or unpacked) holds "Habits.csv" with one row
// per habit ("Position,Name,Type,Question,…"; older versions lack Type) and a
// folder per habit, "001 Meditate", with "Checkmarks.csv" ("Date,Value,Notes").

struct LoopHabit
{
    qsizetype line = 0;
    QString position; // "001"
    QString name;
    bool numerical = false;
    friend bool operator==(const LoopHabit &, const LoopHabit &) = default;
};

bool isLoopHabitsHeader(const QStringList &fields);
TrevalinResult<QList<LoopHabit>> parseLoopHabits(QByteArrayView text);

// The folder Loop writes a habit's files to: its position, a space and its
// name without the characters Loop leaves out of file names. Empty when
// nothing of it can name a folder inside the export ("", "..").
QString loopHabitFolderName(const LoopHabit &habit);

// A habit's check marks as days of the project named after it. Done
// ("YES_MANUAL", or 2 in older exports; a number above 0 for a measurable
// habit) is progress, "NO" is a zero day; days Loop filled in itself
// ("YES_AUTO"), skipped or unknown carry no mark, only their note if any.
TrevalinResult<QList<ImportedDay>> parseLoopCheckmarks(QByteArrayView text, const LoopHabit &habit);
