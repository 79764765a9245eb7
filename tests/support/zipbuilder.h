/*
 * Builds a deflated zip with libarchive in a fixed-size memory buffer and returns only the bytes
 * written.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <utility>

// A zip archive built in memory from (path, content) pairs, deflated as the
// exports users bring are. A path ending in "/" is a folder entry.
inline QByteArray zipOf(const QList<std::pair<QString, QByteArray>> &files)
{
    // Fixed capacity of 1 MiB plus 64 KiB per entry; libarchive writes into this buffer and
    // reports the length written in used.
    QByteArray buffer(1024 * 1024 + 64 * 1024 * files.size(), '\0');
    size_t used = 0;
    archive *writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_set_options(writer, "zip:compression=deflate");
    // One byte in the last block stops libarchive from padding the final block, so the result ends
    // where the zip does.
    archive_write_set_bytes_in_last_block(writer, 1);
    archive_write_open_memory(writer, buffer.data(), size_t(buffer.size()), &used);
    for (const auto &[path, content] : files) {
        archive_entry *entry = archive_entry_new();
        const QByteArray name = path.toUtf8();
        archive_entry_set_pathname_utf8(entry, name.constData());
        const bool folder = path.endsWith(u'/');
        archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, folder ? 0755 : 0644);
        archive_entry_set_size(entry, folder ? 0 : content.size());
        archive_write_header(writer, entry);
        if (!folder)
            archive_write_data(writer, content.constData(), size_t(content.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    // Cuts the buffer to the length libarchive reported through used, dropping the unused zeros.
    buffer.truncate(qsizetype(used));
    return buffer;
}
