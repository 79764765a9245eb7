/*
 * Writes and reads CSV in which a field holding a comma, quote, CR or LF is wrapped in double
 * quotes with inner quotes doubled. renderCsvRecord builds one record ending in CRLF; parseCsv
 * runs a single pass over the text with three flags (inside quotes, quoted field just closed,
 * field begun) and stores each record with the line it starts on for error messages. csvColumns
 * maps header names to column positions.
 */
#include "files/csvtable.h"

#include "copy/trevalincopycatalog.h"
#include "files/utf8text.h"

namespace {

bool needsQuotes(const QString &field)
{
    // At the start of a file an unquoted byte order mark would be read as one.
    if (field.startsWith(QChar(0xFEFF)))
        return true;
    for (const QChar character : field) {
        if (character == u',' || character == u'"' || character == u'\n' || character == u'\r')
            return true;
    }
    return false;
}

} // namespace

// Names are trimmed and lower-cased, so " Name " and "name" match; when two headers give the same
// name, the first column wins.
QHash<QString, qsizetype> csvColumns(const QStringList &header)
{
    QHash<QString, qsizetype> columns;
    for (qsizetype index = 0; index < header.size(); ++index) {
        const QString name = header.at(index).trimmed().toLower();
        if (!columns.contains(name))
            columns.insert(name, index);
    }
    return columns;
}

TrevalinError csvLineError(const char *key, qsizetype line, const QString &value)
{
    return TrevalinError { builtInCopyText(QString::fromLatin1(key),
        { { QStringLiteral("line"), QString::number(line) }, { QStringLiteral("value"), value } }) };
}

QByteArray renderCsvRecord(const QStringList &fields)
{
    QString line;
    for (qsizetype index = 0; index < fields.size(); ++index) {
        if (index > 0)
            line += u',';
        const QString &field = fields.at(index);
        // A lone empty field unquoted is a blank line, which reads as no record.
        if (needsQuotes(field) || (fields.size() == 1 && field.isEmpty())) {
            line += u'"';
            line += QString(field).replace(u'"', QStringLiteral("\"\""));
            line += u'"';
        } else {
            line += field;
        }
    }
    line += QStringLiteral("\r\n");
    return line.toUtf8();
}

TrevalinResult<QList<CsvRecord>> parseCsv(QByteArrayView bytes)
{
    // The UTF-8 byte order mark is dropped before the check, so a file exported with one parses
    // the same.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (!isValidUtf8(bytes))
        return notUtf8Error();
    const QString text = QString::fromUtf8(bytes);
    QList<CsvRecord> records;
    CsvRecord record;
    QString field;
    // Counts every newline, including those inside quoted fields, so record.line is the line a
    // record starts on.
    qsizetype line = 1;
    record.line = line;
    bool quoted = false;     // inside a quoted field
    bool afterQuote = false; // a quoted field just closed
    bool fieldStarted = false;
    const auto endField = [&] {
        record.fields.append(field);
        field.clear();
        afterQuote = false;
        fieldStarted = false;
    };
    const auto endRecord = [&] {
        // A line with nothing on it is no record.
        if (!record.fields.isEmpty() || !field.isEmpty() || afterQuote) {
            endField();
            records.append(record);
        }
        record = CsvRecord {};
        field.clear();
        afterQuote = false;
        fieldStarted = false;
    };
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text.at(index);
        if (quoted) {
            if (character == u'"') {
                if (index + 1 < text.size() && text.at(index + 1) == u'"') {
                    field += u'"';
                    ++index;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                if (character == u'\n')
                    ++line;
                field += character;
            }
            continue;
        }
        if (character == u',') {
            endField();
            continue;
        }
        if (character == u'\r' || character == u'\n') {
            // CRLF counts as one line break, and a lone CR or LF also ends a record.
            if (character == u'\r' && index + 1 < text.size() && text.at(index + 1) == u'\n')
                ++index;
            endRecord();
            ++line;
            record.line = line;
            continue;
        }
        // After a closing quote only a comma or a line break may follow; "ab"c fails here.
        if (afterQuote)
            return csvLineError("import.error.textAfterQuote", line);
        if (character == u'"') {
            // A quote inside an unquoted field, as in ab"c, is rejected rather than kept.
            if (fieldStarted)
                return csvLineError("import.error.strayQuote", line);
            quoted = true;
            fieldStarted = true;
            continue;
        }
        field += character;
        fieldStarted = true;
    }
    if (quoted)
        return csvLineError("import.error.unclosedQuote", record.line);
    // Keeps a last record with no line break after it; a trailing line break leaves an empty
    // record that endRecord drops.
    endRecord();
    return records;
}
