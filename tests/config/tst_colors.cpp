/*
 * Checks the colour helpers as pure functions, row by row: each _data slot adds rows, and its
 * paired slot fetches one row, calls the free function and compares. resolveColor turns a name, a
 * table key or hex text into a light and dark pair, and the rows expect the system blue for text
 * it cannot read. parseHexColor trims the text and accepts only six or eight hex digits. hexString
 * writes a colour back as six upper-case digits, dayStyleForDay picks a weekday, weekend or
 * holiday style, and dayColumnTint and dateHeaderTextColor derive a column's tint and header text
 * from a fixed now.
 */
#include "config/colorvalues.h"
#include "model/daykeys.h"

#include <QTest>

namespace {

// A local-time date-time at a whole hour; rows pick different hours to show that only the date
// counts.
QDateTime localDay(int year, int month, int day, int hour = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::LocalTime);
}

// Joins the light and dark colours as #AARRGGBB text around a slash, so a pair compares and prints
// as one string.
QString describe(const TrevalinColor &color)
{
    return color.light.name(QColor::HexArgb) + u'/' + color.dark.name(QColor::HexArgb);
}

} // namespace

class ColorsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolveColor_data();
    void resolveColor();
    void namedColorsDifferFromEachOther();
    void parseHexColor_data();
    void parseHexColor();
    void hexString_data();
    void hexString();
    void dayStyleForDay_data();
    void dayStyleForDay();
    void columnTintAndHeaderText_data();
    void columnTintAndHeaderText();
};

void ColorsTest::resolveColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("light"); // #AARRGGBB
    QTest::addColumn<QString>("dark");

    // The fallback rows expect systemBlueColor() itself rather than fixed hex, so they follow
    // whatever that pair is.
    const TrevalinColor blue = systemBlueColor();
    const QString blueLight = blue.light.name(QColor::HexArgb);
    const QString blueDark = blue.dark.name(QColor::HexArgb);
    // Names match without regard to case: the three spellings give the same pair.
    QTest::newRow("blue") << QStringLiteral("blue") << blueLight << blueDark;
    QTest::newRow("BLUE") << QStringLiteral("BLUE") << blueLight << blueDark;
    QTest::newRow("bLuE") << QStringLiteral("bLuE") << blueLight << blueDark;
    // For this key the light colour equals the key and only the dark one differs.
    QTest::newRow("table key")
        << QStringLiteral("#F2F2F7") << QStringLiteral("#fff2f2f7") << QStringLiteral("#ff2c2c2e");
    QTest::newRow("table key lower case")
        << QStringLiteral("#f2f2f7") << QStringLiteral("#fff2f2f7") << QStringLiteral("#ff2c2c2e");
    // A table key can change both sides: neither the light nor the dark colour equals the key
    // here.
    QTest::newRow("today yellow")
        << QStringLiteral("#FFD60A") << QStringLiteral("#ffb88600") << QStringLiteral("#ffffd426");
    // No trimming: a padded key misses the table and is read as plain hex.
    QTest::newRow("padded table key")
        << QStringLiteral(" #F2F2F7") << QStringLiteral("#fff2f2f7") << QStringLiteral("#fff2f2f7");
    // Plain hex is used for both sides, with full alpha added.
    QTest::newRow("plain hex")
        << QStringLiteral("#123456") << QStringLiteral("#ff123456") << QStringLiteral("#ff123456");
    QTest::newRow("hex without number sign")
        << QStringLiteral("123456") << QStringLiteral("#ff123456") << QStringLiteral("#ff123456");
    // Eight digits read as RRGGBBAA: #12345680 has alpha 0x80 last, which HexArgb writes first, as
    // #80123456.
    QTest::newRow("eight digits")
        << QStringLiteral("#12345680") << QStringLiteral("#80123456") << QStringLiteral("#80123456");
    // Only six or eight digits after an optional number sign are read. Five digits, seven digits,
    // a non-hex digit, a 0x prefix, empty text and unknown names all end in the blue pair.
    QTest::newRow("five digits") << QStringLiteral("#12345") << blueLight << blueDark;
    QTest::newRow("seven digits") << QStringLiteral("#1234567") << blueLight << blueDark;
    QTest::newRow("not a hex digit") << QStringLiteral("#12345G") << blueLight << blueDark;
    QTest::newRow("0x prefix") << QStringLiteral("0x123456") << blueLight << blueDark;
    QTest::newRow("empty") << QString() << blueLight << blueDark;
    QTest::newRow("unknown name") << QStringLiteral("mauve") << blueLight << blueDark;
}

void ColorsTest::resolveColor()
{
    QFETCH(QString, text);
    QFETCH(QString, light);
    QFETCH(QString, dark);
    // The leading :: reaches the free function, which the slot of the same name would otherwise
    // hide.
    const TrevalinColor color = ::resolveColor(text);
    QCOMPARE(color.light.name(QColor::HexArgb), light);
    QCOMPARE(color.dark.name(QColor::HexArgb), dark);
}

// Each of the ten names must give a pair no earlier name gave, and its upper-case form must give
// the same pair; grey is accepted as another spelling of gray.
void ColorsTest::namedColorsDifferFromEachOther()
{
    const QStringList names { QStringLiteral("blue"), QStringLiteral("indigo"), QStringLiteral("purple"),
        QStringLiteral("pink"), QStringLiteral("red"), QStringLiteral("orange"), QStringLiteral("yellow"),
        QStringLiteral("green"), QStringLiteral("teal"), QStringLiteral("gray") };
    QStringList seen;
    for (const QString &name : names) {
        const QString value = describe(::resolveColor(name));
        QVERIFY2(!seen.contains(value), qPrintable(name));
        seen.append(value);
        QCOMPARE(describe(::resolveColor(name.toUpper())), value);
    }
    QCOMPARE(describe(::resolveColor(QStringLiteral("grey"))),
        describe(::resolveColor(QStringLiteral("Gray"))));
}

void ColorsTest::parseHexColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("alpha");
    QTest::newRow("six digits") << QStringLiteral("#FF9500") << true << 255 << 255;
    // Spaces, repeated number signs and a semicolon around the digits are trimmed.
    QTest::newRow("surrounding spaces and signs") << QStringLiteral("  ##ff9500; ") << true << 255 << 255;
    // Red 0x0A is 10 and alpha 0x80 is 128.
    QTest::newRow("alpha 80") << QStringLiteral("#0A84FF80") << true << 10 << 128;
    QTest::newRow("no sign") << QStringLiteral("0a84ff") << true << 10 << 255;
    // Trimming happens only at the ends, so a space between digits fails.
    QTest::newRow("inner space") << QStringLiteral("#0A 84FF") << false << 0 << 0;
    // Four digits, nine digits or no digits fail: only six or eight are read.
    QTest::newRow("four digits") << QStringLiteral("#FFFF") << false << 0 << 0;
    QTest::newRow("nine digits") << QStringLiteral("#0A84FF801") << false << 0 << 0;
    QTest::newRow("sign only") << QStringLiteral("#") << false << 0 << 0;
    // Letters and digits are whole code points: one outside the Basic
    // Multilingual Plane is kept, and then fails as a hex digit.
    QTest::newRow("trailing astral letter") << QStringLiteral("#123456\U0001D400") << false << 0 << 0;
    QTest::newRow("leading astral letter") << QStringLiteral("\U0001D400#123456") << false << 0 << 0;
    QTest::newRow("trailing astral digit") << QStringLiteral("#123456\U0001D7CE") << false << 0 << 0;
    QTest::newRow("trailing astral letter of eight")
        << QStringLiteral("#12345678\U0001D400") << false << 0 << 0;
    QTest::newRow("trailing BMP letter") << QStringLiteral("#123456\u00E9") << false << 0 << 0;
    QTest::newRow("trailing Arabic-Indic digit") << QStringLiteral("#123456\u0663") << false << 0 << 0;
    QTest::newRow("trailing combining mark") << QStringLiteral("#123456\u0301") << false << 0 << 0;
    // Symbols, punctuation and unpaired halves are not letters and are trimmed.
    QTest::newRow("astral symbols around")
        << QStringLiteral("\U0001F600#123456\U0001F600") << true << 0x12 << 255;
    // A lone low half leads and a lone high half trails; both are trimmed like symbols.
    QTest::newRow("unpaired halves around")
        << (QChar(0xDC00) + QStringLiteral("#123456") + QChar(0xD835)) << true << 0x12 << 255;
    QTest::newRow("line breaks and no-break spaces")
        << QStringLiteral("\n\u00A0#123456\u3000\r\n") << true << 0x12 << 255;
    // A letter between digits is not trimmed and fails the digit check.
    QTest::newRow("astral letter inside") << QStringLiteral("#123\U0001D400456") << false << 0 << 0;
}

void ColorsTest::parseHexColor()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, red);
    QFETCH(int, alpha);
    const std::optional<QColor> color = ::parseHexColor(text);
    QCOMPARE(color.has_value(), valid);
    if (valid) {
        QCOMPARE(color->red(), red);
        QCOMPARE(color->alpha(), alpha);
        // alphaF must agree with the integer alpha, e.g. 128 / 255 ≈ 0.502 for the alpha 80 row.
        QVERIFY(qAbs(color->alphaF() - alpha / 255.0) < 1e-6);
    }
}

void ColorsTest::hexString_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("text");
    // Output is upper case whatever the case of the input.
    QTest::newRow("lower-case input")
        << *::parseHexColor(QStringLiteral("#0a84ff")) << QStringLiteral("#0A84FF");
    // Half of 255 is 127.5, which rounds up to 128, written 80.
    QTest::newRow("half goes up") << QColor::fromRgbF(0.5f, 0.0f, 1.0f) << QStringLiteral("#8000FF");
    // Alpha 0x10 is dropped; only the six colour digits are written.
    QTest::newRow("alpha dropped") << QColor(0x12, 0x34, 0x56, 0x10) << QStringLiteral("#123456");
    // A colour made in HSV is written as its RGB value.
    QTest::newRow("other colour model") << QColor::fromHsv(0, 255, 255) << QStringLiteral("#FF0000");
    // An invalid colour is written as the light side of the blue fallback.
    QTest::newRow("invalid falls back to blue") << QColor() << ::hexString(systemBlueColor().light);
}

void ColorsTest::hexString()
{
    QFETCH(QColor, color);
    QFETCH(QString, text);
    QCOMPARE(::hexString(color), text);
}

void ColorsTest::dayStyleForDay_data()
{
    QTest::addColumn<QDateTime>("day");
    QTest::addColumn<QStringList>("holidays");
    QTest::addColumn<QString>("expected");
    // Holidays are ISO date strings; one falls on a Wednesday and one on a Saturday.
    const QStringList holidays { QStringLiteral("2026-03-07"), QStringLiteral("2026-03-11") };
    QTest::newRow("Wednesday") << localDay(2026, 3, 4, 15) << holidays << QStringLiteral("weekday");
    QTest::newRow("Saturday") << localDay(2026, 3, 14) << holidays << QStringLiteral("weekend");
    QTest::newRow("Sunday") << localDay(2026, 3, 15, 23) << holidays << QStringLiteral("weekend");
    QTest::newRow("holiday on a Wednesday")
        << localDay(2026, 3, 11, 9) << holidays << QStringLiteral("holiday");
    // A holiday on a weekend takes the holiday style, not the weekend one.
    QTest::newRow("holiday on a Saturday") << localDay(2026, 3, 7) << holidays << QStringLiteral("holiday");
}

void ColorsTest::dayStyleForDay()
{
    QFETCH(QDateTime, day);
    QFETCH(QStringList, holidays);
    QFETCH(QString, expected);
    // Each style's colorHex holds a label instead of a colour, so the result names the style that
    // was chosen.
    TrevalinCalendarConfig calendar;
    calendar.weekdayStyle = { DayRepresentation::standard, QStringLiteral("weekday") };
    calendar.weekendStyle = { DayRepresentation::dimmed, QStringLiteral("weekend") };
    calendar.holidayStyle = { DayRepresentation::tinted, QStringLiteral("holiday") };
    calendar.holidayDates = holidays;
    QCOMPARE(::dayStyleForDay(day, calendar).colorHex, expected);
}

void ColorsTest::columnTintAndHeaderText_data()
{
    QTest::addColumn<QDateTime>("day");
    QTest::addColumn<bool>("forHeader");
    QTest::addColumn<QString>("tintColor"); // colour text resolved for the tint, empty: transparent
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QString>("header"); // "today", "secondary" or "primary"

    // Today is Saturday 7 March 2026, a holiday with a tinted style.
    QTest::newRow("today, header")
        << localDay(2026, 3, 7, 8) << true << QStringLiteral("#FFD60A") << 0.08 << QStringLiteral("today");
    // Today's cells get a lighter tint than its header: 0.035 against 0.08.
    QTest::newRow("today, cells")
        << localDay(2026, 3, 7, 22) << false << QStringLiteral("#FFD60A") << 0.035 << QStringLiteral("today");
    // A tinted holiday uses the expected holiday colour at 0.08 for the header and 0.055 for the
    // cells, and its header text stays primary.
    QTest::newRow("tinted holiday, header")
        << localDay(2026, 3, 10) << true << QStringLiteral("#AF52DE") << 0.08 << QStringLiteral("primary");
    QTest::newRow("tinted holiday, cells")
        << localDay(2026, 3, 10) << false << QStringLiteral("#AF52DE") << 0.055 << QStringLiteral("primary");
    // A dimmed weekend has no tint, alpha 0, even though the weekend style names a colour, and its
    // header text is secondary.
    QTest::newRow("dimmed weekend")
        << localDay(2026, 3, 8) << true << QString() << 0.0 << QStringLiteral("secondary");
    // A standard weekday has neither a tint nor a dimmed header.
    QTest::newRow("standard weekday")
        << localDay(2026, 3, 9) << false << QString() << 0.0 << QStringLiteral("primary");
}

void ColorsTest::columnTintAndHeaderText()
{
    QFETCH(QDateTime, day);
    QFETCH(bool, forHeader);
    QFETCH(QString, tintColor);
    QFETCH(double, opacity);
    QFETCH(QString, header);

    // The default configuration, with the weekend dimmed but given a colour, and two holidays, one
    // of them today.
    TrevalinConfig config = defaultConfiguration(QString());
    config.calendar.weekendStyle = { DayRepresentation::dimmed, QStringLiteral("#FF3B30") };
    config.calendar.holidayDates = { QStringLiteral("2026-03-07"), QStringLiteral("2026-03-10") };
    // The fixed now is 13:00 on the holiday, while the today rows use 08:00 and 22:00, so today is
    // matched by date and not by time.
    const QDateTime now = localDay(2026, 3, 7, 13);

    const TrevalinColor tint = dayColumnTint(day, config, forHeader, now);
    if (tintColor.isEmpty()) {
        QCOMPARE(tint.light.alpha(), 0);
        QCOMPARE(tint.dark.alpha(), 0);
    } else {
        const TrevalinColor base = ::resolveColor(tintColor);
        // rgb() leaves out alpha, so the colour channels are compared with the base and the
        // opacity is checked apart.
        QCOMPARE(tint.light.rgb(), base.light.rgb());
        QCOMPARE(tint.dark.rgb(), base.dark.rgb());
        QVERIFY(qAbs(tint.light.alphaF() - opacity) < 0.001);
        QVERIFY(qAbs(tint.dark.alphaF() - opacity) < 0.001);
    }

    const TrevalinColor text = dateHeaderTextColor(day, config, now);
    if (header == u"today") {
        // Today's header text is the configured today colour, resolved.
        QCOMPARE(text, ::resolveColor(config.colors.today));
    } else if (header == u"secondary") {
        QCOMPARE(text.light.rgb(), secondaryTextColor().light.rgb());
        // Secondary header text keeps the secondary colour at 0.55 of its own alpha, on both
        // sides.
        QVERIFY(qAbs(text.light.alphaF() - secondaryTextColor().light.alphaF() * 0.55) < 0.001);
        QVERIFY(qAbs(text.dark.alphaF() - secondaryTextColor().dark.alphaF() * 0.55) < 0.001);
    } else {
        QCOMPARE(text, primaryTextColor());
    }
}

QTEST_GUILESS_MAIN(ColorsTest)
#include "tst_colors.moc"
