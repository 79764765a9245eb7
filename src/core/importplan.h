#pragma once

#include "config/trevalinconfig.h"
#include "files/progresscsv.h"
#include "model/trevalindocument.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What an import would change, worked out before anything is written so the
// user can read a summary and decide.
//
// The files carry no time of change, so a value counts as newer only when it
// adds to what is here: an imported 1 replaces a zero day or an empty day, an
// imported note fills an empty note. An imported 0 never clears a 1 here and
// an imported note never replaces a different note here; those days keep
// their values and are counted as kept. Rows that repeat a project and day
// are merged the same way (1 over 0, the first note). Projects are matched by
// name, exactly first, then ignoring case; a name found nowhere becomes a new
// project, in its category when the file names one (a missing category is
// created).
struct ImportSummary
{
    int rows = 0;
    int projects = 0;
    QStringList newProjects;
    QStringList newCategories;
    int marks = 0;      // days that become 1
    int notes = 0;      // days that get a note
    int kept = 0;       // days whose value here stays against the file's
    int same = 0;       // days that are already as the file says
    int duplicates = 0; // rows merged into an earlier row
    int changedDays = 0;
    QStringList missing; // names the file lists without any days (Loop habits whose file is missing)
};

class ImportPlan final
{
public:
    struct DayChange
    {
        int project = -1; // index into projects()
        QString day;
        DayEntry entry;
    };
    struct Project
    {
        std::optional<QUuid> existing; // nothing: a new project
        QString name;
        QString category; // new projects: the category name, may be empty
    };

    static ImportPlan make(const QList<ImportedDay> &days, const TrevalinDocument &document,
        const QList<ProjectCategory> &categories, const QList<TrevalinStatusDefinition> &statuses);

    const ImportSummary &summary() const { return m_summary; }
    ImportSummary &summary() { return m_summary; }
    const QList<Project> &projects() const { return m_projects; }
    const QList<DayChange> &changes() const { return m_changes; }
    bool changesNothing() const { return m_changes.isEmpty(); }

    // Writes the changes into `document`: new projects are appended (in the
    // category of `categoryIDs` by name), days replaced. Projects deleted
    // since the plan was made are left alone. Returns the projects changed.
    QList<QUuid> apply(TrevalinDocument &document, const QHash<QString, QUuid> &categoryIDs) const;

private:
    ImportSummary m_summary;
    QList<Project> m_projects;
    QList<DayChange> m_changes;
};
