#pragma once

#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"
#include "platform/trevalinerror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

// The data file (Trevalin.md): readable Markdown tables per project, and the
// whole document as a JSON block inside an HTML comment, the only part read
// back. Texts are UTF-8 bytes.

inline constexpr char dataBlockStartMarker[] = "<!-- TREVALIN_DATA_START";
inline constexpr char dataBlockEndMarker[] = "TREVALIN_DATA_END -->";

// `statuses` decide the day-mark digit of each table row.
TrevalinResult<QByteArray> renderDataMarkdown(const QList<ProjectCategory> &categories,
    const QList<TrackedProject> &projects, const QList<TrevalinStatusDefinition> &statuses);
// The same bytes, handed to `write` a piece at a time instead of held whole:
// a large history is written without a copy of the file in memory. False
// when `write` refused a piece (nothing more is handed over then).
bool streamDataMarkdown(const QList<ProjectCategory> &categories, const QList<TrackedProject> &projects,
    const QList<TrevalinStatusDefinition> &statuses, const std::function<bool(QByteArrayView)> &write);
// Fails on text that is not UTF-8, a missing block (missingDataBlock) or a
// block that does not decode as a document.
TrevalinResult<TrevalinDocument> parseDataMarkdown(QByteArrayView text);
// The same, using the spare capacity of `text` to parse the block in place.
// Given the only reference to its bytes (moved in), it lets them go as soon
// as the block is parsed, before the document is built.
TrevalinResult<TrevalinDocument> parseDataMarkdownInPlace(QByteArray text);

// The text between the first start marker and the first end marker after it,
// trimmed of white space; missingDataBlock when either is missing.
TrevalinResult<QByteArrayView>
extractJsonBlock(QByteArrayView text, QByteArrayView startMarker, QByteArrayView endMarker);

// A comment as one table cell: "|" -> "\|", CRLF, LF and CR -> " <br> ", and
// "<!--" / "-->" written as "&lt;!--" / "--&gt;" so the cell can never end
// or fake the data block's comment. One-way; tables are never read.
QString escapeTableCell(const QString &text);
