/*
 * Static helpers for one date column of the header: texts derives the weekday initial, the day
 * number and the today tag, accessibleText joins them, and paint fills the column's tint and draws
 * the three texts stacked and centred, followed by a leading divider. Both paint and texts decide
 * "today" through isToday, so the tag and the wider divider always agree.
 */
#include "ui/matrix/dateheadercell.h"

#include "config/colorvalues.h"
#include "model/daykeys.h"
#include "ui/common/appearance.h"
#include "ui/matrix/matrixgeometry.h"
#include "ui/matrix/matrixstyle.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPalette>

bool DateHeaderCell::isToday(const QDateTime &day, const QDateTime &now)
{
    // Dates compare without asking the time zone for a day's start, which
    // costs a look at the zone file per call and runs per painted column.
    return localDate(day) == localDate(now);
}

DateHeaderCell::Texts
DateHeaderCell::texts(const QDateTime &day, const QDateTime &now, const QString &todayText)
{
    QLocale locale;
    // The C locale names weekdays by number; an initial reads better.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    // The day is converted to local time first, so the column shows the local date.
    const QDate date = day.toLocalTime().date();
    Texts result;
    // dayOfWeek gives 1 for Monday to 7 for Sunday, the numbering dayName takes.
    result.weekdayInitial = locale.dayName(date.dayOfWeek(), QLocale::NarrowFormat).toUpper();
    result.dayNumber = locale.toString(date.day());
    // A single space keeps the tag row non-empty for days other than today.
    result.tag = isToday(day, now) ? todayText : QStringLiteral(" ");
    return result;
}

QString DateHeaderCell::accessibleText(const Texts &texts)
{
    QString text = texts.weekdayInitial + QLatin1Char(' ') + texts.dayNumber;
    // A blank tag is left out, so only today's column speaks its tag.
    if (!texts.tag.trimmed().isEmpty())
        text += QLatin1Char(' ') + texts.tag;
    return text;
}

void DateHeaderCell::paint(QPainter *painter, const QRectF &rect, const QDateTime &day,
    const TrevalinConfig &config, const QDateTime &now, const QString &todayText, const QPalette &palette)
{
    const bool dark = isDarkAppearance(palette);
    const bool today = isToday(day, now);
    const Texts cellTexts = texts(day, now, todayText);

    painter->fillRect(rect, dayColumnTint(day, config, true, now).resolved(dark));

    const QFont base = painter->font();
    const QFont weekdayFont = MatrixStyle::font(base, MatrixStyle::caption2Size, QFont::DemiBold);
    const QFont numberFont
        = MatrixStyle::font(base, MatrixStyle::bodySize, today ? QFont::Bold : QFont::Medium);
    const QFont tagFont = MatrixStyle::font(base, 7, QFont::Bold, 0.4);
    const qreal spacing = 3;
    const qreal weekdayHeight = QFontMetricsF(weekdayFont).height();
    const qreal numberHeight = QFontMetricsF(numberFont).height();
    const qreal tagHeight = QFontMetricsF(tagFont).height();
    // The three lines and two 3-pixel gaps are centred: with heights 10, 17 and 9 in a 60-pixel
    // rect, the block is 42 high and starts 9 below the top.
    qreal y = rect.top() + (rect.height() - (weekdayHeight + numberHeight + tagHeight + 2 * spacing)) / 2;

    // Saved so the pen and font set below do not leak into the caller's painter.
    painter->save();
    painter->setPen(dateHeaderTextColor(day, config, now).resolved(dark));
    painter->setFont(weekdayFont);
    painter->drawText(QRectF(rect.left(), y, rect.width(), weekdayHeight), Qt::AlignCenter,
        cellTexts.weekdayInitial);
    y += weekdayHeight + spacing;
    painter->setFont(numberFont);
    painter->drawText(QRectF(rect.left(), y, rect.width(), numberHeight), Qt::AlignCenter,
        cellTexts.dayNumber);
    y += numberHeight + spacing;
    painter->setFont(tagFont);
    painter->drawText(QRectF(rect.left(), y, rect.width(), tagHeight), Qt::AlignCenter, cellTexts.tag);

    // Leading divider; today's is wider and in the today colour.
    if (today)
        painter->fillRect(QRectF(rect.left(), rect.top(), 2, rect.height()),
            MatrixStyle::withOpacity(resolveColor(config.colors.today).resolved(dark), 0.72));
    else
        painter->fillRect(QRectF(rect.left(), rect.top(), MatrixGeometry::separatorThickness, rect.height()),
            MatrixStyle::separator(palette));
    painter->restore();
}
