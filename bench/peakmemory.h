#pragma once

#include <QString>

// Peak resident memory of this process so far (VmHWM), in KiB; -1 when unknown.
qint64 peakResidentKiB();

// The child side of the memory measurement: starts a store on the
// application folder, switches one day mark when there is a project, and
// prints "peak-kib <n>". Returns the process exit code.
int runPeakMemoryChild(const QString &applicationFolder);
