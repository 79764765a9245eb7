/*
 * Builds an import plan, then applies it. make groups the imported rows by project and day and
 * merges repeats. It then compares each merged day with the matching project's entry, producing
 * day changes and summary counts. apply turns each planned project into a document index,
 * appending new ones, and writes the changes through those indexes. DayChange refers to a project
 * by its position in m_projects, so the two lists only make sense together.
 */
#include "core/importplan.h"

#include <QSet>

#include <map>

namespace {

// The rows of one project and day merged: 1 over 0, the first note.
struct MergedDay
{
    std::optional<DayMark> mark;
    QString note;
};

void mergeInto(MergedDay &merged, const ImportedDay &day)
{
    // An imported progress mark always wins. Any other mark is taken only while none is held, and
    // an absent mark never clears one. For example, rows with zero then progress give progress,
    // and progress then zero keeps progress.
    if (day.mark == DayMark::progress || !merged.mark)
        merged.mark = day.mark ? day.mark : merged.mark;
    // The first non-empty note wins, so an earlier row with no note lets a later row fill it.
    if (merged.note.isEmpty())
        merged.note = day.note;
}

int findProject(const QList<TrackedProject> &projects, const QString &name)
{
    // The exact pass runs over every project first. So "Run" later in the list beats "run" earlier
    // in it. No match in either pass gives -1.
    for (qsizetype index = 0; index < projects.size(); ++index) {
        if (projects.at(index).name == name)
            return int(index);
    }
    for (qsizetype index = 0; index < projects.size(); ++index) {
        if (projects.at(index).name.compare(name, Qt::CaseInsensitive) == 0)
            return int(index);
    }
    return -1;
}

} // namespace

ImportPlan ImportPlan::make(const QList<ImportedDay> &days, const TrevalinDocument &document,
    const QList<ProjectCategory> &categories, const QList<TrevalinStatusDefinition> &statuses)
{
    ImportPlan plan;
    plan.m_summary.rows = int(days.size());

    // Projects in the order the file first names them; days in calendar order.
    QList<QString> names;
    QHash<QString, int> nameIndex;
    QHash<QString, QString> firstCategory;
    // merged[i] holds the days of names[i]. std::map keeps them sorted by the day string.
    QList<std::map<QString, MergedDay>> merged;
    for (const ImportedDay &day : days) {
        auto found = nameIndex.constFind(day.project);
        if (found == nameIndex.cend()) {
            found = nameIndex.insert(day.project, int(names.size()));
            names.append(day.project);
            merged.append(std::map<QString, MergedDay> {});
            // Only the first row's category is kept for a project; later rows naming another
            // category are ignored.
            firstCategory.insert(day.project, day.category);
        }
        std::map<QString, MergedDay> &projectDays = merged[*found];
        const auto existing = projectDays.find(day.day);
        if (existing == projectDays.end()) {
            projectDays.emplace(day.day, MergedDay { day.mark, day.note });
        } else {
            // This counts rows, not days: three rows for one day add two.
            ++plan.m_summary.duplicates;
            mergeInto(existing->second, day);
        }
    }
    plan.m_summary.projects = int(names.size());

    // Names are lowercased so a category differing only in case is not created again. Categories
    // added below go into the same set, so each is listed once.
    QSet<QString> categoryNames;
    for (const ProjectCategory &category : categories)
        categoryNames.insert(category.name.toLower());

    for (qsizetype index = 0; index < names.size(); ++index) {
        const QString &name = names.at(index);
        const int found = findProject(document.projects, name);
        Project project;
        project.name = name;
        // A new project compares against this empty set, so each of its days starts from a default
        // DayEntry.
        static const DayEntries none;
        const DayEntries &entries = found >= 0 ? document.projects.at(found).entries : none;
        if (found >= 0) {
            project.existing = document.projects.at(found).id;
        } else {
            project.category = firstCategory.value(name);
            plan.m_summary.newProjects.append(name);
            if (!project.category.isEmpty() && !categoryNames.contains(project.category.toLower())) {
                categoryNames.insert(project.category.toLower());
                plan.m_summary.newCategories.append(project.category);
            }
        }
        const int projectIndex = int(plan.m_projects.size());
        plan.m_projects.append(project);

        for (const auto &[key, day] : merged.at(index)) {
            // value() gives a default DayEntry when the project has no entry for this day.
            const DayEntry here = entries.value(key);
            DayEntry result = here;
            bool kept = false;
            const bool progressHere = countsAsProgress(here.state.rawValue, statuses);
            // Only progress over a non-progress state changes the state. Zero over progress is
            // kept. A zero or absent mark on any other day leaves the state as it is.
            if (day.mark == DayMark::progress && !progressHere) {
                result.state = DayState { QStringLiteral("in-progress") };
                ++plan.m_summary.marks;
            } else if (day.mark == DayMark::zero && progressHere) {
                kept = true;
            }
            // A note fills an empty comment. A different comment counts as kept, and an equal one
            // changes nothing.
            if (!day.note.isEmpty()) {
                if (here.comment.isEmpty()) {
                    result.comment = day.note;
                    ++plan.m_summary.notes;
                } else if (here.comment != day.note) {
                    kept = true;
                }
            }
            // A day counts once in kept, even when both its mark and its note are kept.
            if (kept)
                ++plan.m_summary.kept;
            // A day can be both changed and kept: a note filled while a zero met progress. It then
            // counts in changedDays and kept, but never in same.
            if (result != here) {
                plan.m_changes.append({ projectIndex, key, result });
                ++plan.m_summary.changedDays;
            } else if (!kept) {
                ++plan.m_summary.same;
            }
        }
    }
    return plan;
}

QList<QUuid> ImportPlan::apply(TrevalinDocument &document, const QHash<QString, QUuid> &categoryIDs) const
{
    QList<int> documentIndex;
    QList<QUuid> changed;
    for (const Project &project : m_projects) {
        int index = -1;
        // The project is found by id, not by index, so reordering since make does no harm. If the
        // project is gone, the index stays -1.
        if (project.existing) {
            for (qsizetype candidate = 0; candidate < document.projects.size(); ++candidate) {
                if (document.projects.at(candidate).id == *project.existing)
                    index = int(candidate);
            }
        } else {
            std::optional<QUuid> category;
            if (const auto id = categoryIDs.constFind(project.category.toLower()); id != categoryIDs.cend())
                category = *id;
            // Each new project gets a fresh id. Its category is looked up by lowercased name, and
            // an unknown name leaves it without a category.
            document.projects.append(TrackedProject { QUuid::createUuid(), project.name, category, {} });
            index = int(document.projects.size() - 1);
        }
        documentIndex.append(index);
    }
    for (const DayChange &change : m_changes) {
        const int index = documentIndex.at(change.project);
        // Changes for a project not found are dropped.
        if (index < 0)
            continue;
        TrackedProject &project = document.projects[index];
        // The whole entry is replaced by the result computed in make from the entry as it was
        // then.
        project.entries.insert(change.day, change.entry);
        // Each project id is returned once, in the order of its first change.
        if (!changed.contains(project.id))
            changed.append(project.id);
    }
    return changed;
}
