/*
 * Renders configuration objects to Markdown with a JSON block and parses them back with
 * parseConfigurationMarkdown, checking exact bytes, the summary lines, key order, round trips and
 * the errors for altered text. Each fixture starts from a rendering: defaultWith edits the default
 * text by literal replacement, and richConfiguration adds a fourth status, a category, and
 * weekdays and holiday dates given out of order. Decoding rows pair a text with a part of the
 * expected English error, left empty when the text must decode. The last test measures peak memory
 * of one load through LoadPeak, with only the parsed copy of the input still held.
 */
#include "copy/trevalincopycatalog.h"
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "support/loadpeak.h"

#include <QFile>
#include <QTest>

#include <simdjson.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// The stored default file was rendered with this path, which shows up in the summary's data file
// line, so changing it changes the bytes defaultConfigurationBytes compares.
const QString defaultPath = QStringLiteral("/home/user/.local/share/Trevalin/Trevalin.md");

// A failed render ends the whole run with qFatal, because this helper also runs inside data
// functions and other helpers, where QVERIFY cannot report.
QByteArray render(const TrevalinConfig &config)
{
    const TrevalinResult<QByteArray> text = renderConfigurationMarkdown(config);
    if (!text)
        qFatal("render failed");
    return text.value();
}

QByteArray summaryOf(const QByteArray &text)
{
    return text.left(text.indexOf("<!-- TREVALIN_CONFIG_START"));
}

// A valid configuration block with one part replaced, for decoding cases.
QByteArray defaultWith(const QByteArray &from, const QByteArray &to)
{
    // Stopping when `from` is absent keeps a change in the renderer's wording from letting a row
    // quietly test the unaltered default text; replace changes every occurrence, so each `from`
    // must be specific enough.
    QByteArray text = render(defaultConfiguration(defaultPath));
    if (!text.contains(from))
        qFatal("fixture text not found: %s", from.constData());
    return text.replace(from, to);
}

// Recurses through arrays and objects and fails on the first object whose keys are not in strictly
// ascending byte order, so duplicate keys also fail; scalars pass. Example: {"b": 1, "a": 2} fails
// at "a", since "b" < "a" is false.
bool keysAscend(simdjson::dom::element element)
{
    simdjson::dom::array array;
    simdjson::dom::object object;
    if (element.get_array().get(array) == simdjson::SUCCESS) {
        for (const simdjson::dom::element item : array)
            if (!keysAscend(item))
                return false;
    } else if (element.get_object().get(object) == simdjson::SUCCESS) {
        // The first key has nothing to be compared with: without this flag an empty first key
        // would fail, since "" < "" is false.
        std::string_view previous;
        bool first = true;
        for (const simdjson::dom::key_value_pair field : object) {
            if ((!first && !(previous < field.key)) || !keysAscend(field.value))
                return false;
            first = false;
            previous = field.key;
        }
    }
    return true;
}

TrevalinConfig richConfiguration()
{
    // A path other than defaultPath, so summaryLines can find it in the storage section.
    TrevalinConfig config = defaultConfiguration(QStringLiteral("/data/Trevalin.md"));
    // No fill colour here, which is why the rendering holds only three fillColorHex keys.
    config.statuses.append({ QStringLiteral("trip"), QStringLiteral("Trip ✈️"), StatusMeaning::dayOnly,
        StatusSymbolSource::emoji, QStringLiteral("✈️"), QStringLiteral("#AF52DE"), std::nullopt });
    config.categories = { { QUuid::fromString(u"6ba7b810-9dad-41d1-80b4-00c04fd430c8"),
        QStringLiteral("Books"), CategoryColor { QStringLiteral("purple") } } };
    // Given out of order: the summary prints them ascending as 1, 3, 7, while the holiday dates
    // below keep the order they were given in.
    config.calendar.visibleWeekdays = { 7, 1, 3 };
    config.calendar.holidayDates = { QStringLiteral("2026-12-26"), QStringLiteral("2026-12-25") };
    config.calendar.weekendStyle = { DayRepresentation::dimmed, QStringLiteral("gray") };
    // Both left absent, so the JSON must omit their keys and a parse must read them back as
    // absent.
    config.onboardingCompleted = std::nullopt;
    config.styleRevision = std::nullopt;
    return config;
}

} // namespace

class ConfigCodecTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultConfigurationBytes();
    void summaryLines();
    void jsonIsSortedAndOmitsAbsentValues();
    void roundTrip_data();
    void roundTrip();
    void summaryIsNotReadBack();
    void decoding_data();
    void decoding();
    void wholeNumbersInAnyNotation_data();
    void wholeNumbersInAnyNotation();
    void olderHandEditedFile();
    void loadMemoryStaysWithinItsShare_data();
    void loadMemoryStaysWithinItsShare();
};

// Any change to the bytes of the default rendering requires this file to be updated with it.
void ConfigCodecTest::defaultConfigurationBytes()
{
    QFile expected(QStringLiteral(TREVALIN_TEST_DATA "/files/default-configuration.md"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    QCOMPARE(render(defaultConfiguration(defaultPath)), expected.readAll());
}

void ConfigCodecTest::summaryLines()
{
    TrevalinConfig config = richConfiguration();
    // A negative and a seven-digit count, both printed unchanged in the summary.
    config.calendar.pastDays = -3;
    config.calendar.futureDays = 1234567;
    const QByteArray summary = summaryOf(render(config));
    QVERIFY(summary.contains("\n| 0 | Zero day |\n| 1 | Made progress |\n"));
    QVERIFY(summary.contains(
        "\n- Past days: -3\n- Future days: 1234567\n- Visible weekdays: 1, 3, 7\n"
        "- Weekdays: standard, #8E8E93\n- Weekends: dimmed, gray\n- Holidays: tinted, #AF52DE\n"
        "- Holiday dates: 2026-12-26, 2026-12-25\n\n## Storage\n\n- Data file: /data/Trevalin.md\n\n"));

    // Empty lists still print their label, followed by a space and nothing else.
    config.calendar.visibleWeekdays = {};
    config.calendar.holidayDates = {};
    const QByteArray empty = summaryOf(render(config));
    QVERIFY(empty.contains("\n- Visible weekdays: \n"));
    QVERIFY(empty.contains("\n- Holiday dates: \n"));
}

void ConfigCodecTest::jsonIsSortedAndOmitsAbsentValues()
{
    const QByteArray text = render(richConfiguration());
    // The view points into `text`, which must outlive `block` and the parse below.
    const TrevalinResult<QByteArrayView> block
        = extractJsonBlock(text, configurationBlockStartMarker, configurationBlockEndMarker);
    QVERIFY(block);
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    QCOMPARE(parser.parse(block.value().data(), std::size_t(block.value().size())).get(root),
        simdjson::SUCCESS);
    QVERIFY(keysAscend(root));
    QVERIFY(!text.contains("onboardingCompleted"));
    QVERIFY(!text.contains("styleRevision"));
    QCOMPARE(text.count("fillColorHex"), 3); // the fourth status has none

    // Absent keys must come back as std::nullopt, not as default values.
    const TrevalinResult<TrevalinConfig> parsed = parseConfigurationMarkdown(text);
    QVERIFY(parsed);
    QCOMPARE(parsed.value().onboardingCompleted, std::nullopt);
    QCOMPARE(parsed.value().styleRevision, std::nullopt);
    QCOMPARE(parsed.value().statuses.last().fillColorHex, std::nullopt);
}

void ConfigCodecTest::roundTrip_data()
{
    QTest::addColumn<TrevalinConfig>("config");
    QTest::newRow("defaults") << defaultConfiguration(defaultPath);
    QTest::newRow("rich") << richConfiguration();

    // roundTrip requires each marker and each comment delimiter to appear once in the rendering,
    // so these marker texts must come out in a form that does not contain them literally, yet
    // still read back equal.
    TrevalinConfig markers = richConfiguration();
    markers.storage.dataFilePath
        = QStringLiteral("/tmp/a --> b/<!-- TREVALIN_CONFIG_START/TREVALIN_CONFIG_END -->.md");
    markers.calendar.holidayDates = { QStringLiteral("<!-- TREVALIN_DATA_START"), QStringLiteral("-->") };
    markers.categories[0].name = QStringLiteral("TREVALIN_CONFIG_END --> x\r\ny");
    markers.statuses[0].name = QStringLiteral("<!-- TREVALIN_CONFIG_START");
    QTest::newRow("marker texts") << markers;

    // Weekdays outside one to seven, no statuses, a newline and non-ASCII text in the path, and
    // both optional values present; each must survive the round trip unchanged.
    TrevalinConfig unusual = richConfiguration();
    unusual.storage.dataFilePath = QStringLiteral("~/Dropbox/Trevalin\nnew line/日記.md");
    unusual.calendar.pastDays = -5;
    unusual.calendar.futureDays = 100000000;
    unusual.calendar.visibleWeekdays = { 0, 9, -1 };
    unusual.statuses.clear();
    unusual.onboardingCompleted = true;
    unusual.styleRevision = 1;
    QTest::newRow("unusual values") << unusual;
}

void ConfigCodecTest::roundTrip()
{
    QFETCH(TrevalinConfig, config);
    const QByteArray text = render(config);
    // Once each: only the block's own start marker and end marker may appear in the text.
    QCOMPARE(text.count("<!-- TREVALIN_CONFIG_START"), 1);
    QCOMPARE(text.count("TREVALIN_CONFIG_END -->"), 1);
    QCOMPARE(text.count("<!--"), 1);
    QCOMPARE(text.count("-->"), 1);
    QVERIFY(text.endsWith("}\nTREVALIN_CONFIG_END -->\n"));

    const TrevalinResult<TrevalinConfig> parsed = parseConfigurationMarkdown(text);
    // The conditional keeps error() from being called on a result that succeeded.
    QVERIFY2(parsed, parsed ? "" : qPrintable(parsed.error().inEnglish()));
    QCOMPARE(parsed.value(), config);
    // Rendering what was parsed must give back the same bytes, so the output is one fixed form for
    // each configuration.
    QCOMPARE(render(parsed.value()), text);
}

void ConfigCodecTest::summaryIsNotReadBack()
{
    // Only the summary line changes; the JSON still holds 7, and the parse must ignore the
    // summary.
    const QByteArray text
        = render(defaultConfiguration(defaultPath)).replace("- Past days: 7", "- Past days: 30");
    const TrevalinResult<TrevalinConfig> parsed = parseConfigurationMarkdown(text);
    QVERIFY(parsed);
    QCOMPARE(parsed.value().calendar.pastDays, 7);
}

void ConfigCodecTest::decoding_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("errorPart"); // empty: decodes

    // Taken from the built-in copy catalog, so these rows follow whatever text the catalog holds.
    const QString missingBlock = builtInCopyText(QStringLiteral("error.codec.missingDataBlock"));
    // Replaces the third status's meaning; decoding then expects dayOnly for it and dayOnly in the
    // new rendering.
    QTest::newRow("meaning custom reads as day only")
        << defaultWith("\"meaning\": \"notNeeded\"", "\"meaning\": \"custom\"") << QString();
    // The set drops the repeats, so decoding still sees seven weekdays.
    QTest::newRow("duplicate weekdays collapse")
        << defaultWith("\"visibleWeekdays\": [", "\"visibleWeekdays\": [3, 3, 1, ") << QString();
    // A null optional reads as absent, and the extra top-level members named fillColorHex and x
    // are ignored rather than refused.
    QTest::newRow("null optional values")
        << defaultWith("\"onboardingCompleted\": false",
               "\"onboardingCompleted\": null, \"fillColorHex\": 1, \"x\": {}")
        << QString();
    // The text after symbolSource selects the first status, which yields the statuses[0] path in
    // the error.
    QTest::newRow("symbol source image")
        << defaultWith("\"symbolSource\": \"sfSymbol\"\n    },\n    {\n      \"colorHex\": \"#34C759\"",
               "\"symbolSource\": \"image\"\n    },\n    {\n      \"colorHex\": \"#34C759\"")
        << QStringLiteral("“image” is not a symbol source (at statuses[0].symbolSource)");
    QTest::newRow("unknown representation") << defaultWith("\"representation\": \"tinted\"",
        "\"representation\": \"bright\"") << QStringLiteral("calendar.holidayStyle.representation");
    QTest::newRow("meaning not a text") << defaultWith("\"meaning\": \"complete\"",
        "\"meaning\": 2") << QStringLiteral("statuses[1].meaning");
    QTest::newRow("status without colour") << defaultWith("\"colorHex\": \"#FF9500\",\n",
        "") << QStringLiteral("“colorHex” is missing (at statuses[0])");
    QTest::newRow("colours without note")
        << defaultWith("\"note\": \"#FFD60A\",\n", "") << QStringLiteral("“note” is missing (at colors)");
    QTest::newRow("no holiday dates") << defaultWith("\"holidayDates\": [],\n",
        "") << QStringLiteral("“holidayDates” is missing (at calendar)");
    // A renamed key counts as missing.
    QTest::newRow("no storage path") << defaultWith("\"dataFilePath\"",
        "\"path\"") << QStringLiteral("“dataFilePath” is missing (at storage)");
    QTest::newRow("no categories") << defaultWith("\"categories\": [],\n",
        "") << QStringLiteral("“categories” is missing");
    QTest::newRow("past days as text")
        << defaultWith("\"pastDays\": 7", "\"pastDays\": \"7\"") << QStringLiteral("calendar.pastDays");
    QTest::newRow("past days fractional")
        << defaultWith("\"pastDays\": 7", "\"pastDays\": 7.5") << QStringLiteral("expected a whole number");
    // The largest unsigned 64-bit value is out of range for the signed field, so it is refused as
    // not a whole number.
    QTest::newRow("past days beyond 64 bits") << defaultWith("\"pastDays\": 7",
        "\"pastDays\": 18446744073709551615") << QStringLiteral("expected a whole number");
    QTest::newRow("weekday as text")
        << defaultWith("\"visibleWeekdays\": [", "\"visibleWeekdays\": [\"1\", ")
        << QStringLiteral("calendar.visibleWeekdays[0]");
    QTest::newRow("holiday not a text") << defaultWith("\"holidayDates\": []",
        "\"holidayDates\": [20261225]") << QStringLiteral("calendar.holidayDates[0]");
    QTest::newRow("onboarding as text")
        << defaultWith("\"onboardingCompleted\": false", "\"onboardingCompleted\": \"no\"")
        << QStringLiteral("onboardingCompleted");
    QTest::newRow("revision fractional")
        << defaultWith("\"styleRevision\": 2", "\"styleRevision\": 2.5") << QStringLiteral("styleRevision");
    QTest::newRow("category id invalid")
        << defaultWith("\"categories\": []",
               "\"categories\": [{\"id\": \"x\", \"name\": \"n\", \"color\": \"red\"}]")
        << QStringLiteral("categories[0].id");
    // A data file has data markers and no configuration block, so the error is the catalog's
    // missing-block text.
    QTest::newRow("data file given") << renderDataMarkdown({}, {}, {}).value() << missingBlock;
    QTest::newRow("data markers")
        << defaultWith("<!-- TREVALIN_CONFIG_START", "<!-- TREVALIN_DATA_START")
               .replace("TREVALIN_CONFIG_END -->", "TREVALIN_DATA_END -->")
        << missingBlock;
    // A lone 0xFF byte is never valid UTF-8.
    QTest::newRow("not UTF-8")
        << defaultWith("# Trevalin Configuration", "# Trevalin Configuration \xFF")
        << QStringLiteral("UTF-8");
}

// The success branch expects what the default holds, three statuses and seven weekdays, after each
// row's edit.
void ConfigCodecTest::decoding()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, errorPart);
    const TrevalinResult<TrevalinConfig> parsed = parseConfigurationMarkdown(text);
    if (errorPart.isEmpty()) {
        QVERIFY2(parsed, parsed ? "" : qPrintable(parsed.error().inEnglish()));
        const TrevalinConfig &config = parsed.value();
        QCOMPARE(config.statuses.size(), 3);
        QVERIFY(config.calendar.visibleWeekdays.size() == 7);
        // Only the row that changed a meaning to custom has this text.
        if (text.contains("\"custom\"")) {
            QCOMPARE(config.statuses[2].meaning, StatusMeaning::dayOnly);
            QVERIFY(render(config).contains("\"meaning\": \"dayOnly\""));
        }
        if (text.contains("\"onboardingCompleted\": null"))
            QCOMPARE(config.onboardingCompleted, std::nullopt);
    } else {
        QVERIFY(!parsed);
        QVERIFY2(parsed.error().inEnglish().contains(errorPart), qPrintable(parsed.error().inEnglish()));
    }
}

void ConfigCodecTest::wholeNumbersInAnyNotation_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QString>("errorPart"); // empty: decodes to `value`
    QTest::addColumn<qint64>("value");

    QTest::newRow("plain") << QByteArray("14") << QString() << qint64(14);
    QTest::newRow("point zero") << QByteArray("14.0") << QString() << qint64(14);
    QTest::newRow("exponent") << QByteArray("1e3") << QString() << qint64(1000);
    QTest::newRow("fraction times exponent") << QByteArray("1.4E1") << QString() << qint64(14);
    // Negative zero reads as 0.
    QTest::newRow("negative zero") << QByteArray("-0.0") << QString() << qint64(0);
    QTest::newRow("largest integer")
        << QByteArray("9223372036854775807") << QString() << std::numeric_limits<qint64>::max();
    QTest::newRow("fraction")
        << QByteArray("14.5") << QStringLiteral("expected a whole number (at calendar.pastDays)")
        << qint64(0);
    QTest::newRow("fraction as exponent")
        << QByteArray("15e-1") << QStringLiteral("expected a whole number (at calendar.pastDays)")
        << qint64(0);
    // Above the largest qint64, 9223372036854775807, so it is refused as not a whole number.
    QTest::newRow("above 64 bits")
        << QByteArray("9.3e18") << QStringLiteral("expected a whole number (at calendar.pastDays)")
        << qint64(0);
    // NaN is not JSON, so the whole block fails as malformed before any field is checked.
    QTest::newRow("not a number") << QByteArray("NaN") << QStringLiteral("malformed") << qint64(0);
}

// The same number in every integer field: the past days, a weekday and the
// style revision.
void ConfigCodecTest::wholeNumbersInAnyNotation()
{
    QFETCH(QByteArray, number);
    QFETCH(QString, errorPart);
    QFETCH(qint64, value);
    // The error rows expect calendar.pastDays in the message, so that field must be the first of
    // the three to be read and refused.
    const QByteArray text
        = defaultWith("\"pastDays\": 7", "\"pastDays\": " + number)
              .replace("\"visibleWeekdays\": [", "\"visibleWeekdays\": [" + number + ", ")
              .replace("\"styleRevision\": 2", "\"styleRevision\": " + number);
    const TrevalinResult<TrevalinConfig> parsed = parseConfigurationMarkdown(text);
    if (!errorPart.isEmpty()) {
        QVERIFY(!parsed);
        QVERIFY2(parsed.error().inEnglish().contains(errorPart), qPrintable(parsed.error().inEnglish()));
        return;
    }
    QVERIFY2(parsed, parsed ? "" : qPrintable(parsed.error().inEnglish()));
    const TrevalinConfig &config = parsed.value();
    QCOMPARE(config.calendar.pastDays, value);
    QCOMPARE(config.calendar.futureDays, 7);
    QCOMPARE(config.styleRevision, std::optional<qint64>(value));
    QVERIFY(config.calendar.visibleWeekdays.count(value) == 1);
    // A value from one to seven is already among the seven weekdays and adds nothing; any other,
    // such as 14 or 0, makes eight.
    QCOMPARE(int(config.calendar.visibleWeekdays.size()), value >= 1 && value <= 7 ? 7 : 8);
}

void ConfigCodecTest::olderHandEditedFile()
{
    QFile file(QStringLiteral(TREVALIN_TEST_DATA "/files/older-configuration.md"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const TrevalinResult<TrevalinConfig> parsed = parseConfigurationMarkdown(file.readAll());
    QVERIFY2(parsed, parsed ? "" : qPrintable(parsed.error().inEnglish()));
    TrevalinConfig config = parsed.value();
    // The test expects both optionals absent and the older status read with dayOnly and emoji.
    QCOMPARE(config.styleRevision, std::nullopt);
    QCOMPARE(config.onboardingCompleted, std::nullopt);
    QCOMPARE(config.statuses.size(), 1);
    QCOMPARE(config.statuses[0].meaning, StatusMeaning::dayOnly);
    QCOMPARE(config.statuses[0].symbolSource, StatusSymbolSource::emoji);
    QCOMPARE(config.calendar.visibleWeekdays, std::set<qint64>({ 2, 3, 4, 5, 6 }));
    QCOMPARE(config.calendar.pastDays, 100000000);

    // The store upgrades what it reads: the lower-case old blue becomes yellow.
    QCOMPARE(config.colors.today, QStringLiteral("#0a84ff"));
    // Returns true when it changed the colour; it also sets the style revision to 2.
    QVERIFY(upgradeTodayColor(config));
    QCOMPARE(config.colors.today, QStringLiteral("#FFD60A"));
    QCOMPARE(config.styleRevision, 2);
}

void ConfigCodecTest::loadMemoryStaysWithinItsShare_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("accepted");
    TrevalinConfig config = defaultConfiguration(defaultPath);
    QTest::newRow("the defaults") << render(config) << true;
    // About a hundred thousand entries must still load within the share, since the memory needed
    // grows with the content.
    for (int index = 0; index < 100'000; ++index)
        config.categories.append(ProjectCategory { QUuid::createUuid(),
            QStringLiteral("Category %1").arg(index), CategoryColor { QStringLiteral("blue") } });
    QTest::newRow("a hundred thousand categories") << render(config) << true;
    // Numbers take ten times their bytes once parsed.
    const QByteArray block = render(defaultConfiguration(defaultPath));
    // The rendering ends with the JSON's closing brace followed by the end marker, so the last '}'
    // closes the top-level object and the new member x goes inside it.
    const qsizetype end = block.lastIndexOf('}');
    QTest::newRow("numbers in a member no version reads")
        << block.left(end) + ",\"x\":[" + QByteArray("0,").repeated(4'000'000) + "0]" + block.mid(end)
        << false;
}

// Reading the configuration takes at most its share of memory, whatever its
// JSON holds; one whose values would need more is refused as damaged.
void ConfigCodecTest::loadMemoryStaysWithinItsShare()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, accepted);
    // Read before `file` is cleared, so the size passed on is that of the input.
    const qint64 size = file.size();
    // The row's own array is dropped next, leaving this copy as the only one held while the parse
    // runs.
    QByteArray text(file.constData(), file.size()); // held by the load alone
    file = QByteArray();
    const LoadPeak peak(size);
    const TrevalinResult<TrevalinConfig> parsed = parseConfigurationMarkdown(text);
    // Taken right after the parse, before verify does any work of its own.
    const qint64 peakBytes = peak.bytes();
    peak.verify(parsed, accepted, peakBytes, size);
}

QTEST_GUILESS_MAIN(ConfigCodecTest)
#include "tst_configcodec.moc"
