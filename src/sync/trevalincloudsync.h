#pragma once

#include "sync/trevalincloudsnapshot.h"
#include "sync/trevalinsyncbackend.h"
#include "sync/trevalinsyncstate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Keeps a copy of the two Markdown texts in the shared container's
// "Documents/Trevalin" folder and records each upload as a revision in the
// key-value store under "TrevalinMarkdownRevision". Knows nothing about the
// texts' content: the store decides what a snapshot means.
class TrevalinCloudSync final : public QObject
{
    Q_OBJECT

public:
    using Delays = QList<std::chrono::milliseconds>;

    static Delays shippedRetryDelays();     // 1, 3, 8, 15, 30 s
    static Delays shippedDiscoveryDelays(); // 1.5, 3, 8 s

    // `hasKnownRemoteRevision` defaults to "the key-value store holds a revision".
    TrevalinCloudSync(std::unique_ptr<TrevalinSyncBackend> backend, Delays retryDelays, Delays discoveryDelays,
        std::function<bool()> hasKnownRemoteRevision = {}, QObject *parent = nullptr);
    ~TrevalinCloudSync() override;

    std::function<bool(const TrevalinCloudSnapshot &)> onSnapshot;
    std::function<void(const TrevalinSyncState &)> onStateChange;
    std::function<void(const std::optional<QString> &)> onCloudDirectoryChange;
    std::function<void(const QString &)> onRevisionCommitted;

    // UTF-8 texts to upload, set by the store before each push.
    QByteArray pendingDataMarkdown;
    QByteArray pendingConfigurationMarkdown;

    void observeIdentityChanges();
    void connect();
    void pushPendingMarkdown();
    void syncNow();

    TrevalinSyncBackend *backend() const { return m_backend.get(); }
    std::optional<QString> cloudDirectory() const { return m_cloudDirectory; }
    bool isConnectionReady() const { return m_isConnectionReady; }
    std::optional<QString> lastWrittenRevision() const { return m_lastWrittenRevision; }

private:
    // One retry or discovery loop; its timer is a child of the engine, so a
    // loop never outlives the engine it works for.
    struct Loop;

    void report(const TrevalinSyncState &state);
    void registerRevisionObserver();
    void handleRevisionChange(const QStringList &changedKeys);
    void handleAccountChange();
    TrevalinResult<TrevalinCloudSnapshot> readSnapshot();
    TrevalinResult<std::optional<QByteArray>> readRemoteFile(const QString &name);
    TrevalinResult<void> writeRemoteFile(const QString &name, const QByteArray &text);
    TrevalinResult<void> uploadTexts(const QByteArray &data, const QByteArray &configuration);
    bool isSettled(const TrevalinCloudSnapshot &snapshot) const;
    void accept(const TrevalinCloudSnapshot &snapshot);
    void startDiscovery(const QString &folder, const std::optional<TrevalinCloudSnapshot> &unsettled = std::nullopt);
    void discoveryStep(QTimer *timer);
    void concludeDiscovery(const QString &folder, const std::optional<TrevalinCloudSnapshot> &unsettled);
    void finishDiscovery(const QString &folder);
    void scheduleRetry();
    void retryStep(QTimer *timer);
    // Uploads both pending texts and commits a revision; false when the
    // upload failed or the engine was released meanwhile.
    bool uploadPendingTexts();
    void commitRevision(const QByteArray &data, const QByteArray &configuration);
    std::unique_ptr<Loop> startLoop(std::chrono::milliseconds firstDelay, void (TrevalinCloudSync::*step)(QTimer *));

    std::unique_ptr<TrevalinSyncBackend> m_backend;
    Delays m_retryDelays;
    Delays m_discoveryDelays;
    std::function<bool()> m_hasKnownRemoteRevision;
    std::optional<QString> m_cloudDirectory;
    bool m_revisionObserverRegistered = false;
    bool m_identityObserverRegistered = false;
    std::unique_ptr<Loop> m_retryTask;
    std::unique_ptr<Loop> m_discoveryTask;
    bool m_isConnectionReady = false;
    std::optional<QString> m_lastWrittenRevision;
};
