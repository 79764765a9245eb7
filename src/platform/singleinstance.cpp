#include "platform/singleinstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A request larger than this is not one of ours.
constexpr qint64 maximumRequestBytes = 16 * 1024 * 1024;

// The user's runtime folder, without Qt's warning when XDG_RUNTIME_DIR is
// unset (cron): the session's /run/user/<uid> when it exists, else a private
// folder in the temporary folder.
QString runtimeFolder()
{
    const auto ownedPrivateFolder = [](const QString &path) {
        const QFileInfo info(path);
        return !path.isEmpty() && info.isDir() && info.ownerId() == ::getuid();
    };
    const QString fromEnvironment = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (ownedPrivateFolder(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    const QString session = QStringLiteral("/run/user/%1").arg(::getuid());
    if (ownedPrivateFolder(session))
        return session;
    const QString fallback = QDir::tempPath() + QStringLiteral("/trevalin-%1").arg(::getuid());
    if (QDir().mkpath(fallback))
        QFile::setPermissions(fallback,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return fallback;
}

QString serverNameFor(const QString &folder)
{
    const QByteArray hash
        = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return runtimeFolder() + QStringLiteral("/Trevalin-") + QString::fromLatin1(hash)
        + QStringLiteral(".socket");
}

// The same test QLockFile makes before it checks the process: the machine
// id when both sides know it, else the host name.
bool isThisComputer(const QString &hostName, const QByteArray &hostID)
{
    const QByteArray ours = QSysInfo::machineUniqueId();
    if (!hostID.isEmpty() && !ours.isEmpty())
        return hostID == ours;
    return hostName.isEmpty() || hostName == QSysInfo::machineHostName();
}

} // namespace

SingleInstance::SingleInstance(QString applicationFolder, QObject *parent)
    : QObject(parent)
    , m_folder(QDir::cleanPath(QDir(std::move(applicationFolder)).absolutePath()))
    , m_serverName(serverNameFor(m_folder))
    , m_lock(m_folder + QStringLiteral("/Trevalin.lock"))
{
    // A lock is only ever stale because its process is gone, never because it
    // is old: the first instance may run for weeks.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFilePath() const
{
    return m_folder + QStringLiteral("/Trevalin.lock");
}

QString SingleInstance::serverName() const
{
    return m_serverName;
}

void SingleInstance::setCommandHandler(std::function<QByteArray(const QByteArray &)> handler)
{
    m_commandHandler = std::move(handler);
}

std::optional<SingleInstance::LockOwner> SingleInstance::lockOwner() const
{
    LockOwner owner;
    if (!m_lock.getLockInfo(&owner.processID, &owner.hostName, &owner.application))
        return std::nullopt;
    owner.since = QFileInfo(lockFilePath()).lastModified();
    return owner;
}

bool SingleInstance::someoneServes()
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    return socket.waitForConnected(1000);
}

TrevalinResult<SingleInstance::Role> SingleInstance::claim(Serve serve, std::chrono::milliseconds wait)
{
    if (m_primary)
        return Role::primary;
    const QDeadlineTimer deadline(wait);
    for (;;) {
        if (someoneServes())
            return Role::secondary;
        if (!QDir().mkpath(m_folder))
            return TrevalinError(u"error.folder.create"_s, { { u"path"_s, m_folder } });
        if (m_lock.tryLock(0)) {
            // The lock file was free, yet a window may still run: one whose
            // folder was deleted with its lock file.
            if (someoneServes()) {
                m_lock.unlock();
                return Role::secondary;
            }
            if (serve == Serve::yes) {
                if (const TrevalinResult<void> served = this->serve(); !served) {
                    m_lock.unlock();
                    return served.error();
                }
            }
            m_primary = true;
            return Role::primary;
        }
        switch (m_lock.error()) {
        case QLockFile::LockFailedError:
            break;
        case QLockFile::PermissionError:
            return TrevalinError(u"error.lock.permission"_s, { { u"path"_s, lockFilePath() } });
        case QLockFile::NoError:
        case QLockFile::UnknownError:
            return TrevalinError(u"error.lock.create"_s, { { u"path"_s, lockFilePath() } });
        }
        // QLockFile has already taken over a lock of a dead process of this
        // computer; one of another computer cannot be checked from here.
        QFile file(lockFilePath());
        if (file.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = file.readAll().split('\n');
            if (lines.size() >= 3) {
                const QString hostName = QString::fromUtf8(lines.at(2));
                const QByteArray hostID = lines.size() >= 4 ? lines.at(3) : QByteArray();
                if (!isThisComputer(hostName, hostID))
                    return Role::lockedElsewhere;
            }
        }
        if (deadline.hasExpired())
            return Role::secondary;
        // Commands hold the lock for a moment each; spread the retries so
        // twenty of them started together do not wake in step.
        QThread::msleep(5 + QRandomGenerator::global()->bounded(25));
    }
}

TrevalinResult<SingleInstance::Role> SingleInstance::takeOverLock(Serve serve, std::chrono::milliseconds wait)
{
    if (m_primary)
        return Role::primary;
    m_lock.removeStaleLockFile();
    return claim(serve, wait);
}

TrevalinResult<void> SingleInstance::serve()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock and nobody answered: a socket file left here is a
    // crashed window's.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        const QString reason = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return TrevalinError(u"error.channel.create"_s,
            { { u"path"_s, m_serverName }, { u"reason"_s, reason } });
    }
    QObject::connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        }
    });
    return {};
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    if (socket->bytesAvailable() > maximumRequestBytes) {
        socket->abort();
        return;
    }
    QDataStream stream(socket);
    stream.startTransaction();
    quint8 kind = 0;
    QByteArray payload;
    stream >> kind >> payload;
    if (!stream.commitTransaction())
        return; // the rest is still on its way
    QByteArray answer;
    switch (Kind(kind)) {
    case Kind::activate:
        Q_EMIT activationRequested();
        answer = "activated";
        break;
    case Kind::command:
        if (!m_commandHandler) {
            socket->abort();
            return;
        }
        answer = m_commandHandler(payload);
        break;
    default:
        socket->abort();
        return;
    }
    QDataStream out(socket);
    out << answer;
    socket->flush();
}

std::optional<QByteArray> SingleInstance::exchange(Kind kind, const QByteArray &payload,
    std::chrono::milliseconds timeout, bool *answered)
{
    if (answered)
        *answered = false;
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(1000))
        return std::nullopt;
    if (answered)
        *answered = true;
    {
        QDataStream out(&socket);
        out << quint8(kind) << payload;
    }
    const QDeadlineTimer deadline(timeout);
    QDataStream in(&socket);
    for (;;) {
        in.startTransaction();
        QByteArray answer;
        in >> answer;
        if (in.commitTransaction())
            return answer;
        if (deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState
            || !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            if (answered)
                *answered = false;
            return QByteArray();
        }
    }
}

bool SingleInstance::activateFirstInstance(std::chrono::milliseconds timeout)
{
    bool answered = false;
    const std::optional<QByteArray> answer = exchange(Kind::activate, {}, timeout, &answered);
    return answer && answered;
}

std::optional<QByteArray>
SingleInstance::sendCommand(const QByteArray &command, std::chrono::milliseconds timeout, bool *answered)
{
    return exchange(Kind::command, command, timeout, answered);
}
