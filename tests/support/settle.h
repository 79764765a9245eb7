#pragma once

#include <QCoreApplication>

// Lets queued layouts, deferred resizes and repaints run: what the event loop
// has already been asked to do, without waiting for any time to pass.
inline void settle()
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}
