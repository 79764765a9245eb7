/*
 * Converts between a list of holiday entries and the single comma-separated line of text shown for
 * them.
 */
#include "ui/settings/holidaylisttext.h"

QString holidayListText(const QStringList &dates)
{
    return dates.join(QStringLiteral(", "));
}

QStringList parseHolidayListText(const QString &text)
{
    QStringList dates;
    // "a, , b," yields ["a", "b"]: empty pieces are skipped here, whitespace-only ones after
    // trimming.
    const QStringList pieces = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            dates.append(trimmed);
    }
    return dates;
}
