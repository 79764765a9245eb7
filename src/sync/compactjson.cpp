#include "sync/compactjson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Whatever the fast paths do not cover, written by Qt itself: the value alone
// in an array, the brackets taken off.
void appendByDocument(QByteArray &out, const QJsonValue &value)
{
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    out.append(QByteArrayView(array).sliced(1, array.size() - 2));
}

bool hasLoneSurrogate(QStringView text)
{
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar unit = text[index];
        if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
            ++index;
        else if (unit.isSurrogate())
            return true;
    }
    return false;
}

char hexDigit(uint value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

} // namespace

void appendCompactJsonString(QByteArray &out, QStringView text)
{
    // Qt writes a lone surrogate its own way; such a text is rare enough to hand over.
    if (hasLoneSurrogate(text)) {
        appendByDocument(out, QJsonValue(text.toString()));
        return;
    }
    out.append('"');
    qsizetype plain = 0; // start of the run not yet written
    const auto flush = [&](qsizetype end) {
        if (end > plain)
            out.append(text.sliced(plain, end - plain).toUtf8());
    };
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t unit = text[index].unicode();
        if (unit >= 0x20 && unit != u'"' && unit != u'\\')
            continue;
        flush(index);
        plain = index + 1;
        out.append('\\');
        switch (unit) {
        case u'"':
            out.append('"');
            break;
        case u'\\':
            out.append('\\');
            break;
        case u'\b':
            out.append('b');
            break;
        case u'\f':
            out.append('f');
            break;
        case u'\n':
            out.append('n');
            break;
        case u'\r':
            out.append('r');
            break;
        case u'\t':
            out.append('t');
            break;
        default:
            out.append("u00");
            out.append(hexDigit(unit >> 4));
            out.append(hexDigit(unit & 0xf));
        }
    }
    flush(text.size());
    out.append('"');
}

void appendCompactJson(QByteArray &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        appendCompactJsonString(out, value.toString());
        return;
    case QJsonValue::Null:
    case QJsonValue::Undefined: // as a member of a document: null
        out.append("null");
        return;
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        return;
    default:
        appendByDocument(out, value);
    }
}
