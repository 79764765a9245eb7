/*
 * Reads chosen regular entries out of an in-memory zip with libarchive and collects their unpacked
 * bytes in a hash keyed by entry path. Failures reported by libarchive become import.error.archive
 * errors carrying libarchive's message. The running total over all taken entries is checked
 * against byteLimit as each block unpacks.
 */
#include "files/ziparchive.h"

#include "copy/trevalincopycatalog.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {

// Deleter that frees the reader on every return path of readFiles.
struct ArchiveFree
{
    void operator()(archive *reader) const { archive_read_free(reader); }
};

TrevalinError damaged(archive *reader)
{
    const char *reason = archive_error_string(reader);
    return TrevalinError { builtInCopyText(QStringLiteral("import.error.archive"),
        { { QStringLiteral("problem"), reason ? QString::fromUtf8(reason) : QString() } }) };
}

QString entryPath(archive_entry *entry)
{
    // Prefers the UTF-8 form of the name, then the raw bytes also read as UTF-8, then an empty
    // path when neither exists.
    if (const char *utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    const char *raw = archive_entry_pathname(entry);
    return raw ? QString::fromUtf8(raw) : QString();
}

} // namespace

bool ZipArchive::looksLikeZip(QByteArrayView bytes)
{
    // A local file header, or the end record of an empty archive.
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

TrevalinResult<QHash<QString, QByteArray>> ZipArchive::readFiles(QByteArrayView bytes,
    const std::function<bool(const QString &path)> &wanted, qint64 byteLimit)
{
    const std::unique_ptr<archive, ArchiveFree> reader(archive_read_new());
    if (!reader)
        return TrevalinError { builtInCopyText(QStringLiteral("import.error.archive"),
            { { QStringLiteral("problem"), QString() } }) };
    // Only the zip format is registered with the reader.
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.data(), size_t(bytes.size())) != ARCHIVE_OK)
        return damaged(reader.get());

    QHash<QString, QByteArray> files;
    qint64 taken = 0;
    archive_entry *entry = nullptr;
    int status = ARCHIVE_OK;
    // A warning (a name in an unexpected character set) still gives the entry.
    while (
        (status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        const QString path = entryPath(entry);
        // Directories, links and unwanted entries are skipped, and their bytes do not count toward
        // the limit.
        if (archive_entry_filetype(entry) != AE_IFREG || !wanted(path)) {
            if (archive_read_data_skip(reader.get()) != ARCHIVE_OK)
                return damaged(reader.get());
            continue;
        }
        QByteArray content;
        char block[64 * 1024];
        la_ssize_t read = 0;
        // The size in the header may lie: count what actually unpacks.
        while ((read = archive_read_data(reader.get(), block, sizeof block)) > 0) {
            taken += read;
            // The limit covers all entries together: with the default of 256 MiB, two 200 MiB
            // files fail partway through the second, and the message reports 256 megabytes.
            if (taken > byteLimit)
                return TrevalinError { builtInCopyText(QStringLiteral("import.error.archiveTooLarge"),
                    { { QStringLiteral("megabytes"), QString::number(byteLimit / (1024 * 1024)) } }) };
            content.append(block, read);
        }
        if (read < 0)
            return damaged(reader.get());
        // A duplicate path replaces the earlier content, but its bytes still count toward the
        // limit.
        files.insert(path, content);
    }
    // A complete archive ends on ARCHIVE_EOF; a fatal or any other status is reported as damage.
    if (status != ARCHIVE_EOF)
        return damaged(reader.get());
    return files;
}
