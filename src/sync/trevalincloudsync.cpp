#include "sync/trevalincloudsync.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QStringDecoder>
#include <QUuid>
#include <QtEndian>

#include <initializer_list>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

QString revisionKey()
{
    return u"TrevalinMarkdownRevision"_s;
}

// "<revision>:<sha-256 of the two texts>", written with every revision, so a
// reader can tell whether the files it sees are the ones that revision names.
QString digestKey()
{
    return u"TrevalinMarkdownDigest"_s;
}

QString dataFileName()
{
    return u"Trevalin.md"_s;
}

QString configurationFileName()
{
    return u"TrevalinConfig.md"_s;
}

// The data file of a long history is a few tens of megabytes; anything near
// this is not ours, and reading it whole would only exhaust memory.
constexpr qint64 maximumRemoteFileBytes = 256LL * 1024 * 1024;

bool holdsText(const TrevalinCloudSnapshot &snapshot)
{
    return snapshot.dataMarkdown.has_value() || snapshot.configurationMarkdown.has_value();
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text)
    return !decoder.hasError();
}

QString contentDigest(const std::optional<QByteArray> &data, const std::optional<QByteArray> &configuration)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const std::optional<QByteArray> *part : { &data, &configuration }) {
        // Length-prefixed, so moving bytes from one file to the other changes the digest.
        if (!part->has_value()) {
            hash.addData(QByteArrayView("\0", 1));
            continue;
        }
        hash.addData(QByteArrayView("\1", 1));
        const quint64 size = qToBigEndian(quint64((*part)->size()));
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
        hash.addData(**part);
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

struct TrevalinCloudSync::Loop
{
    Q_DISABLE_COPY_MOVE(Loop)

    explicit Loop(QTimer *loopTimer) : timer(loopTimer) { }
    ~Loop()
    {
        // A loop often ends from inside its own timer's signal, so the timer goes later.
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }

    QPointer<QTimer> timer;
    qsizetype step = 0; // index of the delay being slept
    QString folder;     // discovery: the folder it looks in
    bool finished = false; // retry: ended because a folder was found
};

TrevalinCloudSync::Delays TrevalinCloudSync::shippedRetryDelays()
{
    return { 1s, 3s, 8s, 15s, 30s };
}

TrevalinCloudSync::Delays TrevalinCloudSync::shippedDiscoveryDelays()
{
    return { 1500ms, 3s, 8s };
}

TrevalinCloudSync::TrevalinCloudSync(std::unique_ptr<TrevalinSyncBackend> backend, Delays retryDelays,
    Delays discoveryDelays, std::function<bool()> hasKnownRemoteRevision, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_retryDelays(std::move(retryDelays))
    , m_discoveryDelays(std::move(discoveryDelays))
    , m_hasKnownRemoteRevision(std::move(hasKnownRemoteRevision))
{
    Q_ASSERT(m_backend);
    if (!m_hasKnownRemoteRevision)
        m_hasKnownRemoteRevision = [this] { return m_backend->keyValueString(revisionKey()).has_value(); };
}

TrevalinCloudSync::~TrevalinCloudSync()
{
    m_retryTask.reset();
    m_discoveryTask.reset();
    QObject::disconnect(m_backend.get(), nullptr, this, nullptr);
}

void TrevalinCloudSync::observeIdentityChanges()
{
    if (m_identityObserverRegistered)
        return;
    m_identityObserverRegistered = true;
    // Queued: the backend may announce the change from inside one of our own calls.
    QObject::connect(m_backend.get(), &TrevalinSyncBackend::accountChanged, this,
        [this] { handleAccountChange(); }, Qt::QueuedConnection);
}

void TrevalinCloudSync::connect()
{
    const QPointer<TrevalinCloudSync> self(this);
    report(TrevalinSyncState::connecting());
    if (!self)
        return;
    m_backend->synchronizeKeyValues();

    const std::optional<QString> root = m_backend->containerRoot();
    if (!root) {
        if (onCloudDirectoryChange) {
            onCloudDirectoryChange(std::nullopt);
            if (!self)
                return;
        }
        report(TrevalinSyncState::unavailable(u"sync.detail.notReady"_s));
        if (!self)
            return;
        scheduleRetry();
        return;
    }

    const QString folder = QDir::cleanPath(*root + u"/Documents/Trevalin"_s);
    if (const TrevalinResult<void> created = m_backend->createDirectory(folder); !created) {
        report(TrevalinSyncState::failed(created.error().description));
        if (!self)
            return;
        scheduleRetry();
        return;
    }

    m_cloudDirectory = folder;
    m_isConnectionReady = false;
    if (onCloudDirectoryChange) {
        onCloudDirectoryChange(folder);
        if (!self)
            return;
    }
    registerRevisionObserver();

    const TrevalinResult<TrevalinCloudSnapshot> snapshot = readSnapshot();
    if (!snapshot) {
        report(TrevalinSyncState::failed(snapshot.error().description));
        if (!self)
            return;
        scheduleRetry();
        return;
    }
    if (!holdsText(snapshot.value()))
        startDiscovery(folder);
    else if (isSettled(snapshot.value()))
        accept(snapshot.value());
    else
        startDiscovery(folder, snapshot.value());
}

bool TrevalinCloudSync::uploadPendingTexts()
{
    const QByteArray data = pendingDataMarkdown;
    const QByteArray configuration = pendingConfigurationMarkdown;
    if (const TrevalinResult<void> uploaded = uploadTexts(data, configuration); !uploaded) {
        report(TrevalinSyncState::failed(uploaded.error().description));
        return false;
    }
    // The revision callback may release the engine.
    const QPointer<TrevalinCloudSync> self(this);
    commitRevision(data, configuration);
    return bool(self);
}

void TrevalinCloudSync::pushPendingMarkdown()
{
    if (!m_cloudDirectory || !m_isConnectionReady) {
        connect();
        return;
    }
    if (uploadPendingTexts())
        report(TrevalinSyncState::synced(QDateTime::currentDateTime()));
}

void TrevalinCloudSync::syncNow()
{
    if (!m_cloudDirectory || !m_isConnectionReady) {
        connect();
        return;
    }
    const QPointer<TrevalinCloudSync> self(this);
    report(TrevalinSyncState::connecting());
    if (!self)
        return;
    if (onSnapshot) {
        const TrevalinResult<TrevalinCloudSnapshot> snapshot = readSnapshot();
        if (!snapshot) {
            report(TrevalinSyncState::failed(snapshot.error().description));
            return;
        }
        if (holdsText(snapshot.value()) && !isSettled(snapshot.value())) {
            // Part of another computer's upload is still on its way; nothing is
            // uploaded from here until it has arrived or the wait runs out.
            m_isConnectionReady = false;
            startDiscovery(*m_cloudDirectory, snapshot.value());
            return;
        }
        const bool accepted = onSnapshot(snapshot.value());
        if (!self || !accepted)
            return;
    }
    report(TrevalinSyncState::synced(QDateTime::currentDateTime()));
}

void TrevalinCloudSync::report(const TrevalinSyncState &state)
{
    if (onStateChange)
        onStateChange(state);
}

void TrevalinCloudSync::registerRevisionObserver()
{
    if (m_revisionObserverRegistered)
        return;
    m_revisionObserverRegistered = true;
    QObject::connect(m_backend.get(), &TrevalinSyncBackend::keyValuesChangedExternally, this,
        [this](const QStringList &changedKeys) { handleRevisionChange(changedKeys); }, Qt::QueuedConnection);
    m_backend->synchronizeKeyValues();
}

void TrevalinCloudSync::handleRevisionChange(const QStringList &changedKeys)
{
    if (!changedKeys.contains(revisionKey()))
        return;
    // Our own uploads come back as the revision we wrote last: no re-read for those.
    if (m_backend->keyValueString(revisionKey()) != m_lastWrittenRevision)
        syncNow();
}

void TrevalinCloudSync::handleAccountChange()
{
    m_cloudDirectory.reset();
    m_isConnectionReady = false;
    m_discoveryTask.reset();
    // A retry loop that ended because it found the old folder would block
    // retries for the new one; a running loop carries on.
    if (m_retryTask && m_retryTask->finished)
        m_retryTask.reset();
    const QPointer<TrevalinCloudSync> self(this);
    if (onCloudDirectoryChange) {
        onCloudDirectoryChange(std::nullopt);
        if (!self)
            return;
    }
    connect();
}

TrevalinResult<TrevalinCloudSnapshot> TrevalinCloudSync::readSnapshot()
{
    TrevalinCloudSnapshot snapshot;
    if (!m_cloudDirectory)
        return snapshot;
    TrevalinResult<std::optional<QByteArray>> data = readRemoteFile(dataFileName());
    if (!data)
        return data.error();
    TrevalinResult<std::optional<QByteArray>> configuration = readRemoteFile(configurationFileName());
    if (!configuration)
        return configuration.error();
    snapshot.dataMarkdown = std::move(data).value();
    snapshot.configurationMarkdown = std::move(configuration).value();
    snapshot.revision = m_backend->keyValueString(revisionKey());
    return snapshot;
}

TrevalinResult<std::optional<QByteArray>> TrevalinCloudSync::readRemoteFile(const QString &name)
{
    const QString path = *m_cloudDirectory + u'/' + name;
    if (!m_backend->fileExists(path))
        return std::optional<QByteArray>();
    m_backend->startDownloading(path);
    TrevalinResult<QByteArray> bytes = m_backend->coordinatedRead(path);
    if (!bytes)
        return bytes.error();
    if (bytes.value().size() > maximumRemoteFileBytes)
        return TrevalinError { u"“%1” in the sync folder is larger than %2 MiB and was not read."_s.arg(
            name, QString::number(maximumRemoteFileBytes / (1024 * 1024))) };
    if (!isUtf8(bytes.value()))
        return TrevalinError { u"“%1” in the sync folder is not UTF-8 text and was not read."_s.arg(name) };
    return std::optional<QByteArray>(std::move(bytes).value());
}

TrevalinResult<void> TrevalinCloudSync::writeRemoteFile(const QString &name, const QByteArray &text)
{
    return m_backend->coordinatedWrite(*m_cloudDirectory + u'/' + name, text);
}

TrevalinResult<void> TrevalinCloudSync::uploadTexts(const QByteArray &data, const QByteArray &configuration)
{
    // Data first: if the configuration fails, no revision is committed and
    // other computers are not told about the half-finished upload.
    if (TrevalinResult<void> written = writeRemoteFile(dataFileName(), data); !written)
        return written;
    return writeRemoteFile(configurationFileName(), configuration);
}

bool TrevalinCloudSync::isSettled(const TrevalinCloudSnapshot &snapshot) const
{
    if (!snapshot.revision)
        return true;
    const std::optional<QString> digest = m_backend->keyValueString(digestKey());
    if (!digest)
        return true;
    const qsizetype separator = digest->indexOf(u':');
    // A digest left from an older revision says nothing about this one.
    if (separator < 0 || QStringView(*digest).left(separator) != *snapshot.revision)
        return true;
    return QStringView(*digest).mid(separator + 1)
        == contentDigest(snapshot.dataMarkdown, snapshot.configurationMarkdown);
}

void TrevalinCloudSync::accept(const TrevalinCloudSnapshot &snapshot)
{
    m_isConnectionReady = true;
    m_retryTask.reset();
    // A discovery still running would only offer the same files again.
    m_discoveryTask.reset();
    if (holdsText(snapshot) && onSnapshot) {
        const QPointer<TrevalinCloudSync> self(this);
        const bool accepted = onSnapshot(snapshot);
        if (!self || !accepted)
            return;
    }
    report(TrevalinSyncState::synced(QDateTime::currentDateTime()));
}

std::unique_ptr<TrevalinCloudSync::Loop> TrevalinCloudSync::startLoop(
    std::chrono::milliseconds firstDelay, void (TrevalinCloudSync::*step)(QTimer *))
{
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, this, [this, timer, step] { (this->*step)(timer); });
    timer->start(firstDelay);
    return std::make_unique<Loop>(timer);
}

void TrevalinCloudSync::startDiscovery(const QString &folder, const std::optional<TrevalinCloudSnapshot> &unsettled)
{
    if (m_discoveryTask)
        return;
    if (m_discoveryDelays.isEmpty()) {
        concludeDiscovery(folder, unsettled);
        return;
    }
    m_discoveryTask = startLoop(m_discoveryDelays.first(), &TrevalinCloudSync::discoveryStep);
    m_discoveryTask->folder = folder;
}

void TrevalinCloudSync::discoveryStep(QTimer *timer)
{
    if (!m_discoveryTask || m_discoveryTask->timer != timer)
        return;
    const qsizetype step = m_discoveryTask->step;
    const QString folder = m_discoveryTask->folder;
    if (m_cloudDirectory != folder) {
        m_discoveryTask.reset();
        return;
    }

    const TrevalinResult<TrevalinCloudSnapshot> snapshot = readSnapshot();
    if (!snapshot) {
        m_discoveryTask.reset();
        report(TrevalinSyncState::failed(snapshot.error().description));
        return;
    }
    std::optional<TrevalinCloudSnapshot> unsettled;
    if (holdsText(snapshot.value())) {
        if (isSettled(snapshot.value())) {
            m_discoveryTask.reset();
            accept(snapshot.value());
            return;
        }
        unsettled = snapshot.value();
    }

    if (step + 1 < m_discoveryDelays.size()) {
        m_discoveryTask->step = step + 1;
        timer->start(m_discoveryDelays.at(step + 1));
        return;
    }
    m_discoveryTask.reset();
    concludeDiscovery(folder, unsettled);
}

void TrevalinCloudSync::concludeDiscovery(const QString &folder, const std::optional<TrevalinCloudSnapshot> &unsettled)
{
    if (!unsettled) {
        finishDiscovery(folder);
        return;
    }
    if (m_cloudDirectory != folder)
        return;
    // The files never came to match the revision beside them (an upload cut
    // short, or two computers writing at once). Offer them without that
    // revision, so the store cannot take them for it and push over them.
    TrevalinCloudSnapshot withoutRevision = *unsettled;
    withoutRevision.revision.reset();
    accept(withoutRevision);
}

void TrevalinCloudSync::finishDiscovery(const QString &folder)
{
    if (m_cloudDirectory != folder)
        return;
    if (m_hasKnownRemoteRevision()) {
        // Another computer has uploaded, so its files exist but have not arrived:
        // uploading now would replace them with this computer's texts.
        m_isConnectionReady = false;
        report(TrevalinSyncState::unavailable(u"sync.detail.downloading"_s));
        return;
    }
    if (uploadPendingTexts())
        accept(TrevalinCloudSnapshot {});
}

void TrevalinCloudSync::scheduleRetry()
{
    if (m_retryTask || m_retryDelays.isEmpty())
        return;
    m_retryTask = startLoop(m_retryDelays.first(), &TrevalinCloudSync::retryStep);
}

void TrevalinCloudSync::retryStep(QTimer *timer)
{
    if (!m_retryTask || m_retryTask->timer != timer)
        return;
    const qsizetype step = m_retryTask->step;
    if (m_cloudDirectory) {
        m_retryTask->finished = true;
        return;
    }

    const QPointer<TrevalinCloudSync> self(this);
    connect();
    if (!self)
        return;
    // Connecting may have accepted a snapshot (which ends this loop) or an
    // account change may have replaced it.
    if (!m_retryTask || m_retryTask->timer != timer)
        return;
    if (m_cloudDirectory) {
        m_retryTask->finished = true;
        return;
    }
    if (step + 1 >= m_retryDelays.size()) {
        m_retryTask.reset();
        return;
    }
    m_retryTask->step = step + 1;
    timer->start(m_retryDelays.at(step + 1));
}

void TrevalinCloudSync::commitRevision(const QByteArray &data, const QByteArray &configuration)
{
    const QString revision = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    m_lastWrittenRevision = revision;
    // Both keys go out in one write of the key-value store, so a reader never
    // sees the new revision beside the old digest.
    m_backend->setKeyValueString(digestKey(), revision + u':' + contentDigest(data, configuration));
    m_backend->setKeyValueString(revisionKey(), revision);
    m_backend->synchronizeKeyValues();
    if (onRevisionCommitted)
        onRevisionCommitted(revision);
}
