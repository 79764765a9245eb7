#include "core/trevalinstore.h"

#include "calendar/calendarwindow.h"
#include "calendar/streaks.h"
#include "copy/remotecopyrefresh.h"
#include "copy/shippedcopycatalog.h"
#include "core/backgroundsaver.h"
#include "core/democontent.h"
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "files/saferecovery.h"
#include "model/daykeys.h"
#include "platform/chosendatafile.h"
#include "platform/localfilesystem.h"
#include "platform/storednames.h"
#include "platform/trevalinappinfo.h"
#include "platform/trevalinclock.h"
#include "platform/trevalindevicesettings.h"
#include "platform/trevalinpaths.h"
#include "platform/trevalintimer.h"
#include "sync/synccoordinator.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>

TrevalinStoreEnvironment TrevalinStoreEnvironment::system(const QStringList &arguments)
{
    TrevalinStoreEnvironment environment;
    environment.fileSystem = std::make_shared<LocalFileSystem>();
    environment.deviceSettings = std::make_shared<SettingsFileDeviceSettings>();
    environment.appInfo = std::make_shared<ResourceAppInfo>();
    environment.clock = std::make_shared<SystemClock>();
    environment.applicationFolder = defaultApplicationFolder();
    environment.homeFolder = ::homeFolder();
    environment.arguments = arguments;
    environment.saveDelay = applicationSaveDelay;
    return environment;
}

// Start-up flags of the normal path, in the order they are decided.
struct TrevalinStore::StartupFlags
{
    bool configFromFile = false;
    bool configNeedsSave = false;
    bool dataNeedsSave = false;
    bool styleUpgraded = false;
    bool calendarRepaired = false;
};

TrevalinStore::TrevalinStore(std::optional<TrevalinDocument> document, std::optional<TrevalinConfig> config,
    bool persistenceEnabled, TrevalinStoreEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)), m_persistenceEnabled(persistenceEnabled)
{
    if (!m_environment.fileSystem)
        m_environment.fileSystem = std::make_shared<LocalFileSystem>();
    if (!m_environment.deviceSettings)
        m_environment.deviceSettings = std::make_shared<InMemoryDeviceSettings>();
    if (!m_environment.appInfo)
        m_environment.appInfo = std::make_shared<StaticAppInfo>();
    if (!m_environment.clock)
        m_environment.clock = std::make_shared<SystemClock>();
    if (!m_environment.timers)
        m_environment.timers = std::make_shared<SystemTimers>();
    if (m_environment.applicationFolder.isEmpty())
        m_environment.applicationFolder = defaultApplicationFolder();
    if (m_environment.homeFolder.isEmpty())
        m_environment.homeFolder = ::homeFolder();

    m_dataRenderer = std::make_unique<DataMarkdownRenderer>();
    m_copy = loadShippedCopyCatalog(*m_environment.appInfo);
    m_errorTitle = builtInCopyText(QStringLiteral("error.save.title"));
    startUp(std::move(document), std::move(config));
}

TrevalinStore::~TrevalinStore()
{
    // Quitting writes what only the journal holds so far.
    flushSaves();
}

QString TrevalinStore::defaultDataFilePath() const
{
    return m_environment.applicationFolder + u'/' + StoredNames::dataFileName;
}

QString TrevalinStore::defaultConfigurationFilePath() const
{
    return m_environment.applicationFolder + u'/' + StoredNames::configurationFileName;
}

QString TrevalinStore::conflictsFolder() const
{
    return m_environment.applicationFolder + u'/' + StoredNames::conflictsFolderName;
}

QDateTime TrevalinStore::now() const
{
    return m_environment.clock->now();
}

QString TrevalinStore::text(const QString &key, const CopyPlaceholders &placeholders) const
{
    return copyText(key, m_copy, placeholders);
}

void TrevalinStore::startUp(std::optional<TrevalinDocument> document, std::optional<TrevalinConfig> config)
{
    TrevalinDeviceSettings &defaults = *m_environment.deviceSettings;
    const QVariant revision = defaults.value(StoredNames::lastSyncedRevisionKey);
    if (revision.typeId() == QMetaType::QString)
        m_lastSyncedRevision = revision.toString();
    m_hasUnsyncedChanges = defaults.value(StoredNames::hasUnsyncedChangesKey).toBool();

    m_configurationFilePath = defaultConfigurationFilePath();
    m_dataFilePath = defaultDataFilePath();

    // Previews and tests hand in their state: nothing is loaded, repaired or synced.
    if (document && config) {
        m_document = std::move(*document);
        m_config = std::move(*config);
        m_dataFilePath = resolveDataFilePath(m_config.storage.dataFilePath, defaultDataFilePath());
        if (m_persistenceEnabled)
            startCopyRefresh();
        return;
    }

    if (const std::optional<int> count = demoProjectCount()) {
        startDemo(*count);
        return;
    }

    // All start-up texts come from the built-in catalog: the remote one is not there yet.
    StartupFlags flags;
    QStringList notices;
    QStringList loadErrors;
    TrevalinFileSystem &fileSystem = *m_environment.fileSystem;

    const auto shippedDefault = [this] {
        if (const std::optional<QByteArray> shipped
            = m_environment.appInfo->resource(StoredNames::defaultConfigurationResource)) {
            TrevalinResult<TrevalinConfig> parsed = parseConfigurationMarkdown(*shipped);
            if (parsed)
                return std::move(parsed).value();
        }
        return defaultConfiguration(defaultDataFilePath());
    };
    const auto recoveryNotice = [](const QString &key, const QString &path) {
        return builtInCopyText(key, { { QStringLiteral("path"), path } });
    };

    TrevalinConfig loadedConfig;
    const auto configLoad = loadConfigurationWithRecovery(m_configurationFilePath, fileSystem);
    if (!configLoad) {
        loadedConfig = shippedDefault();
        loadErrors.append(configLoad.error().description);
    } else {
        const TrevalinRecoveryLoad<TrevalinConfig> &load = configLoad.value();
        switch (load.outcome) {
        case TrevalinRecoveryOutcome::loaded:
            loadedConfig = *load.value;
            flags.configFromFile = true;
            break;
        case TrevalinRecoveryOutcome::recovered:
            loadedConfig = *load.value;
            notices.append(recoveryNotice(QStringLiteral("error.recovery.config"), load.archivedPath));
            flags.configFromFile = true;
            break;
        case TrevalinRecoveryOutcome::quarantined:
            loadedConfig = shippedDefault();
            notices.append(recoveryNotice(QStringLiteral("error.recovery.config"), load.archivedPath));
            flags.configNeedsSave = true;
            break;
        case TrevalinRecoveryOutcome::missing:
            loadedConfig = shippedDefault();
            flags.configNeedsSave = true;
            break;
        }
    }

    if (loadedConfig.storage.dataFilePath.trimmed().isEmpty()) {
        loadedConfig.storage.dataFilePath = defaultDataFilePath();
        flags.configNeedsSave = true;
    }
    flags.styleUpgraded = upgradeTodayColor(loadedConfig);
    flags.calendarRepaired = normalizeCalendar(loadedConfig.calendar, now());

    m_dataFilePath = resolveDataFilePath(loadedConfig.storage.dataFilePath, defaultDataFilePath());
    if (const std::optional<QString> chosen = chosenDataFilePath()) {
        if (dataFileFolderExists(*chosen)) {
            m_dataFilePath = *chosen;
            loadedConfig.storage.dataFilePath = *chosen;
            m_chosenDataFilePath = *chosen;
        }
    }

    TrevalinDocument loadedDocument;
    const auto documentLoad = loadDocumentWithRecovery(m_dataFilePath, fileSystem);
    if (!documentLoad) {
        loadErrors.append(documentLoad.error().description);
    } else {
        const TrevalinRecoveryLoad<TrevalinDocument> &load = documentLoad.value();
        switch (load.outcome) {
        case TrevalinRecoveryOutcome::loaded:
            loadedDocument = *load.value;
            break;
        case TrevalinRecoveryOutcome::recovered:
            loadedDocument = *load.value;
            notices.append(recoveryNotice(QStringLiteral("error.recovery.data"), load.archivedPath));
            break;
        case TrevalinRecoveryOutcome::quarantined:
            notices.append(recoveryNotice(QStringLiteral("error.recovery.data"), load.archivedPath));
            flags.dataNeedsSave = true;
            break;
        case TrevalinRecoveryOutcome::missing:
            flags.dataNeedsSave = true;
            break;
        }
    }

    if (flags.configFromFile) {
        loadedDocument.categories = loadedConfig.categories;
        for (TrackedProject &project : loadedDocument.projects) {
            const bool known = std::any_of(loadedConfig.categories.cbegin(), loadedConfig.categories.cend(),
                [&](const ProjectCategory &category) { return project.categoryID == category.id; });
            if (!known)
                project.categoryID.reset();
        }
    }

    // Changes journalled after the files were last written, by a run that
    // quit before the rewrite or was killed, come before anything else.
    JournalReplay replay;
    if (m_persistenceEnabled && loadErrors.isEmpty()) {
        replayJournal(loadedDocument, loadedConfig, notices, replay);
        flags.dataNeedsSave = flags.dataNeedsSave || replay.applied;
        flags.configNeedsSave = flags.configNeedsSave || replay.applied;
    }

    m_document = std::move(loadedDocument);
    m_config = std::move(loadedConfig);

    // A load error means a file that stays unread and is not saved over, so
    // it is shown beside any recovery notice rather than hidden behind it.
    if (!notices.isEmpty())
        m_errorTitle = builtInCopyText(QStringLiteral("error.recovery.title"));
    if (!notices.isEmpty() || !loadErrors.isEmpty())
        m_errorMessage = (notices + loadErrors).join(QStringLiteral("\n\n"));

    if (!m_persistenceEnabled || m_environment.quietStartUp)
        return;
    bool written = true;
    if (flags.configNeedsSave || flags.styleUpgraded || flags.calendarRepaired)
        written = saveConfiguration(flags.configFromFile && (flags.styleUpgraded || flags.calendarRepaired));
    if (flags.dataNeedsSave)
        written = saveDocument(false) && written;
    startBackgroundSaving(replay, written);
    startSync();
    startCopyRefresh();
}

void TrevalinStore::startDemo(int projectCount)
{
    m_persistenceEnabled = false;
    m_config = defaultConfiguration(defaultDataFilePath());
    m_document = demoDocument(m_config, now(), projectCount);
}

std::optional<int> TrevalinStore::demoProjectCount() const
{
    if (m_environment.arguments.contains(QStringLiteral("--demo-large")))
        return 21;
    if (m_environment.arguments.contains(QStringLiteral("--demo")))
        return 3;
    const QVariant count = m_environment.appInfo->infoValue(StoredNames::demoProjectCountInfoKey);
    qint64 value = 0;
    switch (count.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        value = count.toLongLong();
        break;
    case QMetaType::Double: {
        // JSON numbers arrive as doubles; only whole numbers count as integers.
        const double number = count.toDouble();
        if (number != std::floor(number))
            return std::nullopt;
        value = qint64(std::clamp(number, -1.0, 1e6));
        break;
    }
    default:
        return std::nullopt;
    }
    if (value < 1)
        return std::nullopt;
    // Demo content is built in memory; keep an absurd count from exhausting it.
    return int(std::min<qint64>(value, 100000));
}

bool TrevalinStore::needsOnboarding() const
{
    return m_document.projects.isEmpty() && m_config.onboardingCompleted != true && !demoProjectCount();
}

QString TrevalinStore::resolveDataFilePath(const QString &configuredPath, const QString &defaultPath) const
{
    QString path = configuredPath.trimmed();
    if (path.isEmpty())
        return defaultPath;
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

void TrevalinStore::publishDocument(const std::optional<QUuid> &changedProject)
{
    // A change inside one project's entries leaves every other streak as it was.
    if (changedProject) {
        m_streaks.forget(*changedProject);
        Q_EMIT projectEntriesChanged(*changedProject);
    } else {
        m_streaks.forgetAll();
        Q_EMIT projectsChanged();
    }
    Q_EMIT documentChanged();
    Q_EMIT windowTitleChanged();
}

void TrevalinStore::publishConfig()
{
    m_streaks.forgetAll(); // the statuses may count other days as progress
    Q_EMIT configChanged();
    Q_EMIT windowTitleChanged();
}

void TrevalinStore::showError(const QString &titleKey, const QString &message)
{
    m_errorTitle = text(titleKey);
    m_errorMessage = message;
    Q_EMIT errorChanged();
}

void TrevalinStore::dismissError()
{
    if (!m_errorMessage)
        return;
    m_errorMessage.reset();
    Q_EMIT errorChanged();
}

QList<QDateTime> TrevalinStore::visibleDates(const QDateTime &now) const
{
    return ::visibleDates(now, m_config.calendar);
}

int TrevalinStore::streakLength(const TrackedProject &project, const QDateTime &date) const
{
    const QDate day = localDate(date);
    // Only the store's own projects on today are kept; any other project or
    // day is counted as asked.
    const TrackedProject *first = m_document.projects.constData();
    const bool own
        = std::less_equal<>()(first, &project) && std::less<>()(&project, first + m_document.projects.size());
    if (own && day == localDate(now()))
        return m_streaks.streakLength(project, day, m_config.statuses);
    return ::streakLength(project, day, m_config.statuses);
}

int TrevalinStore::ongoingStreakCount() const
{
    return m_streaks.ongoingCount(m_document.projects, localDate(now()), m_config.statuses);
}

QString TrevalinStore::windowTitle() const
{
    return text(QStringLiteral("app.window.title"),
        { { QStringLiteral("projects"), QString::number(m_document.projects.size()) },
            { QStringLiteral("streaks"), QString::number(ongoingStreakCount()) } });
}

void TrevalinStore::startCopyRefresh()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    fetchRemoteCopyCatalog(
        m_copy, copyCatalogURL(*m_environment.appInfo), m_network, this,
        [this](const TrevalinCopyCatalog &catalog) {
            if (catalog == m_copy)
                return;
            m_copy = catalog;
            Q_EMIT copyChanged();
            Q_EMIT windowTitleChanged();
        },
        m_environment.copyRefreshTimeout, *m_environment.timers);
}
