#include "files/bytesink.h"

#include <algorithm>
#include <utility>

ByteSink::ByteSink(qsizetype expectedSize)
{
    m_bytes.resize(std::max<qsizetype>(expectedSize, 256));
}

namespace {

struct NoEscapes
{
    static bool isSpecial(char16_t) { return false; }
    static qsizetype escape(QStringView, qsizetype, char *&) { return 0; }
};

} // namespace

void ByteSink::appendUtf8(QStringView text)
{
    appendEscapedUtf8<NoEscapes>(text);
}

QByteArray ByteSink::take()
{
    m_bytes.truncate(m_size);
    // Give back a generous first guess rather than keep it with the text.
    if (m_bytes.capacity() - m_size > m_size / 4)
        m_bytes.squeeze();
    m_size = 0;
    return std::exchange(m_bytes, QByteArray());
}

void ByteSink::grow(qsizetype count)
{
    // Doubling keeps appends amortised constant for a history of any size.
    m_bytes.resize(std::max(m_size + count, m_bytes.size() * 2));
}

char *ByteSink::encodeUnit(QStringView text, qsizetype &index, char *out)
{
    char32_t codePoint = text[index].unicode();
    ++index;
    if (QChar::isHighSurrogate(codePoint) && index < text.size() && text[index].isLowSurrogate()) {
        codePoint = QChar::surrogateToUcs4(char16_t(codePoint), text[index].unicode());
        ++index;
    } else if (QChar::isSurrogate(codePoint)) {
        codePoint = 0xFFFD;
    }
    if (codePoint < 0x80) {
        *out++ = char(codePoint);
    } else if (codePoint < 0x800) {
        *out++ = char(0xC0 | (codePoint >> 6));
        *out++ = char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out++ = char(0xE0 | (codePoint >> 12));
        *out++ = char(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = char(0x80 | (codePoint & 0x3F));
    } else {
        *out++ = char(0xF0 | (codePoint >> 18));
        *out++ = char(0x80 | ((codePoint >> 12) & 0x3F));
        *out++ = char(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = char(0x80 | (codePoint & 0x3F));
    }
    return out;
}
