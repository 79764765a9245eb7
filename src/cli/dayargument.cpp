#include "cli/dayargument.h"

#include "model/daykeys.h"

TrevalinResult<QString> resolveDayArgument(QStringView text, const QDateTime &now)
{
    if (text == u"today")
        return dayKey(now);
    if (text == u"yesterday")
        return dayKey(dayByAdding(-1, now));
    if (const std::optional<QDate> date = parseDayKeyDate(text))
        return dayKey(*date);
    return notADayError(text.toString());
}

TrevalinError notADayError(const QString &text)
{
    return TrevalinError(QStringLiteral("error.cli.notADay"), { { QStringLiteral("value"), text } });
}
