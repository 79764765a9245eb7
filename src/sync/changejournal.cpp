/*
 * Keeps an append-only journal of field changes as numbered segment files, one checksummed record
 * per line, and replays those records onto a SyncedState. Each record carries a sequence number.
 * read() walks the segments in number order and stops at the first line that is too long,
 * unfinished, unreadable or out of sequence, and reports where it stopped. applyFieldChanges()
 * turns paths such as project/<id>/name into edits of projects, categories and settings, and
 * applies positions once per record through IdIndex. A journal appends to a fresh segment each
 * run; rotate(), prepareSegmentAfter() and discardThrough() let segments up to a number be removed
 * while later appends go to newer ones.
 */
#include "sync/changejournal.h"

#include "model/daykeys.h"
#include "model/trevalindocument.h"
#include "sync/compactjson.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// Table-driven checksum of a record's JSON bytes. The 256-entry table is built once on the first
// call, so each byte then costs one lookup. The running value starts with all bits set and is
// inverted at the end.
quint32 crc32(QByteArrayView bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> values {};
        for (quint32 index = 0; index < 256; ++index) {
            quint32 value = index;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
            values[index] = value;
        }
        return values;
    }();
    quint32 crc = 0xFFFFFFFFu;
    // The low byte of the running value, mixed with the input byte, picks the table entry; the
    // rest of the value shifts down eight bits.
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Segment names are exactly ten zero-padded digits plus the suffix, so every valid name has the
// same length and segmentNumber() can reject others by length first.
constexpr int segmentDigits = 10;
const QString segmentSuffix = u".jsonl"_s;
// Subfolder of the journal folder that archiveDamage() moves damaged segments into.
const QString damagedFolder = u"Damaged"_s;

// Number of a segment file name, or nothing for any other name. "0000000007.jsonl" gives 7, while
// "0000000000.jsonl" and "7.jsonl" are rejected.
std::optional<qint64> segmentNumber(const QString &name)
{
    if (name.size() != segmentDigits + segmentSuffix.size() || !name.endsWith(segmentSuffix))
        return std::nullopt;
    bool ok = false;
    const qint64 number = name.left(segmentDigits).toLongLong(&ok);
    // toLongLong() can accept text that is not all digits, such as a sign, so each of the ten
    // characters must also be a digit. Zero is never a segment number, which lets archiveDamage()
    // treat 0 as no damage.
    if (!ok || number < 1
        || !std::all_of(name.cbegin(), name.cbegin() + segmentDigits, [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    return number;
}

// An id as a hash key: Qt's own hash of a QUuid folds its words together by
// exclusive or, so ids a journal line chooses can all fall on one bucket.
struct IdKey
{
    QUuid id;
    friend bool operator==(const IdKey &, const IdKey &) = default;
    friend size_t qHash(const IdKey &key, size_t seed) { return qHashBits(&key.id, sizeof key.id, seed); }
};
using Positions = QHash<IdKey, qint64>;

// Where in a list of items with ids each id is (its first place), kept
// between records so that a long journal replays in time that follows its
// length: rebuilt after a removal or a real reorder, extended on an append.
template <typename Item> class IdIndex
{
public:
    // Holds a reference to the list it indexes. The list must outlive the index, and any change to
    // the list's order or ids made outside this index must be followed by invalidate().
    explicit IdIndex(QList<Item> &items) : m_items(items) { }

    QList<Item> &items() { return m_items; }
    // Place of the first item with this id, or -1. When an earlier change made the map stale, the
    // whole map is rebuilt first.
    qsizetype find(const QUuid &id)
    {
        if (!m_valid)
            rebuild();
        return m_places.value(IdKey { id }, -1);
    }
    // Appends the item and returns its place. The map is extended only while it is valid, because
    // a stale map is rebuilt in full on the next lookup anyway.
    qsizetype append(Item item)
    {
        m_items.append(std::move(item));
        const qsizetype place = m_items.size() - 1;
        if (m_valid)
            note(m_items.at(place).id, place);
        return place;
    }
    // Every later item moves down one place, so the map is marked stale rather than patched.
    void removeAt(qsizetype place)
    {
        m_items.removeAt(place);
        m_valid = false;
    }
    void invalidate() { m_valid = false; }
    // Whether every item with a new position is already there, so the reorder
    // would keep the order as it is.
    bool inPlace(const Positions &positions)
    {
        if (!m_valid)
            rebuild();
        if (m_repeated)
            return false; // a hand-edited id twice: the reorder decides
        // An id that has a position but no item is ignored; only an item away from its position
        // forces a reorder. Example: [A, B, C] with {B: 1} is in place, but with {C: 0} it is not.
        for (auto position = positions.cbegin(); position != positions.cend(); ++position) {
            const qsizetype place = m_places.value(position.key(), -1);
            if (place >= 0 && place != position.value())
                return false;
        }
        return true;
    }

private:
    // Keeps the first place of a repeated id and flags the repeat, so find() returns the earliest
    // item and inPlace() leaves the decision to the full reorder.
    void note(const QUuid &id, qsizetype place)
    {
        if (m_places.contains(IdKey { id }))
            m_repeated = true;
        else
            m_places.insert(IdKey { id }, place);
    }
    // Rebuilds the map from scratch in one pass, clearing the repeat flag first so that it
    // reflects only the current list.
    void rebuild()
    {
        m_places.clear();
        m_places.reserve(m_items.size());
        m_repeated = false;
        for (qsizetype place = 0; place < m_items.size(); ++place)
            note(m_items.at(place).id, place);
        m_valid = true;
    }

    QList<Item> &m_items;
    // Maps each id to its first place; the map is meaningful only while m_valid is set.
    QHash<IdKey, qsizetype> m_places;
    // Starts false, so the first lookup builds the map lazily.
    bool m_valid = false;
    // Set when any id occurs more than once in the list; reset on each rebuild.
    bool m_repeated = false;
};

// The object "project/<id>" or "category/<id>" and the rest of the path.
struct FieldPath
{
    bool isProject = false;
    QUuid id;
    // Points into the field text given to splitPath(), so it must not outlive that string.
    QStringView rest;
};

// Splits "project/<id>/name" into isProject, the parsed id and "name". A path with another prefix,
// with no slash after the id, or with an id that uuidFromText() rejects gives nothing. The rest
// may itself contain slashes, as day fields do.
std::optional<FieldPath> splitPath(QStringView field)
{
    FieldPath path;
    QStringView tail;
    if (field.startsWith(u"project/"))
        path.isProject = true, tail = field.sliced(8);
    else if (field.startsWith(u"category/"))
        tail = field.sliced(9);
    else
        return std::nullopt;
    const qsizetype slash = tail.indexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    const std::optional<QUuid> id = uuidFromText(tail.first(slash));
    if (!id)
        return std::nullopt;
    path.id = *id;
    path.rest = tail.sliced(slash + 1);
    return path;
}

// Moves items to the positions given by id. It sorts on the new position, or on the current index
// for items without one. Example: [A, B, C] with {C: 0} gives keys A 0, B 1, C 0, and the stable
// sort yields [A, C, B].
template <typename Item> void reorder(IdIndex<Item> &places, const Positions &positions)
{
    // Every new position already held (an appended project, say): nothing moves.
    if (positions.isEmpty() || places.inPlace(positions))
        return;
    // A real reorder moves items, so the id map is stale from here on.
    places.invalidate();
    QList<Item> &items = places.items();
    // Items without a new position keep their index, which a save leaves
    // unchanged for them; ties keep the current order.
    QList<std::pair<qint64, qsizetype>> keys;
    keys.reserve(items.size());
    for (qsizetype index = 0; index < items.size(); ++index)
        keys.append({ positions.value(IdKey { items.at(index).id }, index), index });
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) {
        return a.first < b.first;
    });
    QList<Item> sorted;
    sorted.reserve(items.size());
    for (const auto &key : std::as_const(keys))
        sorted.append(items.at(key.second));
    // The list is replaced through the reference, so the caller's state sees the new order.
    items = std::move(sorted);
}

} // namespace

// Encodes one record as a line: eight lowercase hex digits of the JSON's checksum, a space, the
// JSON and a newline. A checksum of 0x1a2b is written "00001a2b", which decodeJournalRecord()
// reads back as hex.
QByteArray encodeJournalRecord(const JournalRecord &record)
{
    // The bytes a QJsonDocument would hold (members in key order), without
    // building one on the click.
    QByteArray json;
    // A rough size estimate so that most records need no reallocation; it is only a capacity hint.
    json.reserve(48 + 96 * record.changes.size());
    json.append(R"({"changes":[)");
    for (qsizetype index = 0; index < record.changes.size(); ++index) {
        const SyncFieldChange &change = record.changes.at(index);
        // A comma goes before every change except the first.
        json.append(index ? R"(,{"field":)" : R"({"field":)");
        appendCompactJsonString(json, change.field);
        json.append(R"(,"value":)");
        appendCompactJson(json, change.value);
        json.append('}');
    }
    json.append(R"(],"seq":)");
    json.append(QByteArray::number(record.sequence));
    json.append('}');
    // The checksum covers the JSON only, not the hex prefix or the newline.
    return QByteArray::number(crc32(json), 16).rightJustified(8, '0') + ' ' + json + '\n';
}

// Reverses encodeJournalRecord() for one line without its newline; any mismatch gives nothing
// rather than a partial record. The checksum is checked before parsing, so a torn or altered line
// is rejected without building any JSON.
std::optional<JournalRecord> decodeJournalRecord(QByteArrayView line)
{
    // The line needs at least the eight hex digits, the space and one byte of JSON.
    if (line.size() < 10 || line.at(8) != ' ')
        return std::nullopt;
    bool ok = false;
    // toUInt() with base 16 fails on text that is not hex, and the cleared ok flag then rejects
    // the line.
    const quint32 expected = line.first(8).toByteArray().toUInt(&ok, 16);
    const QByteArrayView json = line.sliced(9);
    if (!ok || crc32(json) != expected)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue sequence = object.value(u"seq"_s);
    // The sequence must be a whole number of at least 1, so 2.5 or 0 is rejected; so is a changes
    // member that is not an array.
    if (!sequence.isDouble() || sequence.toDouble() < 1 || sequence.toDouble() != double(sequence.toInteger())
        || !object.value(u"changes"_s).isArray())
        return std::nullopt;
    JournalRecord record { sequence.toInteger(), {} };
    for (const QJsonValue &value : object.value(u"changes"_s).toArray()) {
        // A change that is not an object becomes an empty object, so it fails the field check
        // below.
        const QJsonObject change = value.toObject();
        const QJsonValue field = change.value(u"field"_s);
        // Each change needs a non-empty string field and a value member; the value itself may be
        // anything, including null.
        if (!field.isString() || field.toString().isEmpty() || !change.contains(u"value"_s))
            return std::nullopt;
        record.changes.append({ field.toString(), change.value(u"value"_s) });
    }
    return record;
}

namespace {

// Applies one record's changes in order to the state that the two indexes wrap. Position changes
// are gathered and applied by reorder() at the end, so a record with many positions sorts each
// list at most once.
void applyRecord(IdIndex<TrackedProject> &projects, IdIndex<ProjectCategory> &categories, SyncedState &state,
    const QList<SyncFieldChange> &changes)
{
    Positions projectPositions;
    Positions categoryPositions;
    for (const SyncFieldChange &change : changes) {
        // A setting's key is everything after "setting/": "setting/theme" is stored under "theme".
        if (change.field.startsWith(u"setting/")) {
            state.settings.insert(change.field.mid(8), change.value);
            continue;
        }
        const std::optional<FieldPath> path = splitPath(change.field);
        if (!path)
            continue; // not a field this version writes
        if (path->isProject) {
            qsizetype index = projects.find(path->id);
            // A deletion removes the item only when the value is true, and never creates one; it
            // also drops any position this record gave the id earlier.
            if (path->rest == u"deleted") {
                if (index >= 0 && change.value.toBool())
                    projects.removeAt(index);
                projectPositions.remove(IdKey { path->id });
                continue;
            }
            // Any other change to an unknown id first creates the item with empty fields at the
            // end of the list, whatever the field turns out to be.
            if (index < 0)
                index = projects.append(TrackedProject { path->id, {}, std::nullopt, {} });
            // The index wraps state.projects, so the place found is an index into that list; the
            // reference is used only until the next change.
            TrackedProject &project = state.projects[index];
            if (path->rest == u"name") {
                project.name = change.value.toString();
            } else if (path->rest == u"category") {
                // A value that is not a string, such as null, or text that is not an id clears the
                // category.
                project.categoryID
                    = change.value.isString() ? uuidFromText(change.value.toString()) : std::nullopt;
            } else if (path->rest == u"position") {
                projectPositions.insert(IdKey { path->id }, change.value.toInteger());
            } else if (path->rest.startsWith(u"day/")) {
                const QStringView day = path->rest.sliced(4);
                const qsizetype slash = day.indexOf(u'/');
                if (slash < 0)
                    continue;
                const QString key = day.first(slash).toString();
                const QStringView what = day.sliced(slash + 1);
                DayEntry entry = project.entries.value(key);
                if (what == u"state")
                    entry.state.rawValue = change.value.toString();
                else if (what == u"note")
                    entry.comment = change.value.toString();
                else
                    continue;
                // An entry left with neither a state nor a note is removed rather than kept empty.
                if (entry.state.rawValue.isEmpty() && entry.comment.isEmpty())
                    project.entries.remove(key);
                else
                    project.entries.insert(key, entry);
            }
            continue;
        }
        // Category changes follow the same rules as project changes: deletion only on true, and
        // creation on any other field.
        qsizetype index = categories.find(path->id);
        if (path->rest == u"deleted") {
            if (index >= 0 && change.value.toBool())
                categories.removeAt(index);
            categoryPositions.remove(IdKey { path->id });
            continue;
        }
        if (index < 0)
            index = categories.append(ProjectCategory { path->id, {}, {} });
        ProjectCategory &category = state.categories[index];
        if (path->rest == u"name")
            category.name = change.value.toString();
        else if (path->rest == u"color")
            category.color.rawValue = change.value.toString();
        else if (path->rest == u"position")
            categoryPositions.insert(IdKey { path->id }, change.value.toInteger());
    }
    // Positions are applied after all of the record's changes, so an item created later in the
    // same record can still be placed.
    reorder(projects, projectPositions);
    reorder(categories, categoryPositions);
}

} // namespace

// Applies one list of changes as if it were a single record.
void applyFieldChanges(SyncedState &state, const QList<SyncFieldChange> &changes)
{
    IdIndex<TrackedProject> projects(state.projects);
    IdIndex<ProjectCategory> categories(state.categories);
    applyRecord(projects, categories, state, changes);
}

// Applies records in order and shares one pair of indexes across them, so the id maps are built
// once and rebuilt only after removals or real reorders.
void applyFieldChanges(SyncedState &state, const QList<JournalRecord> &records)
{
    IdIndex<TrackedProject> projects(state.projects);
    IdIndex<ProjectCategory> categories(state.categories);
    for (const JournalRecord &record : records)
        applyRecord(projects, categories, state, record.changes);
}

// Opens the journal folder inside the application folder, creating it when asked, and reads the
// existing records to learn where to continue. Damage found by read() does not fail the open: the
// next sequence follows the last readable record. An I/O failure at any step is returned as the
// error.
TrevalinResult<ChangeJournal> ChangeJournal::open(const QString &applicationFolder, bool create)
{
    TrevalinResult<ConfinedFolder> application = ConfinedFolder::open(applicationFolder, create);
    if (!application)
        return application.error();
    if (create) {
        const std::optional<TrevalinFileVersion> plainFile = application.value().fileVersion(folderName());
        if (!plainFile) {
            if (const TrevalinResult<void> made = application.value().createDirectory(folderName()); !made) {
                // Made by another process in the meantime is fine; the open below tells.
                Q_UNUSED(made);
            }
        }
    }
    TrevalinResult<ConfinedFolder> folder
        = ConfinedFolder::open(applicationFolder + u'/' + folderName(), false);
    if (!folder)
        return folder.error();
    ChangeJournal journal(std::move(folder).value());
    // Segment numbers come back sorted in ascending order, so last() is the highest.
    const TrevalinResult<QList<qint64>> existing = journal.segments();
    if (!existing)
        return existing.error();
    // This run appends to a segment of its own, after whatever is there.
    journal.m_segment = existing.value().isEmpty() ? 1 : existing.value().last() + 1;
    const TrevalinResult<JournalContents> contents = journal.read();
    if (!contents)
        return contents.error();
    if (!contents.value().records.isEmpty())
        journal.m_nextSequence = contents.value().records.last().sequence + 1;
    return journal;
}

// Ten-digit zero-padded name: 7 gives "0000000007.jsonl".
QString ChangeJournal::segmentName(qint64 segment)
{
    return QString::number(segment).rightJustified(segmentDigits, u'0') + segmentSuffix;
}

// Numbers of the segment files in the folder, in ascending order; folders and entries with other
// names are ignored.
TrevalinResult<QList<qint64>> ChangeJournal::segments() const
{
    const TrevalinResult<QList<ConfinedFolder::Entry>> entries = m_folder.entries();
    if (!entries)
        return entries.error();
    QList<qint64> numbers;
    for (const ConfinedFolder::Entry &entry : entries.value()) {
        if (const std::optional<qint64> number = segmentNumber(entry.name); number && !entry.isFolder)
            numbers.append(*number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Reads every segment in number order into one list of records. Damage does not make it fail: it
// stops at the first bad line and returns the records before it, with damagedSegment and
// damageReason set. lastSegment is the last segment read to its end. Only a listing or read
// failure returns an error.
TrevalinResult<JournalContents> ChangeJournal::read() const
{
    const TrevalinResult<QList<qint64>> numbers = segments();
    if (!numbers)
        return numbers.error();
    JournalContents contents;
    for (const qint64 segment : numbers.value()) {
        const TrevalinResult<QByteArray> bytes = m_folder.readFile(segmentName(segment));
        if (!bytes)
            return bytes.error();
        const QByteArray &text = bytes.value();
        qsizetype start = 0;
        while (start < text.size()) {
            const qsizetype end = text.indexOf('\n', start);
            const auto stop = [&](TrevalinError reason) {
                contents.damagedSegment = segment;
                contents.damageReason = reason;
            };
            // Checked before the line is decoded: no save writes one this long.
            if ((end < 0 ? text.size() : end) - start > lineLimit) {
                // The limit is reported in whole mebibytes, rounded down by integer division.
                stop(TrevalinError(u"error.journal.longRecord"_s,
                    { { u"byte"_s, QString::number(start) }, { u"file"_s, segmentName(segment) },
                        { u"limit"_s, QString::number(lineLimit / (1024 * 1024)) } }));
                return contents;
            }
            // A last line with no newline is taken as a write that did not finish.
            if (end < 0) {
                stop(TrevalinError(u"error.journal.unfinishedRecord"_s,
                    { { u"byte"_s, QString::number(start) }, { u"file"_s, segmentName(segment) } }));
                return contents;
            }
            std::optional<JournalRecord> record
                = decodeJournalRecord(QByteArrayView(text).sliced(start, end - start));
            if (!record) {
                stop(TrevalinError(u"error.journal.unreadableRecord"_s,
                    { { u"byte"_s, QString::number(start) }, { u"file"_s, segmentName(segment) } }));
                return contents;
            }
            // Sequence numbers must rise by one across all segments. The first record may start at
            // any number, because discardThrough() can remove earlier segments.
            if (!contents.records.isEmpty() && record->sequence != contents.records.last().sequence + 1) {
                stop(TrevalinError(u"error.journal.outOfSequence"_s,
                    { { u"record"_s, QString::number(record->sequence) },
                        { u"previous"_s, QString::number(contents.records.last().sequence) },
                        { u"file"_s, segmentName(segment) } }));
                return contents;
            }
            contents.records.append(std::move(*record));
            // Steps past the newline to the next line.
            start = end + 1;
        }
        // Only a segment read to its end is recorded here.
        contents.lastSegment = segment;
    }
    return contents;
}

// Moves the damaged segment and every later one into the Damaged subfolder, named with `stamp`:
// segment 3 with stamp S becomes "Damaged/0000000003-S.jsonl". Returns the full path of the first
// file moved, or an empty string when there is no damage. A failed move stops at once and leaves
// that segment and later ones in place.
TrevalinResult<QString> ChangeJournal::archiveDamage(const JournalContents &contents, const QString &stamp)
{
    if (contents.damagedSegment == 0)
        return QString();
    const TrevalinResult<QList<qint64>> numbers = segments();
    if (!numbers)
        return numbers.error();
    QString first;
    for (const qint64 segment : numbers.value()) {
        if (segment < contents.damagedSegment)
            continue;
        const QString target = damagedFolder + u'/' + segmentName(segment).chopped(segmentSuffix.size())
            + u'-' + stamp + segmentSuffix;
        if (!m_folder.fileVersion(damagedFolder)) {
            const TrevalinResult<void> made = m_folder.createDirectory(damagedFolder);
            Q_UNUSED(made); // the move below reports a folder that is not there
        }
        if (const TrevalinResult<void> moved = m_folder.moveFile(segmentName(segment), target); !moved)
            return moved.error();
        if (first.isEmpty())
            first = path() + u'/' + target;
    }
    // Appends after archiving continue from the last readable record, so the journal stays in
    // sequence when it is read again.
    if (!contents.records.isEmpty())
        m_nextSequence = contents.records.last().sequence + 1;
    return first;
}

// Writes one record at the next sequence number to the current segment. The number advances only
// after the write succeeds, so after a failure the next attempt reuses it.
TrevalinResult<void> ChangeJournal::append(const QList<SyncFieldChange> &changes)
{
    const QByteArray line = encodeJournalRecord(JournalRecord { m_nextSequence, changes });
    // This is the same bound that read() applies, measured without the newline, so a record
    // written here is never refused later as too long.
    if (line.size() - 1 > lineLimit)
        return TrevalinError(u"error.journal.recordTooLong"_s,
            { { u"limit"_s, QString::number(lineLimit / (1024 * 1024)) } });
    // A segment the rewrite's thread is still preparing may already be there,
    // its name not yet flushed: then the record flushes the folder itself.
    const bool nameOnDisk = std::max(m_flushedSegment, m_preparedSegment->load()) >= m_segment;
    if (const TrevalinResult<void> appended
        = m_folder.appendToFile(segmentName(m_segment), line, !nameOnDisk);
        !appended)
        return appended;
    // The segment now holds a record, so later appends to it pass false for the folder flag.
    m_flushedSegment = m_segment;
    m_segmentUsed = true;
    ++m_nextSequence;
    return {};
}

// Ends the current segment for later appends and returns the highest segment whose records are all
// written. With records in segment 5 it returns 5 and moves on to 6; with none it returns 4 and
// keeps writing to 5, so no empty segment is skipped.
qint64 ChangeJournal::rotate()
{
    const qint64 covered = m_segmentUsed ? m_segment : m_segment - 1;
    if (m_segmentUsed) {
        ++m_segment;
        m_segmentUsed = false;
    }
    return covered;
}

// Removes the segments numbered up to and including `segment`, in ascending order. The first
// failure stops it and is returned, leaving that segment and later ones in place.
TrevalinResult<void> ChangeJournal::discardThrough(qint64 segment)
{
    const TrevalinResult<QList<qint64>> numbers = segments();
    if (!numbers)
        return numbers.error();
    for (const qint64 number : numbers.value()) {
        // The list is sorted, so the first larger number ends the loop.
        if (number > segment)
            break;
        if (const TrevalinResult<void> removed = m_folder.removeFile(segmentName(number)); !removed)
            return removed;
    }
    return {};
}

// Creates the segment after `covered` as an empty file, so its name exists before appends reach
// it.
TrevalinResult<void> ChangeJournal::prepareSegmentAfter(qint64 covered)
{
    const TrevalinResult<void> prepared = m_folder.appendToFile(segmentName(covered + 1), QByteArray());
    // The number is published only after the call has succeeded, so append() never counts a
    // segment as prepared while its creation is still under way or has failed.
    if (prepared)
        m_preparedSegment->store(covered + 1);
    return prepared;
}
