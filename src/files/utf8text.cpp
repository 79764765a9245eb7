/*
 * Validates and trims raw UTF-8 file text. Validation is handed to simdjson, while trimming
 * decodes code points itself from both ends and stops at the first malformed sequence or non-space
 * character.
 */
#include "files/utf8text.h"

#include <QChar>

#include <simdjson.h>

namespace {

// Code point starting at `index`, and its length; length 0 when the bytes
// are not a well-formed sequence.
char32_t decodeAt(QByteArrayView text, qsizetype index, qsizetype &length)
{
    const auto byte = [&text](qsizetype at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(index);
    qsizetype count = 0;
    char32_t codePoint = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        count = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 4;
        codePoint = lead & 0x07;
    } else {
        length = 0;
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed.
    if (index + count > text.size()) {
        length = 0;
        return 0;
    }
    for (qsizetype offset = 1; offset < count; ++offset) {
        const unsigned char next = byte(index + offset);
        // Each continuation byte must be 10xxxxxx and adds six bits; for example C3 A9 gives (0x03
        // << 6) | 0x29 = 0xE9.
        if ((next & 0xC0) != 0x80) {
            length = 0;
            return 0;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    length = count;
    return codePoint;
}

bool isWhiteSpace(char32_t codePoint)
{
    // Code points above 0xFFFF are never treated as white space here.
    return codePoint <= 0xFFFF && QChar::isSpace(codePoint);
}

} // namespace

bool isValidUtf8(QByteArrayView text)
{
    return simdjson::validate_utf8(text.data(), std::size_t(text.size()));
}

TrevalinError notUtf8Error()
{
    return TrevalinError(QStringLiteral("error.codec.notUtf8"));
}

QByteArrayView trimmedUtf8(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        qsizetype length = 0;
        const char32_t codePoint = decodeAt(text, begin, length);
        if (length == 0 || !isWhiteSpace(codePoint))
            break;
        begin += length;
    }
    while (end > begin) {
        qsizetype start = end - 1;
        // Steps back over at most three continuation bytes to reach the lead byte of the last
        // character; for a trailing E3 80 80, start moves back two bytes to E3.
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        qsizetype length = 0;
        const char32_t codePoint = decodeAt(text, start, length);
        // If the decoded sequence does not end exactly at `end`, the tail is malformed and
        // trimming stops there.
        if (length != end - start || !isWhiteSpace(codePoint))
            break;
        end = start;
    }
    return text.sliced(begin, end - begin);
}
