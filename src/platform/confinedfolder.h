#pragma once

#include "platform/trevalinerror.h"
#include "platform/trevalinfilesystem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// A folder opened once by descriptor. Every name below it is reached relative to that
// descriptor, one component at a time, without following symbolic links, so no name
// inside the folder (a file or a subfolder turned into a link, even mid-operation) can
// redirect a read or a write outside it. Relative paths use '/', and may not be absolute
// or contain "." or ".." components.
class ConfinedFolder final
{
public:
    // Opens the folder at `path` (its own path components are the user's choice and may be
    // links). With `create`, missing folders on the way are made first (makeFolders).
    static TrevalinResult<ConfinedFolder> open(const QString &path, bool create);
    // Makes the missing folders of `path`, each flushed into the folder that holds it before
    // the next is made in it, so nothing written inside later hangs from a name a power cut
    // can take.
    static TrevalinResult<void> makeFolders(const QString &path);
    ConfinedFolder(ConfinedFolder &&other) noexcept;
    ConfinedFolder &operator=(ConfinedFolder &&other) noexcept;
    ~ConfinedFolder();
    Q_DISABLE_COPY(ConfinedFolder)

    QString path() const;
    // Temporary file beside the target (created O_EXCL), written, fdatasync'd, renamed over
    // the target with renameat, then the containing folder fsync'd (its result checked).
    // Missing subfolders are created. Replaces only a regular file or nothing.
    TrevalinResult<void> writeFileAtomically(const QString &relativePath, const QByteArray &bytes);
    // The same, written piece by piece as `produce` hands the bytes over.
    TrevalinResult<void>
    streamFileAtomically(const QString &relativePath, const TrevalinFileProducer &produce);
    // Appends to a regular file (created when missing), fdatasync'd before returning; the
    // folder is flushed too when the file was made here, and with `flushFolder` also when it
    // was there already (made by another thread that may not have flushed its name yet).
    TrevalinResult<void>
    appendToFile(const QString &relativePath, const QByteArray &bytes, bool flushFolder = false);
    // Reads a regular file from `offset`, at most `maxBytes` (refused with an error when the
    // remaining size is larger). A link, folder, FIFO, device or socket is an error.
    TrevalinResult<QByteArray>
    readFile(const QString &relativePath, qint64 offset = 0, qint64 maxBytes = 512LL * 1024 * 1024) const;
    // Names directly inside a subfolder ("" for the folder itself), with whether each is a
    // regular file or a folder; links and special files are left out.
    struct Entry
    {
        QString name;
        bool isFolder = false;
    };
    TrevalinResult<QList<Entry>> entries(const QString &relativeFolder = {}) const;
    std::optional<TrevalinFileVersion> fileVersion(const QString &relativePath) const; // regular files only
    TrevalinResult<void> createDirectory(const QString &relativePath);
    TrevalinResult<void> removeFile(const QString &relativePath); // a regular file only
    TrevalinResult<void>
    moveFile(const QString &fromRelative, const QString &toRelative); // fails when `to` exists

    // Whether `name` is one a write of this class leaves behind when the process is killed
    // in the middle of it ("<target>.save-<hex>"), so it can be cleared at the next start.
    static bool isLeftoverTemporaryName(const QString &name);

    // Gives the regular file `fromRelative` the second name `toRelative` (a hard link),
    // replacing whatever file `to` named in one step, but only when the file linked has the
    // content of `expected`; `to` stays as it was otherwise. The folder is flushed after.
    TrevalinResult<void> linkReplacing(const QString &fromRelative, const QString &toRelative,
        const TrevalinFileVersion &expected);

    // The steps that make a write durable, in the order they reach the kernel. A hook set by
    // a test sees each one with the name it acts on, and may fail it by returning an errno.
    // A folder flush is named after the file or folder whose name it makes durable, and every
    // folder made, name renamed or link made is followed by one before its call returns.
    enum class Step { write, dataSync, rename, folderSync, makeFolder, link };
    using StepHook = std::function<int(Step step, const QString &name)>;
    static void setStepHook(StepHook hook);

private:
    ConfinedFolder(int descriptor, QString path);
    int m_descriptor = -1;
    QString m_path;
};
