#pragma once

// Internal to the file codecs: the only header that exposes the JSON reader.

#include "platform/trevalinerror.h"
#include "platform/trevalinfilesystem.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QUuid>

#include <simdjson.h>

#include <optional>
#include <string_view>

// Strict decoding of one JSON text with simdjson's DOM. Every read checks the
// type; the first failure is kept with its location, which is built outward
// (innermost key first) as the decoding functions return false.
class JsonDecoder final
{
public:
    using Element = simdjson::dom::element;
    using Object = simdjson::dom::object;
    using Array = simdjson::dom::array;

    // The root value of the JSON text of a file of `fileBytes` bytes; nothing
    // on malformed JSON. When at least simdjson's padding (64 bytes) of the
    // caller's memory is readable after the text, `readableAfter` says so and
    // the text is parsed where it lies instead of being copied first: a large
    // history then needs no second copy.
    // Reading it takes at most its share of memory (trevalinLoadMemoryMultiple
    // times `fileBytes` plus trevalinLoadMemoryAllowance): `textBytes` (the
    // file's text) are held until the values are stored, and while they are
    // decoded too unless `textLetGo`. A text whose values would need more is
    // refused (tooManyValues) before they are stored; what the decoding makes
    // is then charged to what is left (spend(), and every text string() makes).
    std::optional<Element> parseWithinShare(QByteArrayView json, qsizetype readableAfter, qint64 fileBytes,
        qint64 textBytes, bool textLetGo);
    // Charges `bytes` the decoding is about to allocate; false, the failure
    // recorded, once the share is spent.
    bool spend(qint64 bytes);
    bool spent() const { return m_budget && *m_budget < 0; }
    // What a QString of `utf8Bytes` UTF-8 bytes takes: at most as many
    // UTF-16 units, its header and the allocator's rounding.
    static qint64 textCost(std::size_t utf8Bytes) { return utf8Bytes ? 2 * qint64(utf8Bytes) + 48 : 0; }

    // Frees the parser's working memory (its index of the text) once the
    // text is parsed; the parsed values stay readable.
    void releaseParserMemory();

    bool object(Element element, Object &out);
    bool array(Element element, Array &out);
    bool string(Element element, QString &out);
    bool integer(Element element, qint64 &out);
    bool boolean(Element element, bool &out);
    bool uuid(Element element, QUuid &out);

    // A required member; fails when it is missing.
    bool member(Object object, std::string_view key, Element &out);
    // The failure of a required member that is missing; returns false.
    bool missing(std::string_view key);
    // An optional member: false in `present` when missing or null.
    void optionalMember(Object object, std::string_view key, Element &out, bool &present);

    // Required members of a simple type, with the key added to the location.
    bool stringMember(Object object, std::string_view key, QString &out);
    bool integerMember(Object object, std::string_view key, qint64 &out);
    bool uuidMember(Object object, std::string_view key, QUuid &out);

    // Records a failure; returns false for use in return statements.
    bool fail(TrevalinError problem);
    // Adds an outer step to the failure's location; returns false.
    bool at(std::string_view key);
    bool atIndex(qsizetype index);

    TrevalinError error() const;

private:
    simdjson::dom::parser m_parser;
    // The parsed values, kept apart from the parser so that its working
    // memory can go before a large document is decoded.
    simdjson::dom::document m_document;
    TrevalinError m_problem;
    std::optional<qint64> m_budget; // bytes the decoding may still allocate
    QList<QString> m_location;      // innermost first
};
