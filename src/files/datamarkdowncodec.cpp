#include "files/datamarkdowncodec.h"

#include "files/bytesink.h"
#include "files/categoryjson.h"
#include "files/jsondecoder.h"
#include "files/jsonwriter.h"
#include "files/markdowntext.h"
#include "files/trevalincodecerror.h"
#include "files/utf8text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Whether a state counts as progress. Entries share a handful of state
// texts, so the answer for the last one is kept.
class DayMarks
{
public:
    explicit DayMarks(const QList<TrevalinStatusDefinition> &statuses) : m_statuses(statuses) { }

    bool isProgress(const QString &state)
    {
        if (!m_known || state != m_state) {
            m_state = state;
            m_progress = countsAsProgress(state, m_statuses);
            m_known = true;
        }
        return m_progress;
    }

private:
    const QList<TrevalinStatusDefinition> &m_statuses;
    QString m_state;
    bool m_progress = false;
    bool m_known = false;
};

void appendProjectSection(ByteSink &sink, const TrackedProject &project, DayMarks &marks)
{
    sink.append("### ");
    appendHeadingText(sink, project.name);
    sink.append("\n\n| Date | Day mark | Comment |\n| --- | --- | --- |\n");
    for (auto entry = project.entries.cbegin(); entry != project.entries.cend(); ++entry) {
        const QString &key = entry.key();
        const QString &comment = entry->comment;
        char *out = sink.reserve((key.size() + comment.size()) * ByteSink::maximumEscapeBytes + 16);
        out = ByteSink::write(out, "| ");
        // Day keys are written as stored; only comment markers are defused,
        // since a hand-edited key may hold any text.
        out = writeMarkdownText(key, out);
        out = ByteSink::write(out, marks.isProgress(entry->state.rawValue) ? " | 1 | " : " | 0 | ");
        out = writeTableCellText(comment, out);
        out = ByteSink::write(out, " |\n");
        sink.commit(out);
    }
    sink.append('\n');
}

void writeProjectJson(JsonWriter &writer, const TrackedProject &project)
{
    writer.beginObject();
    if (project.categoryID) {
        writer.key("categoryID");
        writer.value(uuidText(*project.categoryID));
    }
    writer.key("entries");
    writer.beginObject();
    for (auto entry = project.entries.cbegin(); entry != project.entries.cend(); ++entry)
        writer.textObjectMember(entry.key(),
            { { "comment", entry->comment }, { "state", entry->state.rawValue } });
    writer.endObject();
    writer.key("id");
    writer.value(uuidText(project.id));
    writer.key("name");
    writer.value(project.name);
    writer.endObject();
}

// Entries share a handful of state texts: one shared text per state spares
// an allocation per entry on large histories.
class StateTexts
{
public:
    explicit StateTexts(JsonDecoder &decoder) : m_decoder(decoder) { }

    const QString &text(std::string_view utf8)
    {
        for (const auto &[known, text] : m_texts) {
            if (known == utf8)
                return text;
        }
        // Status ids are the user's own; their number has no bound.
        if (m_texts.size() == 16)
            m_texts.pop_back();
        if (!m_decoder.spend(JsonDecoder::textCost(utf8.size())))
            return m_none;
        m_texts.emplace_back(utf8, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        return m_texts.back().second;
    }

private:
    JsonDecoder &m_decoder;
    const QString m_none;
    std::vector<std::pair<std::string_view, QString>> m_texts;
};

// Every project repeats the same few hundred day keys: one shared text per
// key spares an allocation per entry and its memory on large histories.
// Keys written as dates ("2026-12-17") are found by their digits, a table per
// year (hashing every key cost a tenth of a large load); any other key by a
// hash. The views point into the parser's strings, which outlive the decoding.
class DayKeyTexts
{
public:
    explicit DayKeyTexts(JsonDecoder &decoder) : m_decoder(decoder) { }

    // Null once the decoder's share of memory is spent.
    const QString &text(std::string_view utf8)
    {
        QString *slot = dateSlot(utf8);
        if (!slot) {
            if (m_decoder.spent())
                return m_none;
            const auto [found, inserted] = m_otherTexts.try_emplace(utf8);
            // The map's node and its share of the buckets.
            if (inserted && !m_decoder.spend(96))
                return m_none;
            slot = &found->second;
        }
        if (slot->isNull()) {
            if (!m_decoder.spend(JsonDecoder::textCost(utf8.size())))
                return m_none;
            *slot = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        }
        return *slot;
    }

private:
    static constexpr int daysInTable = 12 * 31;
    using YearTable = std::array<QString, daysInTable>;

    // The slot of a key "YYYY-MM-DD" with a month 01–12 and a day 01–31
    // (one slot for each such text); nothing for any other key.
    QString *dateSlot(std::string_view key)
    {
        const auto digit = [&](std::size_t at) { return unsigned(key[at]) - unsigned('0'); };
        if (key.size() != 10 || key[4] != '-' || key[7] != '-')
            return nullptr;
        for (const std::size_t at : { 0, 1, 2, 3, 5, 6, 8, 9 }) {
            if (digit(at) > 9)
                return nullptr;
        }
        const unsigned month = digit(5) * 10 + digit(6);
        const unsigned day = digit(8) * 10 + digit(9);
        if (month < 1 || month > 12 || day < 1 || day > 31)
            return nullptr;
        const unsigned year = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
        if (!m_lastYear || m_lastYear->first != year) {
            const auto found = std::find_if(m_years.begin(), m_years.end(), [&](const auto &table) {
                return table.first == year;
            });
            if (found == m_years.end() && !m_decoder.spend(qint64(sizeof(YearTable)) + 64))
                return nullptr;
            m_lastYear = found != m_years.end()
                ? &*found
                : &m_years.emplace_back(year, std::make_unique<YearTable>());
        }
        return &(*m_lastYear->second)[(month - 1) * 31 + (day - 1)];
    }

    JsonDecoder &m_decoder;
    const QString m_none;
    std::deque<std::pair<unsigned, std::unique_ptr<YearTable>>> m_years;
    std::pair<unsigned, std::unique_ptr<YearTable>> *m_lastYear = nullptr;
    std::unordered_map<std::string_view, QString> m_otherTexts;
};

struct SharedTexts
{
    explicit SharedTexts(JsonDecoder &decoder) : states(decoder), dayKeys(decoder) { }

    StateTexts states;
    DayKeyTexts dayKeys;
};

bool decodeEntries(JsonDecoder &decoder, JsonDecoder::Element element, DayEntries &out, SharedTexts &texts)
{
    JsonDecoder::Object object;
    if (!decoder.object(element, object))
        return false;
    // A little room at the end: the next clicks add days there, and a full
    // array would be moved whole by the first of them.
    const qsizetype count = qsizetype(object.size());
    // A project without days takes no block at all: many of them are cheap.
    if (count > 0) {
        const qsizetype reserved = count + count / 32 + 1;
        if (!decoder.spend(qint64(reserved) * qint64(sizeof(DayEntries::Item)) + 64))
            return false;
        out.reserve(reserved);
    }
    for (const simdjson::dom::key_value_pair field : object) {
        const QString &key = texts.dayKeys.text(field.key);
        if (decoder.spent())
            return false;
        JsonDecoder::Object entryObject;
        if (!decoder.object(field.value, entryObject))
            return decoder.at(field.key);
        // One pass finds both members, each the first of its name as a
        // lookup by name would; two lookups walked the members twice.
        std::optional<JsonDecoder::Element> stateElement;
        std::optional<JsonDecoder::Element> commentElement;
        for (const simdjson::dom::key_value_pair member : entryObject) {
            if (!stateElement && member.key == "state")
                stateElement = member.value;
            else if (!commentElement && member.key == "comment")
                commentElement = member.value;
            if (stateElement && commentElement)
                break;
        }
        std::string_view state;
        DayEntry entry;
        if (!stateElement)
            return decoder.missing("state") || decoder.at(field.key);
        if (stateElement->get_string().get(state) != simdjson::SUCCESS)
            return decoder.fail(TrevalinError(QStringLiteral("error.json.expectedText")))
                || decoder.at("state") || decoder.at(field.key);
        entry.state.rawValue = texts.states.text(state);
        if (decoder.spent())
            return false;
        if (!commentElement)
            return decoder.missing("comment") || decoder.at(field.key);
        if (!decoder.string(*commentElement, entry.comment))
            return decoder.at("comment") || decoder.at(field.key);
        // Keys normally arrive sorted, so the end is the right place.
        out.insert(out.cend(), key, std::move(entry));
    }
    return true;
}

bool decodeProject(JsonDecoder &decoder, JsonDecoder::Element element, TrackedProject &project,
    SharedTexts &texts)
{
    JsonDecoder::Object object;
    if (!decoder.object(element, object) || !decoder.uuidMember(object, "id", project.id)
        || !decoder.stringMember(object, "name", project.name))
        return false;

    JsonDecoder::Element category;
    bool hasCategory = false;
    decoder.optionalMember(object, "categoryID", category, hasCategory);
    if (hasCategory) {
        QUuid categoryID;
        if (!decoder.uuid(category, categoryID))
            return decoder.at("categoryID");
        project.categoryID = categoryID;
    }

    JsonDecoder::Element entries;
    if (!decoder.member(object, "entries", entries))
        return false;
    return decodeEntries(decoder, entries, project.entries, texts) || decoder.at("entries");
}

bool decodeDocument(JsonDecoder &decoder, JsonDecoder::Element root, TrevalinDocument &document)
{
    JsonDecoder::Object object;
    JsonDecoder::Element categories;
    JsonDecoder::Element projects;
    if (!decoder.object(root, object) || !decoder.member(object, "categories", categories)
        || !decoder.member(object, "projects", projects))
        return false;
    if (!decodeCategories(decoder, categories, document.categories))
        return decoder.at("categories");

    JsonDecoder::Array array;
    if (!decoder.array(projects, array))
        return decoder.at("projects");
    if (!decoder.spend(qint64(array.size()) * qint64(sizeof(TrackedProject))))
        return decoder.at("projects");
    document.projects.reserve(qsizetype(array.size()));
    SharedTexts texts(decoder);
    qsizetype index = 0;
    for (const JsonDecoder::Element item : array) {
        TrackedProject project;
        if (!decodeProject(decoder, item, project, texts))
            return decoder.atIndex(index) || decoder.at("projects");
        document.projects.append(std::move(project));
        ++index;
    }
    return true;
}

void appendDataMarkdown(ByteSink &sink, const QList<ProjectCategory> &categories,
    const QList<TrackedProject> &projects, const QList<TrevalinStatusDefinition> &statuses)
{
    sink.append("# Trevalin\n\nThis file contains your Trevalin project history. "
                "Keep the data block intact if you edit this file.\n\n");

    QSet<QUuid> categoryIDs;
    for (const ProjectCategory &category : categories)
        categoryIDs.insert(category.id);
    QHash<QUuid, QList<qsizetype>> projectsByCategory;
    QList<qsizetype> uncategorized;
    for (qsizetype index = 0; index < projects.size(); ++index) {
        const std::optional<QUuid> &categoryID = projects[index].categoryID;
        // A project whose category was deleted keeps its id but is listed here.
        if (categoryID && categoryIDs.contains(*categoryID))
            projectsByCategory[*categoryID].append(index);
        else
            uncategorized.append(index);
    }

    DayMarks marks(statuses);
    const auto appendSection = [&](const TrackedProject &project) {
        appendProjectSection(sink, project, marks);
    };
    for (const ProjectCategory &category : categories) {
        sink.append("## ");
        appendHeadingText(sink, category.name);
        sink.append("\n\n");
        for (const qsizetype index : projectsByCategory.value(category.id))
            appendSection(projects[index]);
    }
    if (!uncategorized.isEmpty()) {
        sink.append("## Uncategorized\n\n");
        for (const qsizetype index : uncategorized)
            appendSection(projects[index]);
    }

    sink.append(dataBlockStartMarker);
    sink.append('\n');
    JsonWriter writer(sink);
    writer.beginObject();
    writer.key("categories");
    writeCategories(writer, categories);
    writer.key("projects");
    writer.beginArray();
    for (const TrackedProject &project : projects) {
        writer.separateNextValue();
        writeProjectJson(writer, project);
    }
    writer.endArray();
    writer.endObject();
    sink.append('\n');
    sink.append(dataBlockEndMarker);
    sink.append('\n');
}

} // namespace

TrevalinResult<QByteArray> renderDataMarkdown(const QList<ProjectCategory> &categories,
    const QList<TrackedProject> &projects, const QList<TrevalinStatusDefinition> &statuses)
{
    qsizetype entryCount = 0;
    for (const TrackedProject &project : projects)
        entryCount += project.entries.size();
    // An entry takes about 130 bytes between its table row and its JSON,
    // plus twice its note; guessing generously avoids copying a large
    // history when the buffer would otherwise have to grow.
    ByteSink sink(4096 + entryCount * 230 + (projects.size() + categories.size()) * 256);
    appendDataMarkdown(sink, categories, projects, statuses);
    return sink.take();
}

bool streamDataMarkdown(const QList<ProjectCategory> &categories, const QList<TrackedProject> &projects,
    const QList<TrevalinStatusDefinition> &statuses, const ByteSink::Drain &drain)
{
    // Large enough that each piece is one efficient write, small enough to
    // stay in the processor's cache while it is filled.
    ByteSink sink(drain, 256 * 1024);
    appendDataMarkdown(sink, categories, projects, statuses);
    return sink.finish();
}

namespace {

// Past the spaces at `at`, eight at a time: a large block's indentation is a
// third of it.
const char *skipSpaces(const char *at, const char *end)
{
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t eightSpaces = 0x2020202020202020ULL;
        while (end - at >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, at, sizeof word);
            if (const std::uint64_t other = word ^ eightSpaces)
                return at + std::countr_zero(other) / 8;
            at += 8;
        }
    }
    while (at < end && *at == ' ')
        ++at;
    return at;
}

// Moves the JSON block to the start of `text` without the spaces that open
// its lines, and gives the memory beyond it back (keeping `padding` bytes).
// Safe for any text: outside strings the line break still separates the
// tokens, and a line break inside a string is an unescaped control character
// the parser refuses either way. `text` must not be shared.
QByteArrayView compactBlockInPlace(QByteArray &text, QByteArrayView block, qsizetype padding)
{
    const qsizetype offset = block.data() - text.constData();
    char *const base = text.data();
    const char *at = base + offset;
    const char *const end = at + block.size();
    char *out = base;
    while (at < end) {
        const char *lineEnd = static_cast<const char *>(std::memchr(at, '\n', std::size_t(end - at)));
        lineEnd = lineEnd ? lineEnd + 1 : end;
        std::memmove(out, at, std::size_t(lineEnd - at));
        out += lineEnd - at;
        at = skipSpaces(lineEnd, end);
    }
    const qsizetype size = out - base;
    // Shrinking a large block hands its end back to the system without a copy.
    text.resize(size + padding);
    text.squeeze();
    text.resize(size);
    return QByteArrayView(text.constData(), size);
}

// `allocated`: bytes readable from the start of `text` (its size when unknown).
// `owner`, when given, holds `text` and is let go once the block is parsed.
TrevalinResult<TrevalinDocument>
parseDataMarkdown(QByteArrayView text, qsizetype allocated, QByteArray *owner)
{
    if (!isValidUtf8(text))
        return notUtf8Error();
    const TrevalinResult<QByteArrayView> block
        = extractJsonBlock(text, dataBlockStartMarker, dataBlockEndMarker);
    if (!block)
        return block.error();
    QByteArrayView json = block.value();
    // Let go of before the document is built, unless another holds it too.
    const bool releasesText = owner && owner->isDetached();
    qsizetype readableAfter = allocated - (json.data() - text.data() + json.size());
    // The parser's index and tree are built beside the text, the largest
    // moment of a start: only the block stays, without the Markdown tables
    // before it and its indentation (together half of a large file).
    if (releasesText) {
        json = compactBlockInPlace(*owner, json, qsizetype(simdjson::SIMDJSON_PADDING));
        readableAfter = owner->capacity() - owner->size();
    }
    // The parser's index and tree are built beside the text, then the
    // document beside the tree: a file whose values would need more than
    // its share of memory is damage, refused before they are stored.
    JsonDecoder decoder;
    const std::optional<JsonDecoder::Element> root = decoder.parseWithinShare(json, readableAfter,
        text.size(), std::max(allocated, text.size()), releasesText);
    if (!root)
        return decoder.error();
    // The parsed values no longer need the text or the parser's index of it:
    // on a large history these would otherwise stay beside the document
    // being built.
    if (owner)
        *owner = QByteArray();
    decoder.releaseParserMemory();
    TrevalinDocument document;
    if (!decodeDocument(decoder, *root, document))
        return decoder.error();
    return document;
}

} // namespace

TrevalinResult<TrevalinDocument> parseDataMarkdown(QByteArrayView text)
{
    return parseDataMarkdown(text, text.size(), nullptr);
}

TrevalinResult<TrevalinDocument> parseDataMarkdownInPlace(QByteArray text)
{
    // Raw-data arrays report no capacity; their end is all that is known.
    const qsizetype allocated = std::max(text.capacity(), text.size());
    const QByteArrayView view(text);
    return parseDataMarkdown(view, allocated, &text);
}

TrevalinResult<QByteArrayView>
extractJsonBlock(QByteArrayView text, QByteArrayView startMarker, QByteArrayView endMarker)
{
    const std::string_view whole(text.data(), std::size_t(text.size()));
    const std::size_t start
        = whole.find(std::string_view(startMarker.data(), std::size_t(startMarker.size())));
    if (start == std::string_view::npos)
        return codecError(TrevalinCodecError::missingDataBlock);
    const std::size_t contentStart = start + std::size_t(startMarker.size());
    const std::size_t end
        = whole.find(std::string_view(endMarker.data(), std::size_t(endMarker.size())), contentStart);
    if (end == std::string_view::npos)
        return codecError(TrevalinCodecError::missingDataBlock);
    return trimmedUtf8(text.sliced(qsizetype(contentStart), qsizetype(end - contentStart)));
}

QString escapeTableCell(const QString &text)
{
    ByteSink sink(text.size() * 2);
    appendTableCellText(sink, text);
    return QString::fromUtf8(sink.take());
}
