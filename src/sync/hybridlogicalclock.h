#pragma once

#include <QString>
#include <QtGlobal>

#include <compare>

// When a change was made, as a hybrid logical clock reads it: wall time in
// milliseconds, a counter for changes within one millisecond or behind a
// clock seen elsewhere, and the computer that made it. Stamps of different
// computers are never equal, so they order every pair of changes.
struct HlcStamp
{
    qint64 wallMs = 0;
    qint64 counter = 0;
    QString computer;

    bool isNull() const { return wallMs == 0 && counter == 0 && computer.isEmpty(); }
    friend bool operator==(const HlcStamp &, const HlcStamp &) = default;
    friend std::strong_ordering operator<=>(const HlcStamp &a, const HlcStamp &b);
};

// Hands out stamps that are later than every stamp made or seen here, so an
// edit made after reading another computer's edit is ordered after it even
// when this computer's clock is hours behind.
class HybridLogicalClock final
{
public:
    // Counters stay below this: other computers refuse larger ones, so the
    // clock moves on a millisecond instead of counting past it.
    static constexpr qint64 counterLimit = qint64(1) << 32;

    explicit HybridLogicalClock(QString computer = {}) : m_last { 0, 0, std::move(computer) } { }

    void setComputer(const QString &computer) { m_last.computer = computer; }
    const QString &computer() const { return m_last.computer; }
    // A stamp for a change made now; `wallMs` is this computer's clock.
    HlcStamp next(qint64 wallMs);
    // Takes in a stamp read from a log.
    void observe(const HlcStamp &stamp);
    const HlcStamp &last() const { return m_last; }

private:
    HlcStamp m_last;
};
