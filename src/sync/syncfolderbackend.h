#pragma once

#include "sync/trevalinsyncbackend.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QTimer>

#include <chrono>
#include <memory>

class TrevalinUserDefaults;

// A folder that a file-sync service (Syncthing, Nextcloud, a network share)
// keeps in step between computers. The folder comes from the user default
// "TrevalinSyncFolder"; the key-value store is the file "TrevalinSync.json"
// at its root. Only the files the engine names are read or written, and none
// that leads outside the folder.
class SyncFolderBackend final : public TrevalinSyncBackend
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncFolderBackend)

public:
    static constexpr qint64 maximumFileBytes = 256LL * 1024 * 1024;
    static constexpr qint64 maximumKeyValueFileBytes = 1024 * 1024;

    // `checkInterval`: the slow look for changes that file events missed (some
    // network file systems send none); `settleDelay`: how long a burst of file
    // events is collected before the folder is looked at.
    explicit SyncFolderBackend(std::shared_ptr<TrevalinUserDefaults> userDefaults,
        std::chrono::milliseconds checkInterval = std::chrono::seconds(30),
        std::chrono::milliseconds settleDelay = std::chrono::milliseconds(150), QObject *parent = nullptr);
    ~SyncFolderBackend() override;

    static QString folderDefaultsKey(); // "TrevalinSyncFolder"
    static QString keyValueFileName();  // "TrevalinSync.json"

    std::optional<QString> containerRoot() const override;
    TrevalinResult<void> createDirectory(const QString &path) override;
    bool fileExists(const QString &path) const override;
    void startDownloading(const QString &path) override;
    TrevalinResult<QByteArray> coordinatedRead(const QString &path) override;
    TrevalinResult<void> coordinatedWrite(const QString &path, const QByteArray &bytes) override;

    void synchronizeKeyValues() override;
    std::optional<QString> keyValueString(const QString &key) const override;
    void setKeyValueString(const QString &key, const QString &value) override;

    // The user chose, changed or cleared the sync folder: read it again and
    // tell the engine, which connects anew.
    void syncFolderChanged();

private:
    // What a file looked like when we last read or wrote it.
    struct Stamp
    {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        QDateTime changed;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };

    struct KeyValueFile
    {
        bool exists = false;
        bool damaged = false;
        QHash<QString, QString> values;
    };

    static Stamp stampOf(const QString &path);
    QString configuredFolder() const;
    QString keyValuePath() const;
    TrevalinResult<void> checkInside(const QString &path) const;
    KeyValueFile loadKeyValueFile() const;
    void rememberFile(const QString &path) const;
    QStringList flushKeyValues();
    QStringList checkKeyValues();
    void checkForChanges();
    void watchPaths() const;
    void resetWatcher();

    std::shared_ptr<TrevalinUserDefaults> m_userDefaults;
    QString m_folder; // as configured, cleaned; empty when sync is off
    QHash<QString, QString> m_values;
    QHash<QString, QString> m_unwritten; // set here, not yet in the file
    // Remote files the engine has asked about, with how we last saw them.
    mutable QHash<QString, Stamp> m_files;
    mutable QFileSystemWatcher m_watcher;
    QTimer m_settleTimer;
    QTimer m_checkTimer;
    QTimer m_flushTimer;
};
