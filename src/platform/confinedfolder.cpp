/*
 * Performs file operations confined to one folder held open by descriptor. Every relative path is
 * split into components, refused if it is absolute or contains "." or "..", and walked with openat
 * and O_NOFOLLOW, so a link inside the folder is never followed. A write goes to a fresh temporary
 * name, is flushed, and is then renamed over the target, and the holding folder is flushed after
 * names change, so a crash leaves either the old file or the new one. Appends are cut back on
 * failure, reads check that a regular file was opened, and moves and version-checked links refuse
 * to replace names unexpectedly. A process-wide step hook lets tests make chosen durability steps
 * fail with an errno.
 */
#include "platform/confinedfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A large read's buffer is faulted in by one call rather than a page at a
// time as the read fills it, which was most of the cost of reading a large
// history into fresh memory. Kernels without it fault as before.
void prefaultForWriting(char *data, qint64 size)
{
#if defined(MADV_POPULATE_WRITE)
    // Below one mebibyte the page-by-page faults cost little, so the extra system call is skipped.
    constexpr qint64 worthIt = 1024 * 1024;
    if (size < worthIt)
        return;
    const auto page = quintptr(sysconf(_SC_PAGESIZE));
    // Only whole pages inside the buffer are advised: start rounds up and end rounds down. With
    // 4096-byte pages, a buffer at 0x1010 of 0x200000 bytes covers 0x2000 to 0x201000 and never
    // reaches past either end of the buffer.
    const quintptr start = (quintptr(data) + page - 1) & ~(page - 1);
    const quintptr end = (quintptr(data) + quintptr(size)) & ~(page - 1);
    // A buffer that spans no whole page leaves end at or before start, so nothing is advised. A
    // failed madvise is ignored because the read works without it.
    if (end > start)
        (void)madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

ConfinedFolder::StepHook &stepHook()
{
    // There is one hook for the whole process. It is empty by default, and then runStep simply
    // calls the step.
    static ConfinedFolder::StepHook hook;
    return hook;
}

// Runs one durability step, unless a test's hook fails it first.
int runStep(ConfinedFolder::Step step, const QString &name, const std::function<int()> &call)
{
    // A non-zero value from the hook becomes errno, and the step reports -1 without running, so
    // the caller takes its ordinary failure path with that error.
    if (const ConfinedFolder::StepHook &hook = stepHook()) {
        if (const int injected = hook(step, name); injected != 0) {
            errno = injected;
            return -1;
        }
    }
    return call();
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

qint64 nanoseconds(const struct timespec &time)
{
    // Example: 3 seconds and 5 nanoseconds give 3000000005; a qint64 holds about 292 years of
    // seconds in this form.
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

TrevalinFileVersion versionOf(const struct stat &status)
{
    // Device, inode, size, modification time and change time are kept together; linkReplacing
    // compares them to an expected version through sameContent.
    return TrevalinFileVersion { quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
        nanoseconds(status.st_mtim), nanoseconds(status.st_ctim) };
}

TrevalinError kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return TrevalinError(u"error.reason.symbolicLink"_s);
    if (S_ISDIR(mode))
        return TrevalinError(u"error.reason.folder"_s);
    if (S_ISFIFO(mode))
        return TrevalinError(u"error.reason.pipe"_s);
    if (S_ISSOCK(mode))
        return TrevalinError(u"error.reason.socket"_s);
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return TrevalinError(u"error.reason.device"_s);
    // Any remaining file type gets a generic reason; every caller passes a mode that has already
    // failed the regular-file test.
    return TrevalinError(u"error.reason.notRegularFile"_s);
}

// Closes its descriptor when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int descriptor = -1) : m_descriptor(descriptor) { }
    Descriptor(Descriptor &&other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) { }
    // Swapping hands the old descriptor to `other`, whose destructor closes it, so assignment
    // never leaks one.
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(m_descriptor, other.m_descriptor);
        return *this;
    }
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    // A copy would close the same descriptor twice.
    Q_DISABLE_COPY(Descriptor)
    int get() const { return m_descriptor; }
    // Gives up ownership without closing, either so close() can be called and its result checked,
    // or for closedir(), which closes the descriptor itself.
    int release() { return std::exchange(m_descriptor, -1); }

private:
    int m_descriptor;
};

// The folder that holds the last component of a relative path, opened without
// following links, and that last component's name.
struct Parent
{
    Descriptor folder;
    QByteArray name;
};

// Loops because write may accept fewer bytes than asked. EINTR is retried, and a zero-byte write
// is reported as EIO, so errno is set whenever false is returned.
bool writeAll(int descriptor, QByteArrayView bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count
            = ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            if (count == 0)
                errno = EIO;
            return false;
        }
        written += count;
    }
    return true;
}

// Repeats a call that a signal interrupted; any other negative result is returned with its errno
// intact.
int retryOnInterrupt(const std::function<int()> &call)
{
    int result = 0;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

} // namespace

ConfinedFolder::ConfinedFolder(int descriptor, QString path)
    : m_descriptor(descriptor), m_path(std::move(path))
{ }

ConfinedFolder::ConfinedFolder(ConfinedFolder &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_path(std::move(other.m_path))
{ }

// A swap, so the moved-from object closes the descriptor this one held.
ConfinedFolder &ConfinedFolder::operator=(ConfinedFolder &&other) noexcept
{
    std::swap(m_descriptor, other.m_descriptor);
    std::swap(m_path, other.m_path);
    return *this;
}

ConfinedFolder::~ConfinedFolder()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

// Replaces the hook for the whole process; an empty function turns injection off.
void ConfinedFolder::setStepHook(StepHook hook)
{
    stepHook() = std::move(hook);
}

bool ConfinedFolder::isLeftoverTemporaryName(const QString &name)
{
    // Matches names of the form "<name>.save-<16 hex digits>", as streamFileAtomically makes them.
    // A marker at position 0 is refused, so a bare ".save-..." with no base name is not taken.
    const qsizetype marker = name.lastIndexOf(QStringLiteral(".save-"));
    if (marker <= 0)
        return false;
    const QStringView suffix = QStringView(name).mid(marker + 6);
    // Only lower-case hex is accepted, matching QByteArray::number's base-16 output padded to 16
    // digits.
    return suffix.size() == 16 && std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
        return c.isDigit() || (c >= u'a' && c <= u'f');
    });
}

TrevalinResult<ConfinedFolder> ConfinedFolder::open(const QString &path, bool create)
{
    // Missing folders on the way are made, following links, before the folder itself is opened;
    // the descriptor opened here then confines every later operation.
    if (create && !makeFolders(path))
        return TrevalinError(u"error.folder.create"_s, { { u"path"_s, path } });
    // O_DIRECTORY makes the open fail on anything but a folder, so a file at `path` is reported
    // here.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return TrevalinError(u"error.folder.open"_s,
            { { u"path"_s, path }, { u"reason"_s, systemReason(errno) } });
    return ConfinedFolder(descriptor, path);
}

TrevalinResult<void> ConfinedFolder::makeFolders(const QString &path)
{
    // The folders on the way are the user's choice: links there are followed.
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    // Walks up from the target until it reaches an existing folder or the root, putting each
    // missing folder in front so they are made outermost first. Example: for /a/b/c where only /a
    // exists, missing becomes /a/b, then /a/b/c.
    for (QString folder = absolute;;) {
        struct stat status
        {
        };
        if (::stat(QFile::encodeName(folder).constData(), &status) == 0) {
            // An existing non-folder on the way cannot hold folders, so it is reported as ENOTDIR.
            if (!S_ISDIR(status.st_mode))
                return fileError(u"error.file.createFolder"_s, path, systemReason(ENOTDIR));
            break;
        }
        // Only absence continues the walk; a permission error or any other error stops it.
        if (errno != ENOENT)
            return fileError(u"error.file.createFolder"_s, path, systemReason(errno));
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        // The parent of the root is the root itself, which ends the walk.
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString &folder : std::as_const(missing)) {
        const QByteArray name = QFile::encodeName(folder);
        // EEXIST is accepted because another process may make the same folder in between.
        if (runStep(Step::makeFolder, folder, [&] { return ::mkdir(name.constData(), 0777); }) != 0
            && errno != EEXIST)
            return fileError(u"error.file.createFolder"_s, path, systemReason(errno));
        // A new folder's name lives in its parent, so the parent is flushed before the next level
        // is made inside it.
        const Descriptor parent(retryOnInterrupt([&] {
            return ::open(QFile::encodeName(QFileInfo(folder).path()).constData(),
                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }));
        if (parent.get() < 0 || runStep(Step::folderSync, folder, [&] { return ::fsync(parent.get()); }) != 0)
            return fileError(u"error.file.createFolder"_s, path, systemReason(errno));
    }
    return {};
}

QString ConfinedFolder::path() const
{
    return m_path;
}

namespace {

// Builds paths for messages and hooks. Example: "/data" and "a/b" give "/data/a/b", and "/data/"
// gives the same. An empty relative path names the folder itself.
QString joined(const QString &folder, const QString &relativePath)
{
    if (relativePath.isEmpty())
        return folder;
    return folder.endsWith(u'/') ? folder + relativePath : folder + u'/' + relativePath;
}

// Forwards to fileError with the reason moved, whether the reason is text or a nested error.
template <typename Reason> TrevalinError failure(const QString &kind, const QString &path, Reason reason)
{
    return fileError(kind, path, std::move(reason));
}

// The components of a relative path, or nothing when it could leave the folder.
std::optional<QList<QByteArray>> components(const QString &relativePath, bool allowEmpty)
{
    QList<QByteArray> parts;
    // An empty path is the folder itself. It is accepted only where allowEmpty asks for it
    // (listing); naming a file needs at least one component.
    if (relativePath.isEmpty())
        return allowEmpty ? std::optional(parts) : std::nullopt;
    // A leading slash would escape the base, and a NUL would cut the name short when it is passed
    // to the system.
    if (relativePath.startsWith(u'/') || relativePath.contains(QChar(0)))
        return std::nullopt;
    for (const QString &part : relativePath.split(u'/')) {
        // Empty parts from doubled or trailing slashes, ".", and ".." are refused rather than
        // normalised, so "a//b" and "a/../b" both fail.
        if (part.isEmpty() || part == u"." || part == u"..")
            return std::nullopt;
        parts.append(QFile::encodeName(part));
    }
    return parts;
}

// Goes through runStep so tests can fail any folder flush, which is reported under the shown path.
int syncFolder(int folder, const QString &shown)
{
    return runStep(ConfinedFolder::Step::folderSync, shown, [&] { return ::fsync(folder); });
}

// Opens each folder on the way without following links; makes missing ones with `create`.
TrevalinResult<Descriptor> openFolders(int base, const QString &basePath, const QList<QByteArray> &names,
    bool create, const QString &shown)
{
    // Works on a duplicate, so the walk can replace `current` freely and closing it never closes
    // the base. Close-on-exec is set because dup does not copy it.
    Descriptor current(::dup(base));
    if (current.get() < 0)
        return failure(u"error.file.open"_s, shown, systemReason(errno));
    ::fcntl(current.get(), F_SETFD, FD_CLOEXEC);
    QString reached = basePath;
    for (const QByteArray &name : names) {
        // The path shown to hooks and in messages grows by one component at each level reached.
        reached = joined(reached, QFile::decodeName(name));
        const auto openNext = [&] {
            return ::openat(current.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        };
        int next = retryOnInterrupt(openNext);
        // Only a missing folder is made. With `create` false, a missing folder fails below with
        // ENOENT's reason.
        if (next < 0 && errno == ENOENT && create) {
            if (runStep(ConfinedFolder::Step::makeFolder, reached,
                    [&] { return ::mkdirat(current.get(), name.constData(), 0777); })
                    != 0
                && errno != EEXIST)
                return failure(u"error.file.createFolder"_s, shown, systemReason(errno));
            // Whatever is written inside hangs from this name: it is on disk
            // before anything there is. Also when another process made it
            // just now, which may not have flushed it yet.
            if (syncFolder(current.get(), reached) != 0)
                return failure(u"error.file.createFolder"_s, shown, systemReason(errno));
            // The folder is opened again after it is made, still without following links, so a
            // link swapped in meanwhile is refused.
            next = retryOnInterrupt(openNext);
        }
        if (next < 0) {
            // O_NOFOLLOW reports a link as ELOOP, O_DIRECTORY a file as ENOTDIR.
            if (errno == ELOOP)
                return failure(u"error.file.open"_s, shown, TrevalinError(u"error.reason.linkOnTheWay"_s));
            if (errno == ENOTDIR)
                return failure(u"error.file.open"_s, shown,
                    TrevalinError(u"error.reason.notFolderOnTheWay"_s));
            return failure(u"error.file.open"_s, shown, systemReason(errno));
        }
        // Replacing the guard closes the previous folder, so only the deepest folder stays open.
        current = Descriptor(next);
    }
    return current;
}

TrevalinResult<Parent>
openParent(int base, const QString &basePath, const QString &relativePath, bool create, const QString &shown)
{
    // A leaf is required. The folders before it are opened, and the leaf name is left for the
    // caller to act on relative to that folder.
    std::optional<QList<QByteArray>> names = components(relativePath, false);
    if (!names)
        return failure(u"error.file.use"_s, shown, TrevalinError(u"error.reason.outsideFolder"_s));
    // components with allowEmpty false yields either nothing or at least one part, so there is
    // always a last part to take.
    const QByteArray leaf = names->takeLast();
    TrevalinResult<Descriptor> folder = openFolders(base, basePath, *names, create, shown);
    if (!folder)
        return folder.error();
    return Parent { std::move(folder).value(), leaf };
}

// Status of a name without following it; `exists` false when there is none.
int statusOf(const Parent &parent, struct stat &status)
{
    // Callers compare the result with 0 and read errno for ENOENT. AT_SYMLINK_NOFOLLOW reports a
    // link as a link, so the regular-file checks refuse it.
    return ::fstatat(parent.folder.get(), parent.name.constData(), &status, AT_SYMLINK_NOFOLLOW);
}

// Opens an existing regular file without following a link or blocking on a pipe, and
// checks what was opened, since the name can change between the look and the open.
TrevalinResult<Descriptor> openRegular(const Parent &parent, int access, const QString &action,
    const QString &shown, struct stat &status)
{
    if (statusOf(parent, status) != 0)
        return failure(action, shown, systemReason(errno));
    // The first look refuses links and special files without opening them, so the usual case of a
    // pipe or device is caught before any open.
    if (!S_ISREG(status.st_mode))
        return failure(action, shown, kindOf(status.st_mode));
    // O_NONBLOCK keeps the open from waiting on a pipe swapped in after the look, and O_NOFOLLOW
    // makes a swapped-in link fail with ELOOP.
    Descriptor file(retryOnInterrupt([&] {
        return ::openat(parent.folder.get(), parent.name.constData(),
            access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }));
    if (file.get() < 0)
        return errno == ELOOP
            ? failure(action, shown, kindOf(S_IFLNK))
            : failure(action, shown, systemReason(errno));
    // The opened descriptor's own status is what counts. It also refreshes `status`, whose size
    // readFile then uses.
    if (::fstat(file.get(), &status) != 0)
        return failure(action, shown, systemReason(errno));
    if (!S_ISREG(status.st_mode))
        return failure(action, shown, kindOf(status.st_mode));
    return file;
}

} // namespace

TrevalinResult<void> ConfinedFolder::writeFileAtomically(const QString &relativePath, const QByteArray &bytes)
{
    // A single piece through the streaming path, so both calls share the temporary-file protocol.
    return streamFileAtomically(relativePath, [&](const TrevalinFileWriter &write) { write(bytes); });
}

TrevalinResult<void>
ConfinedFolder::streamFileAtomically(const QString &relativePath, const TrevalinFileProducer &produce)
{
    const QString shown = joined(m_path, relativePath);
    const QString action = u"error.file.write"_s;
    // Missing folders on the way are made, each one flushed, before the temporary file is created.
    TrevalinResult<Parent> opened = openParent(m_descriptor, m_path, relativePath, true, shown);
    if (!opened)
        return opened.error();
    const Parent &parent = opened.value();

    struct stat existing
    {
    };
    // An existing target must be a regular file; an absent target is fine and gets created.
    const bool replacing = statusOf(parent, existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode))
        return failure(action, shown, kindOf(existing.st_mode));

    QByteArray temporary;
    Descriptor file;
    // Tries up to eight random names. O_EXCL fails with EEXIST on a collision, and only that
    // retries; any other error stops at once. The 64-bit value is printed in hex and padded to 16
    // digits, the form isLeftoverTemporaryName recognises.
    for (int attempt = 0; attempt < 8 && file.get() < 0; ++attempt) {
        temporary = parent.name + ".save-"
            + QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
        file = Descriptor(retryOnInterrupt([&] {
            return ::openat(parent.folder.get(), temporary.constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        }));
        if (file.get() < 0 && errno != EEXIST)
            break;
    }
    if (file.get() < 0)
        return failure(action, shown, systemReason(errno));
    // Removes the temporary name on every failure before the rename, so the target is untouched
    // and no stray file is left behind.
    const auto discard = [&](int error) {
        ::unlinkat(parent.folder.get(), temporary.constData(), 0);
        return failure(action, shown, systemReason(error));
    };
    // A replaced file keeps who may read it.
    if (replacing)
        (void)::fchmod(file.get(), existing.st_mode & 07777);
    // Keeps the first write failure's errno. From then on the writer returns false so the producer
    // can stop, and later pieces are not written.
    int writeError = 0;
    produce([&](QByteArrayView piece) {
        if (writeError == 0
            && runStep(Step::write, shown, [&] { return writeAll(file.get(), piece) ? 0 : -1; }) != 0)
            writeError = errno;
        return writeError == 0;
    });
    if (writeError != 0)
        return discard(writeError);
    // The data reaches the disk before the rename, so the new name never points at content that
    // exists only in memory.
    if (runStep(Step::dataSync, shown, [&] { return ::fdatasync(file.get()); }) != 0)
        return discard(errno);
    // release() hands the descriptor to close(), so the guard does not close it a second time, and
    // close's own error still discards the file.
    if (::close(file.release()) != 0)
        return discard(errno);
    // renameat() replaces the name itself: a link put there meanwhile is replaced, not followed.
    if (runStep(Step::rename, shown,
            [&] {
                return ::renameat(parent.folder.get(), temporary.constData(), parent.folder.get(),
                    parent.name.constData());
            })
        != 0)
        return discard(errno);
    // The rename has already happened here. A failed folder flush gets its own reason because the
    // name change may not survive a power cut, and the temporary file is already gone.
    if (syncFolder(parent.folder.get(), shown) != 0)
        return failure(action, shown,
            TrevalinError(u"error.reason.replacedNotFlushed"_s, { { u"reason"_s, systemReason(errno) } }));
    return {};
}

TrevalinResult<void>
ConfinedFolder::appendToFile(const QString &relativePath, const QByteArray &bytes, bool flushFolder)
{
    // A missing file is created with O_EXCL. If another process creates it first (EEXIST), the
    // existing file is opened instead through openRegular.
    const QString shown = joined(m_path, relativePath);
    const QString action = u"error.file.appendTo"_s;
    TrevalinResult<Parent> opened = openParent(m_descriptor, m_path, relativePath, true, shown);
    if (!opened)
        return opened.error();
    const Parent &parent = opened.value();

    bool created = false;
    struct stat status
    {
    };
    TrevalinResult<Descriptor> file = Descriptor();
    // Any status result other than ENOENT, including success, goes to openRegular, which checks
    // the file type.
    if (statusOf(parent, status) != 0 && errno == ENOENT) {
        const int descriptor = retryOnInterrupt([&] {
            return ::openat(parent.folder.get(), parent.name.constData(),
                O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        });
        created = descriptor >= 0;
        if (created)
            file = Descriptor(descriptor);
        else if (errno != EEXIST)
            return failure(action, shown, systemReason(errno));
    }
    if (!created)
        file = openRegular(parent, O_WRONLY | O_APPEND, action, shown, status);
    if (!file)
        return file.error();
    struct stat before
    {
    };
    // The size just before writing is where to cut back to. For example, a 1000-byte file whose
    // 200-byte append half fails returns to 1000 bytes.
    if (::fstat(file.value().get(), &before) != 0)
        return failure(action, shown, systemReason(errno));
    if (runStep(Step::write, shown, [&] { return writeAll(file.value().get(), bytes) ? 0 : -1; }) != 0
        || runStep(Step::dataSync, shown, [&] { return ::fdatasync(file.value().get()); }) != 0) {
        const int error = errno;
        // A full disk takes part of a write: cut it back, so the file only
        // ever holds whole appends and a retry does not fuse with a torn one.
        if (::ftruncate(file.value().get(), before.st_size) == 0)
            (void)::fdatasync(file.value().get());
        return failure(action, shown, systemReason(error));
    }
    // A newly created file's name must be flushed in its folder to survive a crash; for an
    // existing file this happens only when the caller asks.
    if ((created || flushFolder) && syncFolder(parent.folder.get(), shown) != 0)
        return failure(action, shown, systemReason(errno));
    return {};
}

TrevalinResult<QByteArray>
ConfinedFolder::readFile(const QString &relativePath, qint64 offset, qint64 maxBytes) const
{
    const QString shown = joined(m_path, relativePath);
    const QString action = u"error.file.read"_s;
    TrevalinResult<Parent> opened = openParent(m_descriptor, m_path, relativePath, false, shown);
    if (!opened)
        return opened.error();
    struct stat status
    {
    };
    TrevalinResult<Descriptor> file = openRegular(opened.value(), O_RDONLY, action, shown, status);
    if (!file)
        return file.error();
    // An offset equal to the size is allowed and reads nothing; a negative offset or one beyond
    // the size is refused.
    if (offset < 0 || offset > status.st_size)
        return failure(action, shown, TrevalinError(u"error.reason.shorter"_s));
    const qint64 remaining = status.st_size - offset;
    // The read is refused above the caller's limit or near the largest int, which leaves room for
    // the 64 spare bytes. The message gives the limit in whole mebibytes, for example 50 for
    // 52428800.
    if (remaining > maxBytes || remaining > qint64(std::numeric_limits<int>::max()) - 64)
        return failure(action, shown,
            TrevalinError(u"error.reason.tooLarge"_s,
                { { u"size"_s, QString::number(maxBytes / (1024 * 1024)) } }));
    // Spare room after the text lets a JSON parser that reads ahead in wide
    // blocks (simdjson wants 64 bytes) parse it where it is.
    QByteArray bytes;
    // The reserve keeps capacity for the padding, while the size stays the file's length.
    bytes.reserve(qsizetype(remaining + 64));
    bytes.resize(qsizetype(remaining));
    // For large reads, the whole buffer is faulted in with one call before pread fills it.
    prefaultForWriting(bytes.data(), remaining);
    qint64 done = 0;
    // pread at explicit offsets leaves the descriptor's position alone. Short reads loop until the
    // size seen at open is reached.
    while (done < remaining) {
        const ssize_t count
            = ::pread(file.value().get(), bytes.data() + done, size_t(remaining - done), offset + done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return failure(action, shown, systemReason(errno));
        if (count == 0)
            break; // shrank meanwhile: what is there is what was read
        done += count;
    }
    // Trims the buffer to what was actually read if the file shrank during reading.
    bytes.resize(qsizetype(done));
    return bytes;
}

TrevalinResult<QList<ConfinedFolder::Entry>> ConfinedFolder::entries(const QString &relativeFolder) const
{
    const QString shown = joined(m_path, relativeFolder);
    // An empty path lists the base folder itself.
    const std::optional<QList<QByteArray>> names = components(relativeFolder, true);
    if (!names)
        return failure(u"error.file.list"_s, shown, TrevalinError(u"error.reason.outsideFolder"_s));
    TrevalinResult<Descriptor> folder = openFolders(m_descriptor, m_path, *names, false, shown);
    if (!folder)
        return folder.error();
    // fdopendir takes over the descriptor only on success, so release() comes after it; on failure
    // the guard still closes the descriptor.
    DIR *listing = ::fdopendir(folder.value().get());
    if (!listing)
        return failure(u"error.file.list"_s, shown, systemReason(errno));
    const int descriptor = folder.value().release(); // closedir() closes it
    // The folder itself comes as a duplicate of ours, which shares its read
    // position: a second listing would start where the first one ended.
    ::rewinddir(listing);
    QList<Entry> found;
    while (const struct dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat status
        {
        };
        // Entries that vanish or cannot be examined are skipped. Links, pipes, sockets and devices
        // are left out, so only regular files and folders are listed.
        if (::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))
            found.append(Entry { QFile::decodeName(name), S_ISDIR(status.st_mode) });
    }
    ::closedir(listing);
    // Sorted by name, so the order does not depend on how the directory stores its entries.
    std::sort(found.begin(), found.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return found;
}

std::optional<TrevalinFileVersion> ConfinedFolder::fileVersion(const QString &relativePath) const
{
    // Any failure, an absent name, or a non-regular file yields nothing rather than an error; the
    // name is examined without following a link.
    TrevalinResult<Parent> opened = openParent(m_descriptor, m_path, relativePath, false, relativePath);
    struct stat status
    {
    };
    if (!opened || statusOf(opened.value(), status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return versionOf(status);
}

TrevalinResult<void> ConfinedFolder::createDirectory(const QString &relativePath)
{
    const QString shown = joined(m_path, relativePath);
    const std::optional<QList<QByteArray>> names = components(relativePath, false);
    if (!names)
        return failure(u"error.file.createFolder"_s, shown, TrevalinError(u"error.reason.outsideFolder"_s));
    // Walking every component with create made any missing folders; the descriptor is dropped at
    // once.
    const TrevalinResult<Descriptor> folder = openFolders(m_descriptor, m_path, *names, true, shown);
    if (!folder)
        return folder.error();
    return {};
}

TrevalinResult<void> ConfinedFolder::removeFile(const QString &relativePath)
{
    const QString shown = joined(m_path, relativePath);
    const QString action = u"error.file.remove"_s;
    TrevalinResult<Parent> opened = openParent(m_descriptor, m_path, relativePath, false, shown);
    if (!opened)
        return opened.error();
    struct stat status
    {
    };
    // The type is checked before unlinking, so a folder or a link is refused with its kind.
    if (statusOf(opened.value(), status) != 0)
        return failure(action, shown, systemReason(errno));
    if (!S_ISREG(status.st_mode))
        return failure(action, shown, kindOf(status.st_mode));
    // unlinkat() removes the name, never what a link there points to.
    if (::unlinkat(opened.value().folder.get(), opened.value().name.constData(), 0) != 0)
        return failure(action, shown, systemReason(errno));
    // Flushing the folder makes the removal durable.
    if (syncFolder(opened.value().folder.get(), shown) != 0)
        return failure(action, shown, systemReason(errno));
    return {};
}

TrevalinResult<void> ConfinedFolder::moveFile(const QString &fromRelative, const QString &toRelative)
{
    const QString shown = joined(m_path, fromRelative);
    const QString action = u"error.file.move"_s;
    // The source's folders must already exist; the destination's folders are made if they are
    // missing.
    TrevalinResult<Parent> from = openParent(m_descriptor, m_path, fromRelative, false, shown);
    if (!from)
        return from.error();
    TrevalinResult<Parent> to
        = openParent(m_descriptor, m_path, toRelative, true, joined(m_path, toRelative));
    if (!to)
        return to.error();
    struct stat status
    {
    };
    if (statusOf(from.value(), status) != 0)
        return failure(action, shown, systemReason(errno));
    if (!S_ISREG(status.st_mode))
        return failure(action, shown, kindOf(status.st_mode));
    const int fromFolder = from.value().folder.get();
    const int toFolder = to.value().folder.get();
    const char *fromName = from.value().name.constData();
    const char *toName = to.value().name.constData();
    // RENAME_NOREPLACE makes "fails when `to` exists" one step; a file system without it
    // gets the same from link(), which never replaces a name.
    const int result = runStep(Step::rename, joined(m_path, toRelative), [&] {
        // EINVAL or ENOSYS means the kernel or file system lacks RENAME_NOREPLACE. linkat then
        // gives EEXIST if `to` exists, and the old name is removed only after the link succeeded.
        int moved = ::renameat2(fromFolder, fromName, toFolder, toName, RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
            moved = ::linkat(fromFolder, fromName, toFolder, toName, 0);
            if (moved == 0)
                moved = ::unlinkat(fromFolder, fromName, 0);
        }
        return moved;
    });
    // EEXIST from either route means the destination name was taken, so it is reported with that
    // path.
    if (result != 0) {
        if (errno == EEXIST)
            return failure(action, shown,
                TrevalinError(u"error.reason.exists"_s, { { u"path"_s, joined(m_path, toRelative) } }));
        return failure(action, shown, systemReason(errno));
    }
    // Flushed where it arrives first: a power cut in between leaves it under both names, never none.
    if (syncFolder(toFolder, joined(m_path, toRelative)) != 0 || syncFolder(fromFolder, shown) != 0)
        return failure(action, shown,
            TrevalinError(u"error.reason.movedNotFlushed"_s, { { u"reason"_s, systemReason(errno) } }));
    return {};
}

TrevalinResult<void> ConfinedFolder::linkReplacing(const QString &fromRelative, const QString &toRelative,
    const TrevalinFileVersion &expected)
{
    // Unlike moveFile, neither path's folders are created here.
    const QString shown = joined(m_path, fromRelative);
    const QString action = u"error.file.link"_s;
    TrevalinResult<Parent> from = openParent(m_descriptor, m_path, fromRelative, false, shown);
    if (!from)
        return from.error();
    TrevalinResult<Parent> to
        = openParent(m_descriptor, m_path, toRelative, false, joined(m_path, toRelative));
    if (!to)
        return to.error();
    const int toFolder = to.value().folder.get();
    const QString toShown = joined(m_path, toRelative);
    struct stat existing
    {
    };
    // An existing target that is not a regular file is refused; an absent target is simply created
    // by the rename.
    if (statusOf(to.value(), existing) == 0 && !S_ISREG(existing.st_mode))
        return failure(action, joined(m_path, toRelative), kindOf(existing.st_mode));
    // link() cannot replace a name, so the link is made under a fresh name
    // beside the target and renamed over it: the target always names a
    // whole file, the old one or the new one. Without AT_SYMLINK_FOLLOW a
    // link at `from` is linked itself, and then refused below.
    QByteArray temporary;
    // Starts as EEXIST so the loop runs at least once. Only a name collision retries, up to eight
    // times, each with a new 32-bit random suffix.
    int error = EEXIST;
    for (int attempt = 0; attempt < 8 && error == EEXIST; ++attempt) {
        temporary
            = to.value().name + ".link-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        error = runStep(Step::link, toShown,
                    [&] {
                        return ::linkat(from.value().folder.get(), from.value().name.constData(), toFolder,
                            temporary.constData(), 0);
                    })
                == 0
            ? 0
            : errno;
    }
    if (error != 0)
        return failure(action, shown, systemReason(error));
    // The temporary name holds on to one file now: check that it is the
    // expected one before it replaces anything.
    struct stat linked
    {
    };
    // The check is made on the linked name rather than on `from`, so a change to `from` after the
    // link cannot slip through. Any mismatch removes the temporary name and reports the file as
    // changed.
    if (::fstatat(toFolder, temporary.constData(), &linked, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(linked.st_mode) || !versionOf(linked).sameContent(expected)) {
        ::unlinkat(toFolder, temporary.constData(), 0);
        return failure(action, shown, TrevalinError(u"error.reason.changed"_s));
    }
    if (runStep(Step::rename, toShown,
            [&] {
                // The rename replaces the target in one step, so readers see either the old file
                // or the linked one.
                return ::renameat(toFolder, temporary.constData(), toFolder, to.value().name.constData());
            })
        != 0) {
        error = errno;
        ::unlinkat(toFolder, temporary.constData(), 0);
        return failure(action, shown, systemReason(error));
    }
    // When both names already meant this file, rename() leaves the
    // temporary name in place.
    ::unlinkat(toFolder, temporary.constData(), 0);
    // The folder is flushed so both the rename and the removal of the temporary name reach the
    // disk.
    if (syncFolder(toFolder, toShown) != 0)
        return failure(action, shown,
            TrevalinError(u"error.reason.replacedNotFlushed"_s, { { u"reason"_s, systemReason(errno) } }));
    return {};
}
