/*
 * Writes project categories as a JSON array of objects with color, id and name, keys in
 * alphabetical order, and decodes such an array back, failing at the first entry that is not an
 * object holding all three as valid members.
 */
#include "files/categoryjson.h"

void writeCategories(JsonWriter &writer, const QList<ProjectCategory> &categories)
{
    writer.beginArray();
    for (const ProjectCategory &category : categories) {
        writer.beginObject();
        writer.key("color");
        writer.value(category.color.rawValue);
        writer.key("id");
        writer.value(uuidText(category.id));
        writer.key("name");
        writer.value(category.name);
        writer.endObject();
    }
    writer.endArray();
}

bool decodeCategories(JsonDecoder &decoder, JsonDecoder::Element element, QList<ProjectCategory> &out)
{
    JsonDecoder::Array array;
    if (!decoder.array(element, array))
        return false;
    out.clear();
    // The decoder is charged for the whole list before it is reserved; a refused charge fails with
    // out already cleared.
    if (!decoder.spend(qint64(array.size()) * qint64(sizeof(ProjectCategory))))
        return false;
    out.reserve(qsizetype(array.size()));
    qsizetype index = 0;
    for (const JsonDecoder::Element item : array) {
        ProjectCategory category;
        JsonDecoder::Object object;
        if (!decoder.object(item, object) || !decoder.stringMember(object, "color", category.color.rawValue)
            || !decoder.uuidMember(object, "id", category.id)
            || !decoder.stringMember(object, "name", category.name))
            return decoder.atIndex(index);
        out.append(std::move(category));
        ++index;
    }
    return true;
}
