#pragma once

#include "platform/trevalinerror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QStringList>

// Comma-separated text as RFC 4180 has it: fields with a comma, a quote or a
// line break are quoted, quotes inside doubled; records end in CRLF. Reading
// also takes "\n" record ends, a leading byte order mark and a last record
// without a line end.

// One record and the line of the file it starts on (1 is the first line).
struct CsvRecord
{
    qsizetype line = 0;
    QStringList fields;
    friend bool operator==(const CsvRecord &, const CsvRecord &) = default;
};

QByteArray renderCsvRecord(const QStringList &fields);

// Every record of UTF-8 text; a blank line is no record. Fails, naming the
// line, on text that is not UTF-8, a quote that is never closed, or a quote
// or text where a field should have ended.
TrevalinResult<QList<CsvRecord>> parseCsv(QByteArrayView text);

// Header names, trimmed and in lower case, to their columns; the first of
// two equal names wins.
QHash<QString, qsizetype> csvColumns(const QStringList &header);
// The built-in text of `key` with its "{line}" and "{value}" filled in.
TrevalinError csvLineError(const char *key, qsizetype line, const QString &value = {});
