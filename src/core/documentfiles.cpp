/*
 * Finds, loads and writes the configuration and data Markdown files. Both paths start at defaults
 * under the application folder. loadAtStartUp reads the configuration first, because it names the
 * data file, then reads the data, and collects errors and recovery notices in StartUpFiles rather
 * than showing them. Later writes go through the safe-write helpers and report failures through
 * ErrorNotice. writeBoth first waits for the background write so that an older state cannot land
 * after a newer one. A new data location gets the file before the device setting points at it.
 */
#include "core/documentfiles.h"

#include "copy/trevalincopycatalog.h"
#include "core/backgroundsaver.h"
#include "core/errornotice.h"
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "files/saferecovery.h"
#include "platform/chosendatafile.h"
#include "platform/storednames.h"
#include "platform/trevalinappinfo.h"
#include "platform/trevalindevicesettings.h"
#include "platform/trevalinfilesystem.h"
#include "platform/trevalinsavedialog.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A notice keyed for the copy catalog, with the archived file's path as its "path" argument.
TrevalinError recoveryNotice(const QString &key, const QString &path)
{
    return TrevalinError(key, { { QStringLiteral("path"), path } });
}

} // namespace

DocumentFiles::DocumentFiles(const TrevalinStoreEnvironment &environment, ErrorNotice &errors)
    : m_environment(environment)
    , m_errors(errors)
    , m_configurationFilePath(defaultConfigurationFilePath())
    , m_dataFilePath(defaultDataFilePath())
{ }

DocumentFiles::~DocumentFiles() = default;

QString DocumentFiles::defaultDataFilePath() const
{
    return m_environment.applicationFolder + u'/' + StoredNames::dataFileName;
}

QString DocumentFiles::defaultConfigurationFilePath() const
{
    return m_environment.applicationFolder + u'/' + StoredNames::configurationFileName;
}

QString DocumentFiles::conflictsFolder() const
{
    return m_environment.applicationFolder + u'/' + StoredNames::conflictsFolderName;
}

// A blank path falls back to the default. "~" and "~/x.md" expand to the home folder, giving home
// + "/x.md". A relative path resolves against the configuration's folder: with the configuration
// in /h/app, "notes/d.md" becomes /h/app/notes/d.md. An absolute path is only cleaned.
QString DocumentFiles::resolveDataFilePath(const QString &configuredPath) const
{
    QString path = configuredPath.trimmed();
    if (path.isEmpty())
        return defaultDataFilePath();
    // Only the user's own home: "~name" is a relative name like any other,
    // never another account's folder.
    if (path == QLatin1String("~"))
        path = m_environment.homeFolder;
    else if (path.startsWith(QLatin1String("~/")))
        path = m_environment.homeFolder + path.mid(1);
    // A hand-edited relative path means the same file wherever the
    // application was started from: it is read beside the configuration.
    return QDir::cleanPath(QFileInfo(m_configurationFilePath).absoluteDir().absoluteFilePath(path));
}

// Returns nullopt when nothing is stored; otherwise returns whatever decodeChosenDataFile makes of
// the stored bytes.
std::optional<QString> DocumentFiles::chosenDataFilePath() const
{
    const QVariant stored = m_environment.deviceSettings->value(StoredNames::chosenDataFileKey);
    if (!stored.isValid())
        return std::nullopt;
    return decodeChosenDataFile(stored.toByteArray());
}

void DocumentFiles::forgetChosenDataFile()
{
    // Clears the setting by writing an invalid QVariant; m_errors is passed so that a failed write
    // can be shown.
    writeDeviceSetting(*m_environment.deviceSettings, StoredNames::chosenDataFileKey, QVariant(), m_errors);
}

TrevalinConfig DocumentFiles::shippedConfiguration() const
{
    // Uses the resource bundled with the app if it exists and parses. Otherwise it uses built-in
    // defaults that point at the default data file.
    if (const std::optional<QByteArray> shipped
        = m_environment.appInfo->resource(StoredNames::defaultConfigurationResource)) {
        TrevalinResult<TrevalinConfig> parsed = parseConfigurationMarkdown(*shipped);
        if (parsed)
            return std::move(parsed).value();
    }
    return defaultConfiguration(defaultDataFilePath());
}

// All start-up texts come from the built-in catalog: the remote one is not there yet.
StartUpFiles DocumentFiles::loadAtStartUp(const QDateTime &now)
{
    StartUpFiles files;
    loadConfiguration(files);
    // A blank data path is filled in with the default, and the configuration is marked to be saved
    // so the next start reads it back.
    if (files.config.storage.dataFilePath.trimmed().isEmpty()) {
        files.config.storage.dataFilePath = defaultDataFilePath();
        files.configNeedsSave = true;
    }
    // Both repairs run before they are combined, so a style upgrade never short-circuits the
    // calendar repair.
    const bool styleUpgraded = upgradeTodayColor(files.config);
    const bool calendarRepaired = normalizeCalendar(files.config.calendar, now);
    files.configRepaired = styleUpgraded || calendarRepaired;

    // Resolved only after the repairs, so the path comes from the configuration as it will be
    // saved.
    m_dataFilePath = resolveDataFilePath(files.config.storage.dataFilePath);
    // A file chosen on this computer wins while its folder is there.
    if (const std::optional<QString> chosen = chosenDataFilePath(); chosen && dataFileFolderExists(*chosen)) {
        m_dataFilePath = *chosen;
        files.config.storage.dataFilePath = *chosen;
    }
    // The data is loaded only after m_dataFilePath is settled, because loadDocument reads from
    // that path.
    loadDocument(files);
    // When the configuration file was read, its categories win, and projects are checked against
    // them.
    if (files.configFromFile) {
        files.document.categories = files.config.categories;
        dropUnknownCategories(files.document.projects, files.config.categories);
    } else if (!files.document.categories.isEmpty()) {
        // The configuration written next holds the categories, or the start
        // after it would take them from every project.
        files.config.categories = files.document.categories;
    }
    return files;
}

void DocumentFiles::loadConfiguration(StartUpFiles &files)
{
    // If loading fails outright, the shipped configuration is used and the error is kept for the
    // caller to show.
    const auto load = loadConfigurationWithRecovery(m_configurationFilePath, *m_environment.fileSystem);
    if (!load) {
        files.config = shippedConfiguration();
        files.loadErrors.append(load.error());
        return;
    }
    const TrevalinRecoveryLoad<TrevalinConfig> &loaded = load.value();
    // Only a loaded or recovered file counts as read. Any other outcome falls back to the shipped
    // configuration and marks it to be saved.
    const bool fromFile = loaded.outcome == TrevalinRecoveryOutcome::loaded
        || loaded.outcome == TrevalinRecoveryOutcome::recovered;
    files.config = fromFile ? *loaded.value : shippedConfiguration();
    files.configFromFile = fromFile;
    files.configNeedsSave = !fromFile;
    if (loaded.outcome == TrevalinRecoveryOutcome::recovered)
        files.notices.append(recoveryNotice(QStringLiteral("error.recovery.config"), loaded.archivedPath));
    else if (loaded.outcome == TrevalinRecoveryOutcome::quarantined)
        files.notices.append(
            recoveryNotice(QStringLiteral("error.recovery.configNotRestored"), loaded.archivedPath));
}

void DocumentFiles::loadDocument(StartUpFiles &files)
{
    // If loading fails outright, the document keeps its default value and only the error is
    // recorded.
    const auto load = loadDocumentWithRecovery(m_dataFilePath, *m_environment.fileSystem);
    if (!load) {
        files.loadErrors.append(load.error());
        return;
    }
    const TrevalinRecoveryLoad<TrevalinDocument> &loaded = load.value();
    if (loaded.value)
        files.document = *loaded.value;
    // Quarantined or missing data gets a fresh file on the next save. A recovered file already
    // holds its contents, so it needs no save.
    files.dataNeedsSave = loaded.outcome == TrevalinRecoveryOutcome::quarantined
        || loaded.outcome == TrevalinRecoveryOutcome::missing;
    if (loaded.outcome == TrevalinRecoveryOutcome::recovered)
        files.notices.append(recoveryNotice(QStringLiteral("error.recovery.data"), loaded.archivedPath));
    else if (loaded.outcome == TrevalinRecoveryOutcome::quarantined)
        files.notices.append(
            recoveryNotice(QStringLiteral("error.recovery.dataNotRestored"), loaded.archivedPath));
}

// Streams the Markdown piece by piece into the safe writer instead of rendering the whole history
// as one text first.
TrevalinResult<void>
DocumentFiles::streamData(const TrevalinDocument &document, const TrevalinConfig &config, const QString &path)
{
    return writeDataFileSafely(
        [&](const TrevalinFileWriter &write) {
            streamDataMarkdown(document.categories, document.projects, config.statuses, write);
        },
        path, *m_environment.fileSystem);
}

// Shows any failure under the save-failed title and returns only whether the write succeeded.
bool DocumentFiles::writeData(const TrevalinDocument &document, const TrevalinConfig &config,
    const QString &path)
{
    const TrevalinResult<void> written = streamData(document, config, path);
    if (!written)
        m_errors.show(ErrorNotice::saveFailedKey, written.error());
    return written.ok();
}

// Rendering comes first, so a rendering error leaves the configuration file untouched.
bool DocumentFiles::writeConfiguration(const TrevalinConfig &config)
{
    const TrevalinResult<QByteArray> text = renderConfigurationMarkdown(config);
    if (!text) {
        m_errors.show(ErrorNotice::saveFailedKey, text.error());
        return false;
    }
    const TrevalinResult<void> written
        = writeConfigurationFileSafely(text.value(), m_configurationFilePath, *m_environment.fileSystem);
    if (!written) {
        m_errors.show(ErrorNotice::saveFailedKey, written.error());
        return false;
    }
    return true;
}

// Returns the error to the caller instead of showing it.
TrevalinResult<void> DocumentFiles::writeBoth(const TrevalinDocument &document, const TrevalinConfig &config)
{
    waitForBackgroundWrite(); // an older state must not land after this one
    // The configuration is rendered before either file is written, so a rendering error changes
    // neither file. The data is written before the configuration, and a failed data write stops
    // before the configuration is replaced.
    const TrevalinResult<QByteArray> configurationText = renderConfigurationMarkdown(config);
    if (!configurationText)
        return configurationText.error();
    if (const TrevalinResult<void> written = streamData(document, config, m_dataFilePath); !written)
        return written;
    TrevalinResult<void> written = writeConfigurationFileSafely(configurationText.value(),
        m_configurationFilePath, *m_environment.fileSystem);
    if (written)
        filesWrittenDirectly(document, config);
    return written;
}

// Does nothing without a save dialog or when the choice is cancelled or empty. The chosen file is
// written atomically and is never remembered as the data location.
void DocumentFiles::exportFile(const QByteArray &text, const QString &title, const QString &proposedName)
{
    if (!m_saveDialog)
        return;
    const std::optional<QString> path = m_saveDialog->chooseSaveLocation(title, proposedName);
    if (!path || path->isEmpty())
        return;
    const TrevalinResult<void> written = m_environment.fileSystem->writeFileAtomically(*path, text);
    if (!written)
        m_errors.show(ErrorNotice::saveFailedKey, written.error());
}

// Rendered whole into memory, unlike streamData, because exportFile takes bytes.
void DocumentFiles::exportMarkdown(const TrevalinDocument &document, const TrevalinConfig &config,
    const QString &title, const QString &proposedName)
{
    const TrevalinResult<QByteArray> text
        = renderDataMarkdown(document.categories, document.projects, config.statuses);
    if (!text) {
        m_errors.show(ErrorNotice::saveFailedKey, text.error());
        return;
    }
    exportFile(text.value(), title, proposedName);
}

std::optional<QString> DocumentFiles::chooseDataLocation(const TrevalinDocument &document,
    const TrevalinConfig &config, const QString &title, const QString &proposedName)
{
    if (!m_saveDialog)
        return std::nullopt;
    const std::optional<QString> chosen = m_saveDialog->chooseSaveLocation(title, proposedName);
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    // Resolved like a configured path, so a relative choice means the same place as it would in
    // the configuration.
    const QString path = resolveDataFilePath(*chosen);
    const QByteArray remembered = encodeChosenDataFile(path);
    // An empty encoding means the choice cannot be stored, so it is refused before any file is
    // written.
    if (remembered.isEmpty()) {
        m_errors.show(ErrorNotice::saveFailedKey,
            TrevalinError(QStringLiteral("error.location.unremembered"),
                { { QStringLiteral("path"), path } }));
        return std::nullopt;
    }
    // The new place must take the file before anything points at it: a
    // location that cannot be written would make the next start empty.
    if (!writeData(document, config, path))
        return std::nullopt;
    TrevalinDeviceSettings &settings = *m_environment.deviceSettings;
    // Read before the new value is written, so a refusal can put the old value back or remove the
    // key.
    const QVariant previousChoice = settings.value(StoredNames::chosenDataFileKey);
    if (!writeDeviceSetting(settings, StoredNames::chosenDataFileKey, remembered, m_errors)) {
        // The settings keep a refused value in memory and would write it
        // with their next change.
        if (previousChoice.isValid())
            settings.setValue(StoredNames::chosenDataFileKey, previousChoice);
        else
            settings.remove(StoredNames::chosenDataFileKey);
        return std::nullopt;
    }
    // Only after both the file and the setting are written does the store switch to the new path.
    m_dataFilePath = path;
    return path;
}

// Reads the configuration again from disk. Projects come from a different data file only when the
// configured path changed and that file exists; otherwise the current projects are kept. Any read
// or parse failure shows an error and returns nullopt, so the caller's state is left unchanged.
std::optional<std::pair<TrevalinConfig, QList<TrackedProject>>> DocumentFiles::readForReload(
    const QList<TrackedProject> &currentProjects)
{
    const QString reloadFailedKey = QStringLiteral("error.reload.title");
    const TrevalinResult<QByteArray> bytes = m_environment.fileSystem->readFile(m_configurationFilePath);
    if (!bytes) {
        m_errors.show(reloadFailedKey, bytes.error());
        return std::nullopt;
    }
    TrevalinResult<TrevalinConfig> parsed = parseConfigurationMarkdown(bytes.value());
    if (!parsed) {
        m_errors.show(reloadFailedKey, parsed.error());
        return std::nullopt;
    }
    TrevalinConfig config = std::move(parsed).value();
    // The result is ignored here: an upgraded colour is carried in the returned configuration
    // either way.
    upgradeTodayColor(config);

    const QString newDataFilePath = resolveDataFilePath(config.storage.dataFilePath);
    QList<TrackedProject> projects = currentProjects;
    // A new path whose file does not exist yet keeps the current projects.
    if (newDataFilePath != m_dataFilePath && m_environment.fileSystem->fileExists(newDataFilePath)) {
        const TrevalinResult<QByteArray> dataBytes = m_environment.fileSystem->readFile(newDataFilePath);
        if (!dataBytes) {
            m_errors.show(reloadFailedKey, dataBytes.error());
            return std::nullopt;
        }
        const TrevalinResult<TrevalinDocument> document = parseDataMarkdown(dataBytes.value());
        if (!document) {
            m_errors.show(reloadFailedKey, document.error());
            return std::nullopt;
        }
        projects = document.value().projects;
    }
    // Applied to either source, so no returned project names a category that the new configuration
    // lacks.
    dropUnknownCategories(projects, config.categories);
    return std::pair { std::move(config), std::move(projects) };
}

// Copies both files into a new folder under Backups and returns the folder's path.
TrevalinResult<QString> DocumentFiles::backUpBeforeImport(const QString &stamp)
{
    TrevalinFileSystem &files = *m_environment.fileSystem;
    const QString backups = m_environment.applicationFolder + QStringLiteral("/Backups/");
    QString folder = backups + QStringLiteral("Before import ") + stamp;
    // Finds an unused name. "Before import S" is tried first, then "Before import S (2)", "(3)"
    // and so on, until entryKind reports missing.
    for (int attempt = 2; files.entryKind(folder) != TrevalinEntryKind::missing; ++attempt)
        folder = backups + QStringLiteral("Before import %1 (%2)").arg(stamp).arg(attempt);
    if (TrevalinResult<void> made = files.createDirectory(folder); !made)
        return made.error();
    // A file that does not exist is skipped. Each copy keeps its file name. The first failed read
    // or write returns that error and leaves the folder as far as it got.
    for (const QString &path : { m_dataFilePath, m_configurationFilePath }) {
        if (!files.fileExists(path))
            continue;
        const TrevalinResult<QByteArray> bytes = files.readFile(path);
        if (!bytes)
            return bytes.error();
        const TrevalinResult<void> copied
            = files.writeFileAtomically(folder + u'/' + QFileInfo(path).fileName(), bytes.value());
        if (!copied)
            return copied.error();
    }
    return folder;
}
