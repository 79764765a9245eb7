/*
 * Resolves a day argument to a day key relative to `now`. It accepts today, yesterday, tomorrow, a
 * "-N" days-ago form, or a day key itself; anything else becomes notADayError. isDaysAgoArgument
 * checks only the shape, and resolveDayArgument also bounds the number.
 */
#include "cli/dayargument.h"

#include "model/daykeys.h"

namespace {

// About 270 years: further back than any history, and far from the range
// where a date cannot be formed.
constexpr qint64 maximumDaysAgo = 100'000;

} // namespace

bool isDaysAgoArgument(QStringView text)
{
    // A lone "-" is rejected: digits must follow, so "-3" passes and "-3d" does not.
    if (text.size() < 2 || text.front() != u'-')
        return false;
    return std::all_of(text.begin() + 1, text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

TrevalinResult<QString> resolveDayArgument(QStringView text, const QDateTime &now)
{
    if (text == u"today")
        return dayKey(now);
    if (text == u"yesterday")
        return dayKey(dayByAdding(-1, now));
    if (text == u"tomorrow")
        return dayKey(dayByAdding(1, now));
    // Six digits at most keeps toLongLong far from overflow. Beyond maximumDaysAgo, such as
    // "-100001", the text falls through to the day-key parse instead.
    if (isDaysAgoArgument(text) && text.size() <= 7) {
        const qint64 days = text.mid(1).toLongLong();
        if (days <= maximumDaysAgo)
            return dayKey(dayByAdding(-days, now));
    }
    if (const std::optional<QDate> date = parseDayKeyDate(text))
        return dayKey(*date);
    return notADayError(text.toString());
}

TrevalinError notADayError(const QString &text)
{
    return TrevalinError(QStringLiteral("error.cli.notADay"), { { QStringLiteral("value"), text } });
}
