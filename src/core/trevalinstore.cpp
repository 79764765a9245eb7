#include "core/trevalinstore.h"

#include "calendar/calendarwindow.h"
#include "calendar/streaks.h"
#include "copy/shippedcopycatalog.h"
#include "core/democontent.h"
#include "model/daykeys.h"
#include "platform/freedmemory.h"
#include "platform/localfilesystem.h"
#include "platform/storednames.h"
#include "platform/trevalinappinfo.h"
#include "platform/trevalinclock.h"
#include "platform/trevalindevicesettings.h"
#include "platform/trevalinpaths.h"
#include "platform/trevalintimer.h"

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

    m_texts = new CopyTexts(loadShippedCopyCatalog(*m_environment.appInfo), this);
    m_errors = new ErrorNotice(*m_texts, this);
    m_selection = new MatrixSelection(m_document, this);
    m_undo = new UndoHistory(this);
    m_files = std::make_unique<DocumentFiles>(m_environment, *m_errors);
    SyncLink::Document synced;
    synced.document = [this]() -> const TrevalinDocument & { return m_document; };
    synced.config = [this]() -> const TrevalinConfig & { return m_config; };
    synced.adopt = [this](const SyncedState &state) { return adoptSyncedState(state); };
    m_sync = new SyncLink(m_environment, m_files->conflictsFolder(), *m_errors, std::move(synced), this);
    connect(m_texts, &CopyTexts::copyChanged, this, &TrevalinStore::windowTitleChanged);
    const FreedMemoryReuse loading;
    startUp(std::move(document), std::move(config));
}

TrevalinStore::~TrevalinStore()
{
    // Quitting writes what only the journal holds so far.
    flushSaves();
    // The coordinator reads the document until it stops.
    delete m_sync;
}

QDateTime TrevalinStore::now() const
{
    return m_environment.clock->now();
}

void TrevalinStore::startUp(std::optional<TrevalinDocument> document, std::optional<TrevalinConfig> config)
{
    m_sync->setEnabled(m_persistenceEnabled);
    // Previews and tests hand in their state: nothing is loaded, repaired or synced.
    if (document && config) {
        m_document = std::move(*document);
        m_config = std::move(*config);
        m_files->useDataFile(m_files->resolveDataFilePath(m_config.storage.dataFilePath));
        if (m_persistenceEnabled)
            startCopyRefresh();
        return;
    }

    if (const std::optional<int> count = demoProjectCount()) {
        startDemo(*count);
        return;
    }

    StartUpFiles files = m_files->loadAtStartUp(now());
    // Changes journalled after the files were last written, by a run that
    // quit before the rewrite or was killed, come before anything else.
    JournalReplay replay;
    if (m_persistenceEnabled && files.loadErrors.isEmpty()) {
        replay = m_files->replayJournal(files.document, files.config, files.notices);
        files.dataNeedsSave = files.dataNeedsSave || replay.applied;
        files.configNeedsSave = files.configNeedsSave || replay.applied;
    }
    m_document = std::move(files.document);
    m_config = std::move(files.config);

    // A load error means a file that stays unread and is not saved over, so
    // it is shown beside any recovery notice rather than hidden behind it.
    if (!files.notices.isEmpty() || !files.loadErrors.isEmpty()) {
        const QString title = files.notices.isEmpty()
            ? m_errors->title()
            : builtInCopyText(QStringLiteral("error.recovery.title"));
        QStringList messages;
        for (const TrevalinError &notice : std::as_const(files.notices))
            messages.append(m_texts->text(notice));
        for (const TrevalinError &error : std::as_const(files.loadErrors))
            messages.append(m_texts->text(error));
        m_errors->setStartUpNotice(title, messages.join(QStringLiteral("\n\n")));
    }

    if (!m_persistenceEnabled || m_environment.quietStartUp)
        return;
    bool written = true;
    if (files.configNeedsSave || files.configRepaired)
        written = saveConfiguration(files.configFromFile && files.configRepaired);
    if (files.dataNeedsSave)
        written = saveDocument(false) && written;
    m_files->startBackgroundSaving(replay, written, m_document, m_config, [this] {
        return std::pair { m_document, m_config };
    });
    m_sync->start();
    startCopyRefresh();
}

void TrevalinStore::startDemo(int projectCount)
{
    m_persistenceEnabled = false;
    m_sync->setEnabled(false);
    m_config = defaultConfiguration(m_files->defaultDataFilePath());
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

QList<QDateTime> TrevalinStore::visibleDates(const QDateTime &now) const
{
    return ::visibleDates(now, m_config.calendar);
}

int TrevalinStore::streakLength(const TrackedProject &project, const QDateTime &date) const
{
    const QDate day = localDate(date);
    // Only the store's own projects on the day the kept streaks count to
    // (today, once the title has asked) are kept; any other project or day is
    // counted as asked. Asked per row of every paint: no clock read here.
    const TrackedProject *first = m_document.projects.constData();
    const bool own
        = std::less_equal<>()(first, &project) && std::less<>()(&project, first + m_document.projects.size());
    if (own && day.isValid() && day == m_streaks.day())
        return m_streaks.streakLength(project, day, m_config.statuses);
    return ::streakLength(project, day, m_config.statuses);
}

int TrevalinStore::ongoingStreakCount() const
{
    return m_streaks.ongoingCount(m_document.projects, localDate(now()), m_config.statuses);
}

QString TrevalinStore::windowTitle() const
{
    return m_texts->text(QStringLiteral("app.window.title"),
        { { QStringLiteral("projects"), QString::number(m_document.projects.size()) },
            { QStringLiteral("streaks"), QString::number(ongoingStreakCount()) } });
}

void TrevalinStore::startCopyRefresh()
{
    m_texts->startRefresh(copyCatalogURL(*m_environment.appInfo), m_environment.copyRefreshTimeout,
        *m_environment.timers);
}
