#pragma once

#include "sync/syncrecord.h"

#include <QByteArrayView>
#include <QString>

// The checks every record read from another computer's log passes before it
// touches anything here. Peers are untrusted: a broken or hostile log must not
// be able to change what this computer holds beyond what a real edit could.
namespace PeerRecordLimits {
// A line longer than this is refused unread.
inline constexpr qsizetype lineBytes = maximumRecordLineBytes;
// Names and notes, in UTF-16 code units.
inline constexpr qsizetype textLength = 100'000;
// Statuses and colours are short words.
inline constexpr qsizetype wordLength = 256;
// Stamps' wall times stay below 2^53 (exact in a double); counters far below.
inline constexpr qint64 wallLimit = qint64(1) << 53;
inline constexpr qint64 counterLimit = HybridLogicalClock::counterLimit;
// A record stamped further ahead of this computer's clock waits until it is not.
inline constexpr qint64 futureToleranceMs = 24LL * 60 * 60 * 1000;
} // namespace PeerRecordLimits

struct PeerRecordVerdict
{
    enum class Kind {
        accepted, // checked; the record now holds its canonical form
        refused,  // damaged or impossible: never applied
        deferred, // stamped too far ahead: applied once this clock catches up
        unknown,  // a field or value form of a newer version: kept, never applied
    };
    Kind kind = Kind::refused;
    // For refused records, a short English reason for the readable list.
    QString reason;
};

// Checks `record` as read from a log, `nowMs` being this computer's clock;
// an accepted record is brought into canonical form (ids in upper case).
PeerRecordVerdict checkPeerRecord(SyncRecord &record, qint64 nowMs);

// Whether the configuration key is one this version shares between computers.
bool isSharedSettingKey(QStringView key);
