#pragma once

#include <QFile>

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
