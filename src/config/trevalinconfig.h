#pragma once

#include "model/trevalindocument.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>

// Every setting of the application; the JSON block of TrevalinConfig.md.

enum class StatusMeaning { inProgress, complete, notNeeded, dayOnly };
enum class StatusSymbolSource { namedIcon, emoji };
enum class DayRepresentation { standard, tinted, dimmed };

struct TrevalinStatusDefinition
{
    QString id;
    QString name;
    StatusMeaning meaning = StatusMeaning::dayOnly;
    StatusSymbolSource symbolSource = StatusSymbolSource::namedIcon;
    QString symbol;
    QString colorHex;
    std::optional<QString> fillColorHex;
    friend bool operator==(const TrevalinStatusDefinition &, const TrevalinStatusDefinition &) = default;
};

struct TrevalinColors
{
    QString blank;
    QString waiting;
    QString selection;
    QString today;
    QString note;
    friend bool operator==(const TrevalinColors &, const TrevalinColors &) = default;
};

struct TrevalinDayStyle
{
    DayRepresentation representation = DayRepresentation::standard;
    QString colorHex;
    friend bool operator==(const TrevalinDayStyle &, const TrevalinDayStyle &) = default;
};

struct TrevalinCalendarConfig
{
    // 64-bit: a hand-edited file may hold any JSON integer; the window that is
    // actually computed is capped (maximumCalendarWindowDays).
    qint64 pastDays = 7;
    qint64 futureDays = 7;
    std::set<qint64> visibleWeekdays; // 1 = Sunday ... 7 = Saturday
    TrevalinDayStyle weekdayStyle;
    TrevalinDayStyle weekendStyle;
    TrevalinDayStyle holidayStyle;
    QStringList holidayDates;
    friend bool operator==(const TrevalinCalendarConfig &, const TrevalinCalendarConfig &) = default;
};

struct TrevalinStorageConfig
{
    QString dataFilePath;
    friend bool operator==(const TrevalinStorageConfig &, const TrevalinStorageConfig &) = default;
};

struct TrevalinConfig
{
    QList<TrevalinStatusDefinition> statuses;
    TrevalinColors colors;
    TrevalinCalendarConfig calendar;
    TrevalinStorageConfig storage;
    QList<ProjectCategory> categories;
    std::optional<bool> onboardingCompleted;
    std::optional<qint64> styleRevision;
    friend bool operator==(const TrevalinConfig &, const TrevalinConfig &) = default;
};

struct TrevalinColorPreset
{
    QString copyKey;
    QString hex;
    friend bool operator==(const TrevalinColorPreset &, const TrevalinColorPreset &) = default;
};

// Days shown on each side of today are capped at this many, whatever the file
// says, so a hand-edited huge window cannot hang the program (about ten years).
inline constexpr qint64 maximumCalendarWindowDays = 3660;

// The configuration used when no configuration file could be read.
TrevalinConfig defaultConfiguration(const QString &dataFilePath);

// Whether a day state counts as progress under the configured statuses.
bool countsAsProgress(QStringView state, const QList<TrevalinStatusDefinition> &statuses);

// Repairs the calendar so at least one day of the window around `today` is
// visible. Returns whether anything changed.
bool normalizeCalendar(TrevalinCalendarConfig &calendar, const QDateTime &today);

// Moves the old blue today colour to the current style. Returns whether an
// upgrade was due (styleRevision absent or below 2).
bool upgradeTodayColor(TrevalinConfig &config);

// "settings.calendar.representation." + case name.
QString representationCopyKey(DayRepresentation representation);

// The five quick colours of the appearance settings, in order.
const QList<TrevalinColorPreset> &colorPresets();

// Case names as written to JSON.
QString statusMeaningName(StatusMeaning meaning);
StatusMeaning statusMeaningFromName(QStringView name); // tolerant: unknown -> dayOnly
QString symbolSourceName(StatusSymbolSource source);
std::optional<StatusSymbolSource> symbolSourceFromName(QStringView name);
QString representationName(DayRepresentation representation);
std::optional<DayRepresentation> representationFromName(QStringView name);
