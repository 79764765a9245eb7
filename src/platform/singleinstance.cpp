#include "platform/singleinstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

SingleInstance::SingleInstance(QString applicationFolder, QObject *parent)
    : QObject(parent)
    , m_folder(QDir::cleanPath(std::move(applicationFolder)))
    , m_lock(m_folder + QStringLiteral("/Trevalin.lock"))
{
    // A lock is only ever stale because its process is gone, never because it
    // is old: the first instance may run for weeks.
    m_lock.setStaleLockTime(0);
    m_poll.setInterval(std::chrono::seconds(1));
    QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { takeRequests(); });
    QObject::connect(&m_poll, &QTimer::timeout, this, [this] { takeRequests(); });
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFilePath() const
{
    return m_folder + QStringLiteral("/Trevalin.lock");
}

QString SingleInstance::requestFilePath() const
{
    return m_folder + QStringLiteral("/Trevalin.activate");
}

TrevalinResult<SingleInstance::Role> SingleInstance::claim()
{
    if (m_primary)
        return Role::primary;
    if (!QDir().mkpath(m_folder))
        return TrevalinError { QStringLiteral("Could not create the folder “%1”.").arg(m_folder) };
    if (!m_lock.tryLock(0)) {
        switch (m_lock.error()) {
        case QLockFile::LockFailedError:
            return Role::secondary;
        case QLockFile::PermissionError:
            return TrevalinError {
                QStringLiteral("Could not create “%1”: permission denied.").arg(lockFilePath()) };
        case QLockFile::NoError:
        case QLockFile::UnknownError:
            break;
        }
        return TrevalinError { QStringLiteral("Could not create “%1”.").arg(lockFilePath()) };
    }
    m_primary = true;
    // A request left by a launch that gave up waiting is not for us.
    QFile::remove(requestFilePath());
    if (!m_watcher.addPath(m_folder))
        m_poll.start();
    return Role::primary;
}

bool SingleInstance::activateFirstInstance(std::chrono::milliseconds timeout)
{
    if (m_primary)
        return false;
    QSaveFile request(requestFilePath());
    if (!request.open(QIODevice::WriteOnly) || request.write("activate\n") < 0 || !request.commit())
        return false;
    // The first instance takes the request by removing the file.
    const QDeadlineTimer deadline(timeout);
    while (QFileInfo::exists(requestFilePath())) {
        if (deadline.hasExpired()) {
            QFile::remove(requestFilePath());
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

void SingleInstance::takeRequests()
{
    // Our own saves change the folder too; only the request file counts.
    if (!QFile::exists(requestFilePath()) || !QFile::remove(requestFilePath()))
        return;
    Q_EMIT activationRequested();
}
