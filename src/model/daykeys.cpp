#include "model/daykeys.h"

namespace {

void writeDigits(QChar *out, int value, int count)
{
    for (int index = count - 1; index >= 0; --index) {
        out[index] = QChar(u'0' + value % 10);
        value /= 10;
    }
}

int readDigits(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype index = from; index < from + count; ++index) {
        const char16_t c = text[index].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

// A local-time QDateTime already holds its local date, so the common case
// needs no time-zone lookup.
QDate localDate(const QDateTime &instant)
{
    if (instant.timeSpec() == Qt::LocalTime)
        return instant.date();
    return instant.toLocalTime().date();
}

QString dayKey(QDate date)
{
    if (!date.isValid())
        return {};
    const int year = date.year();
    // Keys are painted per cell, so the digits are written by hand rather
    // than through a locale-aware formatter.
    if (year < 0 || year > 9999)
        return QString::number(year) + u'-' + date.toString(u"MM-dd");
    QString key(10, Qt::Uninitialized);
    QChar *out = key.data();
    writeDigits(out, year, 4);
    out[4] = u'-';
    writeDigits(out + 5, date.month(), 2);
    out[7] = u'-';
    writeDigits(out + 8, date.day(), 2);
    return key;
}

QString dayKey(const QDateTime &instant)
{
    return dayKey(localDate(instant));
}

std::optional<QDate> parseDayKeyDate(QStringView text)
{
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    const int year = readDigits(text, 0, 4);
    const int month = readDigits(text, 5, 2);
    const int day = readDigits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    // QDate refuses out-of-range parts instead of rolling them over.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDateTime> parseDayKey(QStringView text)
{
    const std::optional<QDate> date = parseDayKeyDate(text);
    if (!date)
        return std::nullopt;
    const QDateTime start = date->startOfDay(Qt::LocalTime);
    if (!start.isValid())
        return std::nullopt;
    return start;
}

QDateTime startOfLocalDay(const QDateTime &instant)
{
    return localDate(instant).startOfDay(Qt::LocalTime);
}

QDateTime dayByAdding(qint64 days, const QDateTime &instant)
{
    const QDate date = localDate(instant);
    const QDateTime start = date.startOfDay(Qt::LocalTime);
    // Calendar days, not 24-hour steps, so the result stays on a day boundary
    // across daylight-saving changes.
    const QDate moved = date.addDays(days);
    if (!moved.isValid())
        return start;
    const QDateTime result = moved.startOfDay(Qt::LocalTime);
    return result.isValid() ? result : start;
}

int weekdayNumber(QDate date)
{
    if (!date.isValid())
        return 0;
    // Qt counts Monday = 1 ... Sunday = 7; the stored numbers start on Sunday.
    return date.dayOfWeek() % 7 + 1;
}

int weekdayNumber(const QDateTime &instant)
{
    return weekdayNumber(localDate(instant));
}
