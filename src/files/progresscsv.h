#pragma once

#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"
#include "platform/trevalinerror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// One day of a project as a file to import names it, with the line it came
// from so a summary or an error can point at it.
struct ImportedDay
{
    qsizetype line = 0;
    QString project;
    QString category;            // empty: none given
    QString day;                 // day key
    std::optional<DayMark> mark; // nothing: the file says nothing of the mark
    QString note;
    friend bool operator==(const ImportedDay &, const ImportedDay &) = default;
};

// The progress table "project,category,date,mark,note": a header row, then
// one row per project and day that has a state or a note, projects in the
// order given and days in calendar order. The mark is 1 for a day that
// counts as progress and 0 otherwise. Keys that name no day are left out.
QByteArray renderProgressCsv(const QList<ProjectCategory> &categories, const QList<TrackedProject> &projects,
    const QList<TrevalinStatusDefinition> &statuses);

// Reads such a table back. Columns are found by their header names, in any
// order and case; "project" and "date" must be there, other unknown columns
// are ignored. A row whose project is empty, whose date is no day, whose mark
// is not 1, 0 or empty, or whose field count differs from the header's fails
// the whole file, naming its line.
TrevalinResult<QList<ImportedDay>> parseProgressCsv(QByteArrayView text);

// Whether the first line looks like a progress table's header.
bool isProgressCsvHeader(const QStringList &fields);
