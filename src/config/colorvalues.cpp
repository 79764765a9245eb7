/*
 * Turns colour text from the configuration into light and dark colour pairs, and picks the tints
 * and header text colours of calendar day columns. resolveColor tries a named colour, then the
 * appearance table, then a hex value, and falls back to system blue. parseHexColor and hexString
 * convert between text and QColor. The day helpers check today first by local date, then holidays,
 * then weekends, and pass the colour text they find to resolveColor.
 */
#include "config/colorvalues.h"

#include "model/daykeys.h"

#include <QChar>

#include <algorithm>
#include <cmath>

namespace {

// QColor::fromRgb ignores the alpha byte of a QRgb, so opacity is set afterwards; 1.0 is opaque.
QColor rgb(QRgb value, qreal alpha = 1.0)
{
    QColor color = QColor::fromRgb(value);
    color.setAlphaF(alpha);
    return color;
}

TrevalinColor lightDark(QRgb light, QRgb dark)
{
    return { rgb(light), rgb(dark) };
}

struct NamedColor
{
    QStringView name;
    TrevalinColor (*color)();
};

// Stand-ins for the desktop system colours, with the usual light and dark
// variants of a system palette.
TrevalinColor systemIndigo()
{
    return lightDark(0x5856D6, 0x5E5CE6);
}
TrevalinColor systemPurple()
{
    return lightDark(0xAF52DE, 0xBF5AF2);
}
TrevalinColor systemPink()
{
    return lightDark(0xFF2D55, 0xFF375F);
}
TrevalinColor systemRed()
{
    return lightDark(0xFF3B30, 0xFF453A);
}
TrevalinColor systemOrange()
{
    return lightDark(0xFF9500, 0xFF9F0A);
}
TrevalinColor systemYellow()
{
    return lightDark(0xFFCC00, 0xFFD60A);
}
TrevalinColor systemGreen()
{
    return lightDark(0x34C759, 0x30D158);
}
TrevalinColor systemTeal()
{
    return lightDark(0x30B0C7, 0x40C8E0);
}
TrevalinColor systemGray()
{
    return lightDark(0x8E8E93, 0x8E8E93);
}

// Looked up with lower-cased text, so "Blue" and "BLUE" also match. Both spellings of grey give
// the same colour.
const NamedColor namedColors[] = {
    { u"blue", systemBlueColor },
    { u"indigo", systemIndigo },
    { u"purple", systemPurple },
    { u"pink", systemPink },
    { u"red", systemRed },
    { u"orange", systemOrange },
    { u"yellow", systemYellow },
    { u"green", systemGreen },
    { u"teal", systemTeal },
    { u"gray", systemGray },
    { u"grey", systemGray },
};

struct AppearanceEntry
{
    QStringView key;
    QRgb light;
    QRgb dark;
};

// The default palette's colours, each with a variant for each appearance.
const AppearanceEntry appearanceTable[] = {
    { u"#F2F2F7", 0xF2F2F7, 0x2C2C2E },
    { u"#FF3B30", 0xE5483F, 0xFF6961 },
    { u"#FF9500", 0xE87800, 0xFFB340 },
    { u"#34C759", 0x248A3D, 0x4CD964 },
    { u"#8E8E93", 0x6C6C70, 0xAEAEB2 },
    { u"#0A84FF", 0x007AFF, 0x409CFF },
    { u"#FFD60A", 0xB88600, 0xFFD426 },
};

int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool isLetterOrDigit(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// The first and the last code point, so a letter outside the Basic
// Multilingual Plane is judged whole rather than as two surrogate halves.
char32_t firstCodePoint(QStringView text)
{
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text.front().unicode();
}

char32_t lastCodePoint(QStringView text)
{
    const qsizetype n = text.size();
    if (n >= 2 && text[n - 2].isHighSurrogate() && text[n - 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[n - 2], text[n - 1]);
    return text.back().unicode();
}

qsizetype codeUnits(char32_t c)
{
    return QChar::requiresSurrogates(c) ? 2 : 1;
}

int colorByte(qreal component)
{
    // Halves round away from zero (127.5 -> 128); values outside the sRGB
    // range are clamped so the text stays two digits per component.
    return std::clamp(static_cast<int>(std::round(component * 255.0)), 0, 255);
}

bool isSameLocalDay(const QDateTime &a, const QDateTime &b)
{
    // Painted per column: no time-zone lookup for each day's start.
    return localDate(a) == localDate(b);
}

} // namespace

TrevalinColor TrevalinColor::withOpacity(qreal opacity) const
{
    // Opacity multiplies the existing alpha: a colour at 0.85 with opacity 0.5 ends at 0.425, in
    // each appearance.
    TrevalinColor result = *this;
    result.light.setAlphaF(light.alphaF() * opacity);
    result.dark.setAlphaF(dark.alphaF() * opacity);
    return result;
}

TrevalinColor systemBlueColor()
{
    return lightDark(0x007AFF, 0x0A84FF);
}

TrevalinColor primaryTextColor()
{
    return { rgb(0x000000, 0.85), rgb(0xFFFFFF, 0.85) };
}

TrevalinColor secondaryTextColor()
{
    return { rgb(0x000000, 0.5), rgb(0xFFFFFF, 0.55) };
}

// Names come before the table and the table before hex, so "#0A84FF" yields the table's light and
// dark pair rather than one fixed colour. Text that none of them accept becomes system blue.
TrevalinColor resolveColor(const QString &text)
{
    // No trimming: " blue" is neither a name nor a table key and falls
    // through to the hex parser, which ignores the spaces.
    const QString lower = text.toLower();
    for (const NamedColor &named : namedColors) {
        if (lower == named.name)
            return named.color();
    }
    const QString upper = text.toUpper();
    for (const AppearanceEntry &entry : appearanceTable) {
        if (upper == entry.key)
            return lightDark(entry.light, entry.dark);
    }
    if (const std::optional<QColor> color = parseHexColor(text))
        return TrevalinColor::fixed(*color);
    return systemBlueColor();
}

std::optional<QColor> parseHexColor(const QString &text)
{
    QStringView digits(text);
    // Leading and trailing characters that are neither letters, digits nor marks are dropped a
    // whole code point at a time. "#ff9500", " ff9500;" and "(ff9500)" all leave ff9500.
    while (!digits.isEmpty() && !isLetterOrDigit(firstCodePoint(digits)))
        digits = digits.sliced(codeUnits(firstCodePoint(digits)));
    while (!digits.isEmpty() && !isLetterOrDigit(lastCodePoint(digits)))
        digits.chop(codeUnits(lastCodePoint(digits)));
    // Only six or eight characters can be a colour. A non-hex letter among them is rejected by
    // hexDigitValue below.
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;

    quint32 value = 0;
    for (const QChar c : digits) {
        const int digit = hexDigitValue(c.unicode());
        if (digit < 0)
            return std::nullopt;
        // Each digit adds four bits: "FF9500" builds 0xFF9500, which splits into red 255, green
        // 149 and blue 0. With eight digits the lowest byte is the alpha.
        value = (value << 4) | quint32(digit);
    }
    if (digits.size() == 6)
        return QColor::fromRgb(int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF);
    return QColor::fromRgb(int(value >> 24) & 0xFF, int(value >> 16) & 0xFF, int(value >> 8) & 0xFF,
        int(value) & 0xFF);
}

QString hexString(const QColor &color)
{
    QColor srgb = color.isValid() ? color.toRgb() : QColor();
    if (!srgb.isValid())
        srgb = systemBlueColor().light;
    // Each component is rounded by colorByte and printed as two zero-padded hex digits, then
    // upper-cased: red 1.0, green 0.5 and blue 0 give #FF8000.
    return QStringLiteral("#%1%2%3")
        .arg(colorByte(srgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(colorByte(srgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(colorByte(srgb.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

TrevalinDayStyle dayStyleForDay(const QDateTime &day, const TrevalinCalendarConfig &calendar)
{
    // Holidays take precedence over weekends, and holiday dates are matched against the day's key.
    // An empty list skips building the key.
    if (!calendar.holidayDates.isEmpty() && calendar.holidayDates.contains(dayKey(day)))
        return calendar.holidayStyle;
    const int weekday = weekdayNumber(day);
    // Weekday numbers run from 1 = Sunday to 7 = Saturday, so 1 and 7 are the weekend.
    if (weekday == 1 || weekday == 7)
        return calendar.weekendStyle;
    return calendar.weekdayStyle;
}

TrevalinColor
dayColumnTint(const QDateTime &day, const TrevalinConfig &config, bool forHeader, const QDateTime &now)
{
    // Today's tint overrides every day style. Headers are tinted more strongly than their cells:
    // 0.08 against 0.035 for today and 0.055 for tinted days.
    if (isSameLocalDay(day, now))
        return resolveColor(config.colors.today).withOpacity(forHeader ? 0.08 : 0.035);
    const TrevalinDayStyle style = dayStyleForDay(day, config.calendar);
    if (style.representation == DayRepresentation::tinted)
        return resolveColor(style.colorHex).withOpacity(forHeader ? 0.08 : 0.055);
    return TrevalinColor::fixed(QColor(Qt::transparent));
}

TrevalinColor dateHeaderTextColor(const QDateTime &day, const TrevalinConfig &config, const QDateTime &now)
{
    if (isSameLocalDay(day, now))
        return resolveColor(config.colors.today);
    // Dimmed days get the secondary text colour made fainter still. Tinted and standard days keep
    // the primary text colour.
    if (dayStyleForDay(day, config.calendar).representation == DayRepresentation::dimmed)
        return secondaryTextColor().withOpacity(0.55);
    return primaryTextColor();
}
