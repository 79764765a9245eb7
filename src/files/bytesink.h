#pragma once

#include <QByteArray>
#include <QStringView>

#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The ASCII units an escaper handles itself: all units below `below` and up
// to four more. Looked up in a table per unit, and checked eight units at a
// time where the processor allows, in the loop every text of a file runs.
class AsciiSet final
{
public:
    constexpr AsciiSet(std::u16string_view units, char16_t below = 0) : m_below(below)
    {
        for (char16_t unit = 0; unit < below; ++unit)
            m_members[unit] = true;
        for (const char16_t unit : units) {
            m_members[unit] = true;
            if (m_count < 8)
                m_units[m_count++] = unit;
        }
    }
    // `unit` must be below 0x80.
    constexpr bool contains(char16_t unit) const { return m_members[unit]; }
    constexpr char16_t below() const { return m_below; }
    constexpr int count() const { return m_count; }
    constexpr char16_t unit(int index) const { return m_units[index]; }

private:
    bool m_members[0x80] {};
    char16_t m_units[8] {};
    int m_count = 0;
    char16_t m_below = 0;
};

// A growing UTF-8 output buffer for the file writers. Text is encoded
// straight into the buffer, so rendering a large history allocates no
// temporary strings.
//
// A streaming sink hands its bytes on whenever a piece is full instead, so a
// file of any size is written through one small buffer.
class ByteSink final
{
public:
    // Takes each piece of a streaming sink in order; false stops the hand-over.
    using Drain = std::function<bool(QByteArrayView piece)>;

    explicit ByteSink(qsizetype expectedSize = 0);
    ByteSink(Drain drain, qsizetype pieceSize);
    ~ByteSink();
    ByteSink(const ByteSink &) = delete;
    ByteSink &operator=(const ByteSink &) = delete;

    void append(char byte)
    {
        reserveMore(1);
        m_data[m_size++] = byte;
    }
    // Inline so that appending a literal compiles to a fixed-size copy.
    void append(std::string_view bytes)
    {
        const auto count = qsizetype(bytes.size());
        reserveMore(count);
        std::memcpy(m_data + m_size, bytes.data(), bytes.size());
        m_size += count;
    }
    // UTF-8 of the text; an unpaired surrogate becomes U+FFFD.
    void appendUtf8(QStringView text);

    // Encodes `text` with the escapes of `Escaper`, a type with
    //   static constexpr AsciiSet special     the units below 0x80 it escapes, and
    //   static qsizetype escape(QStringView text, qsizetype index, char *&out)
    // which writes the escape of a special unit (at most maximumEscapeBytes
    // per unit it consumes), advances `out` and returns the number of units
    // consumed (0: write the unit as it is). All other units are written as
    // plain UTF-8 in a tight loop.
    template <typename Escaper> void appendEscapedUtf8(QStringView text)
    {
        commit(writeEscapedUtf8<Escaper>(text, reserve(text.size() * maximumEscapeBytes)));
    }

    // Writing several pieces with one reservation, for the lines a large
    // file repeats thousands of times: reserve room for at most `count`
    // bytes, write them through the pointer, and hand the end to commit().
    char *reserve(qsizetype count)
    {
        reserveMore(count);
        return m_data + m_size;
    }
    void commit(const char *end) { m_size = end - m_data; }
    // The same encoding as appendEscapedUtf8, into reserved room of at least
    // text.size() * maximumEscapeBytes bytes; returns the end.
    template <typename Escaper> static char *writeEscapedUtf8(QStringView text, char *out);
    static char *write(char *out, std::string_view bytes)
    {
        std::memcpy(out, bytes.data(), bytes.size());
        return out + bytes.size();
    }

    static constexpr qsizetype maximumEscapeBytes = 6;
    // The bytes held, not yet handed on by a streaming sink.
    qsizetype size() const { return m_size; }
    // The text written; the sink is empty afterwards.
    QByteArray take();
    // A streaming sink hands on what it holds; false when any piece was refused.
    bool finish();

private:
    void reserveMore(qsizetype count)
    {
        if (m_size + count > m_capacity)
            grow(count);
    }
    void grow(qsizetype count);
    void adopt(QByteArray bytes);
    void drainHeld();
    static char *encodeUnit(QStringView text, qsizetype &index, char *out);

    QByteArray m_bytes;     // sized to its capacity; only the first m_size bytes are written
    char *m_data = nullptr; // m_bytes.data(), kept so appends need no detach check
    qsizetype m_capacity = 0;
    qsizetype m_size = 0;
    Drain m_drain;          // set for a streaming sink
    bool m_refused = false; // a piece was refused: the rest is dropped
};

#if defined(__SSE2__)
// Whether the eight units at `units` are all plain ASCII for `special`.
template <typename Escaper> inline bool eightPlainUnits(const char16_t *units, __m128i &vector)
{
    vector = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units));
    // Non-ASCII units are encoded, not copied.
    const __m128i ascii
        = _mm_cmpeq_epi16(_mm_and_si128(vector, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
    __m128i special = _mm_setzero_si128();
    if constexpr (Escaper::special.below() > 0)
        special = _mm_cmplt_epi16(vector, _mm_set1_epi16(short(Escaper::special.below())));
    [&]<int... index>(std::integer_sequence<int, index...>)
    {
        ((special = _mm_or_si128(special,
              _mm_cmpeq_epi16(vector, _mm_set1_epi16(short(Escaper::special.unit(index)))))),
            ...);
    }
    (std::make_integer_sequence<int, Escaper::special.count()>());
    return _mm_movemask_epi8(_mm_andnot_si128(special, ascii)) == 0xFFFF;
}
#endif

template <typename Escaper> char *ByteSink::writeEscapedUtf8(QStringView text, char *out)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    qsizetype index = 0;
    while (index < size) {
#if defined(__SSE2__)
        // Runs of plain ASCII, the bulk of every file, eight units at a time.
        __m128i vector;
        if (index + 8 <= size && eightPlainUnits<Escaper>(units + index, vector)) {
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(vector, vector));
            out += 8;
            index += 8;
            continue;
        }
#endif
        const char16_t unit = units[index];
        if (unit < 0x80 && !Escaper::special.contains(unit)) {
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
    return out;
}
