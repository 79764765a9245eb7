#pragma once

#include "platform/trevalinerror.h"
#include "platform/trevalinfilesystem.h"

#include <QFile>
#include <QTest>

#include <malloc.h>

// The peak resident memory of this process while a file's bytes are read,
// from /proc: the peak (VmHWM) is reset first, and the bytes the caller holds
// for the file count as the load's own.
class LoadPeak final
{
public:
    // Starts measuring a load of `fileBytes` bytes that the caller holds now.
    explicit LoadPeak(qint64 fileBytes)
    {
        ::malloc_trim(0); // freed memory of earlier cases would hide the peak
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        m_measured = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1 && clear.flush();
        m_before = resident("VmRSS:") - fileBytes;
    }

    // False where the peak cannot be reset (an older kernel, a restricted /proc).
    bool measured() const { return m_measured && m_before >= 0; }
    qint64 bytes() const { return resident("VmHWM:") - m_before; }

    // Checks a load of a file of `size` bytes that took `peakBytes`: accepted
    // or refused for taking too much as `accepted` says, and within its share.
    template <typename T>
    void verify(const TrevalinResult<T> &loaded, bool accepted, qint64 peakBytes, qint64 size) const
    {
        QVERIFY2(loaded.ok() == accepted,
            qPrintable(loaded ? QStringLiteral("accepted") : loaded.error().inEnglish()));
        if (!accepted)
            QVERIFY(loaded.error().inEnglish().contains(
                QStringLiteral("more values than a file of its size can")));
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's own memory makes the peak meaningless");
#endif
        if (!measured())
            QSKIP("the peak memory cannot be reset here (/proc/self/clear_refs)");
        QVERIFY2(peakBytes <= trevalinLoadMemoryMultiple * size + trevalinLoadMemoryAllowance,
            qPrintable(
                QStringLiteral("%1 MiB for a file of %2 MiB (%3 times)")
                    .arg(peakBytes >> 20)
                    .arg(size >> 20)
                    .arg(double(peakBytes) / double(size), 0, 'f', 1)));
    }

private:
    static qint64 resident(const char *field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
        return -1;
    }

    bool m_measured = false;
    qint64 m_before = 0;
};
