// Saving after a change, export, moving the data file and reloading the configuration.
#include "core/trevalinstore.h"

bool TrevalinStore::saveConfiguration(bool markUnsynced)
{
    if (!m_persistenceEnabled)
        return true;
    if (!m_files->saveConfiguration(m_document, m_config))
        return false;
    m_sync->localStateSaved(markUnsynced);
    return true;
}

bool TrevalinStore::saveDocument(bool markUnsynced)
{
    if (!m_persistenceEnabled)
        return true;
    if (!m_files->saveData(m_document, m_config))
        return false;
    m_sync->localStateSaved(markUnsynced);
    return true;
}

void TrevalinStore::flushSaves()
{
    m_files->flushSaves();
    m_sync->storeUnsyncedFlag();
}

bool TrevalinStore::hasPendingSave() const
{
    return m_files->hasPendingSave();
}

void TrevalinStore::exportMarkdown()
{
    m_files->exportMarkdown(m_document, m_config, m_texts->text(QStringLiteral("export.panelTitle")),
        m_texts->text(QStringLiteral("export.defaultFilename")));
}

void TrevalinStore::chooseDataLocation()
{
    // Demo mode writes nothing, so it has no location to remember either.
    if (!m_persistenceEnabled)
        return;
    const std::optional<QString> path = m_files->chooseDataLocation(m_document, m_config,
        m_texts->text(QStringLiteral("storage.panelTitle")),
        m_texts->text(QStringLiteral("export.defaultFilename")));
    if (!path)
        return;
    m_config.storage.dataFilePath = *path;
    publishConfig();
    saveConfiguration(true);
    flushSaves(); // the next start must find the configuration that names the new place
    // The data file was written at the new place before the move.
    m_sync->localStateSaved(true);
}

void TrevalinStore::reloadConfiguration()
{
    std::optional<std::pair<TrevalinConfig, QList<TrackedProject>>> reloaded
        = m_files->readForReload(m_document.projects);
    if (!reloaded)
        return;
    m_config = std::move(reloaded->first);
    m_document = TrevalinDocument { m_config.categories, std::move(reloaded->second) };
    const QString dataFilePath = m_files->resolveDataFilePath(m_config.storage.dataFilePath);
    if (dataFilePath != m_files->dataFilePath()) {
        m_files->forgetChosenDataFile();
        m_files->useDataFile(dataFilePath);
    }
    publishConfig();
    publishDocument();
    saveConfiguration(true);
    saveDocument(true);
    flushSaves(); // the data file may have moved: the journal belongs to the files as they are now
}
