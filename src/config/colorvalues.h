#pragma once

#include "config/trevalinconfig.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

// A displayable colour: one sRGB value for the light appearance and one for
// the dark appearance (equal for fixed colours).
struct TrevalinColor
{
    QColor light;
    QColor dark;

    static TrevalinColor fixed(const QColor &color) { return { color, color }; }
    QColor resolved(bool darkAppearance) const { return darkAppearance ? dark : light; }
    TrevalinColor withOpacity(qreal opacity) const;
    friend bool operator==(const TrevalinColor &, const TrevalinColor &) = default;
};

// Fixed stand-ins for the platform's system colours.
TrevalinColor systemBlueColor();
TrevalinColor primaryTextColor();
TrevalinColor secondaryTextColor();

// Colour text -> colour: named colours, the appearance table, hex, system blue.
TrevalinColor resolveColor(const QString &text);
// "#RRGGBB" or "#RRGGBBAA" (the number sign optional); nothing when malformed.
std::optional<QColor> parseHexColor(const QString &text);
// "#RRGGBB" in upper case; alpha dropped.
QString hexString(const QColor &color);

TrevalinDayStyle dayStyleForDay(const QDateTime &day, const TrevalinCalendarConfig &calendar);
// Background of a day's column; `now` decides which day is today.
TrevalinColor dayColumnTint(const QDateTime &day, const TrevalinConfig &config, bool forHeader,
    const QDateTime &now = QDateTime::currentDateTime());
TrevalinColor dateHeaderTextColor(const QDateTime &day, const TrevalinConfig &config,
    const QDateTime &now = QDateTime::currentDateTime());
