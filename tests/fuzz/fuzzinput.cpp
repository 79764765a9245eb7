/*
 * Reads fuzz bytes one at a time through a single moving offset and turns them into counts,
 * integers, identifiers and texts, then into whole documents and configurations. Each reader takes
 * only the bytes it needs, so the order of reads inside fuzzDocument and fuzzConfiguration fixes
 * which byte feeds which field, and one input always builds the same values. Texts mix printable
 * ASCII, control characters, several kinds of whitespace, BMP and supplementary characters, and
 * whole fragments that carry meaning in the Markdown files. Once the bytes run out every read
 * yields zero, so any input, even an empty one, builds a value.
 */
#include "fuzzinput.h"

#include <QByteArray>

#include <array>
#include <limits>
#include <string_view>

namespace {

// Texts that have special meaning somewhere in the two files.
constexpr std::array<std::u16string_view, 20> fragments = {
    u"<!--",
    u"-->",
    u"<!-- TREVALIN_DATA_START",
    u"TREVALIN_DATA_END -->",
    u"<!-- TREVALIN_CONFIG_START",
    u"TREVALIN_CONFIG_END -->",
    u"|",
    u"\r\n",
    u" <br> ",
    u"\\",
    u"\"",
    u"&lt;",
    u"\\u003c",
    u"## ",
    u"### ",
    u"| --- |",
    u"2026-12-14",
    u"in-progress",
    u"\u2028",
    u"--!>",
};

// Ten whitespace characters, ASCII and beyond, for character() to pick from; this exercises code
// that trims or splits on white space.
constexpr std::array<char32_t, 10> whiteSpace = {
    U' ',
    U'\t',
    U'\n',
    U'\r',
    U'\v',
    U'\f',
    0x85,
    0xA0,
    0x2029,
    0x3000,
};

} // namespace

std::uint8_t FuzzInput::byte()
{
    // Past the end the offset stops moving and zero comes back. With three bytes, for example, the
    // fourth call returns 0 and exhausted() stays true.
    return m_offset < m_size ? m_data[m_offset++] : 0;
}

qsizetype FuzzInput::count(qsizetype maximum)
{
    // A single byte drives the modulus, so the range is [0, maximum] but never above 255. For
    // example, count(4) on byte 13 gives 13 % 5 = 3. maximum must be at least 0, or the modulus
    // divides by zero.
    return qsizetype(byte()) % (maximum + 1);
}

qint64 FuzzInput::integer()
{
    // One selector byte picks the shape of the value. Case 0 gives -128 to 127, cases 1 and 2 land
    // within 255 of the qint64 limits, case 3 gives 0 to 8, and cases 4 to 7 (half of all
    // selectors) read eight more bytes.
    switch (byte() % 8) {
    case 0:
        return qint64(byte()) - 128;
    case 1:
        return std::numeric_limits<qint64>::max() - byte();
    case 2:
        return std::numeric_limits<qint64>::min() + byte();
    case 3:
        return qint64(byte()) % 9; // weekday-sized
    default: {
        quint64 value = 0;
        for (int index = 0; index < 8; ++index)
            value = (value << 8) | byte();
        // The bytes are assembled big-endian, and a set top bit comes out negative; eight 0xFF
        // bytes give -1.
        return qint64(value);
    }
    }
}

QUuid FuzzInput::uuid()
{
    // A few fixed identifiers so that duplicates and matching references happen.
    const std::uint8_t choice = byte();
    QByteArray bytes(16, '\0');
    // Selectors 0 to 191, three quarters of them, give one of four ids that differ only in their
    // last byte. This makes repeats and matching references frequent. The remaining selectors read
    // sixteen raw bytes.
    if (choice < 192) {
        bytes[15] = char(choice % 4);
    } else {
        for (qsizetype index = 0; index < 16; ++index)
            bytes[index] = char(byte());
    }
    return QUuid::fromRfc4122(bytes);
}

char32_t FuzzInput::character(std::uint8_t selector)
{
    // Three of the seven selector classes give printable ASCII. The others give a control
    // character, a whitespace character, a 16-bit code point, or a supplementary-plane code point.
    switch (selector % 7) {
    case 0:
    case 1:
    case 2:
        return char32_t(0x20 + byte() % 0x5F); // printable ASCII
    case 3:
        return char32_t(byte() % 0x20); // control characters, NUL included
    case 4:
        return whiteSpace[byte() % whiteSpace.size()];
    case 5: {
        // The first byte is the high half, so any code point up to 0xFFFF can come out.
        const char32_t unit = char32_t((byte() << 8) | byte());
        return unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit; // no lone surrogates
    }
    default:
        // The low four bits of one byte plus two more bytes give 0 to 0xFFFFF. Offset by 0x10000
        // this covers 0x10000 to 0x10FFFF exactly, so the result is always a valid code point that
        // needs a surrogate pair in UTF-16.
        return char32_t(0x10000 + (((byte() & 0x0F) << 16) | (byte() << 8) | byte()));
    }
}

QString FuzzInput::text(qsizetype maximumCharacters)
{
    QString result;
    // The length is drawn first. The loop also stops once the bytes are exhausted, so a short
    // input gives a shorter text instead of a tail of spaces made from zero reads.
    const qsizetype length = count(maximumCharacters);
    for (qsizetype index = 0; index < length && !exhausted(); ++index) {
        const std::uint8_t selector = byte();
        // Selectors 224 to 255, one in eight, append a whole fragment instead of one character.
        // maximumCharacters therefore bounds the number of steps, not the length: text(12) built
        // from twelve fragment picks is far longer than twelve characters.
        if (selector >= 224) {
            const std::u16string_view fragment = fragments[byte() % fragments.size()];
            result.append(QStringView(fragment.data(), qsizetype(fragment.size())));
            continue;
        }
        // fromUcs4 turns the one code point into UTF-16, which takes two units for a supplementary
        // character.
        const char32_t units[] = { character(selector) };
        result.append(QString::fromUcs4(units, 1));
    }
    return result;
}

TrevalinDocument fuzzDocument(FuzzInput &input)
{
    // The empty QString at index 0 stands for a day with no raw state. The three named states come
    // after it.
    static const QString states[] = { QString(), QStringLiteral("in-progress"), QStringLiteral("complete"),
        QStringLiteral("not-needed") };

    TrevalinDocument document;
    const qsizetype categoryCount = input.count(4);
    for (qsizetype index = 0; index < categoryCount; ++index)
        document.categories.append(
            ProjectCategory { input.uuid(), input.text(24), CategoryColor { input.text(12) } });

    const qsizetype projectCount = input.count(6);
    for (qsizetype index = 0; index < projectCount; ++index) {
        TrackedProject project;
        project.id = input.uuid();
        project.name = input.text(24);
        // The category selector works as follows: 0 leaves the project unlinked, 1 links an
        // existing category when there is one, and 2 or 3 draw a fresh uuid that may or may not
        // match any category. This is how dangling references arise. A 1 with no categories also
        // leaves the project unlinked.
        const std::uint8_t category = input.byte() % 4;
        if (category == 1 && !document.categories.isEmpty())
            project.categoryID = document.categories[input.count(document.categories.size() - 1)].id;
        else if (category >= 2)
            project.categoryID = input.uuid();
        // Date-shaped keys use month 1 + count(11) (1 to 12) and day 1 + count(27) (1 to 28), so
        // every one of them is a real date. The other keys are free text.
        const qsizetype entryCount = input.count(8);
        for (qsizetype entry = 0; entry < entryCount; ++entry) {
            // Mostly real day keys; hand-edited files may hold any key.
            const QString key = input.flag()
                ? QStringLiteral("2026-%1-%2")
                      .arg(int(1 + input.count(11)), 2, 10, QLatin1Char('0'))
                      .arg(int(1 + input.count(27)), 2, 10, QLatin1Char('0'))
                : input.text(12);
            const std::uint8_t state = input.byte();
            DayEntry value;
            // Selectors 0 to 199 take a known state by modulo 4; 200 to 255 write arbitrary text,
            // so unknown raw states also reach the codecs.
            value.state.rawValue = state < 200 ? states[state % 4] : input.text(10);
            value.comment = input.text(40);
            // A repeated key replaces the earlier entry, so a project can end up with fewer
            // entries than entryCount.
            project.entries.insert(key, value);
        }
        document.projects.append(project);
    }
    return document;
}

TrevalinConfig fuzzConfiguration(FuzzInput &input)
{
    const auto dayStyle = [&input] {
        // The representation is cast from a byte modulo 3, which gives only the values 0 to 2.
        return TrevalinDayStyle { DayRepresentation(input.byte() % 3), input.text(10) };
    };

    TrevalinConfig config;
    const qsizetype statusCount = input.count(4);
    for (qsizetype index = 0; index < statusCount; ++index) {
        TrevalinStatusDefinition status;
        status.id = input.text(12);
        status.name = input.text(16);
        // The enums are cast from small ranges: meaning takes 0 to 3 and symbol source takes 0 or
        // 1.
        status.meaning = StatusMeaning(input.byte() % 4);
        status.symbolSource = StatusSymbolSource(input.byte() % 2);
        status.symbol = input.text(8);
        status.colorHex = input.text(10);
        // fillColorHex is set only when the flag is true and otherwise keeps its default, so both
        // cases go through the round trip.
        if (input.flag())
            status.fillColorHex = input.text(10);
        config.statuses.append(status);
    }
    config.colors = { input.text(10), input.text(10), input.text(10), input.text(10), input.text(10) };
    // pastDays and futureDays may come out negative or at the edges of qint64.
    config.calendar.pastDays = input.integer();
    config.calendar.futureDays = input.integer();
    const qsizetype weekdayCount = input.count(8);
    for (qsizetype index = 0; index < weekdayCount; ++index)
        config.calendar.visibleWeekdays.insert(input.integer());
    config.calendar.weekdayStyle = dayStyle();
    config.calendar.weekendStyle = dayStyle();
    config.calendar.holidayStyle = dayStyle();
    const qsizetype holidayCount = input.count(4);
    for (qsizetype index = 0; index < holidayCount; ++index)
        config.calendar.holidayDates.append(input.text(12));
    config.storage.dataFilePath = input.text(40);
    const qsizetype categoryCount = input.count(3);
    for (qsizetype index = 0; index < categoryCount; ++index)
        config.categories.append(
            ProjectCategory { input.uuid(), input.text(16), CategoryColor { input.text(8) } });
    // onboardingCompleted and styleRevision are assigned only when a flag allows it, so their
    // default values also go through the round trip.
    if (input.flag())
        config.onboardingCompleted = input.flag();
    if (input.flag())
        config.styleRevision = input.integer();
    return config;
}
