#pragma once

#include "platform/trevalinerror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

// Which file a path names and in what state: two equal versions of one path
// mean the file was neither replaced nor written in between, as far as the
// file system's clock resolves. A write within the same clock tick that keeps
// the size is the one change this cannot see.
struct TrevalinFileVersion
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedNanoseconds = 0; // status change: any write, rename, link or permission change
    friend bool operator==(const TrevalinFileVersion &, const TrevalinFileVersion &) = default;

    // The same bytes in the same file, whatever happened to its names since.
    bool sameContent(const TrevalinFileVersion &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modifiedNanoseconds == other.modifiedNanoseconds;
    }
};

// What a name is, without following a link there; `inaccessible` when the
// name cannot even be looked at (a folder on the way denies it, an I/O error).
enum class TrevalinEntryKind { missing, regularFile, symbolicLink, folder, special, inaccessible };

// The largest data or configuration file read: far above any real history,
// and a bound on what a damaged or hostile file can make the app allocate.
constexpr qint64 trevalinFileSizeLimit = 512LL * 1024 * 1024;
// Reading a data or configuration file takes at most this many times its
// size in memory (its text, the parser's index and tree, the values decoded)
// plus the allowance for fixed parts: a file whose values would need more is
// refused as damaged before they are stored. Any file Trevalin writes needs
// less than five times its size.
constexpr qint64 trevalinLoadMemoryMultiple = 6;
constexpr qint64 trevalinLoadMemoryAllowance = 1024 * 1024;

// Takes the next piece of a file being written; false when the piece could
// not be written, after which the producer should stop.
using TrevalinFileWriter = std::function<bool(QByteArrayView piece)>;
// Hands a file's bytes to the writer in order, a piece at a time, so a large
// file never needs to be held whole in memory.
using TrevalinFileProducer = std::function<void(const TrevalinFileWriter &write)>;

// All file access of the store, the codecs' safe writers and the sync engine
// goes through this interface, so tests can make any single operation fail.
class TrevalinFileSystem
{
public:
    virtual ~TrevalinFileSystem() = default;

    virtual bool fileExists(const QString &path) const = 0;
    // A regular file of at most trevalinFileSizeLimit bytes; anything else fails.
    virtual TrevalinResult<QByteArray> readFile(const QString &path) const = 0;
    // Temporary file in the same folder, flushed to disk, renamed over the
    // target, then the folder itself flushed; a failed flush is a failure.
    virtual TrevalinResult<void> writeFileAtomically(const QString &path, const QByteArray &bytes) = 0;
    // The same, with the bytes handed over in pieces. This default collects
    // them and writes them whole; the real file system writes each piece as
    // it comes.
    virtual TrevalinResult<void>
    streamFileAtomically(const QString &path, const TrevalinFileProducer &produce)
    {
        QByteArray bytes;
        produce([&](QByteArrayView piece) {
            bytes.append(piece);
            return true;
        });
        return writeFileAtomically(path, bytes);
    }
    // Moves a file; fails when the destination exists.
    virtual TrevalinResult<void> moveItem(const QString &from, const QString &to) = 0;
    // Creates the folder with every missing intermediate folder.
    virtual TrevalinResult<void> createDirectory(const QString &path) = 0;

    // What `path` names; a link is reported as a link, never followed.
    virtual TrevalinEntryKind entryKind(const QString &path) const
    {
        return fileExists(path) ? TrevalinEntryKind::regularFile : TrevalinEntryKind::missing;
    }
    // Removes what saves killed in the middle left beside the file at `path`
    // (temporary copies and links of it and of its backup); returns how many.
    virtual int removeLeftoversOfSaves(const QString &path)
    {
        Q_UNUSED(path);
        return 0;
    }

    // The version of the regular file at `path`; nothing when there is none
    // or the platform cannot tell, and callers then take the careful path.
    virtual std::optional<TrevalinFileVersion> fileVersion(const QString &path) const
    {
        Q_UNUSED(path);
        return std::nullopt;
    }
    // Gives the file at `from` the second name `to` (a hard link), replacing
    // whatever `to` named in one atomic step, but only when the file linked
    // has the content of `expected` (TrevalinFileVersion::sameContent);
    // otherwise, and where the file system has no hard links, it fails and
    // `to` stays as it was. The folder is not flushed here.
    virtual TrevalinResult<void>
    linkReplacing(const QString &from, const QString &to, const TrevalinFileVersion &expected)
    {
        Q_UNUSED(from);
        Q_UNUSED(expected);
        return TrevalinError(QStringLiteral("error.file.noHardLinks"), { { QStringLiteral("path"), to } });
    }
};
