/*
 * Builds the default settings and holds the rules that read or repair them. These cover which day
 * states count as progress, keeping at least one day of the calendar window visible, the one-time
 * move of today's colour, and the names enum cases take in JSON. Each FromName function accepts
 * what its Name function writes. statusMeaningFromName maps unknown text to dayOnly, while the
 * others return nothing.
 */
#include "config/trevalinconfig.h"

#include "copy/trevalincopycatalog.h"
#include "model/daykeys.h"
#include "platform/storednames.h"

#include <algorithm>

TrevalinConfig defaultConfiguration(const QString &dataFilePath)
{
    const QString orange = QStringLiteral("#FF9500");
    const QString green = QStringLiteral("#34C759");
    const QString gray = QStringLiteral("#8E8E93");

    TrevalinConfig config;
    // Names come from the built-in English texts and are stored as plain
    // text, so they do not follow a later change of the active catalog.
    config.statuses = {
        { QStringLiteral("in-progress"),
            builtInCopyText(QStringLiteral("settings.status.default.inProgress")), StatusMeaning::inProgress,
            StatusSymbolSource::namedIcon, QStringLiteral("chevron.right"), orange, orange },
        { QStringLiteral("complete"), builtInCopyText(QStringLiteral("settings.status.default.complete")),
            StatusMeaning::complete, StatusSymbolSource::namedIcon, QStringLiteral("checkmark"), green,
            green },
        { QStringLiteral("not-needed"), builtInCopyText(QStringLiteral("settings.status.default.notNeeded")),
            StatusMeaning::notNeeded, StatusSymbolSource::namedIcon, QStringLiteral("circle.fill"), gray,
            gray },
    };
    // In TrevalinColors order: blank, waiting, selection, today and note.
    config.colors = { QStringLiteral("#F2F2F7"), QStringLiteral("#FF3B30"), QStringLiteral("#0A84FF"),
        QStringLiteral("#FFD60A"), QStringLiteral("#FFD60A") };
    config.calendar.pastDays = 7;
    config.calendar.futureDays = 7;
    config.calendar.visibleWeekdays = { 1, 2, 3, 4, 5, 6, 7 };
    config.calendar.weekdayStyle = { DayRepresentation::standard, gray };
    config.calendar.weekendStyle = { DayRepresentation::standard, gray };
    config.calendar.holidayStyle = { DayRepresentation::tinted, QStringLiteral("#AF52DE") };
    config.calendar.holidayDates = {};
    config.storage.dataFilePath = dataFilePath;
    config.categories = {};
    config.onboardingCompleted = false;
    // Defaults start at style revision 2, so upgradeTodayColor leaves a fresh configuration alone.
    config.styleRevision = 2;
    return config;
}

bool countsAsProgress(QStringView state, const QList<TrevalinStatusDefinition> &statuses)
{
    // The three built-in ids are decided before the list is consulted, so a definition reusing one
    // of them cannot change its meaning. Any other id counts only when its definition means in
    // progress or complete, and an id missing from the list never counts.
    if (state.isEmpty() || state == u"not-needed")
        return false;
    if (state == u"in-progress" || state == u"complete")
        return true;
    for (const TrevalinStatusDefinition &status : statuses) {
        if (status.id == state)
            return status.meaning == StatusMeaning::inProgress || status.meaning == StatusMeaning::complete;
    }
    return false;
}

bool normalizeCalendar(TrevalinCalendarConfig &calendar, const QDateTime &today)
{
    // The copy is compared at the end to report whether any repair was made.
    const TrevalinCalendarConfig before = calendar;

    // Negative day counts become 0, and weekday numbers outside 1 to 7 are dropped before the
    // visibility check.
    calendar.pastDays = std::max<qint64>(calendar.pastDays, 0);
    calendar.futureDays = std::max<qint64>(calendar.futureDays, 0);
    std::erase_if(calendar.visibleWeekdays, [](qint64 weekday) { return weekday < 1 || weekday > 7; });

    // Only the capped window is looked at, and never listed: a window of seven
    // or more days holds every weekday, so only shorter ones need walking.
    const qint64 past = std::min(calendar.pastDays, maximumCalendarWindowDays);
    const qint64 future = std::min(calendar.futureDays, maximumCalendarWindowDays);
    const QDate todayDate = startOfLocalDay(today).date();
    bool anyVisible = false;
    // With 3 past and 2 future days the window spans 6 days, so each offset from -3 to 2 is
    // checked against the visible set. From 7 days up every weekday appears, so any visible
    // weekday is enough.
    if (past + future + 1 >= 7) {
        anyVisible = !calendar.visibleWeekdays.empty();
    } else {
        for (qint64 offset = -past; offset <= future && !anyVisible; ++offset)
            anyVisible = calendar.visibleWeekdays.contains(weekdayNumber(todayDate.addDays(offset)));
    }
    // Offset 0 is always inside the window, so adding today's weekday is enough to make today
    // visible.
    if (!anyVisible)
        calendar.visibleWeekdays.insert(weekdayNumber(todayDate));

    return !(calendar == before);
}

bool upgradeTodayColor(TrevalinConfig &config)
{
    // A revision of 2 or more means the upgrade already ran. A missing revision counts as older.
    if (config.styleRevision && *config.styleRevision >= 2)
        return false;
    // Revision 2 moved today's highlight from the selection blue to yellow.
    if (config.colors.today.toUpper() == u"#0A84FF")
        config.colors.today = QStringLiteral("#FFD60A");
    config.styleRevision = 2;
    return true;
}

QString representationCopyKey(DayRepresentation representation)
{
    return QStringLiteral("settings.calendar.representation.") + representationName(representation);
}

const QList<TrevalinColorPreset> &colorPresets()
{
    static const QList<TrevalinColorPreset> presets = {
        { QStringLiteral("color.green"), QStringLiteral("#34C759") },
        { QStringLiteral("color.orange"), QStringLiteral("#FF9500") },
        { QStringLiteral("color.red"), QStringLiteral("#FF3B30") },
        { QStringLiteral("color.yellow"), QStringLiteral("#FFD60A") },
        { QStringLiteral("color.blue"), QStringLiteral("#0A84FF") },
    };
    return presets;
}

QString statusMeaningName(StatusMeaning meaning)
{
    switch (meaning) {
    case StatusMeaning::inProgress:
        return QStringLiteral("inProgress");
    case StatusMeaning::complete:
        return QStringLiteral("complete");
    case StatusMeaning::notNeeded:
        return QStringLiteral("notNeeded");
    // dayOnly falls through to the shared return, which also answers any value the switch does not
    // list.
    case StatusMeaning::dayOnly:
        break;
    }
    return QStringLiteral("dayOnly");
}

StatusMeaning statusMeaningFromName(QStringView name)
{
    if (name == u"inProgress")
        return StatusMeaning::inProgress;
    if (name == u"complete")
        return StatusMeaning::complete;
    if (name == u"notNeeded")
        return StatusMeaning::notNeeded;
    // "custom" from older files and any unknown text.
    return StatusMeaning::dayOnly;
}

QString symbolSourceName(StatusSymbolSource source)
{
    // Every source other than emoji is written under the stored named-icon name.
    return source == StatusSymbolSource::emoji
        ? QStringLiteral("emoji")
        : QString(StoredNames::namedIconSource);
}

std::optional<StatusSymbolSource> symbolSourceFromName(QStringView name)
{
    if (name == StoredNames::namedIconSource)
        return StatusSymbolSource::namedIcon;
    if (name == u"emoji")
        return StatusSymbolSource::emoji;
    return std::nullopt;
}

QString representationName(DayRepresentation representation)
{
    switch (representation) {
    case DayRepresentation::tinted:
        return QStringLiteral("tinted");
    case DayRepresentation::dimmed:
        return QStringLiteral("dimmed");
    case DayRepresentation::standard:
        break;
    }
    return QStringLiteral("standard");
}

std::optional<DayRepresentation> representationFromName(QStringView name)
{
    if (name == u"standard")
        return DayRepresentation::standard;
    if (name == u"tinted")
        return DayRepresentation::tinted;
    if (name == u"dimmed")
        return DayRepresentation::dimmed;
    return std::nullopt;
}
