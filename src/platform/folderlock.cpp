#include "platform/folderlock.h"

#include "platform/confinedfolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

enum class Attempt { got, held, unsupported };

// An open-file-description lock where there is one: it ends when its
// descriptor is closed, and it conflicts with the fcntl() lock QLockFile
// takes, so a holder of an earlier version is seen too. Elsewhere flock().
Attempt lockDescriptor(int descriptor)
{
#if defined(F_OFD_SETLK)
    struct flock region
    {
    };
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    if (::fcntl(descriptor, F_OFD_SETLK, &region) == 0)
        return Attempt::got;
    if (errno == EAGAIN || errno == EACCES)
        return Attempt::held;
    if (errno != EINVAL)
        return Attempt::unsupported;
#endif
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        return Attempt::got;
    return errno == EWOULDBLOCK ? Attempt::held : Attempt::unsupported;
}

QByteArray readText(int descriptor)
{
    // Far more than a lock file of ours: anything longer is not one.
    constexpr qsizetype limit = 4096;
    QByteArray text(limit, '\0');
    qsizetype done = 0;
    while (done < limit) {
        const ssize_t count = ::pread(descriptor, text.data() + done, size_t(limit - done), done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        done += count;
    }
    text.truncate(done);
    return text;
}

bool sameFile(int descriptor, const QString &path)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };
    return ::fstat(descriptor, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool processRuns(qint64 processID)
{
    return processID > 0 && processID <= std::numeric_limits<pid_t>::max()
        && (::kill(pid_t(processID), 0) == 0 || errno == EPERM);
}

} // namespace

FolderLock::FolderLock(QString folder) : m_folder(std::move(folder)) { }

FolderLock::~FolderLock()
{
    unlock();
}

QString FolderLock::filePath() const
{
    return m_folder + QStringLiteral("/Trevalin.lock");
}

QByteArray FolderLock::ownText()
{
    QString application = QCoreApplication::applicationName();
    if (application.isEmpty())
        application = QStringLiteral("trevalin");
    return QByteArray::number(qint64(::getpid())) + '\n' + application.toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
        + QSysInfo::bootUniqueId() + '\n';
}

std::optional<FolderLock::Owner> FolderLock::parseOwner(QByteArrayView text)
{
    // Each line ends with a newline: a file cut short ends inside one.
    if (!text.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lines = text.chopped(1).toByteArray().split('\n');
    if (lines.size() < 3)
        return std::nullopt;
    bool number = false;
    Owner owner;
    owner.processID = lines.at(0).toLongLong(&number);
    owner.application = QString::fromUtf8(lines.at(1));
    owner.hostName = QString::fromUtf8(lines.at(2)).trimmed();
    if (lines.size() > 3)
        owner.machineID = lines.at(3).trimmed();
    // A computer without a name cannot be told apart from this one, nor named to the user.
    if (!number || owner.processID <= 0 || owner.hostName.isEmpty())
        return std::nullopt;
    return owner;
}

bool FolderLock::isThisComputer(const Owner &owner)
{
    const QByteArray ours = QSysInfo::machineUniqueId();
    if (!owner.machineID.isEmpty() && !ours.isEmpty())
        return owner.machineID == ours;
    return owner.hostName == QSysInfo::machineHostName();
}

std::optional<FolderLock::Owner> FolderLock::owner() const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<Owner> owner = parseOwner(file.read(4096));
    if (owner)
        owner->since = QFileInfo(file).lastModified();
    return owner;
}

TrevalinResult<FolderLock::Outcome> FolderLock::tryLock(OtherComputer other)
{
    if (m_descriptor >= 0)
        return Outcome::taken;
    if (!ConfinedFolder::makeFolders(m_folder))
        return TrevalinError(u"error.folder.create"_s, { { u"path"_s, m_folder } });
    const QByteArray path = QFile::encodeName(filePath());
    // The holder removes the file as it lets go: a file opened just before
    // that is not the lock any more, and is opened again.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno == EINTR)
                continue;
            const QString kind = errno == EACCES || errno == EPERM || errno == EROFS
                ? u"error.lock.permission"_s
                : u"error.lock.create"_s;
            return TrevalinError(kind, { { u"path"_s, filePath() } });
        }
        const Attempt locked = lockDescriptor(descriptor);
        const std::optional<Owner> named = parseOwner(readText(descriptor));
        const bool elsewhere = named && !isThisComputer(*named);
        if (locked == Attempt::held
            || (locked == Attempt::unsupported && named && !elsewhere && processRuns(named->processID))) {
            ::close(descriptor);
            return elsewhere ? Outcome::heldElsewhere : Outcome::heldHere;
        }
        if (!sameFile(descriptor, filePath())) {
            ::close(descriptor);
            continue;
        }
        // No process here holds it. Another computer's may, through a folder
        // whose locks do not reach this one: the user decides.
        if (elsewhere && other == OtherComputer::respect) {
            ::close(descriptor);
            return Outcome::heldElsewhere;
        }
        const QByteArray text = ownText();
        // The text only names the holder, for messages: not flushed, a power
        // cut that cuts it short leaves no lock.
        if (::ftruncate(descriptor, 0) != 0
            || ::pwrite(descriptor, text.constData(), size_t(text.size()), 0) != text.size()) {
            ::close(descriptor);
            return TrevalinError(u"error.lock.create"_s, { { u"path"_s, filePath() } });
        }
        m_descriptor = descriptor;
        return Outcome::taken;
    }
    return Outcome::heldHere;
}

void FolderLock::unlock()
{
    if (m_descriptor < 0)
        return;
    if (sameFile(m_descriptor, filePath()))
        ::unlink(QFile::encodeName(filePath()).constData());
    ::close(std::exchange(m_descriptor, -1));
}
