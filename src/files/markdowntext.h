#pragma once

// Internal to the file codecs: text written into the Markdown part of a file.

#include "files/bytesink.h"

#include <QStringView>

// User text in the Markdown part must never read as a block marker or close
// the HTML comment that hides the JSON. Every "<!--" is written as "&lt;!--"
// and every "-->" as "--&gt;": Markdown viewers still show "<!--" and "-->",
// and since the JSON escapes "<" and ">" too, the first start marker in a file
// is always the real one.
void appendMarkdownText(ByteSink &sink, QStringView text);
// A heading: each line feed and each carriage return becomes a space.
void appendHeadingText(ByteSink &sink, QStringView text);
// A table cell: "|" becomes "\|", CRLF, LF and CR become " <br> ".
void appendTableCellText(ByteSink &sink, QStringView text);

// The same encodings into room reserved in a sink (ByteSink::reserve) of at
// least text.size() * ByteSink::maximumEscapeBytes bytes; each returns the end.
char *writeMarkdownText(QStringView text, char *out);
char *writeTableCellText(QStringView text, char *out);
