/*
 * Implements ByteSink's buffer handling and its UTF-8 encoding of one code point. A buffering sink
 * grows its array by doubling and hands back the written prefix through take(); a streaming sink
 * keeps one piece-sized buffer, and grow() passes what it holds to the drain before a write that
 * would not fit. Once the drain returns false, later bytes are dropped and finish() reports false.
 */
#include "files/bytesink.h"

#include <algorithm>
#include <utility>

ByteSink::ByteSink(qsizetype expectedSize)
{
    QByteArray bytes;
    // A floor of 256 bytes, so an expected size of 0 still starts with room for small writes.
    bytes.resize(std::max<qsizetype>(expectedSize, 256));
    adopt(std::move(bytes));
}

ByteSink::ByteSink(Drain drain, qsizetype pieceSize) : m_drain(std::move(drain))
{
    QByteArray bytes;
    bytes.resize(std::max<qsizetype>(pieceSize, 256));
    adopt(std::move(bytes));
}

// m_data and m_capacity are refreshed with every new array, because the inline appends write
// through the cached pointer.
void ByteSink::adopt(QByteArray bytes)
{
    m_bytes = std::move(bytes);
    m_data = m_bytes.data();
    m_capacity = m_bytes.size();
}

ByteSink::~ByteSink() = default;

namespace {

struct NoEscapes
{
    static constexpr AsciiSet special { u"" };
    static qsizetype escape(QStringView, qsizetype, char *&) { return 0; }
};

} // namespace

void ByteSink::appendUtf8(QStringView text)
{
    appendEscapedUtf8<NoEscapes>(text);
}

QByteArray ByteSink::take()
{
    // Truncating to m_size drops the unwritten tail; with m_capacity 0 afterwards, the next append
    // goes through grow() and regrows from an empty array.
    m_bytes.truncate(m_size);
    m_size = 0;
    m_data = nullptr;
    m_capacity = 0;
    // Give back a generous first guess rather than keep it with the text.
    if (m_bytes.capacity() - m_bytes.size() > m_bytes.size() / 4)
        m_bytes.squeeze();
    return std::exchange(m_bytes, QByteArray());
}

bool ByteSink::finish()
{
    drainHeld();
    return !m_refused;
}

void ByteSink::drainHeld()
{
    if (m_size > 0 && !m_refused)
        m_refused = !m_drain(QByteArrayView(m_data, m_size));
    // Reset even after a refusal, so the buffer is reused and dropped bytes do not pile up.
    m_size = 0;
}

void ByteSink::grow(qsizetype count)
{
    if (m_drain) {
        drainHeld();
        // Only a single write longer than a piece makes the buffer larger.
        if (count <= m_capacity)
            return;
    }
    // Doubling keeps appends amortised constant for a history of any size.
    m_bytes.resize(std::max(m_size + count, m_capacity * 2));
    m_data = m_bytes.data();
    m_capacity = m_bytes.size();
}

char *ByteSink::encodeUnit(QStringView text, qsizetype &index, char *out)
{
    char32_t codePoint = text[index].unicode();
    ++index;
    // A valid pair consumes two units and gives four bytes, within the six reserved per unit; a
    // lone BMP unit such as U+00E9 becomes the two bytes C3 A9.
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
