/*
 * Turns a TrevalinConfig into the configuration file and reads it back. Rendering writes a
 * readable summary (day marks, calendar, storage) into one ByteSink and then the whole
 * configuration as JSON, through a JsonWriter on the same sink, between the block markers. Parsing
 * checks UTF-8, cuts out the block, parses it with a JsonDecoder and walks the tree with the
 * decode helpers below; on failure each helper returns through decoder.at or atIndex with the
 * member name or index it was reading. The summary is never read back, so only the JSON decides
 * what a parse returns.
 */
#include "files/configurationmarkdowncodec.h"

#include "copy/trevalincopycatalog.h"
#include "files/bytesink.h"
#include "files/categoryjson.h"
#include "files/datamarkdowncodec.h"
#include "files/jsondecoder.h"
#include "files/jsonwriter.h"
#include "files/markdowntext.h"
#include "files/utf8text.h"

#include <charconv>

namespace {

void appendNumber(ByteSink &sink, qint64 number)
{
    char digits[24];
    // std::to_chars writes decimal digits with no allocation or locale; 24 bytes hold the longest
    // qint64, which is 20 characters with its minus sign.
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    sink.append(std::string_view(digits, std::size_t(result.ptr - digits)));
}

// Gives lines such as "- Weekdays: " followed by the representation name, a comma and the colour;
// only the colour passes through appendMarkdownText.
void appendStyleLine(ByteSink &sink, std::string_view label, const TrevalinDayStyle &style)
{
    sink.append(label);
    sink.appendUtf8(representationName(style.representation));
    sink.append(", ");
    appendMarkdownText(sink, style.colorHex);
    sink.append('\n');
}

void writeDayStyle(JsonWriter &writer, const TrevalinDayStyle &style)
{
    writer.beginObject();
    writer.key("colorHex");
    writer.value(style.colorHex);
    writer.key("representation");
    writer.value(representationName(style.representation));
    writer.endObject();
}

// Keys are written in alphabetical order at every level, while the decoder looks members up by
// name, so reordering them here does not affect reading. The optional members onboardingCompleted,
// styleRevision and fillColorHex are left out when unset, and the decoder reads an absent one as
// unset rather than as false or 0.
void writeConfigurationJson(JsonWriter &writer, const TrevalinConfig &config)
{
    const TrevalinCalendarConfig &calendar = config.calendar;
    writer.beginObject();

    writer.key("calendar");
    writer.beginObject();
    writer.key("futureDays");
    writer.value(calendar.futureDays);
    writer.key("holidayDates");
    writer.beginArray();
    for (const QString &day : calendar.holidayDates)
        writer.value(day);
    writer.endArray();
    writer.key("holidayStyle");
    writeDayStyle(writer, calendar.holidayStyle);
    writer.key("pastDays");
    writer.value(calendar.pastDays);
    writer.key("visibleWeekdays");
    writer.beginArray();
    for (const qint64 weekday : calendar.visibleWeekdays)
        writer.value(weekday);
    writer.endArray();
    writer.key("weekdayStyle");
    writeDayStyle(writer, calendar.weekdayStyle);
    writer.key("weekendStyle");
    writeDayStyle(writer, calendar.weekendStyle);
    writer.endObject();

    writer.key("categories");
    writeCategories(writer, config.categories);

    writer.key("colors");
    writer.beginObject();
    writer.key("blank");
    writer.value(config.colors.blank);
    writer.key("note");
    writer.value(config.colors.note);
    writer.key("selection");
    writer.value(config.colors.selection);
    writer.key("today");
    writer.value(config.colors.today);
    writer.key("waiting");
    writer.value(config.colors.waiting);
    writer.endObject();

    // Leaving the key out, rather than writing false, keeps an unset value unset after a round
    // trip.
    if (config.onboardingCompleted) {
        writer.key("onboardingCompleted");
        writer.value(*config.onboardingCompleted);
    }

    writer.key("statuses");
    writer.beginArray();
    for (const TrevalinStatusDefinition &status : config.statuses) {
        writer.beginObject();
        writer.key("colorHex");
        writer.value(status.colorHex);
        if (status.fillColorHex) {
            writer.key("fillColorHex");
            writer.value(*status.fillColorHex);
        }
        writer.key("id");
        writer.value(status.id);
        writer.key("meaning");
        writer.value(statusMeaningName(status.meaning));
        writer.key("name");
        writer.value(status.name);
        writer.key("symbol");
        writer.value(status.symbol);
        writer.key("symbolSource");
        writer.value(symbolSourceName(status.symbolSource));
        writer.endObject();
    }
    writer.endArray();

    writer.key("storage");
    writer.beginObject();
    writer.key("dataFilePath");
    writer.value(config.storage.dataFilePath);
    writer.endObject();

    if (config.styleRevision) {
        writer.key("styleRevision");
        writer.value(*config.styleRevision);
    }

    writer.endObject();
}

// A missing key returns false without calling at(key); a member that is present but malformed is
// tagged with key.
bool decodeDayStyle(JsonDecoder &decoder, JsonDecoder::Object parent, std::string_view key,
    TrevalinDayStyle &style)
{
    JsonDecoder::Element element;
    JsonDecoder::Object object;
    QString representation;
    if (!decoder.member(parent, key, element))
        return false;
    if (!decoder.object(element, object) || !decoder.stringMember(object, "colorHex", style.colorHex)
        || !decoder.stringMember(object, "representation", representation))
        return decoder.at(key);
    const std::optional<DayRepresentation> value = representationFromName(representation);
    // The chain only reaches every call because fail and at return false; a representation text
    // with no known name is reported with the text itself as its value.
    if (!value)
        return decoder.fail(TrevalinError(QStringLiteral("error.json.badDayRepresentation"),
                   { { QStringLiteral("value"), representation } }))
            || decoder.at("representation") || decoder.at(key);
    style.representation = *value;
    return true;
}

// Reads pastDays, futureDays, the weekdays, the three day styles and the holiday dates in that
// order; the first failure stops and returns false, leaving the caller to add "calendar".
bool decodeCalendar(JsonDecoder &decoder, JsonDecoder::Element element, TrevalinCalendarConfig &calendar)
{
    JsonDecoder::Object object;
    if (!decoder.object(element, object) || !decoder.integerMember(object, "pastDays", calendar.pastDays)
        || !decoder.integerMember(object, "futureDays", calendar.futureDays))
        return false;

    JsonDecoder::Element weekdaysElement;
    JsonDecoder::Array weekdays;
    if (!decoder.member(object, "visibleWeekdays", weekdaysElement))
        return false;
    if (!decoder.array(weekdaysElement, weekdays))
        return decoder.at("visibleWeekdays");
    // Cleared before filling, so decoding into a calendar that already holds weekdays replaces
    // them instead of merging.
    calendar.visibleWeekdays.clear();
    qsizetype index = 0;
    for (const JsonDecoder::Element item : weekdays) {
        qint64 weekday = 0;
        if (!decoder.integer(item, weekday))
            return decoder.atIndex(index) || decoder.at("visibleWeekdays");
        calendar.visibleWeekdays.insert(weekday); // duplicates collapse
        ++index;
    }

    if (!decodeDayStyle(decoder, object, "weekdayStyle", calendar.weekdayStyle)
        || !decodeDayStyle(decoder, object, "weekendStyle", calendar.weekendStyle)
        || !decodeDayStyle(decoder, object, "holidayStyle", calendar.holidayStyle))
        return false;

    JsonDecoder::Element holidaysElement;
    JsonDecoder::Array holidays;
    if (!decoder.member(object, "holidayDates", holidaysElement))
        return false;
    if (!decoder.array(holidaysElement, holidays))
        return decoder.at("holidayDates");
    calendar.holidayDates.clear();
    // Charged before the list is reserved, sized by the array length, so an oversized array fails
    // before any day is copied.
    if (!decoder.spend(qint64(holidays.size()) * qint64(sizeof(QString))))
        return decoder.at("holidayDates");
    calendar.holidayDates.reserve(qsizetype(holidays.size()));
    index = 0;
    for (const JsonDecoder::Element item : holidays) {
        QString day;
        if (!decoder.string(item, day))
            return decoder.atIndex(index) || decoder.at("holidayDates");
        calendar.holidayDates.append(day);
        ++index;
    }
    return true;
}

// Reads the required members in the order id, name, meaning, symbolSource, symbol, colorHex; the
// first one missing or not a string ends the decode. Only the symbol source name is checked
// against known names here, and fillColorHex is optional.
bool decodeStatus(JsonDecoder &decoder, JsonDecoder::Element element, TrevalinStatusDefinition &status)
{
    JsonDecoder::Object object;
    QString meaning;
    QString symbolSource;
    if (!decoder.object(element, object) || !decoder.stringMember(object, "id", status.id)
        || !decoder.stringMember(object, "name", status.name)
        || !decoder.stringMember(object, "meaning", meaning)
        || !decoder.stringMember(object, "symbolSource", symbolSource)
        || !decoder.stringMember(object, "symbol", status.symbol)
        || !decoder.stringMember(object, "colorHex", status.colorHex))
        return false;
    // The meaning is read tolerantly ("custom" and unknown texts: dayOnly);
    // the symbol source is not.
    status.meaning = statusMeaningFromName(meaning);
    const std::optional<StatusSymbolSource> source = symbolSourceFromName(symbolSource);
    if (!source)
        return decoder.fail(TrevalinError(QStringLiteral("error.json.badSymbolSource"),
                   { { QStringLiteral("value"), symbolSource } }))
            || decoder.at("symbolSource");
    status.symbolSource = *source;

    JsonDecoder::Element fill;
    bool hasFill = false;
    // Only hasFill is consulted; when fillColorHex is absent, status.fillColorHex keeps whatever
    // the caller's struct held.
    decoder.optionalMember(object, "fillColorHex", fill, hasFill);
    if (hasFill) {
        QString fillColor;
        if (!decoder.string(fill, fillColor))
            return decoder.at("fillColorHex");
        status.fillColorHex = fillColor;
    }
    return true;
}

// All five required top-level members are looked up before any is decoded, so a missing one fails
// before config changes. The parts are then decoded in the order statuses, colors, calendar,
// storage, categories, and a later failure leaves the earlier parts already written into config.
bool decodeConfiguration(JsonDecoder &decoder, JsonDecoder::Element root, TrevalinConfig &config)
{
    JsonDecoder::Object object;
    JsonDecoder::Element statuses;
    JsonDecoder::Element colors;
    JsonDecoder::Element calendar;
    JsonDecoder::Element storage;
    JsonDecoder::Element categories;
    if (!decoder.object(root, object) || !decoder.member(object, "statuses", statuses)
        || !decoder.member(object, "colors", colors) || !decoder.member(object, "calendar", calendar)
        || !decoder.member(object, "storage", storage) || !decoder.member(object, "categories", categories))
        return false;

    JsonDecoder::Array statusArray;
    if (!decoder.array(statuses, statusArray))
        return decoder.at("statuses");
    // Charged for the whole status array before reserving, the same as categories and holiday
    // dates.
    if (!decoder.spend(qint64(statusArray.size()) * qint64(sizeof(TrevalinStatusDefinition))))
        return decoder.at("statuses");
    config.statuses.reserve(qsizetype(statusArray.size()));
    qsizetype index = 0;
    for (const JsonDecoder::Element item : statusArray) {
        TrevalinStatusDefinition status;
        if (!decodeStatus(decoder, item, status))
            return decoder.atIndex(index) || decoder.at("statuses");
        config.statuses.append(std::move(status));
        ++index;
    }

    JsonDecoder::Object colorObject;
    if (!decoder.object(colors, colorObject)
        || !decoder.stringMember(colorObject, "blank", config.colors.blank)
        || !decoder.stringMember(colorObject, "waiting", config.colors.waiting)
        || !decoder.stringMember(colorObject, "selection", config.colors.selection)
        || !decoder.stringMember(colorObject, "today", config.colors.today)
        || !decoder.stringMember(colorObject, "note", config.colors.note))
        return decoder.at("colors");

    // decodeCalendar tags its own inner failures, and "calendar" is added on top of them here.
    if (!decodeCalendar(decoder, calendar, config.calendar))
        return decoder.at("calendar");

    JsonDecoder::Object storageObject;
    if (!decoder.object(storage, storageObject)
        || !decoder.stringMember(storageObject, "dataFilePath", config.storage.dataFilePath))
        return decoder.at("storage");

    if (!decodeCategories(decoder, categories, config.categories))
        return decoder.at("categories");

    // The element and flag are reused for both optional members; each is decoded only when its
    // flag is set.
    JsonDecoder::Element optional;
    bool present = false;
    decoder.optionalMember(object, "onboardingCompleted", optional, present);
    if (present) {
        bool completed = false;
        if (!decoder.boolean(optional, completed))
            return decoder.at("onboardingCompleted");
        config.onboardingCompleted = completed;
    }
    decoder.optionalMember(object, "styleRevision", optional, present);
    if (present) {
        qint64 revision = 0;
        if (!decoder.integer(optional, revision))
            return decoder.at("styleRevision");
        config.styleRevision = revision;
    }
    return true;
}

} // namespace

TrevalinResult<QByteArray> renderConfigurationMarkdown(const TrevalinConfig &config)
{
    const TrevalinCalendarConfig &calendar = config.calendar;
    // The first guess grows with the lists: 3 categories and 5 statuses start the sink at 8192 +
    // 480 + 1280 = 9952 bytes, and the sink doubles if the text runs past that.
    ByteSink sink(8192 + config.categories.size() * 160 + config.statuses.size() * 256);

    // One literal, appended as a single fixed-size copy, holds the heading, the note and the head
    // of the day marks table.
    sink.append(
        "# Trevalin Configuration\n\n"
        "This file controls Trevalin. Keep the configuration block intact if you edit this file.\n\n"
        "## Day marks\n\n"
        "| Mark | Meaning |\n"
        "| --- | --- |\n");
    // Always the built-in English texts, whatever catalog is active.
    sink.append("| 0 | ");
    sink.appendUtf8(builtInCopyText(QStringLiteral("mac.cell.mark.zero")));
    sink.append(" |\n| 1 | ");
    sink.appendUtf8(builtInCopyText(QStringLiteral("mac.cell.mark.progress")));
    sink.append(" |\n\n## Calendar\n\n- Past days: ");
    appendNumber(sink, calendar.pastDays);
    sink.append("\n- Future days: ");
    appendNumber(sink, calendar.futureDays);
    sink.append("\n- Visible weekdays: ");
    bool first = true;
    // Weekdays are separated by ", " with none before the first; an empty set leaves the line with
    // nothing after the label.
    for (const qint64 weekday : calendar.visibleWeekdays) { // ascending
        if (!first)
            sink.append(", ");
        first = false;
        appendNumber(sink, weekday);
    }
    sink.append('\n');
    appendStyleLine(sink, "- Weekdays: ", calendar.weekdayStyle);
    appendStyleLine(sink, "- Weekends: ", calendar.weekendStyle);
    appendStyleLine(sink, "- Holidays: ", calendar.holidayStyle);
    sink.append("- Holiday dates: ");
    // Each holiday date is passed through appendMarkdownText like the other stored texts.
    for (qsizetype index = 0; index < calendar.holidayDates.size(); ++index) {
        if (index > 0)
            sink.append(", ");
        appendMarkdownText(sink, calendar.holidayDates[index]);
    }
    // The summary is otherwise written as stored; only comment markers are
    // defused so a path can never fake or close the configuration block.
    sink.append("\n\n## Storage\n\n- Data file: ");
    appendMarkdownText(sink, config.storage.dataFilePath);
    sink.append("\n\n");

    // The markers surround the JSON on lines of their own, the layout extractJsonBlock looks for
    // when reading.
    sink.append(configurationBlockStartMarker);
    sink.append('\n');
    // The writer renders into the same sink, so the JSON follows the summary without an
    // intermediate copy.
    JsonWriter writer(sink);
    writeConfigurationJson(writer, config);
    sink.append('\n');
    sink.append(configurationBlockEndMarker);
    sink.append('\n');
    // take() hands back only the written bytes and squeezes a buffer that is more than a quarter
    // unused.
    return sink.take();
}

TrevalinResult<TrevalinConfig> parseConfigurationMarkdown(QByteArrayView text)
{
    // Checked over the whole file, summary included, before the block is looked for.
    if (!isValidUtf8(text))
        return notUtf8Error();
    const TrevalinResult<QByteArrayView> block
        = extractJsonBlock(text, configurationBlockStartMarker, configurationBlockEndMarker);
    if (!block)
        return block.error();
    // Held whole while the values are decoded: the configuration is read from a view.
    JsonDecoder decoder;
    const std::optional<JsonDecoder::Element> root
        = decoder.parseWithinShare(block.value(), 0, text.size(), text.size(), false);
    TrevalinConfig config;
    // A partly filled config is discarded on any failure; decoder.error() carries what the failing
    // helper reported.
    if (!root || !decodeConfiguration(decoder, *root, config))
        return decoder.error();
    return config;
}
