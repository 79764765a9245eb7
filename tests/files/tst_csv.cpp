// The CSV codecs: RFC 4180 quoting both ways, the progress table that export
// writes and import reads, and Loop Habit Tracker's export. Each malformed
// input fails as a whole, naming the line a user can look at.
#include "files/csvtable.h"
#include "files/loophabitscsv.h"
#include "files/progresscsv.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Reads a fixture from the Loop Habit Tracker import test data folder; if the file cannot be
// opened it returns an empty array, so the calling test fails on that empty input instead of
// stopping here.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(TREVALIN_TEST_DATA "/import/loop/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a project with a fresh random id. No test here compares ids, since the rendered CSV and
// each ImportedDay carry only names, so a new id on each call changes no result.
TrackedProject project(const QString &name, std::optional<QUuid> category, const DayEntries &entries)
{
    return TrackedProject { QUuid::createUuid(), name, category, entries };
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table, and its partner
// slot then runs once per row, reading the columns with QFETCH.
class TestCsv final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quoting_data();
    void quoting();
    void readsWhatOthersWrite_data();
    void readsWhatOthersWrite();
    void malformedTextNamesItsLine_data();
    void malformedTextNamesItsLine();
    void progressTableRendersMarksAndNotes();
    void progressTableRoundTrip();
    void progressRows_data();
    void progressRows();
    void malformedProgressRow_data();
    void malformedProgressRow();
    void loopHabits();
    void loopFolderName_data();
    void loopFolderName();
    void loopCheckmarks();
    void loopOlderCheckmarks();
    void malformedLoopRow();
};

// Each row pairs the fields of one record with the exact bytes they must render to. Fields are
// joined by commas and the record ends with CRLF. A field is quoted when it holds a comma, a
// quote, a line break or a leading byte order mark, or when it is the only field and empty. Spaces
// and non-ASCII text stay bare.
void TestCsv::quoting_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("plain") << QStringList { u"Thesis"_s,
        u"2026-03-01"_s } << QByteArray("Thesis,2026-03-01\r\n");
    // The second field is empty, so the record ends with a bare comma before the CRLF. The first
    // field is quoted for its comma.
    QTest::newRow("comma") << QStringList { u"Read, write"_s, u""_s } << QByteArray("\"Read, write\",\r\n");
    QTest::newRow("quotes doubled") << QStringList {
        u"The \"big\" one"_s
    } << QByteArray("\"The \"\"big\"\" one\"\r\n");
    QTest::newRow("line break") << QStringList { u"first\nsecond"_s,
        u"x"_s } << QByteArray("\"first\nsecond\",x\r\n");
    // The CRLF inside the quotes stays part of the field, so the record still ends only at the
    // final CRLF.
    QTest::newRow("carriage return") << QStringList { u"a\r\nb"_s } << QByteArray("\"a\r\nb\"\r\n");
    QTest::newRow("non-ASCII stays UTF-8")
        << QStringList { u"Übung 日本 🚀"_s, u"Café"_s } << QString(u"Übung 日本 🚀,Café\r\n"_s).toUtf8();
    QTest::newRow("spaces kept unquoted") << QStringList { u"  padded  "_s } << QByteArray("  padded  \r\n");
    QTest::newRow("empty fields") << QStringList { u""_s, u""_s, u""_s } << QByteArray(",,\r\n");
    // One quote renders as four: the opening quote, the field's quote doubled, and the closing
    // quote.
    QTest::newRow("only a quote") << QStringList { u"\""_s } << QByteArray("\"\"\"\"\r\n");
    // Unquoted it would be a blank line, which reads back as no record.
    QTest::newRow("one empty field") << QStringList { u""_s } << QByteArray("\"\"\r\n");
    // The field is quoted so that, when this record opens a text, the mark stays in the field. The
    // parser drops a byte order mark at the very start of its input, as the readsWhatOthersWrite
    // rows show.
    QTest::newRow("leading byte order mark")
        << QStringList { u"\uFEFFRun"_s, u"x"_s } << QByteArray("\"\xEF\xBB\xBFRun\",x\r\n");
}

// Renders the fields, then parses the record written twice in a row. This checks that the record
// ends where the next one begins and that both read back unchanged.
void TestCsv::quoting()
{
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, line);
    QCOMPARE(renderCsvRecord(fields), line);
    const TrevalinResult<QList<CsvRecord>> parsed = parseCsv(line + line);
    // The ternary asks for the error only when parsing failed, since there is no error to read on
    // success.
    QVERIFY2(parsed.ok(), parsed.ok() ? "" : qPrintable(parsed.error().inEnglish()));
    QCOMPARE(parsed.value().size(), 2);
    QCOMPARE(parsed.value().at(0).fields, fields);
    QCOMPARE(parsed.value().at(1).fields, fields);
    QCOMPARE(parsed.value().at(1).line, 2 + line.count('\n') - 1);
}

// Text as other programs write it, with the records expected and the physical line, counted from
// 1, on which each record starts.
void TestCsv::readsWhatOthersWrite_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::addColumn<QList<qsizetype>>("lines");

    QTest::newRow("LF line ends")
        << QByteArray("a,b\nc,d\n") << QList<QStringList> { { u"a"_s, u"b"_s }, { u"c"_s, u"d"_s } }
        << QList<qsizetype> { 1, 2 };
    QTest::newRow("no line end at the end")
        << QByteArray("a,b\r\nc,d") << QList<QStringList> { { u"a"_s, u"b"_s }, { u"c"_s, u"d"_s } }
        << QList<qsizetype> { 1, 2 };
    QTest::newRow("byte order mark")
        << QByteArray("\xEF\xBB\xBFproject\n") << QList<QStringList> { { u"project"_s } }
        << QList<qsizetype> { 1 };
    QTest::newRow("blank lines skipped, lines still counted")
        << QByteArray("a\n\n\nb\n") << QList<QStringList> { { u"a"_s }, { u"b"_s } }
        << QList<qsizetype> { 1, 4 };
    QTest::newRow("a quoted line break moves the next record's line")
        << QByteArray("\"x\ny\nz\",1\nnext\n")
        << QList<QStringList> { { u"x\ny\nz"_s, u"1"_s }, { u"next"_s } } << QList<qsizetype> { 1, 4 };
    QTest::newRow("trailing comma gives an empty field")
        << QByteArray("Date,Read,\n") << QList<QStringList> { { u"Date"_s, u"Read"_s, u""_s } }
        << QList<qsizetype> { 1 };
    // Unlike a blank line, a quoted empty field is a record with one empty field.
    QTest::newRow("a quoted empty field alone")
        << QByteArray("\"\"\n") << QList<QStringList> { { u""_s } } << QList<qsizetype> { 1 };
}

void TestCsv::readsWhatOthersWrite()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QStringList>, records);
    QFETCH(QList<qsizetype>, lines);
    const TrevalinResult<QList<CsvRecord>> parsed = parseCsv(text);
    QVERIFY(parsed.ok());
    QCOMPARE(parsed.value().size(), records.size());
    for (qsizetype index = 0; index < records.size(); ++index) {
        QCOMPARE(parsed.value().at(index).fields, records.at(index));
        QCOMPARE(parsed.value().at(index).line, lines.at(index));
    }
}

// Each row gives malformed text and the exact English error, or an empty string where only some
// error text is required.
void TestCsv::malformedTextNamesItsLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("quote never closed")
        << QByteArray("a,b\nc,\"open\nstill open\n") << u"Line 2: a quoted field is never closed."_s;
    QTest::newRow("quote inside a field") << QByteArray(
        "a,b\nc,d\"e\n") << u"Line 2: a quote stands inside a field that does not begin with one."_s;
    QTest::newRow("text after a closing quote")
        << QByteArray("a\n\n\"x\"y,z\n") << u"Line 3: text follows a closing quote before the next comma."_s;
    QTest::newRow("not UTF-8") << QByteArray("project\n\xFF\xFE\n") << QString();
}

// Any failure must carry a nonempty message; the exact text is compared only when the row gives
// one.
void TestCsv::malformedTextNamesItsLine()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const TrevalinResult<QList<CsvRecord>> parsed = parseCsv(text);
    QVERIFY(!parsed.ok());
    if (!error.isEmpty())
        QCOMPARE(parsed.error().inEnglish(), error);
    QVERIFY(!parsed.error().inEnglish().isEmpty());
}

// Renders three projects and compares the whole output byte for byte, header included.
void TestCsv::progressTableRendersMarksAndNotes()
{
    const QUuid writing = QUuid::createUuid();
    const QList<ProjectCategory> categories { { writing, u"Writing, mostly"_s, { u"blue"_s } } };
    // A custom status with the complete meaning. The 2026-03-03 day in state done is expected to
    // get mark 1 through this definition, which is passed as the third argument below.
    TrevalinStatusDefinition done;
    done.id = u"done"_s;
    done.meaning = StatusMeaning::complete;
    const QList<TrackedProject> projects {
        project(u"Thèse"_s, writing,
            { { u"2026-03-02"_s, { { u"in-progress"_s }, {} } },
                { u"2026-03-01"_s, { {}, u"said \"no\"\nthen yes"_s } },
                { u"2026-03-03"_s, { { u"done"_s }, u"done"_s } },
                { u"2026-03-04"_s, { { u"not-needed"_s }, {} } },
                { u"not a day"_s, { { u"in-progress"_s }, {} } }, { u"2026-03-05"_s, { {}, {} } } }),
        project(u"Run"_s, std::nullopt, { { u"2026-02-28"_s, { { u"complete"_s }, {} } } }),
        project(u"Empty"_s, std::nullopt, {}),
    };
    // Each project's days come out in date order, with projects in the given order. In-progress,
    // complete and the done status give mark 1; not-needed and an empty state give 0. No row is
    // written for a day with neither state nor note, for a key that is not a date, or for a
    // project without days. A project without a category leaves that field empty.
    const QByteArray expected = QString(
        u"project,category,date,mark,note\r\n"
        "Thèse,\"Writing, mostly\",2026-03-01,0,\"said \"\"no\"\"\nthen yes\"\r\n"
        "Thèse,\"Writing, mostly\",2026-03-02,1,\r\n"
        "Thèse,\"Writing, mostly\",2026-03-03,1,done\r\n"
        "Thèse,\"Writing, mostly\",2026-03-04,0,\r\n"
        "Run,,2026-02-28,1,\r\n"_s)
                                    .toUtf8();
    QCOMPARE(renderProgressCsv(categories, projects, { done }), expected);
}

// Renders a project whose name and notes hold commas, quotes, line breaks and non-ASCII text, then
// parses the output back.
void TestCsv::progressTableRoundTrip()
{
    const QList<TrackedProject> projects {
        project(u"Ünïcode, \"quoted\"\nname"_s, std::nullopt,
            { { u"2024-02-29"_s, { { u"in-progress"_s }, u"Leap, day\r\nnote"_s } },
                { u"2024-03-01"_s, { {}, u"日本語"_s } } }),
    };
    const TrevalinResult<QList<ImportedDay>> read = parseProgressCsv(renderProgressCsv({}, projects, {}));
    QVERIFY(read.ok());
    QCOMPARE(read.value(),
        (QList<ImportedDay> { { 2, u"Ünïcode, \"quoted\"\nname"_s, {}, u"2024-02-29"_s, DayMark::progress,
                                  u"Leap, day\r\nnote"_s },
            { 5, u"Ünïcode, \"quoted\"\nname"_s, {}, u"2024-03-01"_s, DayMark::zero, u"日本語"_s } }));
}

// The rows test how the header is matched: names in any case and order, unknown columns ignored,
// and the mark and note columns optional.
void TestCsv::progressRows_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<ImportedDay>>("days");

    QTest::newRow("columns in another order, any case, unknown ones ignored")
        << QByteArray("Note,Extra,DATE,Project,Mark\nhi,whatever,2026-01-02,Run,1\n")
        << QList<ImportedDay> { { 2, u"Run"_s, {}, u"2026-01-02"_s, DayMark::progress, u"hi"_s } };
    // Without a mark column the mark is std::nullopt, not zero, and the note is empty.
    QTest::newRow("only project and date: no mark, no note")
        << QByteArray("project,date\nRun,2026-01-02\n")
        << QList<ImportedDay> { { 2, u"Run"_s, {}, u"2026-01-02"_s, std::nullopt, {} } };
    // An empty mark field also gives std::nullopt, while the spaces around " Run " are dropped
    // from the project name.
    QTest::newRow("an empty mark says nothing of the mark")
        << QByteArray("project,category,date,mark,note\n Run ,Sport,2026-01-02,,x\n")
        << QList<ImportedDay> { { 2, u"Run"_s, u"Sport"_s, u"2026-01-02"_s, std::nullopt, u"x"_s } };
    // Both rows come back in file order, each with its own line number, 2 and 3.
    QTest::newRow("duplicates are all read; merging is the plan's")
        << QByteArray("project,date,mark\nRun,2026-01-02,0\nRun,2026-01-02,1\n")
        << QList<ImportedDay> { { 2, u"Run"_s, {}, u"2026-01-02"_s, DayMark::zero, {} },
               { 3, u"Run"_s, {}, u"2026-01-02"_s, DayMark::progress, {} } };
    // A header alone is a valid file with no days.
    QTest::newRow("header only")
        << QByteArray("project,category,date,mark,note\r\n") << QList<ImportedDay> {};
}

void TestCsv::progressRows()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<ImportedDay>, days);
    const TrevalinResult<QList<ImportedDay>> read = parseProgressCsv(text);
    QVERIFY2(read.ok(), read.ok() ? "" : qPrintable(read.error().inEnglish()));
    QCOMPARE(read.value(), days);
}

// Each row must fail as a whole with this exact English message. Errors about a record name the
// line on which it starts.
void TestCsv::malformedProgressRow_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    const QByteArray header = "project,category,date,mark,note\n";
    QTest::newRow("bad date")
        << header + "Run,,2026-01-02,1,\nRun,,2026-02-30,1,\n"
        << u"Line 3: “2026-02-30” is not a date (YYYY-MM-DD)."_s;
    QTest::newRow("bad mark")
        << header + "Run,,2026-01-02,yes,\n"
        << u"Line 2: the mark “yes” is not 1, 0 or empty."_s;
    QTest::newRow("empty project after a multi-line note")
        << header + "Run,,2026-01-02,1,\"two\nlines\"\n,,2026-01-03,1,\n"
        << u"Line 4: the project name is empty."_s;
    QTest::newRow("too few fields") << header
            + "Run,,2026-01-02\n" << u"Line 2: 3 fields where the header has 5."_s;
    QTest::newRow("too many fields")
        << header + "Run,,2026-01-02,1,,extra\n"
        << u"Line 2: 6 fields where the header has 5."_s;
    // Without both a project and a date column, and without a Loop header, neither format applies,
    // and the message names no line.
    QTest::newRow("no project column")
        << QByteArray("name,date\nRun,2026-01-02\n")
        << u"This file is neither a Trevalin CSV export (a header with “project” and “date”) nor Loop Habit Tracker's Habits.csv."_s;
    QTest::newRow("empty file")
        << QByteArray()
        << u"This file is neither a Trevalin CSV export (a header with “project” and “date”) nor Loop Habit Tracker's Habits.csv."_s;
    QTest::newRow("unclosed quote")
        << header + "Run,,2026-01-02,1,\"never closed\n"
        << u"Line 2: a quoted field is never closed."_s;
}

// Compares the exact message, so these rows also fix the wording users see.
void TestCsv::malformedProgressRow()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const TrevalinResult<QList<ImportedDay>> read = parseProgressCsv(text);
    QVERIFY(!read.ok());
    QCOMPARE(read.error().inEnglish(), error);
}

// Reads the Habits.csv fixture. Each LoopHabit holds the line it was read from, the position, the
// name, and a flag that is false for yes-or-no habits, as the older export below shows.
void TestCsv::loopHabits()
{
    const TrevalinResult<QList<LoopHabit>> habits = parseLoopHabits(fixture(u"Habits.csv"_s));
    QVERIFY(habits.ok());
    QCOMPARE(habits.value(),
        (QList<LoopHabit> { { 2, u"001"_s, u"Read"_s, false }, { 3, u"002"_s, u"Run 5 km!"_s, true },
            { 4, u"003"_s, u"Café"_s, false }, { 5, u"004"_s, u"Stretch"_s, false } }));
    // Older exports have no Type column: every habit is a yes-or-no one.
    const TrevalinResult<QList<LoopHabit>> older
        = parseLoopHabits("Position,Name,Description,NumRepetitions,Interval,Color\n001,Walk,,1,1,#FF0000\n");
    QVERIFY(older.ok());
    QCOMPARE(older.value(), (QList<LoopHabit> { { 2, u"001"_s, u"Walk"_s, false } }));
    // The header alone decides the format: Position and Name mark a Loop habits list, while
    // project and date do not.
    QVERIFY(isLoopHabitsHeader({ u"Position"_s, u"Name"_s }));
    QVERIFY(!isLoopHabitsHeader({ u"project"_s, u"date"_s }));
}

// The expected folder is the position, a space, and the name kept to ASCII letters, digits,
// spaces, dots, dashes and underscores. Trailing spaces are dropped, and at most 100 characters of
// the name are kept. An empty result means there is no folder.
void TestCsv::loopFolderName_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << u"001"_s << u"Read"_s << u"001 Read"_s;
    QTest::newRow("punctuation left out") << u"002"_s << u"Run 5 km!"_s << u"002 Run 5 km"_s;
    // The é and the Japanese letters go, and the space left before them is trimmed, giving "003
    // Caf".
    QTest::newRow("non-ASCII left out") << u"003"_s << u"Café 日本"_s << u"003 Caf"_s;
    QTest::newRow("dots, dashes, underscores kept") << u"010"_s << u"a.b-c_d"_s << u"010 a.b-c_d"_s;
    QTest::newRow("nothing left of the name") << u"004"_s << u"日本"_s << u"004"_s;
    // The 120 letters are cut to 100; the position and the space come before them and are not
    // counted.
    QTest::newRow("cut to 100 characters")
        << u"005"_s << QString(120, u'x') << u"005 "_s + QString(100, u'x');
    // The position comes from the file too: it must not lead out of the
    // export's folder. Empty: no folder to look in.
    QTest::newRow("slash in the position") << u"../../home/001"_s << u"Read"_s << u"001 Read"_s;
    QTest::newRow("only dots left") << QString() << u".."_s << QString();
    // With a name of only non-ASCII letters, a position of two dots would leave nothing but dots,
    // and the result is empty.
    QTest::newRow("dots for a position") << u".."_s << u"日本"_s << QString();
    QTest::newRow("one dot") << QString() << u"."_s << QString();
}

void TestCsv::loopFolderName()
{
    QFETCH(QString, position);
    QFETCH(QString, name);
    QFETCH(QString, folder);
    // Only the position and the name matter here; the line number and the flag are filler.
    QCOMPARE(loopHabitFolderName(LoopHabit { 1, position, name, false }), folder);
}

// Reads one habit's check marks, with the habit given so each day carries its name. Days come out
// in file order, newest first.
void TestCsv::loopCheckmarks()
{
    const TrevalinResult<QList<ImportedDay>> read = parseLoopCheckmarks(fixture(u"001 Read/Checkmarks.csv"_s),
        LoopHabit { 2, u"001"_s, u"Read"_s, false });
    QVERIFY(read.ok());
    // Skipped and unknown days without a note say nothing; YES_AUTO keeps its note only.
    QCOMPARE(read.value(),
        (QList<ImportedDay> { { 2, u"Read"_s, {}, u"2026-12-14"_s, DayMark::progress, {} },
            { 3, u"Read"_s, {}, u"2026-12-13"_s, DayMark::zero, u"Ill"_s },
            { 4, u"Read"_s, {}, u"2026-12-12"_s, std::nullopt, u"Away, on a train"_s },
            { 7, u"Read"_s, {}, u"2026-12-09"_s, DayMark::progress, u"The \"Odyssey\""_s } }));

    const TrevalinResult<QList<ImportedDay>> measured = parseLoopCheckmarks(
        fixture(u"002 Run 5 km/Checkmarks.csv"_s), LoopHabit { 3, u"002"_s, u"Run 5 km!"_s, true });
    QVERIFY(measured.ok());
    QCOMPARE(measured.value(),
        (QList<ImportedDay> { { 2, u"Run 5 km!"_s, {}, u"2026-12-14"_s, DayMark::progress, {} },
            { 3, u"Run 5 km!"_s, {}, u"2026-12-13"_s, DayMark::zero, {} },
            { 4, u"Run 5 km!"_s, {}, u"2026-12-12"_s, std::nullopt, u"Rain"_s } }));
}

void TestCsv::loopOlderCheckmarks()
{
    // Older exports wrote numbers and no notes: 2 done, 1 filled in by Loop, 0 not done.
    const TrevalinResult<QList<ImportedDay>> read = parseLoopCheckmarks(fixture(u"003 Caf/Checkmarks.csv"_s),
        LoopHabit { 4, u"003"_s, u"Café"_s, false });
    QVERIFY(read.ok());
    QCOMPARE(read.value(),
        (QList<ImportedDay> { { 2, u"Café"_s, {}, u"2026-12-14"_s, DayMark::progress, {} },
            { 3, u"Café"_s, {}, u"2026-12-13"_s, DayMark::zero, {} } }));
}

// Each Loop input fails as a whole on its first bad record.
void TestCsv::malformedLoopRow()
{
    const LoopHabit habit { 2, u"001"_s, u"Read"_s, false };
    const TrevalinResult<QList<ImportedDay>> badValue
        = parseLoopCheckmarks("Date,Value,Notes\n2026-12-14,YES_MANUAL,\n2026-12-13,MAYBE,\n", habit);
    QVERIFY(!badValue.ok());
    QCOMPARE(badValue.error().inEnglish(), u"Line 3: “MAYBE” is not a Loop Habit Tracker check mark."_s);
    const TrevalinResult<QList<ImportedDay>> badDate
        = parseLoopCheckmarks("Date,Value,Notes\n14/12/2026,NO,\n", habit);
    QVERIFY(!badDate.ok());
    QCOMPARE(badDate.error().inEnglish(), u"Line 2: “14/12/2026” is not a date (YYYY-MM-DD)."_s);
    const TrevalinResult<QList<ImportedDay>> oddNumber
        = parseLoopCheckmarks("Date,Value\n2026-12-14,7\n", habit);
    QVERIFY(!oddNumber.ok());
    // An empty habit name fails with the same message the progress import uses for an empty
    // project.
    const TrevalinResult<QList<LoopHabit>> noName = parseLoopHabits("Position,Name\n001,\n");
    QVERIFY(!noName.ok());
    QCOMPARE(noName.error().inEnglish(), u"Line 2: the project name is empty."_s);
}

QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
