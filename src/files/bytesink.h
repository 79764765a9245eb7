#pragma once

#include <QByteArray>
#include <QStringView>

#include <cstring>
#include <string_view>

// A growing UTF-8 output buffer for the file writers. Text is encoded
// straight into the buffer, so rendering a large history allocates no
// temporary strings.
class ByteSink final
{
public:
    explicit ByteSink(qsizetype expectedSize = 0);

    void append(char byte)
    {
        reserveMore(1);
        m_bytes.data()[m_size++] = byte;
    }
    // Inline so that appending a literal compiles to a fixed-size copy.
    void append(std::string_view bytes)
    {
        const auto count = qsizetype(bytes.size());
        reserveMore(count);
        std::memcpy(m_bytes.data() + m_size, bytes.data(), bytes.size());
        m_size += count;
    }
    // UTF-8 of the text; an unpaired surrogate becomes U+FFFD.
    void appendUtf8(QStringView text);

    // Encodes `text` with the escapes of `Escaper`, a type with
    //   static bool isSpecial(char16_t unit)  for units below 0x80, and
    //   static qsizetype escape(QStringView text, qsizetype index, char *&out)
    // which writes the escape of a special unit (at most maximumEscapeBytes
    // per unit it consumes), advances `out` and returns the number of units
    // consumed (0: write the unit as it is). All other units are written as
    // plain UTF-8 in a tight loop.
    template<typename Escaper>
    void appendEscapedUtf8(QStringView text);

    static constexpr qsizetype maximumEscapeBytes = 6;

    qsizetype size() const { return m_size; }
    QByteArray take();

private:
    void reserveMore(qsizetype count)
    {
        if (m_size + count > m_bytes.size())
            grow(count);
    }
    void grow(qsizetype count);
    static char *encodeUnit(QStringView text, qsizetype &index, char *out);

    QByteArray m_bytes; // sized to its capacity; only the first m_size bytes are written
    qsizetype m_size = 0;
};

template<typename Escaper>
void ByteSink::appendEscapedUtf8(QStringView text)
{
    // Worst case per UTF-16 unit: an escape, or three bytes of UTF-8.
    reserveMore(text.size() * maximumEscapeBytes);
    char *start = m_bytes.data() + m_size;
    char *out = start;
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    qsizetype index = 0;
    while (index < size) {
        const char16_t unit = units[index];
        if (unit < 0x80 && !Escaper::isSpecial(unit)) {
            *out++ = char(unit);
            ++index;
        } else if (unit >= 0x80) {
            out = encodeUnit(text, index, out);
        } else if (const qsizetype consumed = Escaper::escape(text, index, out); consumed > 0) {
            index += consumed;
        } else {
            *out++ = char(unit);
            ++index;
        }
    }
    m_size += out - start;
}
