/*
 * Orders stamps by wall time, then by counter, then by computer text, and keeps this computer's
 * last stamp; observe() raises it to stamps read from logs, so the next() that follows always
 * lands later.
 */
#include "sync/hybridlogicalclock.h"

std::strong_ordering operator<=>(const HlcStamp &a, const HlcStamp &b)
{
    if (const auto order = a.wallMs <=> b.wallMs; order != 0)
        return order;
    if (const auto order = a.counter <=> b.counter; order != 0)
        return order;
    const int text = QString::compare(a.computer, b.computer, Qt::CaseSensitive);
    return text < 0 ? std::strong_ordering::less
        : text > 0
        ? std::strong_ordering::greater
        : std::strong_ordering::equal;
}

HlcStamp HybridLogicalClock::next(qint64 wallMs)
{
    if (wallMs > m_last.wallMs) {
        m_last.wallMs = wallMs;
        m_last.counter = 0;
    } else if (m_last.counter + 1 < counterLimit) {
        ++m_last.counter;
    } else {
        // Reached only when the counter is already 2^32 - 1, the highest value below counterLimit:
        // the wall time moves on one millisecond and the counter starts again at 0.
        ++m_last.wallMs;
        m_last.counter = 0;
    }
    return m_last;
}

void HybridLogicalClock::observe(const HlcStamp &stamp)
{
    if (stamp.wallMs > m_last.wallMs) {
        m_last.wallMs = stamp.wallMs;
        m_last.counter = stamp.counter;
    } else if (stamp.wallMs == m_last.wallMs && stamp.counter > m_last.counter) {
        m_last.counter = stamp.counter;
    }
}
