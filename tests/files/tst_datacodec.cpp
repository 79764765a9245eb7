/*
 * Checks the data file codec. It renders categories and projects as a Markdown summary followed by
 * an HTML comment holding a JSON block, and reads only that JSON back. Helpers build a sample
 * document, place hand-written JSON inside the block markers, and confirm through a separate
 * simdjson parse that object keys ascend. The tests fix exact bytes and layout, round-trip hostile
 * text, and require streamed output to equal the whole render. They cover table cell escaping,
 * block extraction, decoding errors with their paths, and the copying and in-place readers giving
 * the same result, and they bound the memory a load may take relative to the file size.
 */
#include "copy/trevalincopycatalog.h"
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "support/loadpeak.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QTest>

#include <simdjson.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Fixed ids keep the rendered JSON the same from run to run. bookID also appears, in upper case,
// in projectJson, so the hand-written files decode to it.
const QUuid workID = QUuid::fromString(u"11111111-2222-4333-8444-555555555555");
const QUuid emptyID = QUuid::fromString(u"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
// No category in the sample has this id, so a project pointing at it is listed as uncategorized
// while the JSON keeps the id.
const QUuid deletedID = QUuid::fromString(u"99999999-9999-4999-8999-999999999999");
const QUuid bookID = QUuid::fromString(u"0f0e0d0c-0b0a-4908-8706-050403020100");
const QUuid orphanID = QUuid::fromString(u"12345678-90ab-4cde-8f01-234567890abc");
const QUuid looseID = QUuid::fromString(u"fedcba98-7654-4321-8fed-cba987654321");

// Builds a day from a state id and a comment; an empty state gives a day with a note and no state.
DayEntry entry(const QString &state, const QString &comment)
{
    return DayEntry { DayState { state }, comment };
}

// The sample covers a category with a line break in its name and no projects, a project whose name
// holds a table bar, a project whose category no longer exists and which has no days, and an
// uncategorized project whose note holds comment markers and an ampersand.
TrevalinDocument sampleDocument()
{
    TrevalinDocument document;
    // The second category's name holds CR LF, and the heading renders each of the two as a space:
    // "Empty  Cat".
    document.categories = {
        { workID, QStringLiteral("Work"), CategoryColor { QStringLiteral("blue") } },
        { emptyID, QStringLiteral("Empty\r\nCat"), CategoryColor { QStringLiteral("#123456") } },
    };
    TrackedProject book { bookID, QStringLiteral("Write | book"), workID, {} };
    // Inserted out of order: rows come out by day key.
    book.entries.insert(QStringLiteral("2026-03-05"), entry(QStringLiteral("focus"), QString()));
    book.entries.insert(QStringLiteral("2026-03-02"),
        entry(QStringLiteral("in-progress"), QStringLiteral("line1\nline2 | x")));
    // A day with a note and no state still gets its table row, with mark 0.
    book.entries.insert(QStringLiteral("2026-03-01"), entry(QString(), QStringLiteral("note only")));
    book.entries.insert(QStringLiteral("2026-03-04"), entry(QStringLiteral("not-needed"), QString()));
    book.entries.insert(QStringLiteral("2026-03-03"), entry(QStringLiteral("complete"), QString()));
    const TrackedProject orphan { orphanID, QStringLiteral("Orphan"), deletedID, {} };
    TrackedProject loose { looseID, QStringLiteral("Loose"), std::nullopt, {} };
    loose.entries.insert(QStringLiteral("2026-03-06"),
        entry(QStringLiteral("in-progress"), QStringLiteral("a <!-- b --> & c")));
    document.projects = { book, orphan, loose };
    return document;
}

// One custom status, focus, with the complete meaning. Passing it lets days in state focus render
// with mark 1, as markdownLayout and dayMarkColumn expect.
QList<TrevalinStatusDefinition> focusStatus()
{
    return { { QStringLiteral("focus"), QStringLiteral("Focus"), StatusMeaning::complete,
        StatusSymbolSource::emoji, QStringLiteral("🎯"), QStringLiteral("#FF0000"), std::nullopt } };
}

// Rendering is expected to succeed for every document here, so a failure aborts the whole run with
// qFatal rather than handing an empty text to the checks.
QByteArray render(const TrevalinDocument &document, const QList<TrevalinStatusDefinition> &statuses = {})
{
    const TrevalinResult<QByteArray> text
        = renderDataMarkdown(document.categories, document.projects, statuses);
    if (!text)
        qFatal("render failed");
    return text.value();
}

// Spells the markers out literally, so the tests that use it also check the marker text the reader
// looks for.
QByteArray wrapBlock(const QByteArray &json)
{
    return "# Trevalin\n\n<!-- TREVALIN_DATA_START\n" + json + "\nTREVALIN_DATA_END -->\n";
}

// One project with bookID written in upper case. %1 stands for the remaining members, which must
// include entries for the project to decode.
const char projectJson[]
    = R"({"categories": [], "projects": [{"id": "0F0E0D0C-0B0A-4908-8706-050403020100", "name": "P", %1}]})";

QByteArray documentWithProjectMembers(const char *members)
{
    return wrapBlock(QByteArray(projectJson).replace("%1", members));
}

// Object keys in document order must ascend at every level.
bool keysAscend(simdjson::dom::element element, QString &where)
{
    simdjson::dom::array array;
    simdjson::dom::object object;
    // Arrays and objects recurse; any other value holds no keys and passes.
    if (element.get_array().get(array) == simdjson::SUCCESS) {
        for (const simdjson::dom::element item : array)
            if (!keysAscend(item, where))
                return false;
    } else if (element.get_object().get(object) == simdjson::SUCCESS) {
        std::string_view previous;
        bool first = true;
        for (const simdjson::dom::key_value_pair field : object) {
            // Keys compare byte by byte as string views. An equal key, such as a member given
            // twice, fails just as a descending one does, and where receives the offending key.
            // The first key of each object has nothing to compare against.
            if (!first && !(previous < field.key)) {
                where = QString::fromUtf8(field.key.data(), qsizetype(field.key.size()));
                return false;
            }
            first = false;
            previous = field.key;
            if (!keysAscend(field.value, where))
                return false;
        }
    }
    return true;
}

// A data file whose JSON block is `json`, in one piece.
QByteArray dataFileAround(const QByteArray &json)
{
    return QByteArray("# Trevalin\n\n") + dataBlockStartMarker + '\n' + json + '\n' + dataBlockEndMarker
        + '\n';
}

// `count` items made by `item(index)`, joined by commas.
QByteArray joined(qsizetype count, const std::function<QByteArray(qsizetype)> &item)
{
    // No comma precedes the first item: joined(3, f) gives f(0),f(1),f(2).
    QByteArray out;
    for (qsizetype index = 0; index < count; ++index) {
        if (index)
            out += ',';
        out += item(index);
    }
    return out;
}

// Gives each index its own id. The index in lower-case hex fills the first and last groups, so
// index 26 gives 0000001a-aaaa-4bbb-8ccc-00000000001a.
QByteArray uuidAt(qsizetype index)
{
    return QByteArray::number(index, 16).rightJustified(8, '0') + "-aaaa-4bbb-8ccc-"
        + QByteArray::number(index, 16).rightJustified(12, '0');
}

// Returns the date that lies index days after 1 January 1990, in ISO form; index 31 gives
// 1990-02-01.
QByteArray dayAt(qsizetype index)
{
    return QDate(1990, 1, 1).addDays(index).toString(Qt::ISODate).toLatin1();
}

} // namespace

class DataCodecTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyDocumentBytes();
    void markdownLayout();
    void jsonBlockIsSortedValidAndUsesUpperCaseIds();
    void roundTrip_data();
    void roundTrip();
    void largeHistoryRoundTrip();
    void streamedFileIsTheRenderedText();
    void escapeTableCell_data();
    void escapeTableCell();
    void dayMarkColumn_data();
    void dayMarkColumn();
    void extractJsonBlock_data();
    void extractJsonBlock();
    void decoding_data();
    void decoding();
    void dayKeysKeepTheirTextAndAreShared();
    void entriesInAnyOrderAreHeldSorted_data();
    void entriesInAnyOrderAreHeldSorted();
    void handEditedFileReadsItsJson();
    void missingBlockErrorText();
    void inPlaceParsingReadsTheSame_data();
    void inPlaceParsingReadsTheSame();
    void loadMemoryStaysWithinItsShare_data();
    void loadMemoryStaysWithinItsShare();
};

// The empty document's exact bytes: the heading, the fixed note, and JSON with both lists empty,
// indented by two spaces, ending with the end marker and one line feed. Parsing them gives back an
// empty document.
void DataCodecTest::emptyDocumentBytes()
{
    QCOMPARE(render({}),
        QByteArray(
            "# Trevalin\n"
            "\n"
            "This file contains your Trevalin project history. Keep the data block intact if you edit this "
            "file.\n"
            "\n"
            "<!-- TREVALIN_DATA_START\n"
            "{\n"
            "  \"categories\": [],\n"
            "  \"projects\": []\n"
            "}\n"
            "TREVALIN_DATA_END -->\n"));
    const TrevalinResult<TrevalinDocument> parsed = parseDataMarkdown(render({}));
    QVERIFY(parsed);
    QCOMPARE(parsed.value(), TrevalinDocument {});
}

void DataCodecTest::markdownLayout()
{
    const QByteArray text = render(sampleDocument(), focusStatus());
    // Only the Markdown before the data block is compared here; the JSON is tested on its own
    // below.
    const QByteArray markdown = text.left(text.indexOf("<!-- TREVALIN_DATA_START"));
    // Categories come in document order, each with its projects' tables, and a category without
    // projects gets only its heading. Projects whose category is missing or unset follow under
    // Uncategorized in document order. Rows are in date order, with bars escaped and line breaks
    // shown as <br>.
    QCOMPARE(markdown,
        QByteArray(
            "# Trevalin\n"
            "\n"
            "This file contains your Trevalin project history. Keep the data block intact if you edit this "
            "file.\n"
            "\n"
            "## Work\n"
            "\n"
            "### Write | book\n"
            "\n"
            "| Date | Day mark | Comment |\n"
            "| --- | --- | --- |\n"
            "| 2026-03-01 | 0 | note only |\n"
            "| 2026-03-02 | 1 | line1 <br> line2 \\| x |\n"
            "| 2026-03-03 | 1 |  |\n"
            "| 2026-03-04 | 0 |  |\n"
            "| 2026-03-05 | 1 |  |\n"
            "\n"
            "## Empty  Cat\n"
            "\n"
            "## Uncategorized\n"
            "\n"
            "### Orphan\n"
            "\n"
            "| Date | Day mark | Comment |\n"
            "| --- | --- | --- |\n"
            "\n"
            "### Loose\n"
            "\n"
            "| Date | Day mark | Comment |\n"
            "| --- | --- | --- |\n"
            "| 2026-03-06 | 1 | a &lt;!-- b --&gt; & c |\n"
            "\n"));
    // The text ends with the end marker and a single line feed, not a blank line.
    QVERIFY(text.endsWith("\nTREVALIN_DATA_END -->\n"));
    QVERIFY(!text.endsWith("\n\n"));

    // The deleted category's id stays in the JSON although the project is listed as uncategorized.
    const TrevalinResult<TrevalinDocument> parsed = parseDataMarkdown(text);
    QVERIFY(parsed);
    // projects[1] is Orphan, and its categoryID reads back as the deleted id.
    QCOMPARE(parsed.value().projects[1].categoryID, deletedID);
}

// The block is cut out with the codec's own extractor and parsed separately with simdjson, so
// these checks do not rely on the codec's reader.
void DataCodecTest::jsonBlockIsSortedValidAndUsesUpperCaseIds()
{
    const QByteArray text = render(sampleDocument(), focusStatus());
    const TrevalinResult<QByteArrayView> block
        = ::extractJsonBlock(text, dataBlockStartMarker, dataBlockEndMarker);
    QVERIFY(block);
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    QCOMPARE(parser.parse(block.value().data(), std::size_t(block.value().size())).get(root),
        simdjson::SUCCESS);
    QString where;
    // Keys must ascend in every object at every depth; on failure the message names the first key
    // out of place.
    QVERIFY2(keysAscend(root, where), qPrintable(where));

    const QByteArray json = block.value().toByteArray();
    // bookID was built from lower-case text but is written in upper case.
    QVERIFY(json.contains("\"id\": \"0F0E0D0C-0B0A-4908-8706-050403020100\""));
    QVERIFY(json.contains("\"categoryID\": \"99999999-9999-4999-8999-999999999999\""));
    // A project without a category has no categoryID member at all.
    QCOMPARE(json.count("\"categoryID\""), 2);
    QVERIFY(json.contains("\"comment\": \"a \\u003c!-- b --\\u003e \\u0026 c\""));
}

// Each row's name serves as category name, color value and project name, and its comment and state
// go into a day. This checks texts that could break the Markdown, the JSON or the block markers.
void DataCodecTest::roundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("state");

    QTest::newRow("plain")
        << QStringLiteral("Garden") << QStringLiteral("weeded") << QStringLiteral("in-progress");
    QTest::newRow("unicode")
        << QStringLiteral("Ünïcødé 日本語 🚀 עברית") << QStringLiteral("e\u0301 👩‍👩‍👧 \u00A0")
        << QStringLiteral("complete");
    QTest::newRow("bars") << QStringLiteral("a|b||") << QStringLiteral("| x |") << QString();
    QTest::newRow("line breaks")
        << QStringLiteral("one\ntwo\rthree\r\nfour") << QStringLiteral("\r\n\n\r")
        << QStringLiteral("not-needed");
    // Control characters, which JSON must escape, and DEL.
    QTest::newRow("quotes and controls")
        << QStringLiteral("\"quoted\" \\ back\tslash") << QStringLiteral("\x01\x1f\x7f")
        << QStringLiteral("custom-id");
    // Texts that copy the block markers must not be taken for the real ones when reading.
    QTest::newRow("data start marker")
        << QStringLiteral("<!-- TREVALIN_DATA_START") << QStringLiteral("<!-- TREVALIN_DATA_START\n{}")
        << QStringLiteral("in-progress");
    QTest::newRow("data end marker")
        << QStringLiteral("TREVALIN_DATA_END -->") << QStringLiteral("x\nTREVALIN_DATA_END -->\ny")
        << QStringLiteral("TREVALIN_DATA_END -->");
    QTest::newRow("config markers")
        << QStringLiteral("<!-- TREVALIN_CONFIG_START") << QStringLiteral("TREVALIN_CONFIG_END -->")
        << QString();
    QTest::newRow("comment closers")
        << QStringLiteral("-->--->") << QStringLiteral("<!-->a<!---->") << QString();
    QTest::newRow("html and entities")
        << QStringLiteral("<b>&amp;</b> &lt;!--") << QStringLiteral("<script>x</script>") << QString();
    QTest::newRow("empty comment") << QStringLiteral("Empty") << QString() << QStringLiteral("in-progress");
}

// Builds a document with the row's texts everywhere a text goes and renders it. It checks that the
// markers and the comment closer appear once each, then parses the text back.
void DataCodecTest::roundTrip()
{
    QFETCH(QString, name);
    QFETCH(QString, comment);
    QFETCH(QString, state);

    TrevalinDocument document;
    document.categories
        = { { workID, name, CategoryColor { name } }, { emptyID, QString(), CategoryColor {} } };
    TrackedProject project { bookID, name, workID, {} };
    project.entries.insert(QStringLiteral("2026-03-01"), entry(state, comment));
    project.entries.insert(QStringLiteral("2026-03-02"), entry(QStringLiteral("in-progress"), name));
    // An orphan carrying the row's name, and a loose project with an empty name.
    document.projects = { project, TrackedProject { orphanID, name, deletedID, {} },
        TrackedProject { looseID, QString(), std::nullopt, {} } };

    const QByteArray text = render(document);
    // The real block markers are the only ones, and nothing else closes the comment.
    QCOMPARE(text.count("<!-- TREVALIN_DATA_START"), 1);
    QCOMPARE(text.count("TREVALIN_DATA_END -->"), 1);
    QCOMPARE(text.count("<!--"), 1);
    QCOMPARE(text.count("-->"), 1);
    QVERIFY(!text.contains("TREVALIN_CONFIG_END -->"));

    const TrevalinResult<TrevalinDocument> parsed = parseDataMarkdown(text);
    QVERIFY2(parsed, parsed ? "" : qPrintable(parsed.error().inEnglish()));
    QCOMPARE(parsed.value(), document);
    // Rendering the parsed document gives the same bytes, so nothing is lost or reordered on the
    // way.
    QCOMPARE(render(parsed.value()), text);
}

namespace {

// 20 projects over 2,000 days: a file of several megabytes.
TrevalinDocument largeHistory()
{
    TrevalinDocument document;
    const QDate first(2000, 1, 1);
    for (int projectIndex = 0; projectIndex < 20; ++projectIndex) {
        TrackedProject project { QUuid::createUuid(), QStringLiteral("Project %1").arg(projectIndex),
            std::nullopt, {} };
        // Two days in three get in-progress (day % 3 nonzero), and one day in five gets a note
        // (day % 5 zero). Day 0 has a note and no state; day 1 has a state and no note.
        for (int day = 0; day < 2000; ++day) {
            const QString key = first.addDays(day).toString(u"yyyy-MM-dd");
            project.entries.insert(key,
                entry(day % 3 ? QStringLiteral("in-progress") : QString(),
                    day % 5 ? QString() : QStringLiteral("note %1").arg(day)));
        }
        document.projects.append(project);
    }
    return document;
}

} // namespace

// The large document must come through render and parse unchanged.
void DataCodecTest::largeHistoryRoundTrip()
{
    const TrevalinDocument document = largeHistory();
    const QByteArray text = render(document);
    const TrevalinResult<TrevalinDocument> parsed = parseDataMarkdown(text);
    QVERIFY(parsed);
    QCOMPARE(parsed.value(), document);
}

// The rewrite streams the file to disk in pieces: they must add up to the
// text rendered whole, also across a note longer than any piece, and stop
// at the first piece the writer refuses.
void DataCodecTest::streamedFileIsTheRenderedText()
{
    TrevalinDocument document = largeHistory();
    // Set after largeHistory: about 400 K two-byte characters, followed by a bar and a comment
    // opener that the table and the JSON must escape.
    document.projects[3].entries[QStringLiteral("2001-02-03")].comment
        = QString(400 * 1024, QChar(u'ü')) + QStringLiteral("|<!--");
    const QByteArray whole = render(document);

    QByteArray streamed;
    int pieces = 0;
    // The writer appends each piece, counts it, and returns true to ask for more.
    QVERIFY(streamDataMarkdown(document.categories, document.projects, {}, [&](QByteArrayView piece) {
        streamed += piece;
        ++pieces;
        return true;
    }));
    // More than one piece shows that the output really came in parts.
    QVERIFY(pieces > 1);
    QCOMPARE(streamed.size(), whole.size());
    QVERIFY(streamed == whole);

    int handed = 0;
    // The writer accepts the first piece (1 < 2) and refuses the second (2 < 2 is false). The
    // stream then reports failure, and handed staying at 2 shows that no piece was offered after
    // the refusal.
    QVERIFY(!streamDataMarkdown(document.categories, document.projects, {}, [&](QByteArrayView) {
        return ++handed < 2;
    }));
    QCOMPARE(handed, 2);
}

// In cell escaping, a bar gets a backslash, and each line break becomes " <br> ", with CRLF
// counted as one break. The comment opener and closer have their angle bracket turned into an
// entity. Other text stays as it is.
void DataCodecTest::escapeTableCell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QStringLiteral("plain text") << QStringLiteral("plain text");
    QTest::newRow("bar and line feed") << QStringLiteral("a|b\nc") << QStringLiteral("a\\|b <br> c");
    QTest::newRow("CRLF is one break") << QStringLiteral("a\r\nb") << QStringLiteral("a <br> b");
    QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringLiteral("a <br> b");
    // CR followed by CRLF is two breaks. LF followed by CR is also two, since only a CR directly
    // followed by LF pairs up.
    QTest::newRow("CR CR LF") << QStringLiteral("\r\r\n") << QStringLiteral(" <br>  <br> ");
    QTest::newRow("LF CR") << QStringLiteral("\n\r") << QStringLiteral(" <br>  <br> ");
    // The bar gets its backslash even after an existing one: \| becomes \\|.
    QTest::newRow("existing backslash bar") << QStringLiteral("\\|") << QStringLiteral("\\\\|");
    QTest::newRow("comment open and close")
        << QStringLiteral("<!-- x -->") << QStringLiteral("&lt;!-- x --&gt;");
    // One bracket pair serves both markers, so both the opener's < and the closer's > become
    // entities.
    QTest::newRow("overlapping open and close") << QStringLiteral("<!-->") << QStringLiteral("&lt;!--&gt;");
    QTest::newRow("longer dashes") << QStringLiteral("--->") << QStringLiteral("---&gt;");
    // Tags, and <!- and -> with a single dash, are not comment markers, so they stay.
    QTest::newRow("harmless angle brackets")
        << QStringLiteral("<b> -> <!- ->") << QStringLiteral("<b> -> <!- ->");
    QTest::newRow("unicode") << QStringLiteral("😀|ü") << QStringLiteral("😀\\|ü");
}

void DataCodecTest::escapeTableCell()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::escapeTableCell(text), expected);
}

// How a day's state maps to the table's mark column, with focus configured as a complete status. A
// state that no definition names counts as 0.
void DataCodecTest::dayMarkColumn_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QByteArray>("mark");
    QTest::newRow("empty") << QString() << QByteArray("0");
    QTest::newRow("not-needed") << QStringLiteral("not-needed") << QByteArray("0");
    QTest::newRow("in-progress") << QStringLiteral("in-progress") << QByteArray("1");
    QTest::newRow("complete") << QStringLiteral("complete") << QByteArray("1");
    QTest::newRow("configured complete status") << QStringLiteral("focus") << QByteArray("1");
    QTest::newRow("unknown status") << QStringLiteral("other") << QByteArray("0");
}

void DataCodecTest::dayMarkColumn()
{
    QFETCH(QString, state);
    QFETCH(QByteArray, mark);
    TrevalinDocument document;
    TrackedProject project { bookID, QStringLiteral("P"), std::nullopt, {} };
    project.entries.insert(QStringLiteral("2026-01-01"), entry(state, QStringLiteral("c")));
    document.projects = { project };
    // Checks the exact row, spaces and bars included.
    QVERIFY(render(document, focusStatus()).contains("\n| 2026-01-01 | " + mark + " | c |\n"));
}

// Rows give a text, whether a block must be found, and its content. The content is the text
// between the first start marker and the first end marker after it, trimmed of white space at both
// ends.
void DataCodecTest::extractJsonBlock_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("block");
    QTest::newRow("simple")
        << QByteArray("<!-- TREVALIN_DATA_START{}TREVALIN_DATA_END -->") << true << QByteArray("{}");
    QTest::newRow("white space trimmed")
        << QByteArray("x<!-- TREVALIN_DATA_START \r\n\t {\n} \n\n TREVALIN_DATA_END -->") << true
        << QByteArray("{\n}");
    // The bytes between the markers are UTF-8 Unicode spaces, trimmed like ASCII ones.
    QTest::newRow("unicode spaces trimmed")
        << QByteArray("<!-- TREVALIN_DATA_START\xC2\xA0\xE2\x80\xA8{}\xE3\x80\x80TREVALIN_DATA_END -->")
        << true << QByteArray("{}");
    // é is not a space, so it stays on both sides.
    QTest::newRow("non-space kept")
        << QByteArray("<!-- TREVALIN_DATA_START\xC3\xA9{}\xC3\xA9TREVALIN_DATA_END -->") << true
        << QByteArray("\xC3\xA9{}\xC3\xA9");
    // Markers with only white space between them still count as found, with empty content.
    QTest::newRow("empty block")
        << QByteArray("<!-- TREVALIN_DATA_START \n TREVALIN_DATA_END -->") << true << QByteArray();
    // The end marker before the first start is ignored, and of the two blocks only the first, 1,
    // is taken.
    QTest::newRow("first start, first end after it") << QByteArray(
        "TREVALIN_DATA_END --> <!-- TREVALIN_DATA_START 1 TREVALIN_DATA_END --> <!-- TREVALIN_DATA_START 2 "
        "TREVALIN_DATA_END -->") << true << QByteArray("1");
    QTest::newRow("no markers") << QByteArray("# Trevalin\n") << false << QByteArray();
    QTest::newRow("start only") << QByteArray("<!-- TREVALIN_DATA_START\n{}\n") << false << QByteArray();
    QTest::newRow("end only before start")
        << QByteArray("TREVALIN_DATA_END -->\n<!-- TREVALIN_DATA_START\n{}\n") << false << QByteArray();
    QTest::newRow("markers are case-sensitive")
        << QByteArray("<!-- trevalin_data_start {} TREVALIN_DATA_END -->") << false << QByteArray();
    // The start marker runs straight into _END -->, so no full end marker follows it and nothing
    // is found.
    QTest::newRow("markers overlap")
        << QByteArray("<!-- TREVALIN_DATA_START_END -->") << false << QByteArray();
}

// A missing block fails with the built-in message for error.codec.missingDataBlock, whichever part
// of the block is missing.
void DataCodecTest::extractJsonBlock()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, found);
    QFETCH(QByteArray, block);
    const TrevalinResult<QByteArrayView> result
        = ::extractJsonBlock(text, dataBlockStartMarker, dataBlockEndMarker);
    QCOMPARE(result.ok(), found);
    if (found)
        QCOMPARE(result.value().toByteArray(), block);
    else
        QCOMPARE(result.error().inEnglish(), builtInCopyText(QStringLiteral("error.codec.missingDataBlock")));
}

// Rows are hand-written data files. For failures, errorPart must appear in the English error,
// which names the JSON path or the problem.
void DataCodecTest::decoding_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("errorPart"); // part of the error text, for failures

    // A missing or null categoryID both read as no category.
    QTest::newRow("no category member")
        << documentWithProjectMembers(R"("entries": {})") << true << QString();
    QTest::newRow("null category")
        << documentWithProjectMembers(R"("categoryID": null, "entries": {})") << true << QString();
    // The lower-case id here is emptyID, which decoding checks for. bookID is given in upper case,
    // so ids are read in either case.
    QTest::newRow("lower-case ids")
        << documentWithProjectMembers(
               R"("categoryID": "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee", "entries": {})")
        << true << QString();
    QTest::newRow("extra keys ignored")
        << documentWithProjectMembers(
               R"("entries": {"2026-01-01": {"state": "x", "comment": "", "mood": 3}}, "color": [1])")
        << true << QString();
    // CRLF line ends and deep indentation are accepted.
    QTest::newRow("indented lines, CRLF")
        << documentWithProjectMembers(
               "\r\n      \"entries\": {\r\n        \"2026-01-01\": {\r\n"
               "          \"state\": \"x\",\r\n          \"comment\": \"\"\r\n        }\r\n      }")
        << true << QString();
    QTest::newRow("indentation of eight, seventeen and only spaces")
        << documentWithProjectMembers(
               "\n        \"entries\": {\n                 \"2026-01-01\": "
               "{\"state\": \"x\", \"comment\": \"\"}}\n                ")
        << true << QString();
    // Spaces that open a line only ever follow a line break: two values on
    // indented lines must not run together, a line break in a text stays wrong.
    QTest::newRow("values on indented lines")
        << documentWithProjectMembers("\"entries\": {}, \"color\": [1\n      2]") << false
        << QStringLiteral("malformed");
    QTest::newRow("line break inside a text")
        << documentWithProjectMembers(
               "\"entries\": {\"2026-01-01\": {\"state\": \"x\", "
               "\"comment\": \"a\n    b\"}}")
        << false << QStringLiteral("malformed");
    QTest::newRow("no entries")
        << documentWithProjectMembers(R"("categoryID": null)") << false
        << QStringLiteral("“entries” is missing");
    // The message's path names the project by index and the entry by its key.
    QTest::newRow("entry without comment")
        << documentWithProjectMembers(R"("entries": {"2026-01-01": {"state": ""}})") << false
        << QStringLiteral("projects[0].entries.2026-01-01");
    QTest::newRow("entry without state")
        << documentWithProjectMembers(R"("entries": {"2026-01-01": {"comment": ""}})") << false
        << QStringLiteral("“state” is missing");
    // The first state and comment are texts and count. The later numeric duplicates are not read,
    // so the entry decodes.
    QTest::newRow("a member twice: the first counts")
        << documentWithProjectMembers(
               R"("entries": {"2026-01-01": {"comment": "", "state": "x", "state": 1, "comment": 2}})")
        << true << QString();
    QTest::newRow("numeric comment")
        << documentWithProjectMembers(R"("entries": {"2026-01-01": {"state": "x", "comment": 1}})") << false
        << QStringLiteral("projects[0].entries.2026-01-01.comment");
    QTest::newRow("numeric state")
        << documentWithProjectMembers(R"("entries": {"2026-01-01": {"state": 1, "comment": ""}})") << false
        << QStringLiteral("expected a text");
    QTest::newRow("entries as a list")
        << documentWithProjectMembers(R"("entries": [])") << false << QStringLiteral("expected an object");
    // A category id must be a bare UUID; a word, a braced UUID or a number is refused.
    QTest::newRow("category id not a UUID")
        << documentWithProjectMembers(R"("categoryID": "work", "entries": {})") << false
        << QStringLiteral("“work” is not a valid identifier");
    QTest::newRow("category id with braces")
        << documentWithProjectMembers(
               R"("categoryID": "{aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee}", "entries": {})")
        << false << QStringLiteral("categoryID");
    QTest::newRow("category id a number")
        << documentWithProjectMembers(R"("categoryID": 5, "entries": {})") << false
        << QStringLiteral("categoryID");
    // The projects member is required; categories alone do not make a document.
    QTest::newRow("no projects")
        << wrapBlock(R"({"categories": []})") << false << QStringLiteral("“projects” is missing");
    // A category must have a color member.
    QTest::newRow("category without color") << wrapBlock(
        R"({"categories": [{"id": "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee", "name": "x"}], "projects": []})")
                                            << false << QStringLiteral("categories[0]");
    QTest::newRow("name not a text") << wrapBlock(
        R"({"categories": [], "projects": [{"id": "0F0E0D0C-0B0A-4908-8706-050403020100", "name": 1, "entries": {}}]})")
                                     << false << QStringLiteral("projects[0].name");
    QTest::newRow("top level a list") << wrapBlock("[]") << false << QStringLiteral("expected an object");
    QTest::newRow("malformed JSON")
        << wrapBlock(R"({"categories": [], "projects": [}")") << false << QStringLiteral("malformed");
    QTest::newRow("trailing garbage")
        << wrapBlock(R"({"categories": [], "projects": []} x)") << false << QStringLiteral("malformed");
    // A configuration block is not a data block, so this fails as a missing data block.
    QTest::newRow("configuration block")
        << QByteArray("<!-- TREVALIN_CONFIG_START\n{}\nTREVALIN_CONFIG_END -->\n") << false
        << builtInCopyText(QStringLiteral("error.codec.missingDataBlock"));
    // The whole file must be UTF-8, not only the JSON; the bad byte here is in the heading.
    QTest::newRow("invalid UTF-8 outside the block")
        << QByteArray("# Caf\xE9\n") + wrapBlock(R"({"categories": [], "projects": []})") << false
        << QStringLiteral("UTF-8");
    // An overlong encoding inside the JSON is refused as invalid UTF-8.
    QTest::newRow("overlong UTF-8 in a name")
        << wrapBlock("{\"categories\": [], \"projects\": [{\"id\": \"0F0E0D0C-0B0A-4908-8706-050403020100\", "
                     "\"name\": \"\xC0\xAF\", \"entries\": {}}]}")
        << false << QStringLiteral("UTF-8");
}

// Each row runs through both readers, and they must agree on success, on the document, or on the
// error text.
void DataCodecTest::decoding()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(QString, errorPart);
    const TrevalinResult<TrevalinDocument> parsed = parseDataMarkdown(text);
    QVERIFY2(parsed.ok() == valid, parsed ? "decoded" : qPrintable(parsed.error().inEnglish()));
    // Bytes read from a file are the parser's alone and compacted first: same outcome.
    const TrevalinResult<TrevalinDocument> fromFile
        = parseDataMarkdownInPlace(QByteArray(text.constData(), text.size()));
    QVERIFY2(fromFile.ok() == valid, fromFile ? "decoded" : qPrintable(fromFile.error().inEnglish()));
    if (valid)
        QCOMPARE(fromFile.value(), parsed.value());
    else
        QCOMPARE(fromFile.error().inEnglish(), parsed.error().inEnglish());
    if (valid) {
        QCOMPARE(parsed.value().projects.size(), 1);
        const TrackedProject &project = parsed.value().projects.first();
        QCOMPARE(project.id, bookID);
        // Only the lower-case ids row names a category, emptyID; every other valid row decodes
        // with none.
        if (text.contains("aaaaaaaa-"))
            QCOMPARE(project.categoryID, emptyID);
        else
            QCOMPARE(project.categoryID, std::nullopt);
    } else {
        QVERIFY2(parsed.error().inEnglish().contains(errorPart), qPrintable(parsed.error().inEnglish()));
    }
}

// Each row lists keys in file order. Each entry's state is its index, so the held state shows
// which entry won.
void DataCodecTest::entriesInAnyOrderAreHeldSorted_data()
{
    QTest::addColumn<QStringList>("keys"); // in file order; each entry's state is its position
    QTest::newRow("sorted dates") << QStringList { u"2026-01-01"_s, u"2026-01-02"_s, u"2026-02-01"_s };
    QTest::newRow("dates out of order")
        << QStringList { u"2026-01-03"_s, u"2026-01-01"_s, u"2026-01-02"_s, u"2026-01-04"_s };
    QTest::newRow("an earlier date after the later ones")
        << QStringList { u"2026-01-02"_s, u"2026-01-03"_s, u"2026-01-01"_s };
    // The expected map takes index 2 for 2026-01-02, the later of its two entries.
    QTest::newRow("a day twice: the later entry counts")
        << QStringList { u"2026-01-01"_s, u"2026-01-02"_s, u"2026-01-02"_s, u"2026-01-03"_s };
    QTest::newRow("keys that are not dates")
        << QStringList { u"note"_s, u"2026-01-01"_s, u"Note"_s, u"2026-01-02"_s, u"zz"_s };
    QTest::newRow("non-ASCII keys among dates")
        << QStringList { u"2026-01-02"_s, u"\u00fcber"_s, u"2026-01-01"_s, u"2026-01-03"_s };
    // UTF-8 bytes put U+E000 first, UTF-16 (how texts compare) the key past U+FFFF.
    QTest::newRow("a key past U+FFFF and a private-use one")
        << QStringList { u"\ue000"_s, u"\U0001F600"_s, u"2026-01-01"_s };
}

// Entries are held in the order of their keys' texts, whatever order the
// file gives them in; a key given twice keeps its later entry.
void DataCodecTest::entriesInAnyOrderAreHeldSorted()
{
    QFETCH(QStringList, keys);
    QByteArray entries;
    QMap<QString, QString> expected;
    for (qsizetype index = 0; index < keys.size(); ++index) {
        const QString state = QString::number(index);
        // The key is JSON-encoded as a one-element array with the brackets cut off, which leaves a
        // quoted, escaped string: ["note"] gives "note".
        entries += (index ? ", " : "")
            + QJsonDocument(QJsonArray { keys.at(index) }).toJson(QJsonDocument::Compact).mid(1).chopped(1)
            + R"(: {"state": ")" + state.toUtf8() + R"(", "comment": ""})";
        // QMap sorts by QString comparison, so expected holds the order and the last-wins rule
        // that the decoded entries must follow.
        expected.insert(keys.at(index), state);
    }
    const TrevalinResult<TrevalinDocument> parsed
        = parseDataMarkdown(documentWithProjectMembers(("\"entries\": {" + entries + "}").constData()));
    QVERIFY2(parsed, parsed ? "" : qPrintable(parsed.error().inEnglish()));
    const DayEntries &held = parsed.value().projects.at(0).entries;
    QCOMPARE(held.keys(), expected.keys());
    for (auto entry = held.cbegin(); entry != held.cend(); ++entry)
        QCOMPARE(entry->state.rawValue, expected.value(entry.key()));
}

void DataCodecTest::dayKeysKeepTheirTextAndAreShared()
{
    // Date-shaped keys are looked up by their digits: every text must keep a
    // place of its own, near misses and other years included.
    const QStringList keys { QStringLiteral("0000-01-01"), QStringLiteral("2025-12-31"),
        QStringLiteral("2026-00-10"), QStringLiteral("2026-01-32"), QStringLiteral("2026-02-31"),
        QStringLiteral("2026-1-05"), QStringLiteral("2026-12-1x"), QStringLiteral("2026-12-17"),
        QStringLiteral("2026-12-17 evening"), QStringLiteral("2026-12-30"), QStringLiteral("2026-12-31"),
        QStringLiteral("2026-13-01"), QStringLiteral("2026/12/17"), QStringLiteral("9999-12-31") };
    QByteArray entries;
    // Each key is written as is; none of them needs JSON escaping.
    for (const QString &key : keys)
        entries += (entries.isEmpty() ? "\"" : ", \"") + key.toUtf8() + R"(": {"state": "x", "comment": ""})";
    // The same entries go into two projects, so the test can compare how the two store their keys.
    const QByteArray project = R"({"id": "%1", "name": "P", "entries": {)" + entries + "}}";
    const QByteArray json = R"({"categories": [], "projects": [)"
        + QByteArray(project).replace("%1", "0F0E0D0C-0B0A-4908-8706-050403020100") + ", "
        + QByteArray(project).replace("%1", "11111111-2222-4333-8444-555555555555") + "]}";
    // Both readers must keep every key and share the texts.
    for (const bool inPlace : { false, true }) {
        const TrevalinResult<TrevalinDocument> parsed
            = inPlace ? parseDataMarkdownInPlace(wrapBlock(json)) : parseDataMarkdown(wrapBlock(json));
        QVERIFY2(parsed, qPrintable(parsed ? QString() : parsed.error().inEnglish()));
        const QList<TrackedProject> &projects = parsed.value().projects;
        QCOMPARE(projects.size(), 2);
        QStringList ordered = keys;
        // A plain sort gives QString order, which the held entries must follow.
        ordered.sort();
        QCOMPARE(projects[0].entries.keys(), ordered);
        QCOMPARE(projects[1].entries.keys(), ordered);
        for (auto first = projects[0].entries.cbegin(), second = projects[1].entries.cbegin();
             first != projects[0].entries.cend(); ++first, ++second)
            QCOMPARE(first.key().constData(), second.key().constData());
    }
}

void DataCodecTest::handEditedFileReadsItsJson()
{
    // CRLF line ends, tables edited by hand, a name holding marker text in
    // the edited Markdown after the block: only the JSON counts.
    QFile file(QStringLiteral(TREVALIN_TEST_DATA "/files/hand-edited-data.md"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const TrevalinResult<TrevalinDocument> parsed = parseDataMarkdown(file.readAll());
    QVERIFY2(parsed, parsed ? "" : qPrintable(parsed.error().inEnglish()));
    const TrevalinDocument &document = parsed.value();
    // The expected values come from the fixture's JSON block, not from its edited tables.
    QCOMPARE(document.categories.size(), 1);
    QCOMPARE(document.categories[0].color.rawValue, QStringLiteral("purple"));
    QCOMPARE(document.projects.size(), 1);
    QCOMPARE(document.projects[0].name, QStringLiteral("Reading"));
    QCOMPARE(document.projects[0].categoryID, document.categories[0].id);
    QCOMPARE(document.projects[0].entries.size(), 2);
    QCOMPARE(document.projects[0].entries.value(QStringLiteral("2026-01-02")).state.rawValue,
        QStringLiteral("complete"));
    // A CRLF inside a JSON comment comes back as CR LF, not reduced to one character.
    QCOMPARE(document.projects[0].entries.value(QStringLiteral("2026-01-03")).comment,
        QStringLiteral("line\r\nbreak"));
}

void DataCodecTest::inPlaceParsingReadsTheSame_data()
{
    // spare is the capacity reserved beyond the rendered text.
    QTest::addColumn<qsizetype>("spare");
    // Moved in: the parser holds the only reference and lets the bytes go
    // before the document is built from what it parsed.
    QTest::addColumn<bool>("moved");
    QTest::newRow("no spare room: copied first") << qsizetype(0) << false;
    // Ten spare bytes are too few for the parser's padding, so, as with none, the bytes cannot be
    // parsed where they lie.
    QTest::newRow("less than the padding") << qsizetype(10) << false;
    QTest::newRow("room to parse in place") << qsizetype(256) << false;
    QTest::newRow("copied first, bytes moved in") << qsizetype(0) << true;
    QTest::newRow("in place, bytes moved in") << qsizetype(256) << true;
}

void DataCodecTest::inPlaceParsingReadsTheSame()
{
    QFETCH(qsizetype, spare);
    QFETCH(bool, moved);
    // Only the end marker follows the JSON (no final line feed), so the
    // spare capacity alone decides whether the parser may read past it.
    QByteArray rendered = render(sampleDocument());
    // Drops the final line feed, so the end marker's last byte is the text's last byte.
    rendered.chop(1);
    QByteArray text;
    // reserve adds capacity beyond the text without changing its size.
    text.reserve(rendered.size() + spare);
    text.append(rendered);
    const TrevalinResult<TrevalinDocument> inPlace
        = moved ? parseDataMarkdownInPlace(std::move(text)) : parseDataMarkdownInPlace(text);
    QVERIFY2(inPlace, qPrintable(inPlace ? QString() : inPlace.error().inEnglish()));
    // Both paths must give the very document that was rendered.
    QCOMPARE(inPlace.value(), sampleDocument());
    // A caller that kept its bytes still has them as they were.
    if (!moved)
        QCOMPARE(text, rendered);

    // A block whose JSON stops short fails the same way on either path.
    QByteArray damaged;
    damaged.reserve(rendered.size() + spare);
    damaged.append(rendered);
    // The last } in the text closes the JSON, since only the end marker follows it; blanking it
    // leaves the JSON unfinished.
    damaged.replace(damaged.lastIndexOf('}'), 1, " ");
    QVERIFY(!parseDataMarkdownInPlace(damaged));
}

// Rows are data files, each marked with whether it must load. The accepted ones are large but
// ordinary, while the refused ones pack values that would cost far more memory than their bytes.
void DataCodecTest::loadMemoryStaysWithinItsShare_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("accepted");
    TrevalinDocument history;
    // 60 projects of 2,500 days, with a note on every tenth day, rendered by the codec itself.
    for (int index = 0; index < 60; ++index) {
        TrackedProject project { QUuid::createUuid(), u"Project %1"_s.arg(index), std::nullopt, {} };
        for (int day = 0; day < 2500; ++day)
            project.entries.insert(QString::fromLatin1(dayAt(day)),
                entry(u"in-progress"_s, day % 10 ? QString() : u"a short note"_s));
        history.projects.append(project);
    }
    QTest::newRow("a history as Trevalin writes it") << render(history) << true;
    // 3,000 days from 1990-01-01 on, each with an empty comment and state.
    const QByteArray emptyDays = joined(3000, [](qsizetype day) {
        return '"' + dayAt(day) + R"(":{"comment":"","state":""})";
    });
    QTest::newRow("days with an empty state and note, without spaces") << dataFileAround(
        R"({"categories":[],"projects":[)"
        + joined(200,
            [&](qsizetype index) {
                return R"({"entries":{)" + emptyDays + R"(},"id":")" + uuidAt(index) + R"(","name":"p"})";
            })
        + "]}") << true;
    // 350,000 projects with no days, giving many small objects with ids.
    QTest::newRow("many projects without days") << dataFileAround(R"({"categories":[],"projects":[)"
        + joined(350'000,
            [](qsizetype index) { return R"({"entries":{},"id":")" + uuidAt(index) + R"(","name":"p"})"; })
        + "]}") << true;
    // One very long string value: 20 MiB of n in a single comment.
    QTest::newRow("one note of twenty megabytes")
        << dataFileAround(R"({"categories":[],"projects":[{"entries":{"2026-12-01":{"comment":")"
               + QByteArray(20 * 1024 * 1024, 'n')
               + R"(","state":""}},"id":"3f2504e0-4f89-41d3-9a0c-0305e82c3301","name":"P"}]})")
        << true;
    // Values that cost far more than their bytes: refused before they are stored.
    QTest::newRow("numbers in a member no version reads") << dataFileAround(
        R"({"categories":[],"projects":[],"x":[)"
        + joined(8'000'000, [](qsizetype) { return QByteArray("0"); })
        + "]}") << false;
    // Each empty object costs three bytes with its comma, 6 million of them.
    QTest::newRow("empty objects in a member no version reads") << dataFileAround(
        R"({"categories":[],"projects":[],"x":[)"
        + joined(6'000'000, [](qsizetype) { return QByteArray("{}"); })
        + "]}") << false;
    // The days' shared texts, a table per year: a year each costs far more than its bytes.
    QTest::newRow("days in each of ten thousand years")
        << dataFileAround(R"({"categories":[],"projects":[{"entries":{)"
               + joined(100'000,
                   [](qsizetype day) {
                       // day / 10 is the year, four digits, and day % 10 + 10 is the day in
                       // January. Each of the 10,000 years from 0000 to 9999 gets ten days, 10 to
                       // 19; day 12345 gives 1234-01-15.
                       return '"' + QByteArray::number(day / 10).rightJustified(4, '0') + "-01-"
                           + QByteArray::number(day % 10 + 10) + R"(":{"comment":"","state":""})";
                   })
               + R"(},"id":"3f2504e0-4f89-41d3-9a0c-0305e82c3301","name":"P"}]})")
        << false;
}

// Reading a data file takes at most its share of memory, a stated multiple
// of its size, whatever its JSON holds: the text, the parser's index and
// tree, and the document; a file whose values would need more is refused as
// damaged without storing them.
void DataCodecTest::loadMemoryStaysWithinItsShare()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, accepted);
    const qint64 size = file.size();
    // The bytes as a file is read: the only reference, with the parser's padding spare.
    QByteArray text;
    text.reserve(size + 64);
    text.append(file);
    // Clearing the row's copy leaves text as the only holder of the bytes, so moving it hands the
    // parser the sole reference.
    file = QByteArray();
    const LoadPeak peak(size);
    const TrevalinResult<TrevalinDocument> parsed = parseDataMarkdownInPlace(std::move(text));
    // The peak is read right after the parse, before verify looks at the result.
    const qint64 peakBytes = peak.bytes();
    peak.verify(parsed, accepted, peakBytes, size);
}

// The English text of the missing-block error, the same message that the extractJsonBlock failures
// carry.
void DataCodecTest::missingBlockErrorText()
{
    const TrevalinResult<TrevalinDocument> parsed = parseDataMarkdown("# Trevalin\n");
    QVERIFY(!parsed);
    QCOMPARE(parsed.error().inEnglish(),
        QStringLiteral("The Markdown file does not contain a complete Trevalin JSON block."));
}

QTEST_GUILESS_MAIN(DataCodecTest)
#include "tst_datacodec.moc"
