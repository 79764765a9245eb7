/*
 * Writes pretty-printed JSON into a ByteSink as the calls arrive, with no tree built first. A
 * stack of flags, one per open object or array, records whether that container has a member yet;
 * it decides whether a comma comes before the next one and whether the closing bracket goes on a
 * fresh line. m_afterKey tells the next value that a key has already written its separator and
 * indentation. textObjectMember() writes a whole object of text members into one reserved block.
 */
#include "files/jsonwriter.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

void write(char *&out, std::string_view bytes)
{
    for (const char byte : bytes)
        *out++ = byte;
}

// Control characters, the two JSON specials, and "<", ">", "&".
struct JsonStringEscaper
{
    static constexpr AsciiSet special { u"\"\\<>&", 0x20 };

    static qsizetype escape(QStringView text, qsizetype index, char *&out)
    {
        const char16_t unit = text[index].unicode();
        switch (unit) {
        case u'"':
            write(out, "\\\"");
            return 1;
        case u'\\':
            write(out, "\\\\");
            return 1;
        case u'\n':
            write(out, "\\n");
            return 1;
        case u'\r':
            write(out, "\\r");
            return 1;
        case u'\t':
            write(out, "\\t");
            return 1;
        default:
            break;
        }
        write(out, "\\u00");
        *out++ = hexDigits[unit >> 4];
        *out++ = hexDigits[unit & 0xF];
        return 1;
    }
};

constexpr std::string_view indentation = "                                                                ";
// A line feed followed by the same run of spaces, so its prefix of 1 + n bytes is a line break
// with n spaces of indentation.
constexpr std::string_view newLineAndIndentation
    = "\n                                                                ";

} // namespace

void JsonWriter::newLineAndIndent()
{
    // Two spaces per open container. Example: three open containers give 6 spaces, so the 7-byte
    // prefix goes out in one append; nesting deeper than the prebuilt run writes the line feed and
    // then the spaces in chunks.
    qsizetype spaces = m_hasMembers.size() * 2;
    // Every line of a file's JSON starts here: one copy for the usual depths.
    if (spaces < qsizetype(newLineAndIndentation.size())) {
        m_sink.append(newLineAndIndentation.substr(0, std::size_t(spaces + 1)));
        return;
    }
    m_sink.append('\n');
    while (spaces > 0) {
        const qsizetype chunk = std::min<qsizetype>(spaces, qsizetype(indentation.size()));
        m_sink.append(indentation.substr(0, std::size_t(chunk)));
        spaces -= chunk;
    }
}

void JsonWriter::beforeValue()
{
    // After a key the separator is already written, so only the flag is cleared. With no container
    // open (the top-level value) nothing precedes the value.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // An array element: separate it from the one before.
    if (!m_hasMembers.isEmpty()) {
        if (m_hasMembers.back())
            m_sink.append(',');
        m_hasMembers.back() = true;
        newLineAndIndent();
    }
}

void JsonWriter::separateNextValue()
{
    beforeValue();
    // The value that follows is already separated, as after a key.
    m_afterKey = true;
}

void JsonWriter::rawValue(std::string_view json)
{
    beforeValue();
    m_sink.append(json);
}

void JsonWriter::beginObject()
{
    beforeValue();
    m_sink.append('{');
    m_hasMembers.append(false);
}

void JsonWriter::closeContainer(char bracket)
{
    // The flag is popped before indenting, so the bracket lines up with the line that opened the
    // container; an empty container closes on the same line, as {} or []. A container must be
    // open.
    const bool hadMembers = m_hasMembers.back();
    m_hasMembers.removeLast();
    if (hadMembers)
        newLineAndIndent();
    m_sink.append(bracket);
}

void JsonWriter::endObject()
{
    closeContainer('}');
}

void JsonWriter::beginArray()
{
    beforeValue();
    m_sink.append('[');
    m_hasMembers.append(false);
}

void JsonWriter::endArray()
{
    closeContainer(']');
}

void JsonWriter::key(std::string_view name)
{
    // Needs an open object. The name goes out unescaped, so it must need no JSON escaping.
    if (m_hasMembers.back())
        m_sink.append(',');
    m_hasMembers.back() = true;
    newLineAndIndent();
    m_sink.append('"');
    m_sink.append(name);
    m_sink.append("\": ");
    m_afterKey = true;
}

void JsonWriter::key(QStringView name)
{
    if (m_hasMembers.back())
        m_sink.append(',');
    m_hasMembers.back() = true;
    newLineAndIndent();
    appendString(name);
    m_sink.append(": ");
    m_afterKey = true;
}

void JsonWriter::appendString(QStringView text)
{
    m_sink.append('"');
    m_sink.appendEscapedUtf8<JsonStringEscaper>(text);
    m_sink.append('"');
}

void JsonWriter::value(QStringView text)
{
    beforeValue();
    appendString(text);
}

void JsonWriter::value(qint64 number)
{
    beforeValue();
    // 24 bytes hold any qint64: its longest form, the minimum, is 20 characters with the sign.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    m_sink.append(std::string_view(digits, std::size_t(result.ptr - digits)));
}

void JsonWriter::value(bool flag)
{
    beforeValue();
    m_sink.append(flag ? std::string_view("true") : std::string_view("false"));
}

void JsonWriter::nullValue()
{
    beforeValue();
    m_sink.append("null");
}

void JsonWriter::textObjectMember(QStringView name,
    std::initializer_list<std::pair<std::string_view, QStringView>> members)
{
    const qsizetype outer = m_hasMembers.size() * 2;
    const qsizetype inner = outer + 2;
    // Falls back to the step-by-step calls when the inner line's indentation would not fit the
    // prebuilt string, or when there are no members, which gives {} on the key's line.
    if (inner >= qsizetype(newLineAndIndentation.size()) || members.size() == 0) {
        key(name);
        beginObject();
        for (const auto &[memberName, text] : members) {
            key(memberName);
            value(text);
        }
        endObject();
        return;
    }

    // Room for the separator, both line breaks with indentation, the quotes,
    // colons and commas, and every text escaped at its longest.
    qsizetype room = 1 + (1 + outer) * 2 + name.size() * ByteSink::maximumEscapeBytes + 6;
    for (const auto &[memberName, text] : members)
        room += 1 + 1 + inner + qsizetype(memberName.size()) + 4 + text.size() * ByteSink::maximumEscapeBytes
            + 2;
    // An upper bound on what follows; commit() below hands the sink the end actually reached.
    char *out = m_sink.reserve(room);

    if (m_hasMembers.back())
        *out++ = ',';
    m_hasMembers.back() = true;
    out = ByteSink::write(out, newLineAndIndentation.substr(0, std::size_t(outer + 1)));
    *out++ = '"';
    out = ByteSink::writeEscapedUtf8<JsonStringEscaper>(name, out);
    out = ByteSink::write(out, "\": {");
    bool first = true;
    for (const auto &[memberName, text] : members) {
        if (!first)
            *out++ = ',';
        first = false;
        out = ByteSink::write(out, newLineAndIndentation.substr(0, std::size_t(inner + 1)));
        *out++ = '"';
        // Member names go out unescaped, like the fixed keys of key(std::string_view).
        out = ByteSink::write(out, memberName);
        out = ByteSink::write(out, "\": \"");
        out = ByteSink::writeEscapedUtf8<JsonStringEscaper>(text, out);
        *out++ = '"';
    }
    out = ByteSink::write(out, newLineAndIndentation.substr(0, std::size_t(outer + 1)));
    *out++ = '}';
    m_sink.commit(out);
    // The member is complete, so the next call must not take itself to follow a key.
    m_afterKey = false;
}
