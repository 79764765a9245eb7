/*
 * Checks a JSON block against a memory share, parses it with simdjson, and offers typed readers
 * that build values against a budget and report failures with a path. parseWithinShare runs
 * simdjson's two passes separately. After the first pass it estimates what the second will store,
 * refuses text over the share, and keeps what remains as the budget that spend draws down as
 * callers build values. A failed read goes through fail, which records the problem and clears the
 * location; callers then chain at and atIndex on their way out, and error() turns those steps into
 * a path from outermost to innermost. parseWithinShare must come before any decoding, and
 * releaseParserMemory may follow once the root is held.
 */
#include "files/jsondecoder.h"

#include "copy/jsonwholenumber.h"
#include "model/trevalindocument.h"

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

namespace {

// What simdjson's second pass will store, from the structural characters its
// first pass found: a string, true, false or null takes a tape word, a number
// two, an object or list two (start and end); a string's bytes (length, text,
// terminator) are at most those up to the next structural character. And the
// first pass's index, held until then.
qint64 storedBytes(const uint8_t *text, std::size_t length, const uint32_t *indexes, uint32_t count,
    qint64 &indexBytes)
{
    qint64 words = 2; // the root
    qint64 strings = 0;
    for (uint32_t at = 0; at < count; ++at) {
        switch (text[indexes[at]]) {
        case ':':
        case ',':
            break;
        case '{':
        case '[':
        case '}':
        case ']':
        case 't':
        case 'f':
        case 'n':
            ++words;
            break;
        case '"':
            // A string's bytes are bounded by the distance to the next structural index, or to the
            // end of the text, plus five. For `{"a":1}` the indexes are 0, 1, 4, 5, 6, so the
            // string costs 4 - 1 + 5 = 8 bytes, and the words come to 2 + 1 + 1 + 2 + 1 = 7, which
            // is 64 bytes stored in all.
            strings += qint64((at + 1 < count ? indexes[at + 1] : length) - indexes[at]) + 5;
            ++words;
            break;
        default: // a number, or something the second pass refuses
            words += 2;
            break;
        }
    }
    // The index is counted as 32-bit positions plus 64 spare slots, so five structural characters
    // give (5 + 64) * 4 = 276 bytes.
    indexBytes = (qint64(count) + 64) * qint64(sizeof(uint32_t));
    return words * qint64(sizeof(uint64_t)) + strings;
}

TrevalinError tooManyValues()
{
    return TrevalinError(QStringLiteral("error.codec.tooManyValues"),
        { { QStringLiteral("multiple"), QString::number(trevalinLoadMemoryMultiple) } });
}

} // namespace

std::optional<JsonDecoder::Element> JsonDecoder::parseWithinShare(QByteArrayView json,
    qsizetype readableAfter, qint64 fileBytes, qint64 textBytes, bool textLetGo)
{
    if (json.isEmpty()) {
        fail(TrevalinError(QStringLiteral("error.json.empty")));
        return std::nullopt;
    }
    const auto malformed = [this](simdjson::error_code code) -> std::optional<Element> {
        fail(TrevalinError(QStringLiteral("error.json.malformed"),
            { { QStringLiteral("reason"), QString::fromUtf8(simdjson::error_message(code)) } }));
        return std::nullopt;
    };
    const qint64 share = trevalinLoadMemoryMultiple * fileBytes + trevalinLoadMemoryAllowance;
    simdjson::padded_string copied; // gone before the values are decoded
    const auto *text = reinterpret_cast<const uint8_t *>(json.data());
    const std::size_t length = std::size_t(json.size());
    // simdjson reads up to SIMDJSON_PADDING bytes past the end of its input. When fewer bytes are
    // readable after the block, the block is copied into a padded string, and that copy is charged
    // against the share below.
    if (readableAfter < qsizetype(simdjson::SIMDJSON_PADDING)) {
        copied = simdjson::padded_string(json.data(), length);
        text = reinterpret_cast<const uint8_t *>(copied.data());
    }
    // The two passes of the parser's own parse, run apart so that what the
    // second stores is known before it runs (`implementation` is simdjson's
    // access to the passes, there for benchmarks).
    if (const simdjson::error_code code = m_parser.allocate(length); code != simdjson::SUCCESS)
        return malformed(code);
    simdjson::internal::dom_parser_implementation &passes = *m_parser.implementation;
    if (const simdjson::error_code code = passes.stage1(text, length, simdjson::stage1_mode::regular);
        code != simdjson::SUCCESS)
        return malformed(code);
    qint64 indexBytes = 0;
    const qint64 stored
        = storedBytes(text, length, passes.structural_indexes.get(), passes.n_structural_indexes, indexBytes);
    // Everything alive during the second pass is counted here: the file's text, any padded copy,
    // the first pass's index, and the estimated tape and strings. Text over the share is refused
    // before m_document allocates anything.
    if (textBytes + qint64(copied.size()) + indexBytes + stored > share) {
        fail(tooManyValues());
        return std::nullopt;
    }
    // An eighth of the share stays for the allocator's own headers and the
    // pages it cannot hand back, which the charges below do not count.
    m_budget = share - share / 8 - stored - (textLetGo ? 0 : textBytes);
    if (const simdjson::error_code code = m_document.allocate(length); code != simdjson::SUCCESS)
        return malformed(code);
    if (const simdjson::error_code code = passes.stage2(m_document); code != simdjson::SUCCESS)
        return malformed(code);
    return m_document.root();
}

bool JsonDecoder::spend(qint64 bytes)
{
    // When no budget is set, spending is never refused.
    if (!m_budget)
        return true;
    *m_budget -= bytes;
    // The budget only falls, so once it drops below zero every later spend fails too, each one
    // recording tooManyValues again.
    return *m_budget >= 0 || fail(tooManyValues());
}

void JsonDecoder::releaseParserMemory()
{
    // Replacing the parser drops its first-pass index and buffers. The root returned by
    // parseWithinShare points into m_document, a separate member, so it stays readable afterwards.
    m_parser = simdjson::dom::parser();
}

bool JsonDecoder::object(Element element, Object &out)
{
    if (element.get_object().get(out) != simdjson::SUCCESS)
        return fail(TrevalinError(QStringLiteral("error.json.expectedObject")));
    return true;
}

bool JsonDecoder::array(Element element, Array &out)
{
    if (element.get_array().get(out) != simdjson::SUCCESS)
        return fail(TrevalinError(QStringLiteral("error.json.expectedList")));
    return true;
}

bool JsonDecoder::string(Element element, QString &out)
{
    std::string_view text;
    if (element.get_string().get(text) != simdjson::SUCCESS)
        return fail(TrevalinError(QStringLiteral("error.json.expectedText")));
    if (!spend(textCost(text.size())))
        return false;
    out = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return true;
}

bool JsonDecoder::integer(Element element, qint64 &out)
{
    const std::optional<int64_t> number = jsonWholeNumber(element);
    if (!number)
        return fail(TrevalinError(QStringLiteral("error.json.expectedWholeNumber")));
    out = *number;
    return true;
}

bool JsonDecoder::boolean(Element element, bool &out)
{
    if (element.get_bool().get(out) != simdjson::SUCCESS)
        return fail(TrevalinError(QStringLiteral("error.json.expectedBoolean")));
    return true;
}

bool JsonDecoder::uuid(Element element, QUuid &out)
{
    std::string_view text;
    if (element.get_string().get(text) != simdjson::SUCCESS)
        return fail(TrevalinError(QStringLiteral("error.json.expectedIdentifier")));
    // The identifier is read as Latin-1 for parsing, but the error message shows the text as
    // UTF-8.
    const std::optional<QUuid> id = uuidFromText(QString::fromLatin1(text.data(), qsizetype(text.size())));
    if (!id)
        return fail(TrevalinError(QStringLiteral("error.json.badIdentifier"),
            { { QStringLiteral("value"), fromUtf8(text) } }));
    out = *id;
    return true;
}

bool JsonDecoder::member(Object object, std::string_view key, Element &out)
{
    if (object.at_key(key).get(out) != simdjson::SUCCESS)
        return missing(key);
    return true;
}

bool JsonDecoder::missing(std::string_view key)
{
    return fail(
        TrevalinError(QStringLiteral("error.json.missingKey"), { { QStringLiteral("key"), fromUtf8(key) } }));
}

void JsonDecoder::optionalMember(Object object, std::string_view key, Element &out, bool &present)
{
    // A null member counts as absent, and an absent member is not a failure, so nothing is
    // recorded either way.
    present = object.at_key(key).get(out) == simdjson::SUCCESS && !out.is_null();
}

bool JsonDecoder::stringMember(Object object, std::string_view key, QString &out)
{
    Element element;
    if (!member(object, key, element))
        return false;
    // On a type mismatch the key is added to the location. A missing key is already named by
    // missing and gets no location step of its own.
    return string(element, out) || at(key);
}

bool JsonDecoder::integerMember(Object object, std::string_view key, qint64 &out)
{
    Element element;
    if (!member(object, key, element))
        return false;
    return integer(element, out) || at(key);
}

bool JsonDecoder::uuidMember(Object object, std::string_view key, QUuid &out)
{
    Element element;
    if (!member(object, key, element))
        return false;
    return uuid(element, out) || at(key);
}

bool JsonDecoder::fail(TrevalinError problem)
{
    // Because the location is cleared here, each problem's path is built only from the at and
    // atIndex calls made after it, while the callers unwind.
    m_problem = std::move(problem);
    m_location.clear();
    return false;
}

bool JsonDecoder::at(std::string_view key)
{
    // Always returns false, so a caller can chain it after a failing call with ||.
    m_location.append(QString::fromUtf8(key.data(), qsizetype(key.size())));
    return false;
}

bool JsonDecoder::atIndex(qsizetype index)
{
    m_location.append(u'[' + QString::number(index) + u']');
    return false;
}

TrevalinError JsonDecoder::error() const
{
    QString location;
    // Steps were added innermost first, so they are read in reverse. A dot goes before each name
    // but not before an index: the steps state, a day key, entries, [3], projects become
    // projects[3].entries.<key>.state.
    for (auto step = m_location.crbegin(); step != m_location.crend(); ++step) {
        if (!location.isEmpty() && !step->startsWith(u'['))
            location += u'.';
        location += *step;
    }
    if (location.isEmpty())
        return TrevalinError(QStringLiteral("error.json.block"),
            { { QStringLiteral("problem"), m_problem } });
    return TrevalinError(QStringLiteral("error.json.blockAt"),
        { { QStringLiteral("problem"), m_problem }, { QStringLiteral("location"), location } });
}
