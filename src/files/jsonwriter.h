#pragma once

#include "files/bytesink.h"

#include <QStringView>
#include <QVarLengthArray>

#include <initializer_list>
#include <string_view>
#include <utility>

// Streams pretty-printed JSON (two-space indent) into a ByteSink. Callers
// write each object's members in ascending key order, which is how the
// files get sorted keys without sorting anything at run time.
//
// Inside strings "<", ">" and "&" are written as \u003c, \u003e and \u0026,
// so no text can form "<!--" or "-->" and end the HTML comment that holds
// the JSON in a Markdown file.
class JsonWriter final
{
public:
    explicit JsonWriter(ByteSink &sink) : m_sink(sink) { }

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // Member name: a fixed ASCII key, or a text key such as a day key.
    void key(std::string_view name);
    void key(QStringView name);

    // A member whose value is an object of text members, given in ascending
    // key order: the same bytes as key(), beginObject(), key() and value()
    // for each member, endObject(), written with one reservation. Every day
    // entry of a history is one of these.
    void textObjectMember(QStringView name,
        std::initializer_list<std::pair<std::string_view, QStringView>> members);

    // Copying a value that this writer wrote before at the same depth:
    // separateNextValue() writes what precedes it (comma, line break,
    // indentation); then either the value is written as usual, or
    // rawValue() appends its earlier bytes unchanged.
    void separateNextValue();
    void rawValue(std::string_view json);

    void value(QStringView text);
    void value(qint64 number);
    void value(bool flag);
    void nullValue();

    // Nesting depth the writer is at; 0 once the top-level value is closed.
    qsizetype depth() const { return m_hasMembers.size(); }

private:
    void beforeValue();
    void newLineAndIndent();
    void closeContainer(char bracket);
    void appendString(QStringView text);

    ByteSink &m_sink;
    QVarLengthArray<bool, 16> m_hasMembers; // per open container
    bool m_afterKey = false;
};
