#pragma once

#include <QHashFunctions>
#include <QUuid>

// An id as a hash key. Qt's own hash of a QUuid folds its words together by
// exclusive or, so ids another computer or a file chooses can all fall on one
// bucket; this one hashes all sixteen bytes with the table's seed.
struct UuidKey
{
    QUuid id;
    friend bool operator==(const UuidKey &, const UuidKey &) = default;
    friend size_t qHash(const UuidKey &key, size_t seed) { return qHashBits(&key.id, sizeof key.id, seed); }
};
