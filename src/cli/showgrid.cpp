/*
 * Renders rows of daily marks as a text grid for a terminal. Two header lines give weekday
 * abbreviations and day numbers, then each row has its name padded to a shared width and a
 * two-character cell per day. One first/count window, chosen from the terminal width, slices both
 * the day keys and each row's days, so every row must hold one entry per day key. Names pass
 * through printable before they are measured or written.
 */
#include "cli/showgrid.h"

#include "model/daykeys.h"

#include <QLocale>

namespace {

// A column costs three terminal columns: a separating space plus the two-character cell.
constexpr qsizetype cellWidth = 3;
constexpr qsizetype longestName = 24;

const QString reset = QStringLiteral("\x1b[0m");
const QString bold = QStringLiteral("\x1b[1m");
const QString dim = QStringLiteral("\x1b[2m");
const QString reverse = QStringLiteral("\x1b[7m");

// A name is the user's text: a control character in it must not reach the
// terminal, where it could move the cursor or change the colours.
QString printable(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control)
            c = u'?';
    }
    return shown;
}

// Short names are padded with spaces. A longer name is cut to width-1 characters plus an ellipsis,
// so at width 7 "Exercising" becomes "Exerci…".
QString fitted(const QString &name, qsizetype width)
{
    if (name.size() <= width)
        return name.leftJustified(width);
    return name.left(width - 1) + u'…';
}

// Themes draw the eight first colours very differently; the hue is what
// they agree on.
int nearestBasic(const QColor &color)
{
    if (color.hsvSaturationF() < 0.25 || color.hsvHue() < 0)
        return 37;                                           // white or grey
    static constexpr int byHue[] { 31, 33, 32, 36, 34, 35 }; // red, yellow, green, cyan, blue, magenta
    // The hue is shifted by 30 and split into six 60-degree bands. Hue 100 gives (130/60)%6 = 2,
    // green, and hue 350 gives (380/60)%6 = 0, which wraps back to red.
    return byHue[((color.hsvHue() + 30) / 60) % 6];
}

QString foreground(const std::optional<QColor> &color, ShowGridStyle::Colors colors)
{
    if (!color)
        return {};
    switch (colors) {
    case ShowGridStyle::Colors::none:
        return {};
    case ShowGridStyle::Colors::basic:
        return QStringLiteral("\x1b[%1m").arg(nearestBasic(*color));
    case ShowGridStyle::Colors::palette: {
        // Each channel is rounded to one of six levels and combined into the 6×6×6 cube that
        // starts at palette index 16. For example, red 255,0,0 gives level 5 and index 16+180 =
        // 196.
        const auto level = [](int value) { return (value * 5 + 127) / 255; };
        return QStringLiteral("\x1b[38;5;%1m")
            .arg(16 + 36 * level(color->red()) + 6 * level(color->green()) + level(color->blue()));
    }
    case ShowGridStyle::Colors::full:
        return QStringLiteral("\x1b[38;2;%1;%2;%3m").arg(color->red()).arg(color->green()).arg(color->blue());
    }
    return {};
}

} // namespace

QByteArray showGrid(const QList<GridRow> &rows, const QStringList &allDays, const ShowGridStyle &style)
{
    if (rows.isEmpty())
        return {};
    const bool coloured = style.colors != ShowGridStyle::Colors::none;
    qsizetype nameWidth = 7; // "YYYY-MM" above the names
    for (const GridRow &row : rows)
        nameWidth = std::max(nameWidth, std::min(printable(row.name).size(), longestName));

    // Today and the days before it matter most: a narrow terminal loses the
    // oldest days, then the days after today.
    qsizetype first = 0;
    qsizetype count = allDays.size();
    if (style.width > 0) {
        // With width 80 and names 10 wide, (80-10)/3 = 23 columns fit. At least one column is kept
        // however narrow the terminal is.
        const qsizetype fit = std::max<qsizetype>(1, (style.width - nameWidth) / cellWidth);
        const qsizetype today = allDays.indexOf(style.today);
        const qsizetype last = today < 0 ? allDays.size() - 1 : today;
        // The window ends at today, or at the last key when today is absent, and reaches back fit
        // columns. With 30 days, today at index 20 and fit 10, first is 11 and count is 10. Days
        // after today appear only when the window would otherwise start before the oldest day.
        first = std::max<qsizetype>(0, std::min(last + 1, allDays.size()) - fit);
        count = std::min(fit, allDays.size() - first);
    }
    const QStringList days = allDays.mid(first, count);

    const QLocale english = QLocale::c();
    QString weekdays = fitted(days.isEmpty() ? QString() : days.first().left(7), nameWidth);
    QString numbers = QString(nameWidth, u' ');
    for (const QString &key : days) {
        const std::optional<QDate> date = parseDayKeyDate(key);
        const QString weekday
            = date ? english.dayName(date->dayOfWeek(), QLocale::ShortFormat).left(2) : QStringLiteral("??");
        const QString number = key.right(2);
        if (coloured && key == style.today) {
            weekdays += u' ' + reverse + weekday + reset;
            numbers += u' ' + reverse + number + reset;
        } else {
            weekdays += u' ' + weekday;
            numbers += u' ' + number;
        }
    }
    QString text = weekdays + u'\n' + numbers + u'\n';

    for (const GridRow &row : rows) {
        const QString colour = foreground(row.color, style.colors);
        text += colour.isEmpty()
            ? fitted(printable(row.name), nameWidth)
            : colour + fitted(printable(row.name), nameWidth) + reset;
        // The row's days are sliced with the same first and count as the header keys, so each cell
        // sits under its day.
        for (const ShownDay &day : row.days.mid(first, count)) {
            const bool progress = day.mark == DayMark::progress;
            const QString cell = QString(progress ? u'1' : u'0') + QString(day.note.isEmpty() ? u' ' : u'*');
            if (!coloured)
                text += u' ' + cell;
            else if (progress)
                text += u' ' + bold + colour + cell + reset;
            else
                text += u' ' + dim + cell + reset;
        }
        // No spaces at the end of a line.
        while (text.endsWith(u' '))
            text.chop(1);
        text += u'\n';
    }
    return text.toUtf8();
}
