#include "files/saferecovery.h"

#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "files/utf8text.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace {

// Parsers take the bytes as read, so a large file can be parsed in place;
// bytes moved in, which no one else holds, go as soon as they are parsed.
template <typename T> using Parser = TrevalinResult<T> (*)(QByteArray);

TrevalinResult<TrevalinDocument> parseDocument(QByteArray text)
{
    return parseDataMarkdownInPlace(std::move(text));
}

TrevalinResult<TrevalinConfig> parseConfiguration(QByteArray text)
{
    return parseConfigurationMarkdown(text);
}

// What this process knows about some paths, shared by the threads that save.
template <typename T> class PathTable
{
public:
    std::optional<T> find(const QString &path) const
    {
        const QMutexLocker locker(&m_mutex);
        const auto found = m_values.constFind(path);
        return found == m_values.cend() ? std::nullopt : std::optional<T>(*found);
    }
    std::optional<T> take(const QString &path)
    {
        const QMutexLocker locker(&m_mutex);
        return m_values.contains(path) ? std::optional<T>(m_values.take(path)) : std::nullopt;
    }
    void insert(const QString &path, const T &value)
    {
        const QMutexLocker locker(&m_mutex);
        m_values.insert(path, value);
    }
    void remove(const QString &path)
    {
        const QMutexLocker locker(&m_mutex);
        m_values.remove(path);
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, T> m_values;
};

// Files whose current text this process knows to be readable: it wrote them
// (the renderers' texts read back by construction) or read and parsed them.
// A save over such a file, while its version is unchanged, need not read and
// parse it again to know it may become the backup. Any change on disk (a
// rename over it, a write, a touch) changes the version and ends the trust.
PathTable<TrevalinFileVersion> &verifiedFiles()
{
    static PathTable<TrevalinFileVersion> files;
    return files;
}

// Files that exist but could not be read at load, with the reason: until one
// is read, no save may replace it or its backup, or an unread history would
// be rotated away.
PathTable<TrevalinError> &unreadFiles()
{
    static PathTable<TrevalinError> files;
    return files;
}

// Files whose backup could not be taken, and the user was told so once.
PathTable<TrevalinError> &backupsNotTaken()
{
    static PathTable<TrevalinError> files;
    return files;
}

TrevalinError entryDescription(TrevalinEntryKind kind)
{
    switch (kind) {
    case TrevalinEntryKind::symbolicLink:
        return TrevalinError(QStringLiteral("error.recovery.entry.symbolicLink"));
    case TrevalinEntryKind::folder:
        return TrevalinError(QStringLiteral("error.recovery.entry.folder"));
    case TrevalinEntryKind::special:
        return TrevalinError(QStringLiteral("error.recovery.entry.special"));
    case TrevalinEntryKind::missing:
    case TrevalinEntryKind::regularFile:
    case TrevalinEntryKind::inaccessible:
        break;
    }
    return TrevalinError(QStringLiteral("error.recovery.entry.other"));
}

// After writing `text` to `path`: trust the file while it stays as written.
// The size check keeps a file that replaced ours in the instant since the
// rename from being taken for it.
void rememberWritten(const QString &path, qint64 size, const TrevalinFileSystem &fileSystem)
{
    const std::optional<TrevalinFileVersion> version = fileSystem.fileVersion(path);
    if (version && version->size == size)
        verifiedFiles().insert(path, *version);
    else
        verifiedFiles().remove(path);
}

// Makes the backup a second name of the file at `path`, provided that file
// still holds the verified text: no bytes are read or written.
bool linkBackup(const QString &path, const TrevalinFileVersion &verified, TrevalinFileSystem &fileSystem)
{
    return fileSystem.linkReplacing(path, backupPath(path), verified).ok();
}

template <typename T>
TrevalinResult<TrevalinRecoveryLoad<T>>
loadWithRecovery(const QString &path, TrevalinFileSystem &fileSystem, Parser<T> parse)
{
    verifiedFiles().remove(path);
    unreadFiles().remove(path);
    const TrevalinEntryKind kind = fileSystem.entryKind(path);
    if (kind == TrevalinEntryKind::missing)
        return TrevalinRecoveryLoad<T> { TrevalinRecoveryOutcome::missing, std::nullopt, {} };
    // Only a regular file is ours to read, archive or replace: anything else
    // under the name (the home folder, a link, a device) stays exactly as it is.
    // (A name that cannot be looked at goes on to the read, which says why.)
    if (kind != TrevalinEntryKind::regularFile && kind != TrevalinEntryKind::inaccessible) {
        const TrevalinError reason(QStringLiteral("error.recovery.notAFile"),
            { { QStringLiteral("path"), path }, { QStringLiteral("kind"), entryDescription(kind) } });
        unreadFiles().insert(path, reason);
        return reason;
    }
    // Old saves killed in the middle left their temporary names behind.
    (void)fileSystem.removeLeftoversOfSaves(path);

    // A file far larger than any history is damage; it is never read whole.
    const std::optional<TrevalinFileVersion> before = fileSystem.fileVersion(path);
    const bool tooLarge = before && before->size > trevalinFileSizeLimit;
    if (!tooLarge) {
        TrevalinResult<QByteArray> bytes = fileSystem.readFile(path);
        // A file that cannot be read (permissions, an I/O error) is not damaged:
        // it stays where it is, untouched, and no save goes over it or its backup.
        if (!bytes) {
            const TrevalinError reason(QStringLiteral("error.recovery.unread"),
                { { QStringLiteral("problem"), bytes.error() }, { QStringLiteral("path"), path } });
            unreadFiles().insert(path, reason);
            return reason;
        }
        // Bytes that are not UTF-8 (the parsers refuse them) and a parse failure
        // are the same to the user: the file is damaged.
        if (TrevalinResult<T> value = parse(std::move(bytes).value())) {
            // Unchanged while it was read and parsed: the text on disk is the parsed one.
            if (before && fileSystem.fileVersion(path) == before)
                verifiedFiles().insert(path, *before);
            return TrevalinRecoveryLoad<T> { TrevalinRecoveryOutcome::loaded, std::move(value).value(), {} };
        }
    }

    const TrevalinResult<QString> archived = archiveUnreadableFile(path, fileSystem);
    if (!archived)
        return archived.error();

    const QString backup = backupPath(path);
    const TrevalinRecoveryLoad<T> quarantined { TrevalinRecoveryOutcome::quarantined, std::nullopt,
        archived.value() };
    if (fileSystem.entryKind(backup) != TrevalinEntryKind::regularFile)
        return quarantined;
    const TrevalinResult<QByteArray> backupBytes = fileSystem.readFile(backup);
    if (!backupBytes)
        return quarantined;
    TrevalinResult<T> backupValue = parse(backupBytes.value());
    if (!backupValue)
        return quarantined;

    if (const TrevalinResult<void> restored = fileSystem.writeFileAtomically(path, backupBytes.value());
        !restored)
        return restored.error();
    rememberWritten(path, backupBytes.value().size(), fileSystem);
    return TrevalinRecoveryLoad<T> { TrevalinRecoveryOutcome::recovered, std::move(backupValue).value(),
        archived.value() };
}

// A text already in memory, handed over in one piece.
TrevalinFileProducer wholeText(const QByteArray &text)
{
    return [&text](const TrevalinFileWriter &write) { write(text); };
}

template <typename T>
TrevalinResult<void> writeSafely(const TrevalinFileProducer &produce, const QString &path,
    TrevalinFileSystem &fileSystem, Parser<T> parse)
{
    if (const std::optional<TrevalinError> unread = unreadFiles().find(path))
        return *unread;
    if (const TrevalinResult<void> folder = fileSystem.createDirectory(QFileInfo(path).absolutePath());
        !folder)
        return folder;

    // The file is still the one this process wrote or read and parsed last:
    // link it as the backup without reading it again.
    bool preserved = false;
    if (const std::optional<TrevalinFileVersion> verified = verifiedFiles().take(path);
        verified && fileSystem.fileVersion(path) == verified)
        preserved = linkBackup(path, *verified, fileSystem);

    QString archive;
    bool goodWithoutBackup = false;
    if (!preserved && fileSystem.fileExists(path)) {
        const std::optional<TrevalinFileVersion> before = fileSystem.fileVersion(path);
        const TrevalinResult<QByteArray> existing = fileSystem.readFile(path);
        if (!existing)
            return existing.error();
        // Bytes that are not UTF-8 count as a failed read: the file stays as
        // it is and nothing is written.
        if (!isValidUtf8(existing.value()))
            return TrevalinError(QStringLiteral("error.file.notUtf8"), { { QStringLiteral("path"), path } });

        if (parse(existing.value())) {
            // A link keeps the text without writing it again; it must catch
            // the version that was just read, or the parsed bytes are copied
            // after all (a file that changed meanwhile, or no hard links).
            preserved = before && linkBackup(path, *before, fileSystem);
            if (!preserved) {
                const TrevalinResult<void> copied
                    = fileSystem.writeFileAtomically(backupPath(path), existing.value());
                preserved = copied.ok();
                // A good file is never archived for want of a backup. The first
                // time, nothing is written and the user is told; after that the
                // saves go on without a backup.
                if (!copied && !backupsNotTaken().find(path)) {
                    backupsNotTaken().insert(path, copied.error());
                    return TrevalinError(QStringLiteral("error.recovery.noBackup"),
                        { { QStringLiteral("problem"), copied.error() }, { QStringLiteral("path"), path },
                            { QStringLiteral("backup"), backupPath(path) } });
                }
                goodWithoutBackup = !copied;
            }
        }
        // Unparsable: keep it as an archive.
        if (!preserved && !goodWithoutBackup) {
            const TrevalinResult<QString> archived = archiveUnreadableFile(path, fileSystem);
            if (!archived)
                return archived.error();
            archive = archived.value();
        }
    }

    qint64 size = 0;
    const TrevalinResult<void> written = fileSystem.streamFileAtomically(path,
        [&](const TrevalinFileWriter &write) {
            produce([&](QByteArrayView piece) {
                size += piece.size();
                return write(piece);
            });
        });
    if (!written) {
        // A failed save must not leave the place empty, or the next start would
        // find no file and begin with nothing: put the archived file back.
        if (!archive.isEmpty()) {
            if (const TrevalinResult<void> restored = fileSystem.moveItem(archive, path); !restored)
                return TrevalinError(QStringLiteral("error.recovery.notPutBack"),
                    { { QStringLiteral("problem"), written.error() }, { QStringLiteral("archive"), archive },
                        { QStringLiteral("reason"), restored.error() } });
        }
        return written;
    }
    if (preserved)
        backupsNotTaken().remove(path);
    rememberWritten(path, size, fileSystem);
    return written;
}

} // namespace

QString backupPath(const QString &path)
{
    return path + QStringLiteral(".backup");
}

TrevalinResult<TrevalinRecoveryLoad<TrevalinConfig>>
loadConfigurationWithRecovery(const QString &path, TrevalinFileSystem &fileSystem)
{
    return loadWithRecovery<TrevalinConfig>(path, fileSystem, parseConfiguration);
}

TrevalinResult<TrevalinRecoveryLoad<TrevalinDocument>>
loadDocumentWithRecovery(const QString &path, TrevalinFileSystem &fileSystem)
{
    return loadWithRecovery<TrevalinDocument>(path, fileSystem, parseDocument);
}

TrevalinResult<QString> archiveUnreadableFile(const QString &path, TrevalinFileSystem &fileSystem)
{
    return archiveUnreadableFile(path, fileSystem, QDateTime::currentSecsSinceEpoch(), [] {
        return QUuid::createUuid();
    });
}

TrevalinResult<QString> archiveUnreadableFile(const QString &path, TrevalinFileSystem &fileSystem,
    qint64 unixSeconds, const std::function<QUuid()> &makeIdentifier)
{
    const QFileInfo info(path);
    const QString extension = info.suffix();
    // The folder part is kept exactly as given, so the archive sits beside the file.
    const QString folder = path.left(path.size() - info.fileName().size());
    const QString stem = folder + info.completeBaseName() + QStringLiteral(".corrupt-")
        + QString::number(unixSeconds) + u'-';
    const auto archiveName = [&] {
        QString name = stem + makeIdentifier().toString(QUuid::WithoutBraces).toLower();
        if (!extension.isEmpty())
            name += u'.' + extension;
        return name;
    };
    // Two archives in the same second differ by their identifiers.
    QString archive = archiveName();
    while (fileSystem.fileExists(archive))
        archive = archiveName();
    if (const TrevalinResult<void> moved = fileSystem.moveItem(path, archive); !moved)
        return moved.error();
    return archive;
}

TrevalinResult<void>
writeDataFileSafely(const QByteArray &text, const QString &path, TrevalinFileSystem &fileSystem)
{
    return writeSafely<TrevalinDocument>(wholeText(text), path, fileSystem, parseDocument);
}

TrevalinResult<void>
writeConfigurationFileSafely(const QByteArray &text, const QString &path, TrevalinFileSystem &fileSystem)
{
    return writeSafely<TrevalinConfig>(wholeText(text), path, fileSystem, parseConfiguration);
}

TrevalinResult<void>
writeDataFileSafely(const TrevalinFileProducer &produce, const QString &path, TrevalinFileSystem &fileSystem)
{
    return writeSafely<TrevalinDocument>(produce, path, fileSystem, parseDocument);
}
