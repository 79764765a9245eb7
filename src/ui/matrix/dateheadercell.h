#pragma once

#include <QDateTime>
#include <QString>

class QPainter;
class QPalette;
class QRectF;
struct TrevalinConfig;

// One date column of the header: weekday initial, day of the month and,
// on today's column, the "TODAY" tag. Painted by TimelineHeader.
class DateHeaderCell final
{
public:
    struct Texts
    {
        QString weekdayInitial;
        QString dayNumber;
        QString tag; // the today text, or one space
    };

    static bool isToday(const QDateTime &day, const QDateTime &now);
    static Texts texts(const QDateTime &day, const QDateTime &now, const QString &todayText);
    // The three texts as one accessible element.
    static QString accessibleText(const Texts &texts);
    static void paint(QPainter *painter, const QRectF &rect, const QDateTime &day,
        const TrevalinConfig &config, const QDateTime &now, const QString &todayText,
        const QPalette &palette);

    DateHeaderCell() = delete;
};
