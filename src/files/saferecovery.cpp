#include "files/saferecovery.h"

#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "files/utf8text.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

template<typename T>
using Parser = TrevalinResult<T> (*)(QByteArrayView);

template<typename T>
TrevalinResult<TrevalinRecoveryLoad<T>> loadWithRecovery(const QString &path, TrevalinFileSystem &fileSystem,
    Parser<T> parse)
{
    if (!fileSystem.fileExists(path))
        return TrevalinRecoveryLoad<T> { TrevalinRecoveryOutcome::missing, std::nullopt, {} };

    // A read failure, bytes that are not UTF-8 (the parsers refuse them) and
    // a parse failure are all the same to the user: the file is unreadable.
    if (const TrevalinResult<QByteArray> bytes = fileSystem.readFile(path)) {
        if (TrevalinResult<T> value = parse(bytes.value()))
            return TrevalinRecoveryLoad<T> { TrevalinRecoveryOutcome::loaded, std::move(value).value(), {} };
    }

    const TrevalinResult<QString> archived = archiveUnreadableFile(path, fileSystem);
    if (!archived)
        return archived.error();

    const QString backup = backupPath(path);
    const TrevalinRecoveryLoad<T> quarantined { TrevalinRecoveryOutcome::quarantined, std::nullopt, archived.value() };
    if (!fileSystem.fileExists(backup))
        return quarantined;
    const TrevalinResult<QByteArray> backupBytes = fileSystem.readFile(backup);
    if (!backupBytes)
        return quarantined;
    TrevalinResult<T> backupValue = parse(backupBytes.value());
    if (!backupValue)
        return quarantined;

    if (const TrevalinResult<void> restored = fileSystem.writeFileAtomically(path, backupBytes.value()); !restored)
        return restored.error();
    return TrevalinRecoveryLoad<T> { TrevalinRecoveryOutcome::recovered, std::move(backupValue).value(),
        archived.value() };
}

template<typename T>
TrevalinResult<void> writeSafely(const QByteArray &text, const QString &path, TrevalinFileSystem &fileSystem,
    Parser<T> parse)
{
    if (const TrevalinResult<void> folder = fileSystem.createDirectory(QFileInfo(path).absolutePath()); !folder)
        return folder;

    QString archive;
    if (fileSystem.fileExists(path)) {
        const TrevalinResult<QByteArray> existing = fileSystem.readFile(path);
        if (!existing)
            return existing.error();
        // Bytes that are not UTF-8 count as a failed read: the file stays as
        // it is and nothing is written.
        if (!isValidUtf8(existing.value()))
            return TrevalinError { QStringLiteral("Could not read “%1”: the file is not UTF-8 text.").arg(path) };

        bool preserved = false;
        if (parse(existing.value()))
            preserved = fileSystem.writeFileAtomically(backupPath(path), existing.value()).ok();
        // Unparsable, or its backup could not be written: keep it as an archive.
        if (!preserved) {
            const TrevalinResult<QString> archived = archiveUnreadableFile(path, fileSystem);
            if (!archived)
                return archived.error();
            archive = archived.value();
        }
    }

    const TrevalinResult<void> written = fileSystem.writeFileAtomically(path, text);
    // A failed save must not leave the place empty, or the next start would
    // find no file and begin with nothing: put the archived file back.
    if (!written && !archive.isEmpty())
        (void)fileSystem.moveItem(archive, path);
    return written;
}

} // namespace

QString backupPath(const QString &path)
{
    return path + QStringLiteral(".backup");
}

TrevalinResult<TrevalinRecoveryLoad<TrevalinConfig>> loadConfigurationWithRecovery(const QString &path,
    TrevalinFileSystem &fileSystem)
{
    return loadWithRecovery<TrevalinConfig>(path, fileSystem, parseConfigurationMarkdown);
}

TrevalinResult<TrevalinRecoveryLoad<TrevalinDocument>> loadDocumentWithRecovery(const QString &path,
    TrevalinFileSystem &fileSystem)
{
    return loadWithRecovery<TrevalinDocument>(path, fileSystem, parseDataMarkdown);
}

TrevalinResult<QString> archiveUnreadableFile(const QString &path, TrevalinFileSystem &fileSystem)
{
    return archiveUnreadableFile(path, fileSystem, QDateTime::currentSecsSinceEpoch(),
        [] { return QUuid::createUuid(); });
}

TrevalinResult<QString> archiveUnreadableFile(const QString &path, TrevalinFileSystem &fileSystem,
    qint64 unixSeconds, const std::function<QUuid()> &makeIdentifier)
{
    const QFileInfo info(path);
    const QString extension = info.suffix();
    // The folder part is kept exactly as given, so the archive sits beside the file.
    const QString folder = path.left(path.size() - info.fileName().size());
    const QString stem = folder + info.completeBaseName() + QStringLiteral(".corrupt-") + QString::number(unixSeconds)
        + u'-';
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

TrevalinResult<void> writeDataFileSafely(const QByteArray &text, const QString &path, TrevalinFileSystem &fileSystem)
{
    return writeSafely<TrevalinDocument>(text, path, fileSystem, parseDataMarkdown);
}

TrevalinResult<void> writeConfigurationFileSafely(const QByteArray &text, const QString &path,
    TrevalinFileSystem &fileSystem)
{
    return writeSafely<TrevalinConfig>(text, path, fileSystem, parseConfigurationMarkdown);
}
