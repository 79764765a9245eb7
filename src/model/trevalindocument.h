#pragma once

#include "model/dayentries.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The project history and its value types. Plain values compared field by field.

// Colour name ("blue") or hexadecimal colour text, resolved by resolveColor.
struct CategoryColor
{
    QString rawValue;
    friend bool operator==(const CategoryColor &, const CategoryColor &) = default;
};

struct ProjectCategory
{
    QUuid id;
    QString name;
    CategoryColor color;
    friend bool operator==(const ProjectCategory &, const ProjectCategory &) = default;
};

struct TrackedProject
{
    QUuid id;
    QString name;
    std::optional<QUuid> categoryID;
    DayEntries entries;
    friend bool operator==(const TrackedProject &, const TrackedProject &) = default;
};

struct TrevalinDocument
{
    QList<ProjectCategory> categories;
    QList<TrackedProject> projects;
    friend bool operator==(const TrevalinDocument &, const TrevalinDocument &) = default;
};

// The focused day cell. `day` is always the start of a local day.
struct CellSelection
{
    QUuid projectID;
    QDateTime day;
    friend bool operator==(const CellSelection &, const CellSelection &) = default;
};

// Position of a project in the document, or -1.
int projectIndex(const TrevalinDocument &document, const QUuid &projectID);
// A project whose category is not among `categories` becomes uncategorised.
void dropUnknownCategories(QList<TrackedProject> &projects, const QList<ProjectCategory> &categories);

enum class DayMark { zero, progress };

// "0" or "1"; dayMarkFromRaw gives nothing for any other text.
QString dayMarkRawValue(DayMark mark);
std::optional<DayMark> dayMarkFromRaw(QStringView raw);

enum class TrevalinGridMove { left, right, up, down };

// UUID text as written to the files: the standard 36-character form.
QString uuidText(const QUuid &id);
// Reads the 36-character form in any case; nothing for any other text.
std::optional<QUuid> uuidFromText(QStringView text);
