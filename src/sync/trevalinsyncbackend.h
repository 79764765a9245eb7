#pragma once

#include "platform/trevalinerror.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// What the sync engine needs from the service that carries files between
// computers: a container folder, coordinated file access, and a small shared
// key-value store with change notifications.
class TrevalinSyncBackend : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Root of the shared container, or nothing when sync cannot be used now.
    virtual std::optional<QString> containerRoot() const = 0;
    virtual TrevalinResult<void> createDirectory(const QString &path) = 0;
    virtual bool fileExists(const QString &path) const = 0;
    // Asks the service to fetch the newest version; failures are ignored.
    virtual void startDownloading(const QString &path) = 0;
    virtual TrevalinResult<QByteArray> coordinatedRead(const QString &path) = 0;
    virtual TrevalinResult<void> coordinatedWrite(const QString &path, const QByteArray &bytes) = 0;

    virtual void synchronizeKeyValues() = 0;
    virtual std::optional<QString> keyValueString(const QString &key) const = 0;
    virtual void setKeyValueString(const QString &key, const QString &value) = 0;

Q_SIGNALS:
    // Another computer changed these keys.
    void keyValuesChangedExternally(const QStringList &changedKeys);
    // The container changed or went away (a different sync folder was chosen).
    void accountChanged();
};
