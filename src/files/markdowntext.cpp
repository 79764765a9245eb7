/*
 * Three escapers for the sink's escaped UTF-8 writers, one each for running text, headings and
 * table cells, all sharing escapeCommentMarker(). Each escape() writes its replacement and returns
 * how many UTF-16 units it consumed, or 0 with nothing written.
 */
#include "files/markdowntext.h"

namespace {

void write(char *&out, std::string_view bytes)
{
    for (const char byte : bytes)
        *out++ = byte;
}

// "<" that opens "<!--", or ">" that closes "-->", judged on the original
// text (no other escape touches "!" or "-").
qsizetype escapeCommentMarker(QStringView text, qsizetype index, char *&out)
{
    const char16_t unit = text[index].unicode();
    // Example: in "a<!--b" the '<' is followed by "!--" and becomes &lt;; a '<' starting anything
    // else returns 0.
    if (unit == u'<' && text.sliced(index + 1).startsWith(u"!--")) {
        write(out, "&lt;");
        return 1;
    }
    // In "x-->" the '>' has two hyphens before it and becomes &gt;; "->" is left alone.
    if (unit == u'>' && index >= 2 && text[index - 1] == u'-' && text[index - 2] == u'-') {
        write(out, "&gt;");
        return 1;
    }
    return 0;
}

struct MarkdownEscaper
{
    static constexpr AsciiSet special { u"<>" };
    static qsizetype escape(QStringView text, qsizetype index, char *&out)
    {
        return escapeCommentMarker(text, index, out);
    }
};

struct HeadingEscaper
{
    static constexpr AsciiSet special { u"<>\n\r" };
    static qsizetype escape(QStringView text, qsizetype index, char *&out)
    {
        const char16_t unit = text[index].unicode();
        if (unit == u'\n' || unit == u'\r') {
            *out++ = ' ';
            return 1;
        }
        return escapeCommentMarker(text, index, out);
    }
};

struct TableCellEscaper
{
    static constexpr AsciiSet special { u"<>\n\r|" };
    static qsizetype escape(QStringView text, qsizetype index, char *&out)
    {
        switch (text[index].unicode()) {
        case u'|':
            write(out, "\\|");
            return 1;
        case u'\r':
            write(out, " <br> ");
            // A CR followed by LF is consumed as a pair, so CRLF gives one break, not two.
            return index + 1 < text.size() && text[index + 1] == u'\n' ? 2 : 1;
        case u'\n':
            write(out, " <br> ");
            return 1;
        default:
            return escapeCommentMarker(text, index, out);
        }
    }
};

} // namespace

void appendMarkdownText(ByteSink &sink, QStringView text)
{
    sink.appendEscapedUtf8<MarkdownEscaper>(text);
}

void appendHeadingText(ByteSink &sink, QStringView text)
{
    sink.appendEscapedUtf8<HeadingEscaper>(text);
}

void appendTableCellText(ByteSink &sink, QStringView text)
{
    sink.appendEscapedUtf8<TableCellEscaper>(text);
}

char *writeMarkdownText(QStringView text, char *out)
{
    return ByteSink::writeEscapedUtf8<MarkdownEscaper>(text, out);
}

char *writeTableCellText(QStringView text, char *out)
{
    return ByteSink::writeEscapedUtf8<TableCellEscaper>(text, out);
}
