#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// Conversions between instants and day keys ("yyyy-MM-dd" of the local
// calendar day in the process time zone). The only place that does so.

// Key of the local day that contains the instant.
QString dayKey(const QDateTime &instant);
// Same, for a calendar date (no time-zone lookup needed).
QString dayKey(QDate date);

// Start of the local day the key names, or nothing when the text is not
// exactly a valid "yyyy-MM-dd" date.
std::optional<QDateTime> parseDayKey(QStringView text);
// The calendar date a key names, without going through an instant.
std::optional<QDate> parseDayKeyDate(QStringView text);

// Start of the local day `days` calendar days after the day of `instant`
// (negative: before). Returns the start of the instant's day when the result
// cannot be formed.
QDateTime dayByAdding(qint64 days, const QDateTime &instant);

// The local calendar date of the instant (the date of startOfLocalDay).
QDate localDate(const QDateTime &instant);

// Start of the local day containing the instant.
QDateTime startOfLocalDay(const QDateTime &instant);

// Weekday number of the local day: 1 = Sunday, 2 = Monday, ... 7 = Saturday.
int weekdayNumber(const QDateTime &instant);
int weekdayNumber(QDate date);
