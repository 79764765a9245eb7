/*
 * Checks each record read from another computer's log before it is applied, in this order: the
 * stamps must lie in range, the field must parse as a path this version knows, and the value must
 * fit that path's leaf. checkPeerRecord runs these steps. For an accepted record it rewrites the
 * field to the parsed path's text, and a category id to its uuidText form. A stamp too far ahead
 * is tested only after every other check, so a deferred record is already valid and canonical.
 * Unknown paths, and setting values of a known compound shape that do not read, are marked unknown
 * rather than refused.
 */
#include "sync/peerrecordcheck.h"

#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"
#include "sync/syncfieldpath.h"
#include "sync/syncfields.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

using Kind = PeerRecordVerdict::Kind;
using Leaf = SyncFieldPath::Leaf;

PeerRecordVerdict refused(QString reason)
{
    return PeerRecordVerdict { Kind::refused, std::move(reason) };
}

const QJsonObject &sharedDefaults()
{
    return defaultSyncedSettings();
}

bool isValidText(const QString &text, qsizetype limit)
{
    // The limit counts UTF-16 code units, not characters, and a lone surrogate fails even in a
    // short text.
    return text.size() <= limit && QStringView(text).isValidUtf16();
}

// Every string inside a JSON value, keys included, is whole UTF-16.
bool holdsValidText(const QJsonValue &value)
{
    if (value.isString())
        return QStringView(value.toString()).isValidUtf16();
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue &item) {
            return holdsValidText(item);
        });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!QStringView(it.key()).isValidUtf16() || !holdsValidText(it.value()))
                return false;
        }
    }
    // Numbers, booleans and null hold no text, so they pass.
    return true;
}

bool isWholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // Only a finite double with no fractional part and a magnitude below 2^53 passes: 3.0 passes,
    // while 3.5 and 1e300 fail.
    return std::isfinite(number) && number == std::trunc(number)
        && std::abs(number) < double(PeerRecordLimits::wallLimit);
}

// A setting is taken only when the configuration reads it and writes it back the
// same: a value it would repair is a change this computer would have to answer.
bool settingDecodes(const QString &key, const QJsonValue &value)
{
    // The value is tried on top of the default configuration, with no categories or projects, so
    // this computer's own settings play no part in the verdict.
    const TrevalinConfig base = defaultConfiguration(QString());
    const TrevalinResult<TrevalinConfig> taken
        = configurationWith(base, SyncedState { {}, {}, QJsonObject { { key, value } } });
    // Fails both when the configuration rejects the value and when it reads the value but renders
    // it back differently.
    return taken && syncedSettingsOf(taken.value()).value(key) == value;
}

bool stampInRange(const HlcStamp &stamp)
{
    // Refused when the wall time or counter is negative or at its limit, when the computer name is
    // over 64 code units or not valid UTF-16, or when it holds a slash.
    return stamp.wallMs >= 0 && stamp.wallMs < PeerRecordLimits::wallLimit && stamp.counter >= 0
        && stamp.counter < PeerRecordLimits::counterLimit && isValidText(stamp.computer, 64)
        && !stamp.computer.contains(u'/');
}

PeerRecordVerdict checkValue(SyncRecord &record, const SyncFieldPath &path)
{
    const QJsonValue &value = record.value;
    switch (path.leaf) {
    case Leaf::name:
    case Leaf::dayNote:
        if (!value.isString())
            return refused(u"the value is not a text"_s);
        if (!isValidText(value.toString(), PeerRecordLimits::textLength))
            return refused(u"the text is too long or not valid Unicode"_s);
        break;
    case Leaf::dayState:
    case Leaf::color:
        if (!value.isString() || !isValidText(value.toString(), PeerRecordLimits::wordLength))
            return refused(u"the value is not a short text"_s);
        break;
    case Leaf::position:
        if (!isWholeNumber(value))
            return refused(u"the position is not a whole number"_s);
        break;
    case Leaf::deleted:
        if (!value.isBool())
            return refused(u"the value is not true or false"_s);
        break;
    case Leaf::category:
        // A null category is taken as it is. A text must parse as a uuid and is then rewritten by
        // uuidText, so the same id written in another case compares equal afterwards.
        if (value.isNull())
            break;
        if (const std::optional<QUuid> id = value.isString() ? uuidFromText(value.toString()) : std::nullopt)
            record.value = uuidText(*id);
        else
            return refused(u"the category is not an id"_s);
        break;
    case Leaf::setting:
        if (!holdsValidText(value))
            return refused(u"the setting holds text that is not valid Unicode"_s);
        if (!settingDecodes(path.setting, value)) {
            // A value of the known shape that does not read here may be a newer version's form.
            const QJsonValue known = sharedDefaults().value(path.setting);
            // Only an object or array of the same JSON type as this key's default counts as a
            // possible newer form. A scalar, or a value of another type, that fails to read is
            // refused.
            if ((value.isObject() || value.isArray()) && value.type() == known.type())
                return PeerRecordVerdict { Kind::unknown, {} };
            return refused(u"the setting's value does not read"_s);
        }
        break;
    }
    return PeerRecordVerdict { Kind::accepted, {} };
}

} // namespace

bool isSharedSettingKey(QStringView key)
{
    return sharedDefaults().contains(key);
}

PeerRecordVerdict checkPeerRecord(SyncRecord &record, qint64 nowMs)
{
    // Both the record's own stamp and, when it is set, the stamp it replaces must be in range.
    if (!stampInRange(record.stamp) || (!record.replaces.isNull() && !stampInRange(record.replaces)))
        return refused(u"the time stamp is out of range"_s);
    if (!QStringView(record.field).isValidUtf16())
        return refused(u"the field is not valid Unicode"_s);
    // The callback tells the parser which setting keys this version shares between computers.
    const ParsedSyncFieldPath parsed = parseSyncFieldPath(record.field, [](QStringView key) {
        return isSharedSettingKey(key);
    });
    if (parsed.status == ParsedSyncFieldPath::Status::malformed)
        return refused(u"the field is not one Trevalin writes"_s);
    if (parsed.status == ParsedSyncFieldPath::Status::unknown)
        return PeerRecordVerdict { Kind::unknown, {} };
    PeerRecordVerdict verdict = checkValue(record, parsed.path);
    if (verdict.kind != Kind::accepted)
        return verdict;
    // The field is replaced by the canonical path text only after the value has passed, so a
    // refused or unknown record keeps its field exactly as read.
    record.field = parsed.path.text();
    // Checked last, so a deferred record is already complete and canonical. With nowMs at 0, a
    // stamp at 86,400,000 ms is still accepted, while one at 86,400,001 ms waits.
    if (record.stamp.wallMs > nowMs + PeerRecordLimits::futureToleranceMs)
        return PeerRecordVerdict { Kind::deferred, {} };
    return verdict;
}
