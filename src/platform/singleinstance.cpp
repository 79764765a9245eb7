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

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A request larger than this is not one of ours.
constexpr qint64 maximumRequestBytes = 16 * 1024 * 1024;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why the socket must not live in `path`: another user who can write in the
// folder, or swap a link for it, can squat the socket's name or move the
// socket away and listen in its place. Only a real folder of this user that
// no one else may enter is safe. The sticky, setgid and setuid bits harm
// nothing there (a setgid parent passes its bit on), so only the permissions
// count.
std::optional<TrevalinError> unsafeFolder(const QString &path)
{
    const auto unsafe = [&path](TrevalinError reason) {
        return fileError(u"error.channel.folder"_s, path, std::move(reason));
    };
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return fileError(u"error.channel.folder"_s, path, systemReason(errno));
    if (S_ISLNK(status.st_mode))
        return unsafe(TrevalinError(u"error.reason.symbolicLink"_s));
    if (!S_ISDIR(status.st_mode))
        return unsafe(TrevalinError(u"error.reason.notAFolder"_s));
    if (status.st_uid != ::geteuid())
        return unsafe(
            TrevalinError(u"error.reason.otherOwner"_s, { { u"user"_s, QString::number(status.st_uid) } }));
    if ((status.st_mode & 0777) != 0700)
        return unsafe(TrevalinError(u"error.reason.notPrivate"_s,
            { { u"mode"_s, u"%1"_s.arg(uint(status.st_mode & 07777), 4, 8, QChar(u'0')) } }));
    return std::nullopt;
}

// The user's runtime folder when it is safe: XDG_RUNTIME_DIR, else the
// session's /run/user/<uid> (cron sets no XDG_RUNTIME_DIR). A misconfigured
// one (0777 or 1777) gives way to a private folder in the temporary folder,
// whose name anyone could take first: made here 0700, and refused when what
// is there fails the same test.
TrevalinResult<QString> runtimeFolder()
{
    const QString fromEnvironment = QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    // A relative XDG_RUNTIME_DIR is invalid and ignored, as XDG base directories require.
    if (QDir::isAbsolutePath(fromEnvironment) && !unsafeFolder(fromEnvironment))
        return fromEnvironment;
    const QString session = u"/run/user/%1"_s.arg(::getuid());
    if (!unsafeFolder(session))
        return session;
    const QString fallback = QDir::tempPath() + u"/trevalin-%1"_s.arg(::getuid());
    if (::mkdir(QFile::encodeName(fallback).constData(), 0700) != 0 && errno != EEXIST)
        return fileError(u"error.channel.folder"_s, fallback, systemReason(errno));
    if (std::optional<TrevalinError> unsafe = unsafeFolder(fallback))
        return *std::move(unsafe);
    return fallback;
}

TrevalinResult<QString> serverNameFor(const QString &folder)
{
    const TrevalinResult<QString> runtime = runtimeFolder();
    if (!runtime)
        return runtime.error();
    const QByteArray hash
        = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return runtime.value() + u"/Trevalin-"_s + QString::fromLatin1(hash) + u".socket"_s;
}

// The effective user of the process at the other end of a connected local
// socket, as it was when that process connected or started listening;
// nothing, with the system's error in `error`, when the system cannot tell.
std::optional<uid_t> peerUser(const QLocalSocket &socket, int *error = nullptr)
{
    const int descriptor = int(socket.socketDescriptor());
#if defined(Q_OS_LINUX)
    ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0)
        return credentials.uid;
#else
    uid_t user = 0;
    gid_t group = 0;
    if (::getpeereid(descriptor, &user, &group) == 0)
        return user;
#endif
    if (error)
        *error = errno;
    return std::nullopt;
}

} // namespace

SingleInstance::SingleInstance(QString applicationFolder, QObject *parent)
    : QObject(parent)
    , m_folder(QDir::cleanPath(QDir(std::move(applicationFolder)).absolutePath()))
    , m_serverName(serverNameFor(m_folder))
    , m_lock(m_folder)
{ }

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFilePath() const
{
    return m_folder + QStringLiteral("/Trevalin.lock");
}

const TrevalinResult<QString> &SingleInstance::serverName() const
{
    return m_serverName;
}

void SingleInstance::setCommandHandler(std::function<QByteArray(const QByteArray &)> handler)
{
    m_commandHandler = std::move(handler);
}

std::optional<SingleInstance::LockOwner> SingleInstance::lockOwner() const
{
    return m_lock.owner();
}

// True when one of this user's processes answers on the socket, false when
// none listens; a listener of another user, or a socket folder that is not
// safe, is an error and never taken for the window.
TrevalinResult<bool> SingleInstance::connectToWindow(QLocalSocket &socket) const
{
    if (!m_serverName)
        return m_serverName.error();
    socket.connectToServer(m_serverName.value());
    if (!socket.waitForConnected(1000))
        return false;
    int error = 0;
    const std::optional<uid_t> listener = peerUser(socket, &error);
    if (listener == ::geteuid())
        return true;
    socket.abort();
    if (!listener)
        return fileError(u"error.channel.uncheckedListener"_s, m_serverName.value(), systemReason(error));
    return TrevalinError(u"error.channel.foreignListener"_s,
        { { u"path"_s, m_serverName.value() }, { u"user"_s, QString::number(*listener) } });
}

bool SingleInstance::someoneServes() const
{
    // Another user's listener is no window: the claim goes on, and serving
    // replaces its socket.
    QLocalSocket socket;
    const TrevalinResult<bool> connected = connectToWindow(socket);
    return connected && connected.value();
}

TrevalinResult<SingleInstance::Role> SingleInstance::claim(Serve serve, std::chrono::milliseconds wait)
{
    return claimFolder(serve, wait, FolderLock::OtherComputer::respect);
}

TrevalinResult<SingleInstance::Role>
SingleInstance::claimFolder(Serve serve, std::chrono::milliseconds wait, FolderLock::OtherComputer other)
{
    if (m_primary)
        return Role::primary;
    const QDeadlineTimer deadline(wait);
    for (;;) {
        if (someoneServes())
            return Role::secondary;
        const TrevalinResult<FolderLock::Outcome> locked = m_lock.tryLock(other);
        if (!locked)
            return locked.error();
        if (locked.value() == FolderLock::Outcome::taken) {
            // The lock file was free, yet a window may still run: one whose
            // folder was deleted with its lock file.
            if (someoneServes()) {
                m_lock.unlock();
                return Role::secondary;
            }
            // Without a safe socket folder the window keeps the lock only:
            // later launches wait for it, and commands say why they cannot reach it.
            if (serve == Serve::yes && m_serverName) {
                if (const TrevalinResult<void> served = this->serve(); !served) {
                    m_lock.unlock();
                    return served.error();
                }
            }
            m_primary = true;
            return Role::primary;
        }
        // Another computer's process cannot be checked from here.
        if (locked.value() == FolderLock::Outcome::heldElsewhere)
            return Role::lockedElsewhere;
        if (deadline.hasExpired())
            return Role::secondary;
        // Commands hold the lock for a moment each; spread the retries so
        // twenty of them started together do not wake in step.
        QThread::msleep(5 + QRandomGenerator::global()->bounded(25));
    }
}

TrevalinResult<SingleInstance::Role> SingleInstance::takeOverLock(Serve serve, std::chrono::milliseconds wait)
{
    return claimFolder(serve, wait, FolderLock::OtherComputer::takeOver);
}

TrevalinResult<void> SingleInstance::serve()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock and no window answered: a socket file left here is a
    // crashed window's.
    const QString &name = m_serverName.value();
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        const QString reason = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return TrevalinError(u"error.channel.create"_s, { { u"path"_s, name }, { u"reason"_s, reason } });
    }
    QObject::connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            // Only this user's launches and commands steer the window, however
            // another process came to reach the socket.
            if (peerUser(*socket) != ::geteuid()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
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

TrevalinResult<std::optional<QByteArray>> SingleInstance::exchange(Kind kind, const QByteArray &payload,
    std::chrono::milliseconds timeout, bool *answered)
{
    if (answered)
        *answered = false;
    QLocalSocket socket;
    const TrevalinResult<bool> connected = connectToWindow(socket);
    if (!connected)
        return connected.error();
    if (!connected.value())
        return std::optional<QByteArray>();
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
            return std::optional<QByteArray>(std::move(answer));
        if (deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState
            || !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            if (answered)
                *answered = false;
            return std::optional<QByteArray>(QByteArray());
        }
    }
}

bool SingleInstance::activateFirstInstance(std::chrono::milliseconds timeout)
{
    bool answered = false;
    const TrevalinResult<std::optional<QByteArray>> answer = exchange(Kind::activate, {}, timeout, &answered);
    return answer && answer.value() && answered;
}

TrevalinResult<std::optional<QByteArray>>
SingleInstance::sendCommand(const QByteArray &command, std::chrono::milliseconds timeout, bool *answered)
{
    return exchange(Kind::command, command, timeout, answered);
}
