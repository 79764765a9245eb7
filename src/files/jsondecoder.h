#pragma once

// Internal to the file codecs: the only header that exposes the JSON reader.

#include "platform/trevalinerror.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QUuid>

#include <simdjson.h>

#include <functional>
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

    // The root value; nothing on malformed JSON. When at least simdjson's
    // padding (64 bytes) of the caller's memory is readable after the text,
    // `readableAfter` says so and the text is parsed where it lies instead of
    // being copied first: a large history then needs no second copy.
    std::optional<Element> parse(QByteArrayView json, qsizetype readableAfter = 0);

    // What storing a text's values will take, known from the parser's first
    // pass (its index of the text) before they are stored.
    struct Shape
    {
        qint64 indexBytes = 0;  // the index, held until the values are stored
        qint64 tapeBytes = 0;   // the values' tree
        qint64 stringBytes = 0; // at most this for the texts (keys included)
        qint64 objects = 0;
        qint64 texts = 0;       // strings, keys included
    };
    // The same, refusing a text when `accept` returns false for its shape (it
    // records the failure); nothing of the values is stored before.
    std::optional<Element>
    parse(QByteArrayView json, qsizetype readableAfter, const std::function<bool(const Shape &)> &accept);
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
    QList<QString> m_location; // innermost first
};
