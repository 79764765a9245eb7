// CSV export and import.
#include "core/trevalinstore.h"

#include "core/importplan.h"
#include "files/progresscsv.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

// Shared title key for every import failure shown.
const QString importFailedKey = QStringLiteral("import.error.title");

} // namespace

void TrevalinStore::exportCsv()
{
    // Without a save dialog the export is skipped silently; projects are written in category
    // order.
    if (!m_files->hasSaveDialog())
        return;
    m_files->exportFile(renderProgressCsv(m_document.categories, orderedProjects(), m_config.statuses),
        m_texts->text(QStringLiteral("exportCsv.panelTitle")),
        m_texts->text(QStringLiteral("exportCsv.defaultFilename")));
}

// Turns the plan's changes into undo steps. A project missing from the earlier copy gets a step
// that deletes it and restores it at its index. An existing project gets a restoreDays step over
// the days whose entries now differ.
void TrevalinStore::recordImportStep(const QList<TrackedProject> &before, const QList<QUuid> &changed)
{
    for (const QUuid &projectID : changed) {
        const int index = projectIndex(projectID);
        if (index < 0)
            continue;
        const TrackedProject &now = m_document.projects.at(index);
        const auto old = std::find_if(before.cbegin(), before.cend(), [&](const TrackedProject &project) {
            return project.id == projectID;
        });
        if (old == before.cend()) {
            m_undo->record({ [this, projectID] { deleteProject(projectID); },
                [this, now, index] { restoreProject(now, index); }, {} });
            continue;
        }
        // The days the plan wrote: those whose entries now differ.
        QList<std::pair<QString, DayEntry>> daysBefore;
        QList<std::pair<QString, DayEntry>> daysAfter;
        for (auto entry = now.entries.cbegin(); entry != now.entries.cend(); ++entry) {
            // value yields an empty DayEntry for a day the project lacked, so a newly written day
            // compares as changed.
            const DayEntry previous = old->entries.value(entry.key());
            if (previous != *entry) {
                daysBefore.append({ entry.key(), previous });
                daysAfter.append({ entry.key(), *entry });
            }
        }
        if (!daysBefore.isEmpty())
            m_undo->record({ [this, projectID, daysBefore] { restoreDays(projectID, daysBefore); },
                [this, projectID, daysAfter] { restoreDays(projectID, daysAfter); }, {} });
    }
}

std::optional<QString> TrevalinStore::importDays(const ImportPlan &plan)
{
    // Demo mode refuses the import outright, before any backup is made.
    if (!m_persistenceEnabled) {
        m_errors->show(importFailedKey, m_texts->text(QStringLiteral("import.error.demo")));
        return std::nullopt;
    }
    // Both files as they are now, in a folder of their own, so the user can go back.
    const TrevalinResult<QString> folder
        = m_files->backUpBeforeImport(now().toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
    if (!folder) {
        m_errors->show(importFailedKey,
            TrevalinError(QStringLiteral("import.error.backup"),
                { { QStringLiteral("problem"), folder.error() } }));
        return std::nullopt;
    }

    // One step back for the whole import: its categories, projects and days.
    m_undo->beginGroup();
    // The guard closes the group on every return below, so the categories added here and the
    // recorded project steps become one undo step.
    const auto endStep = qScopeGuard([this] { m_undo->endGroup(); });
    QHash<QString, QUuid> categoryIDs;
    // Category names are matched in lower case, so an imported Work finds a stored work.
    for (const ProjectCategory &category : m_config.categories)
        categoryIDs.insert(category.name.toLower(), category.id);
    for (const QString &name : plan.summary().newCategories) {
        if (const std::optional<QUuid> id = addCategory(name, CategoryColor { QStringLiteral("gray") }))
            categoryIDs.insert(name.toLower(), *id);
    }
    // The error message is noted before saving, so only an error raised by the save makes the
    // import report failure.
    const std::optional<QString> errorBefore = m_errors->message();
    const QList<TrackedProject> projectsBefore = m_document.projects;
    const QList<QUuid> changed = plan.apply(m_document, categoryIDs);
    recordImportStep(projectsBefore, changed);
    // A single changed project with no new projects gets a targeted publish; anything else
    // republishes the whole document.
    if (changed.size() == 1 && plan.summary().newProjects.isEmpty())
        publishDocument(changed.first());
    else
        publishDocument();
    saveDocument(true);
    // A failed save is shown as such; the import stays in memory for the next save.
    if (m_errors->message() && m_errors->message() != errorBefore)
        return std::nullopt;
    // On success, returns the backup folder.
    return folder.value();
}
