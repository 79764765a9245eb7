/*
 * Splits change-log bytes into records and turns records into log lines and back. encodeSyncRecord
 * writes one line of compact JSON, members in a fixed order, with each stamp as a three-element
 * array. decodeSyncRecord parses a line and rejects it if the field is empty, the value is absent
 * or a stamp is malformed. takeSyncRecords walks complete lines, counting the damaged ones, and
 * stops before a trailing line that may still grow.
 */
#include "sync/syncrecord.h"

#include "files/utf8text.h"
#include "sync/compactjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

// A stamp becomes [wallMs,counter,"computer"], for example [5,0,"pc"], which is the exact shape
// stampFromJson accepts back.
void appendStamp(QByteArray &out, const HlcStamp &stamp)
{
    out.append('[');
    out.append(QByteArray::number(stamp.wallMs));
    out.append(',');
    out.append(QByteArray::number(stamp.counter));
    out.append(',');
    appendCompactJsonString(out, stamp.computer);
    out.append(']');
}

// Returns nothing for a non-array, a count other than three, negative or fractional numbers,
// numbers above 2^53, or an empty computer name.
std::optional<HlcStamp> stampFromJson(const QJsonValue &value)
{
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.size() != 3 || !array.at(0).isDouble() || !array.at(1).isDouble()
        || !array.at(2).isString())
        return std::nullopt;
    const double wall = array.at(0).toDouble();
    const double counter = array.at(1).toDouble();
    // Integral and within what a double holds exactly.
    constexpr double limit = 9007199254740992.0;
    // Comparing with the qint64 cast rejects fractions: 1.5 casts to 1, so it is refused.
    if (wall < 0 || counter < 0 || wall > limit || counter > limit || wall != qint64(wall)
        || counter != qint64(counter))
        return std::nullopt;
    HlcStamp stamp { qint64(wall), qint64(counter), array.at(2).toString() };
    if (stamp.computer.isEmpty())
        return std::nullopt;
    return stamp;
}

} // namespace

QByteArray syncValueBytes(const QJsonValue &value)
{
    QByteArray bytes;
    appendCompactJson(bytes, value);
    return bytes;
}

QByteArray encodeSyncRecord(const SyncRecord &record)
{
    // Members in the order a QJsonObject keeps them, as the logs have always had them.
    QByteArray line;
    line.reserve(128 + 3 * record.field.size());
    line.append(R"({"field":)");
    appendCompactJsonString(line, record.field);
    // A null replaces is left out; decoding a line without the key leaves replaces as the default
    // stamp set at record construction.
    if (!record.replaces.isNull()) {
        line.append(R"(,"replaces":)");
        appendStamp(line, record.replaces);
    }
    line.append(R"(,"stamp":)");
    appendStamp(line, record.stamp);
    line.append(R"(,"value":)");
    appendCompactJson(line, record.value);
    line.append("}\n");
    return line;
}

std::optional<SyncRecord> decodeSyncRecord(QByteArrayView line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue field = object.value(u"field"_s);
    // The value may be any JSON, null included, but the key must be present.
    if (!field.isString() || field.toString().isEmpty() || !object.contains(u"value"_s))
        return std::nullopt;
    const std::optional<HlcStamp> stamp = stampFromJson(object.value(u"stamp"_s));
    if (!stamp)
        return std::nullopt;
    SyncRecord record { field.toString(), object.value(u"value"_s), *stamp, {} };
    // A replaces that is present but malformed rejects the whole line rather than being dropped.
    if (object.contains(u"replaces"_s)) {
        const std::optional<HlcStamp> replaces = stampFromJson(object.value(u"replaces"_s));
        if (!replaces)
            return std::nullopt;
        record.replaces = *replaces;
    }
    return record;
}

SyncLogChunk takeSyncRecords(QByteArrayView bytes)
{
    SyncLogChunk chunk;
    qsizetype start = 0;
    // Example: for "A\nB" the first pass takes line A and sets consumed to 2; B has no line end,
    // so the loop stops and the caller resumes at byte 2.
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            break; // still being written
        const QByteArrayView line = bytes.sliced(start, end - start);
        if (line.size() > maximumRecordLineBytes) {
            ++chunk.damagedLines; // never parsed: a peer must not make this computer hold it
        } else if (!line.trimmed().isEmpty()) {
            std::optional<SyncRecord> record
                = isValidUtf8(line) ? decodeSyncRecord(line) : std::optional<SyncRecord>();
            if (!record) {
                // The last line may be a half-delivered copy that grows into a
                // whole one; anything before it never will.
                if (end + 1 >= bytes.size())
                    break;
                ++chunk.damagedLines;
            } else {
                chunk.records.append(std::move(*record));
                chunk.lineStarts.append(start);
            }
        }
        start = end + 1;
        // Blank and damaged lines are consumed too, so they are never revisited.
        chunk.consumed = start;
    }
    return chunk;
}
