// CSV export and import.
#include "core/trevalinstore.h"

#include "core/importplan.h"
#include "files/progresscsv.h"
#include "platform/trevalinfilesystem.h"
#include "platform/trevalinsavedialog.h"

#include <QFileInfo>

namespace {

const QString saveFailedKey = QStringLiteral("error.save.title");
const QString importFailedKey = QStringLiteral("import.error.title");

} // namespace

void TrevalinStore::exportCsv()
{
    if (!m_saveDialog)
        return;
    const std::optional<QString> path = m_saveDialog->chooseSaveLocation(
        text(QStringLiteral("exportCsv.panelTitle")), text(QStringLiteral("exportCsv.defaultFilename")));
    if (!path || path->isEmpty())
        return;
    const QByteArray csv = renderProgressCsv(m_document.categories, orderedProjects(), m_config.statuses);
    const TrevalinResult<void> written = m_environment.fileSystem->writeFileAtomically(*path, csv);
    if (!written)
        showError(saveFailedKey, written.error().description);
}

std::optional<QString> TrevalinStore::importDays(const ImportPlan &plan)
{
    if (!m_persistenceEnabled) {
        showError(importFailedKey, text(QStringLiteral("import.error.demo")));
        return std::nullopt;
    }
    // Both files as they are now, in a folder of their own, so the user can go back.
    TrevalinFileSystem &files = *m_environment.fileSystem;
    const QString stamp = now().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString folder = m_environment.applicationFolder + QStringLiteral("/Backups/Before import ") + stamp;
    for (int attempt = 2; files.entryKind(folder) != TrevalinEntryKind::missing; ++attempt)
        folder = m_environment.applicationFolder
            + QStringLiteral("/Backups/Before import %1 (%2)").arg(stamp).arg(attempt);
    const auto backUp = [&]() -> TrevalinResult<void> {
        if (TrevalinResult<void> made = files.createDirectory(folder); !made)
            return made;
        for (const QString &path : { m_dataFilePath, m_configurationFilePath }) {
            if (!files.fileExists(path))
                continue;
            const TrevalinResult<QByteArray> bytes = files.readFile(path);
            if (!bytes)
                return bytes.error();
            const TrevalinResult<void> copied
                = files.writeFileAtomically(folder + u'/' + QFileInfo(path).fileName(), bytes.value());
            if (!copied)
                return copied;
        }
        return {};
    };
    if (const TrevalinResult<void> backedUp = backUp(); !backedUp) {
        showError(importFailedKey,
            text(QStringLiteral("import.error.backup"),
                { { QStringLiteral("problem"), backedUp.error().description } }));
        return std::nullopt;
    }

    QHash<QString, QUuid> categoryIDs;
    for (const ProjectCategory &category : m_config.categories)
        categoryIDs.insert(category.name.toLower(), category.id);
    for (const QString &name : plan.summary().newCategories) {
        if (const std::optional<QUuid> id = addCategory(name, CategoryColor { QStringLiteral("gray") }))
            categoryIDs.insert(name.toLower(), *id);
    }
    const std::optional<QString> errorBefore = m_errorMessage;
    const QList<QUuid> changed = plan.apply(m_document, categoryIDs);
    if (changed.size() == 1 && plan.summary().newProjects.isEmpty())
        publishDocument(changed.first());
    else
        publishDocument();
    saveDocument(true);
    // A failed save is shown as such; the import stays in memory for the next save.
    if (m_errorMessage && m_errorMessage != errorBefore)
        return std::nullopt;
    return folder;
}
