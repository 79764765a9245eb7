// Arbitrary bytes as another computer's change log. Whatever passes the peer
// checks is merged in the log's order and in reverse: both computers must
// end in the same state, and that state written as a data file and read back
// must be itself.
#include "config/trevalinconfig.h"
#include "files/datamarkdowncodec.h"
#include "fuzzcheck.h"
#include "sync/peerrecordcheck.h"
#include "sync/syncfields.h"
#include "sync/syncrecord.h"
#include "sync/syncreplica.h"

#include <cstddef>
#include <cstdint>

namespace {

// A fixed clock value, so that each input gets the same verdict from the peer checks on every run.
constexpr qint64 now = 1'797'000'000'000;

// Builds a text form of a replica that can be compared. It lists each field's value with its stamp
// (wall time, counter and computer), and each project and category object as alive or gone.
QByteArray describe(const SyncReplica &replica)
{
    QList<QByteArray> lines;
    for (auto it = replica.fields().cbegin(); it != replica.fields().cend(); ++it)
        lines.append(it.key().toUtf8() + '=' + syncValueBytes(it.value().value) + '@'
            + QByteArray::number(it.value().stamp.wallMs) + '.' + QByteArray::number(it.value().stamp.counter)
            + it.value().stamp.computer.toUtf8());
    for (const QString &kind : { QStringLiteral("project"), QStringLiteral("category") }) {
        for (const QString &object : replica.objects(kind))
            lines.append(object.toUtf8() + (replica.isAlive(object) ? " alive" : " gone"));
    }
    // Sorting removes the effect of iteration order, so equal states give equal text.
    std::sort(lines.begin(), lines.end());
    return lines.join('\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const SyncLogChunk chunk
        = takeSyncRecords(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    QList<SyncRecord> accepted;
    // Takes each record by value so that an accepted one can be moved into the list.
    for (SyncRecord record : chunk.records) {
        // Only records the peer check accepts are merged; every other verdict is dropped.
        if (checkPeerRecord(record, now).kind == PeerRecordVerdict::Kind::accepted)
            accepted.append(std::move(record));
    }

    // The same records are applied in log order here and in reverse order below, both under the
    // same local computer name. The results of apply are ignored.
    SyncReplica forward;
    for (const SyncRecord &record : std::as_const(accepted))
        (void)forward.apply(record, QStringLiteral("here"));
    SyncReplica backward;
    for (auto it = accepted.crbegin(); it != accepted.crend(); ++it)
        (void)backward.apply(*it, QStringLiteral("here"));
    FUZZ_CHECK(describe(forward) == describe(backward), "any order of arrival merges to one state");

    // The base holds no categories or projects, and the settings come from the default
    // configuration.
    const SyncedState base { {}, {}, syncedSettingsOf(defaultConfiguration(QString())) };
    const SyncedState state = syncedStateFrom(forward, base, {}, true);
    FUZZ_CHECK(state == syncedStateFrom(backward, base, {}, true), "both orders give one shared state");
    const TrevalinResult<TrevalinConfig> config = configurationWith(defaultConfiguration(QString()), state);
    FUZZ_CHECK(config.ok(), "checked settings always make a configuration");
    // Renders the merged state with the statuses from the configuration built from it.
    const TrevalinResult<QByteArray> text
        = renderDataMarkdown(state.categories, state.projects, config.value().statuses);
    FUZZ_CHECK(text.ok(), "a merged state renders");
    const TrevalinResult<TrevalinDocument> parsed = parseDataMarkdown(text.value());
    FUZZ_CHECK(parsed.ok(), "a rendered merged state parses");
    // Only the projects are compared after the round trip.
    FUZZ_CHECK(parsed.value().projects == state.projects, "the merged projects read back as themselves");
    return 0;
}
