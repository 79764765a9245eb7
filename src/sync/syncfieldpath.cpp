/*
 * Builds and reads the slash-separated names that identify one synced field: a project or category
 * field, a project's day state or note, or a setting. SyncFieldPath::text() and the *FieldPath
 * helpers compose the names. parseSyncFieldPath sorts any incoming text into known, unknown or
 * malformed. The remaining helpers pick the object, the day or the kind out of a name without
 * parsing it fully. Composing and parsing use the same leaf words, so a composed known path parses
 * back as known.
 */
#include "sync/syncfieldpath.h"

#include "model/daykeys.h"
#include "model/trevalindocument.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using Leaf = SyncFieldPath::Leaf;
using Status = ParsedSyncFieldPath::Status;

// Setting paths carry their key instead of a leaf word, so Leaf::setting gets an empty name.
QString leafName(Leaf leaf)
{
    switch (leaf) {
    case Leaf::name:
        return u"name"_s;
    case Leaf::category:
        return u"category"_s;
    case Leaf::position:
        return u"position"_s;
    case Leaf::deleted:
        return u"deleted"_s;
    case Leaf::dayState:
        return u"state"_s;
    case Leaf::dayNote:
        return u"note"_s;
    case Leaf::color:
        return u"color"_s;
    case Leaf::setting:
        break;
    }
    return {};
}

// What a newer version might add: plain words, never anything that reads as a path trick.
bool isPlainSegment(QStringView segment)
{
    // Accepts 1 to 64 characters from letters, digits, '-', '_' and '.'. Slashes, spaces and other
    // characters make the segment fail.
    if (segment.isEmpty() || segment.size() > 64)
        return false;
    for (const QChar c : segment) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
                || u == '_' || u == '.'))
            return false;
    }
    // "." and ".." pass the character check, so they are refused separately.
    return segment != u"." && segment != u"..";
}

ParsedSyncFieldPath result(Status status, SyncFieldPath path = {})
{
    return ParsedSyncFieldPath { status, std::move(path) };
}

} // namespace

QString SyncFieldPath::object() const
{
    // The setting kind has no object part and gives an empty string.
    switch (kind) {
    case Kind::project:
        return u"project/"_s + uuidText(id);
    case Kind::category:
        return u"category/"_s + uuidText(id);
    case Kind::setting:
        break;
    }
    return {};
}

QString SyncFieldPath::text() const
{
    if (kind == Kind::setting)
        return settingFieldPath(setting);
    // Day leaves put "/day/<day>" between the object and the leaf, for example
    // "project/<id>/day/<day>/note".
    if (leaf == Leaf::dayState || leaf == Leaf::dayNote)
        return object() + u"/day/"_s + day + u'/' + leafName(leaf);
    return object() + u'/' + leafName(leaf);
}

ParsedSyncFieldPath parseSyncFieldPath(QStringView text, bool (*knownSetting)(QStringView key))
{
    // Any empty part fails here. That covers a leading, trailing or doubled slash and the empty
    // text.
    const QList<QStringView> parts = text.split(u'/');
    for (const QStringView part : parts) {
        if (part.isEmpty())
            return result(Status::malformed);
    }
    const QStringView root = parts.first();
    // Only "setting/<key>" with exactly one plain key is accepted. The caller's knownSetting
    // decides between known and unknown.
    if (root == u"setting") {
        if (parts.size() != 2 || !isPlainSegment(parts.at(1)))
            return result(Status::malformed);
        SyncFieldPath path;
        path.setting = parts.at(1).toString();
        return result(knownSetting(parts.at(1)) ? Status::known : Status::unknown, std::move(path));
    }
    const bool project = root == u"project";
    // An unfamiliar root is tolerated as unknown as long as every part is plain. This lets a newer
    // writer's fields be skipped instead of refused.
    if (!project && root != u"category") {
        for (const QStringView part : parts) {
            if (!isPlainSegment(part))
                return result(Status::malformed);
        }
        return result(Status::unknown);
    }
    if (parts.size() < 3)
        return result(Status::malformed);
    const std::optional<QUuid> id = uuidFromText(parts.at(1));
    // An id that does not parse, or the null id, makes the whole path malformed.
    if (!id || id->isNull())
        return result(Status::malformed);
    SyncFieldPath path;
    path.kind = project ? SyncFieldPath::Kind::project : SyncFieldPath::Kind::category;
    path.id = *id;
    const QStringView leaf = parts.at(2);
    // Day paths must have exactly five parts and a valid day key. An unrecognised but plain fifth
    // part counts as unknown.
    if (project && leaf == u"day") {
        if (parts.size() != 5 || !parseDayKeyDate(parts.at(3)))
            return result(Status::malformed);
        path.day = parts.at(3).toString();
        if (parts.at(4) == u"state")
            path.leaf = Leaf::dayState;
        else if (parts.at(4) == u"note")
            path.leaf = Leaf::dayNote;
        else
            return result(isPlainSegment(parts.at(4)) ? Status::unknown : Status::malformed);
        return result(Status::known, std::move(path));
    }
    // Deeper or unrecognised plain parts stay unknown. For example, "project/<id>/name/extra" is
    // unknown, while a part containing a space is malformed.
    for (const QStringView part : parts.sliced(2)) {
        if (!isPlainSegment(part))
            return result(Status::malformed);
    }
    if (parts.size() != 3)
        return result(Status::unknown);
    if (leaf == u"name")
        path.leaf = Leaf::name;
    else if (leaf == u"position")
        path.leaf = Leaf::position;
    else if (leaf == u"deleted")
        path.leaf = Leaf::deleted;
    else if (project && leaf == u"category")
        path.leaf = Leaf::category;
    else if (!project && leaf == u"color")
        path.leaf = Leaf::color;
    else
        return result(Status::unknown);
    return result(Status::known, std::move(path));
}

QString objectFieldPath(QStringView object, SyncFieldPath::Leaf leaf)
{
    const QString name = leafName(leaf);
    QString path;
    path.reserve(object.size() + 1 + name.size());
    path.append(object).append(u'/').append(name);
    return path;
}

QString objectDayFieldPath(QStringView object, QStringView day, SyncFieldPath::Leaf leaf)
{
    const QString name = leafName(leaf);
    QString path;
    // The 6 counts the five characters of "/day/" plus the slash before the leaf name.
    path.reserve(object.size() + 6 + day.size() + name.size());
    path.append(object).append(u"/day/").append(day).append(u'/').append(name);
    return path;
}

QString projectObjectPath(const QUuid &project)
{
    return u"project/"_s + uuidText(project);
}

QString categoryObjectPath(const QUuid &category)
{
    return u"category/"_s + uuidText(category);
}

QString projectFieldPath(const QUuid &project, SyncFieldPath::Leaf leaf)
{
    return objectFieldPath(projectObjectPath(project), leaf);
}

QString dayFieldPath(const QUuid &project, const QString &day, SyncFieldPath::Leaf leaf)
{
    return objectDayFieldPath(projectObjectPath(project), day, leaf);
}

QString categoryFieldPath(const QUuid &category, SyncFieldPath::Leaf leaf)
{
    return objectFieldPath(categoryObjectPath(category), leaf);
}

QString syncObjectOf(const QString &path)
{
    if (!path.startsWith(u"project/"_s) && !path.startsWith(u"category/"_s))
        return {};
    // Keeps the text up to the second slash, so "project/<id>/name" gives "project/<id>". Text
    // with no second slash gives an empty string.
    const qsizetype first = path.indexOf(u'/');
    const qsizetype second = path.indexOf(u'/', first + 1);
    return second < 0 ? QString() : path.left(second);
}

QStringView syncDayOf(QStringView path, QStringView object)
{
    const QStringView dayPart = u"/day/";
    if (object.isEmpty() || !path.startsWith(object) || !path.sliced(object.size()).startsWith(dayPart))
        return {};
    const qsizetype start = object.size() + dayPart.size();
    // When no slash follows the day, indexOf returns -1, so end is not greater than start and the
    // result is empty. An empty day segment is also empty.
    const qsizetype end = path.indexOf(u'/', start);
    return end > start ? path.sliced(start, end - start) : QStringView();
}

bool isDeletionPath(QStringView path, QStringView object)
{
    // The 8 is the length of "/deleted". Matching on the total size means only the object's own
    // deletion field matches, not a deeper path ending the same way.
    return !object.isEmpty() && path.size() == object.size() + 8 && path.startsWith(object)
        && path.endsWith(u"/deleted");
}

bool isSettingPath(QStringView path)
{
    return path.startsWith(u"setting/");
}

QString settingFieldPath(const QString &key)
{
    return u"setting/"_s + key;
}
