// Saving both files, export, moving the data file and reloading the configuration.
#include "core/trevalinstore.h"

#include "core/backgroundsaver.h"
#include "sync/changejournal.h"

#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "files/saferecovery.h"
#include "platform/chosendatafile.h"
#include "platform/storednames.h"
#include "platform/trevalindevicesettings.h"
#include "platform/trevalinfilesystem.h"
#include "platform/trevalinsavedialog.h"

namespace {

const QString saveFailedKey = QStringLiteral("error.save.title");

} // namespace

bool TrevalinStore::writeDeviceSetting(const QString &key, const QVariant &value)
{
    TrevalinDeviceSettings &defaults = *m_environment.deviceSettings;
    if (value.isValid())
        defaults.setValue(key, value);
    else
        defaults.remove(key);
    const TrevalinResult<void> written = defaults.lastWriteResult();
    if (!written)
        showError(saveFailedKey, written.error().description);
    return written.ok();
}

void TrevalinStore::markUnsynced()
{
    // Once the flag is on disk, writing the settings file again on every
    // click would only add to the save. Until then every save tries again:
    // the flag is what keeps a remote copy from replacing local edits.
    if (m_hasUnsyncedChanges && !m_unsyncedFlagNotStored)
        return;
    m_hasUnsyncedChanges = true;
    m_unsyncedFlagNotStored = !writeDeviceSetting(StoredNames::hasUnsyncedChangesKey, true);
}

TrevalinResult<QByteArray> TrevalinStore::renderDataText()
{
    return m_dataRenderer->render(m_document.categories, m_document.projects, m_config.statuses);
}

bool TrevalinStore::saveConfiguration(bool markUnsynced)
{
    if (!m_persistenceEnabled)
        return true;
    if (recordSave(false, true)) {
        if (markUnsynced)
            this->markUnsynced();
        announceSave(nullptr, nullptr);
        return true;
    }
    waitForBackgroundWrite();
    const TrevalinResult<QByteArray> text = renderConfigurationMarkdown(m_config);
    if (!text) {
        showError(saveFailedKey, text.error().description);
        return false;
    }
    const TrevalinResult<void> written
        = writeConfigurationFileSafely(text.value(), m_configurationFilePath, *m_environment.fileSystem);
    if (!written) {
        showError(saveFailedKey, written.error().description);
        return false;
    }
    if (m_replayedInMemoryThrough > 0 && !saveDocument(false))
        return false;
    if (markUnsynced)
        this->markUnsynced();
    announceSave(nullptr, &text.value());
    return true;
}

std::optional<QByteArray> TrevalinStore::writeDocument(const QString &path)
{
    TrevalinResult<QByteArray> text = renderDataText();
    if (!text) {
        showError(saveFailedKey, text.error().description);
        return std::nullopt;
    }
    const TrevalinResult<void> written = writeDataFileSafely(text.value(), path, *m_environment.fileSystem);
    if (!written) {
        showError(saveFailedKey, written.error().description);
        return std::nullopt;
    }
    return std::move(text).value();
}

bool TrevalinStore::saveDocument(bool markUnsynced)
{
    if (!m_persistenceEnabled)
        return true;
    if (recordSave(true, false)) {
        if (markUnsynced)
            this->markUnsynced();
        announceSave(nullptr, nullptr);
        return true;
    }
    waitForBackgroundWrite();
    const std::optional<QByteArray> text = writeDocument(m_dataFilePath);
    if (!text)
        return false;
    if (m_replayedInMemoryThrough > 0) {
        // Changes replayed only in memory (the command line) are in the
        // files once both are written; then the journal has served.
        const qint64 through = std::exchange(m_replayedInMemoryThrough, 0);
        if (!saveConfiguration(false)) {
            m_replayedInMemoryThrough = through;
            return false;
        }
        if (TrevalinResult<ChangeJournal> journal
            = ChangeJournal::open(m_environment.applicationFolder, false))
            Q_UNUSED(journal.value().discardThrough(through));
    }
    if (markUnsynced)
        this->markUnsynced();
    announceSave(&*text, nullptr);
    return true;
}

void TrevalinStore::exportMarkdown()
{
    const TrevalinResult<QByteArray> text = renderDataText();
    if (!text) {
        showError(saveFailedKey, text.error().description);
        return;
    }
    if (!m_saveDialog)
        return;
    const std::optional<QString> path = m_saveDialog->chooseSaveLocation(
        this->text(QStringLiteral("export.panelTitle")),
        this->text(QStringLiteral("export.defaultFilename")));
    if (!path || path->isEmpty())
        return;
    const TrevalinResult<void> written = m_environment.fileSystem->writeFileAtomically(*path, text.value());
    if (!written)
        showError(saveFailedKey, written.error().description);
}

void TrevalinStore::chooseDataLocation()
{
    // Demo mode writes nothing, so it has no location to remember either.
    if (!m_saveDialog || !m_persistenceEnabled)
        return;
    const std::optional<QString> chosen = m_saveDialog->chooseSaveLocation(
        text(QStringLiteral("storage.panelTitle")), text(QStringLiteral("export.defaultFilename")));
    if (!chosen || chosen->isEmpty())
        return;
    const QString path = resolveDataFilePath(*chosen, defaultDataFilePath());
    const QByteArray remembered = encodeChosenDataFile(path);
    if (remembered.isEmpty()) {
        showError(saveFailedKey, QStringLiteral("Could not remember the location “%1”.").arg(path));
        return;
    }
    // The new place must take the file before anything points at it: a
    // location that cannot be written would make the next start empty.
    const std::optional<QByteArray> text = writeDocument(path);
    if (!text)
        return;
    TrevalinDeviceSettings &defaults = *m_environment.deviceSettings;
    const QVariant previousChoice = defaults.value(StoredNames::chosenDataFileKey);
    if (!writeDeviceSetting(StoredNames::chosenDataFileKey, remembered)) {
        // The settings keep a refused value in memory and would write it
        // with their next change.
        if (previousChoice.isValid())
            defaults.setValue(StoredNames::chosenDataFileKey, previousChoice);
        else
            defaults.remove(StoredNames::chosenDataFileKey);
        return;
    }
    const bool accessStarted = dataFileFolderExists(path);
    m_chosenDataFilePath = accessStarted ? std::optional<QString>(path) : std::nullopt;
    m_dataFilePath = path;
    m_config.storage.dataFilePath = path;
    publishConfig();
    saveConfiguration(true);
    flushSaves(); // the next start must find the configuration that names the new place
    markUnsynced();
    announceSave(&*text, nullptr);
}

std::optional<QString> TrevalinStore::chosenDataFilePath()
{
    const QVariant stored = m_environment.deviceSettings->value(StoredNames::chosenDataFileKey);
    if (!stored.isValid())
        return std::nullopt;
    return decodeChosenDataFile(stored.toByteArray());
}

void TrevalinStore::reloadConfiguration()
{
    const QString reloadFailedKey = QStringLiteral("error.reload.title");
    const TrevalinResult<QByteArray> bytes = m_environment.fileSystem->readFile(m_configurationFilePath);
    if (!bytes) {
        showError(reloadFailedKey, bytes.error().description);
        return;
    }
    TrevalinResult<TrevalinConfig> parsed = parseConfigurationMarkdown(bytes.value());
    if (!parsed) {
        showError(reloadFailedKey, parsed.error().description);
        return;
    }
    TrevalinConfig config = std::move(parsed).value();
    upgradeTodayColor(config);

    const QString newDataFilePath = resolveDataFilePath(config.storage.dataFilePath, defaultDataFilePath());
    QList<TrackedProject> projects = m_document.projects;
    if (newDataFilePath != m_dataFilePath && m_environment.fileSystem->fileExists(newDataFilePath)) {
        const TrevalinResult<QByteArray> dataBytes = m_environment.fileSystem->readFile(newDataFilePath);
        if (!dataBytes) {
            showError(reloadFailedKey, dataBytes.error().description);
            return;
        }
        const TrevalinResult<TrevalinDocument> document = parseDataMarkdown(dataBytes.value());
        if (!document) {
            showError(reloadFailedKey, document.error().description);
            return;
        }
        projects = document.value().projects;
    }
    for (TrackedProject &project : projects) {
        const bool known = std::any_of(config.categories.cbegin(), config.categories.cend(),
            [&](const ProjectCategory &category) { return project.categoryID == category.id; });
        if (project.categoryID && !known)
            project.categoryID.reset();
    }

    m_config = std::move(config);
    m_document = TrevalinDocument { m_config.categories, std::move(projects) };
    if (newDataFilePath != m_dataFilePath) {
        m_chosenDataFilePath.reset();
        writeDeviceSetting(StoredNames::chosenDataFileKey, QVariant());
    }
    m_dataFilePath = newDataFilePath;
    publishConfig();
    publishDocument();
    saveConfiguration(true);
    saveDocument(true);
    flushSaves(); // the data file may have moved: the journal belongs to the files as they are now
}
