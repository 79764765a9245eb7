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
    return TrevalinError {
        QStringLiteral("“%1” is not a day: use YYYY-MM-DD, today or yesterday.").arg(text)
    };
}
