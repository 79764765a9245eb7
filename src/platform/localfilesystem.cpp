/*
 * Carries out file operations on real paths by splitting each path into its containing folder,
 * opened as a ConfinedFolder, and its last name, then handing the name-relative work to that
 * folder. Reads, atomic writes, version checks, links and same-folder moves all go through
 * placeOf. A move across folders, or of a symbolic link, instead uses rename() on full paths and
 * flushes both folders itself. entryKind uses lstat, so a link is reported as a link, not as its
 * target. removeLeftoversOfSaves lists the target's folder and removes the temporary files that
 * interrupted saves leave there.
 */
#include "platform/localfilesystem.h"

#include "platform/confinedfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The errno value's text in the local encoding, used as the reason of an error.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder holding `path`, opened by descriptor, and the file's name in it.
struct Place
{
    ConfinedFolder folder;
    QString name;
};

// A path whose last name is empty (a trailing slash), "." or ".." names a folder rather than a
// file in it, so it is refused. The folder is opened without being created, so a missing parent
// becomes an error tagged with `action`.
TrevalinResult<Place> placeOf(const QString &path, const QString &action)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty() || name == u"." || name == u"..")
        return fileError(action, path, TrevalinError(u"error.reason.namesFolder"_s));
    TrevalinResult<ConfinedFolder> folder = ConfinedFolder::open(info.absolutePath(), false);
    if (!folder)
        return fileError(action, path, folder.error());
    return Place { std::move(folder).value(), name };
}

// A textual comparison of the absolute folder parts: two routes to one folder, one through a link,
// count as different folders and send moveItem to its rename() branch.
bool sameFolder(const QString &one, const QString &other)
{
    return QFileInfo(one).absolutePath() == QFileInfo(other).absolutePath();
}

} // namespace

bool LocalFileSystem::fileExists(const QString &path) const
{
    return entryKind(path) != TrevalinEntryKind::missing;
}

TrevalinEntryKind LocalFileSystem::entryKind(const QString &path) const
{
    struct stat status
    {
    };
    // ENOENT or ENOTDIR (a component on the way is a file) mean nothing is there; any other
    // failure, such as EACCES, is inaccessible rather than missing.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR
            ? TrevalinEntryKind::missing
            : TrevalinEntryKind::inaccessible;
    if (S_ISREG(status.st_mode))
        return TrevalinEntryKind::regularFile;
    if (S_ISLNK(status.st_mode))
        return TrevalinEntryKind::symbolicLink;
    if (S_ISDIR(status.st_mode))
        return TrevalinEntryKind::folder;
    return TrevalinEntryKind::special;
}

TrevalinResult<QByteArray> LocalFileSystem::readFile(const QString &path) const
{
    const TrevalinResult<Place> place = placeOf(path, u"error.file.read"_s);
    if (!place)
        return place.error();
    // With trevalinFileSizeLimit as the maximum, a larger file is an error, never a partial read.
    return place.value().folder.readFile(place.value().name, 0, trevalinFileSizeLimit);
}

TrevalinResult<void> LocalFileSystem::writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    TrevalinResult<Place> place = placeOf(path, u"error.file.write"_s);
    if (!place)
        return place.error();
    return place.value().folder.writeFileAtomically(place.value().name, bytes);
}

TrevalinResult<void>
LocalFileSystem::streamFileAtomically(const QString &path, const TrevalinFileProducer &produce)
{
    TrevalinResult<Place> place = placeOf(path, u"error.file.write"_s);
    if (!place)
        return place.error();
    return place.value().folder.streamFileAtomically(place.value().name, produce);
}

TrevalinResult<void> LocalFileSystem::moveItem(const QString &from, const QString &to)
{
    // A link is moved as itself (rename() never follows the last name).
    const TrevalinEntryKind kind = entryKind(from);
    // Within one folder, moveFile works by name relative to the folder descriptor and fails when
    // the target exists; a link takes the rename() branch below instead.
    if (sameFolder(from, to) && kind != TrevalinEntryKind::symbolicLink) {
        TrevalinResult<Place> place = placeOf(from, u"error.file.move"_s);
        if (!place)
            return place.error();
        return place.value().folder.moveFile(place.value().name, QFileInfo(to).fileName());
    }
    // rename() would silently replace an existing target, so one is refused first.
    if (fileExists(to))
        return fileError(u"error.file.move"_s, from,
            TrevalinError(u"error.reason.exists"_s, { { u"path"_s, to } }));
    // Only regular files and links are moved here; folders, special files and missing names are
    // refused.
    if (kind != TrevalinEntryKind::regularFile && kind != TrevalinEntryKind::symbolicLink)
        return fileError(u"error.file.move"_s, from, TrevalinError(u"error.reason.notRegularFile"_s));
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return fileError(u"error.file.move"_s, from, systemReason(errno));
    // A rename is only durable once the folders holding it are flushed too:
    // the new name first, so a power cut between leaves two names, never none.
    for (const QString &path : { to, from }) {
        // Each folder is opened by path and fsync'd. errno is kept before close() can change it.
        // When both paths share a folder (a link moved within it), that folder is flushed twice.
        const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool flushed = folder >= 0 && ::fsync(folder) == 0;
        const int error = errno;
        if (folder >= 0)
            ::close(folder);
        // The rename has already happened, so this error means the move stands but may not survive
        // a power cut.
        if (!flushed)
            return fileError(u"error.file.move"_s, from,
                TrevalinError(u"error.reason.itMovedNotFlushed"_s, { { u"reason"_s, systemReason(error) } }));
    }
    return {};
}

TrevalinResult<void> LocalFileSystem::createDirectory(const QString &path)
{
    // isDir follows links, so an existing folder, or a link to one, counts as done without
    // makeFolders.
    if (QFileInfo(path).isDir())
        return {};
    if (!ConfinedFolder::makeFolders(path))
        return fileError(u"error.file.createFolder"_s, path, TrevalinError(u"error.reason.folderNotMade"_s));
    return {};
}

std::optional<TrevalinFileVersion> LocalFileSystem::fileVersion(const QString &path) const
{
    const TrevalinResult<Place> place = placeOf(path, u"error.file.read"_s);
    if (!place)
        return std::nullopt;
    return place.value().folder.fileVersion(place.value().name);
}

TrevalinResult<void>
LocalFileSystem::linkReplacing(const QString &from, const QString &to, const TrevalinFileVersion &expected)
{
    // The link is made relative to one folder descriptor, so both names must share a folder.
    if (!sameFolder(from, to))
        return fileError(u"error.file.link"_s, from,
            TrevalinError(u"error.reason.otherFolder"_s, { { u"path"_s, to } }));
    TrevalinResult<Place> place = placeOf(from, u"error.file.link"_s);
    if (!place)
        return place.error();
    return place.value().folder.linkReplacing(place.value().name, QFileInfo(to).fileName(), expected);
}

int LocalFileSystem::removeLeftoversOfSaves(const QString &path)
{
    TrevalinResult<Place> place = placeOf(path, u"error.file.tidy"_s);
    // Failing to open the folder counts as nothing removed, never as an error.
    if (!place)
        return 0;
    ConfinedFolder &folder = place.value().folder;
    const QString name = place.value().name;
    // "<name>[.backup].save-<16 hex>" of an atomic write, "<name>[.backup].link-<hex>" of a backup link.
    const QRegularExpression leftover(
        QStringLiteral("^%1(\\.backup)?\\.(save-[0-9a-f]{16}|link-[0-9a-f]{1,8})$")
            .arg(QRegularExpression::escape(name)));
    // For the name "data.json", "data.json.save-0123456789abcdef" and "data.json.backup.link-1f"
    // match, while "data.json.save-12" does not, since a save suffix needs exactly 16 hex digits.
    // The name is escaped, so its dots match only dots.
    const TrevalinResult<QList<ConfinedFolder::Entry>> entries = folder.entries();
    if (!entries)
        return 0;
    int removed = 0;
    for (const ConfinedFolder::Entry &entry : entries.value()) {
        // Folders are skipped, and a file counts only when removeFile succeeds, so the result is
        // the number actually removed.
        if (!entry.isFolder && leftover.match(entry.name).hasMatch() && folder.removeFile(entry.name))
            ++removed;
    }
    return removed;
}
