/*
 * Reads the peak resident set from /proc/self/status and runs the child half of a memory
 * measurement: open a store, toggle one day mark, then print the peak or the store's error.
 */
#include "peakmemory.h"

#include "benchenvironment.h"

#include "model/daykeys.h"
#include "core/trevalinstore.h"

#include <QFile>

#include <cstdio>

qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

int runPeakMemoryChild(const QString &applicationFolder)
{
    TrevalinStore store(std::nullopt, std::nullopt, true, benchStoreEnvironment(applicationFolder));
    if (!store.document().projects.isEmpty())
        store.toggleDayMark(store.document().projects.first().id, dayByAdding(-1, store.now()));
    if (store.errors().message()) {
        std::fprintf(stderr, "%s\n", qPrintable(*store.errors().message()));
        return 1;
    }
    std::printf("peak-kib %lld\n", static_cast<long long>(peakResidentKiB()));
    return 0;
}
