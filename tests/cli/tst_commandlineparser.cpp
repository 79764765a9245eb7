// What the arguments ask for, decided before any application object exists:
// the window keeps Qt's own options, commands get their days resolved in
// local time and their export path made absolute.
#include "cli/commandlineparser.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Each private slot runs as one test, and each slot ending in _data feeds the same-named slot one
// row at a time. Together they cover four things: which action parseCommandLine picks, how it
// resolves days, how adaptToTerminal sets up the grid, and the encode/decode round trip of
// commands and outcomes.
class CommandLineParserTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void actions_data();
    void actions();
    void daysAreLocalDays();
    void commandTravelsToTheWindowUnchanged();
    void gridOnlyOnATerminal_data();
    void gridOnlyOnATerminal();
};

// Each row pairs the arguments after the program name with the action they should produce. Qt's
// own options such as -platform, -style= and -reverse are accepted only when no command is given.
// The same option after a command is an error.
void CommandLineParserTest::actions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<ParsedCommandLine::Action>("action");
    using Action = ParsedCommandLine::Action;
    QTest::newRow("no arguments") << QStringList {} << Action::window;
    QTest::newRow("--demo") << QStringList { u"--demo"_s } << Action::window;
    // The -platform option takes offscreen as its value, so --demo-large still counts as a window
    // argument and the action stays window.
    QTest::newRow("Qt's -platform with a value")
        << QStringList { u"-platform"_s, u"offscreen"_s, u"--demo-large"_s } << Action::window;
    QTest::newRow("Qt's -style=") << QStringList { u"-style=fusion"_s } << Action::window;
    QTest::newRow("Qt's -reverse") << QStringList { u"-reverse"_s } << Action::window;
    QTest::newRow("Qt option on a command")
        << QStringList { u"list"_s, u"-platform"_s, u"offscreen"_s } << Action::error;
    // The unknown command frobnicate would be an error on its own, but -h decides the action
    // first.
    QTest::newRow("help wins over a bad command") << QStringList { u"frobnicate"_s, u"-h"_s } << Action::help;
    QTest::newRow("version") << QStringList { u"-v"_s } << Action::version;
    QTest::newRow("export") << QStringList { u"export"_s, u"out.md"_s } << Action::command;
    QTest::newRow("export --csv") << QStringList { u"export"_s, u"--csv"_s, u"out.md"_s } << Action::command;
    QTest::newRow("--csv on another command") << QStringList { u"show"_s, u"--csv"_s } << Action::error;
    QTest::newRow("help") << QStringList { u"help"_s } << Action::help;
    QTest::newRow("help mark") << QStringList { u"help"_s, u"mark"_s } << Action::help;
    QTest::newRow("help on no command") << QStringList { u"help"_s, u"bogus"_s } << Action::error;
    // A bare -3 is rejected when no command is given. After --from it is read as a day offset, so
    // the command show is still found.
    QTest::newRow("-N without a command is no option") << QStringList { u"-3"_s } << Action::error;
    QTest::newRow("--from -N before the command")
        << QStringList { u"--from"_s, u"-3"_s, u"show"_s } << Action::command;
}

void CommandLineParserTest::actions()
{
    QFETCH(QStringList, arguments);
    QFETCH(ParsedCommandLine::Action, action);
    // The program name is prepended because the parser reads the full argument list including
    // argv[0]. The working directory passed here is what makes a relative export path absolute.
    const ParsedCommandLine parsed = parseCommandLine(QStringList { u"trevalin"_s } + arguments,
        QDateTime::currentDateTime(), u"/home/someone/work"_s);
    QCOMPARE(parsed.action, action);
    // Every error row in this table is a usage error, which is kept apart from the failed exit
    // that an impossible date gives in daysAreLocalDays.
    if (action == ParsedCommandLine::Action::error)
        QCOMPARE(parsed.exit, TrevalinExit::usage);
    // Only the export rows start with export, and out.md is joined to the working directory to
    // give /home/someone/work/out.md.
    if (arguments.value(0) == u"export"_s)
        QCOMPARE(parsed.command.file, u"/home/someone/work/out.md"_s);
    // The csv flag follows whether --csv appears, so it is false for the export and --from -3 show
    // rows.
    if (action == ParsedCommandLine::Action::command)
        QCOMPARE(parsed.command.csv, arguments.contains(u"--csv"_s));
    // For help mark this expects helpCommand to be mark. For a bare help, value(1) returns an
    // empty QString, so helpCommand must be empty.
    if (action == ParsedCommandLine::Action::help && arguments.value(0) == u"help"_s)
        QCOMPARE(parsed.helpCommand, arguments.value(1));
}

// If the parser took the date in UTC, today would come out as 2026-02-28 and every offset below
// would be off by one day.
void CommandLineParserTest::daysAreLocalDays()
{
    // Ten past midnight local time (an hour earlier in UTC under the tests' Berlin time).
    const QDateTime local(QDate(2026, 3, 1), QTime(0, 10));
    // With no day given, mark uses the local date passed in.
    const ParsedCommandLine today = parseCommandLine({ u"trevalin"_s, u"mark"_s, u"X"_s }, local, u"/"_s);
    QCOMPARE(today.command.day, u"2026-03-01"_s);
    const ParsedCommandLine yesterday
        = parseCommandLine({ u"trevalin"_s, u"note"_s, u"X"_s, u"yesterday"_s, u"t"_s }, local, u"/"_s);
    QCOMPARE(yesterday.command.day, u"2026-02-28"_s);
    QCOMPARE(yesterday.command.note, u"t"_s);
    const ParsedCommandLine leap
        = parseCommandLine({ u"trevalin"_s, u"mark"_s, u"X"_s, u"2028-02-29"_s }, local, u"/"_s);
    QCOMPARE(leap.command.day, u"2028-02-29"_s);
    const ParsedCommandLine tomorrow
        = parseCommandLine({ u"trevalin"_s, u"mark"_s, u"X"_s, u"tomorrow"_s }, local, u"/"_s);
    QCOMPARE(tomorrow.command.day, u"2026-03-02"_s);
    // The -1 here is a day offset, one day back from 2026-03-01, and --zero after it still parses
    // as a flag.
    const ParsedCommandLine daysAgo
        = parseCommandLine({ u"trevalin"_s, u"mark"_s, u"X"_s, u"-1"_s, u"--zero"_s }, local, u"/"_s);
    QCOMPARE(daysAgo.action, ParsedCommandLine::Action::command);
    QCOMPARE(daysAgo.command.day, u"2026-02-28"_s);
    QVERIFY(daysAgo.command.zero);
    // Across a year and a leap day.
    const ParsedCommandLine yearAgo
        = parseCommandLine({ u"trevalin"_s, u"mark"_s, u"X"_s, u"-366"_s }, local, u"/"_s);
    QCOMPARE(yearAgo.command.day, u"2025-02-28"_s);
    // Both spellings, the value as a separate word and the value after =, must give the same
    // range. An offset of -7 gives 2026-02-22 and -1 gives 2026-02-28.
    for (const QStringList &bounds : { QStringList { u"--from"_s, u"-7"_s, u"--to=-1"_s },
             QStringList { u"--from=-7"_s, u"--to"_s, u"-1"_s } }) {
        const ParsedCommandLine range
            = parseCommandLine(QStringList { u"trevalin"_s, u"show"_s } + bounds, local, u"/"_s);
        QCOMPARE(range.action, ParsedCommandLine::Action::command);
        QCOMPARE(range.command.from, u"2026-02-22"_s);
        QCOMPARE(range.command.to, u"2026-02-28"_s);
    }
    // A lone - means the note is read from standard input, and the day stays at today.
    const ParsedCommandLine fromInput
        = parseCommandLine({ u"trevalin"_s, u"note"_s, u"X"_s, u"-"_s }, local, u"/"_s);
    QVERIFY(fromInput.noteFromStandardInput);
    QCOMPARE(fromInput.command.day, u"2026-03-01"_s);
    // The -- marker ends option parsing, so -5 becomes the note text, while -2 before it is an
    // offset giving 2026-02-27.
    const ParsedCommandLine literal
        = parseCommandLine({ u"trevalin"_s, u"note"_s, u"X"_s, u"-2"_s, u"--"_s, u"-5"_s }, local, u"/"_s);
    QVERIFY(!literal.noteFromStandardInput);
    QCOMPARE(literal.command.day, u"2026-02-27"_s);
    QCOMPARE(literal.command.note, u"-5"_s);
    // 2027 is not a leap year, so this date cannot exist. It is reported with the failed exit, not
    // the usage exit.
    const ParsedCommandLine wrong
        = parseCommandLine({ u"trevalin"_s, u"mark"_s, u"X"_s, u"2027-02-29"_s }, local, u"/"_s);
    QCOMPARE(wrong.action, ParsedCommandLine::Action::error);
    QCOMPARE(wrong.exit, TrevalinExit::failed);
}

// Each command must decode back to an equal value, because the window receives the command in its
// encoded form.
void CommandLineParserTest::commandTravelsToTheWindowUnchanged()
{
    TrevalinCommand command;
    command.kind = TrevalinCommand::Kind::show;
    command.json = true;
    command.from = u"2026-12-01"_s;
    QCOMPARE(TrevalinCommand::decode(command.encode()), command);
    command.kind = TrevalinCommand::Kind::note;
    command.project = u"Writing"_s;
    // The newline and the accented character check that the note survives escaping and non-ASCII
    // text.
    command.note = u"line\nbreak \u00e9"_s;
    // Resetting from checks that an absent optional comes back absent rather than as an empty
    // string.
    command.from.reset();
    QCOMPARE(TrevalinCommand::decode(command.encode()), command);
    command.kind = TrevalinCommand::Kind::exportMarkdown;
    command.csv = true;
    QCOMPARE(TrevalinCommand::decode(command.encode()), command);
    // decode gives an empty result both for a kind it does not know and for text that is not JSON
    // at all.
    QVERIFY(!TrevalinCommand::decode("{\"kind\":\"delete\"}"));
    QVERIFY(!TrevalinCommand::decode("not json"));
    // The trailing newline in the error stream must survive the round trip.
    const TrevalinCommandOutcome outcome { TrevalinExit::failed, "out", "err\n" };
    const std::optional<TrevalinCommandOutcome> back = TrevalinCommandOutcome::decode(outcome.encode());
    QVERIFY(back);
    QCOMPARE(back->exit, outcome.exit);
    QCOMPARE(back->standardOutput, outcome.standardOutput);
    QCOMPARE(back->standardError, outcome.standardError);
}

// The columns describe the output stream and the environment: whether it is a terminal, whether
// NO_COLOR is set, and the TERM and COLORTERM values. A COLORTERM of truecolor or 24bit gives 3
// whatever TERM says, a 256-colour TERM gives 2, linux gives 1, and dumb or NO_COLOR gives 0
// colours but keeps the grid.
void CommandLineParserTest::gridOnlyOnATerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("isTerminal");
    QTest::addColumn<bool>("noColor");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("colorTerm");
    QTest::addColumn<bool>("grid");
    QTest::addColumn<int>("colors"); // ShowGridStyle::Colors

    const QStringList show { u"show"_s };
    const QString xterm256 = u"xterm-256color"_s;
    QTest::newRow("a pipe") << show << false << false << xterm256 << QString() << false << 0;
    QTest::newRow("a terminal with 256 colours")
        << show << true << false << xterm256 << QString() << true << 2;
    QTest::newRow("24-bit") << show << true << false << xterm256 << u"truecolor"_s << true << 3;
    QTest::newRow("24bit") << show << true << false << u"xterm"_s << u"24bit"_s << true << 3;
    QTest::newRow("8 colours") << show << true << false << u"linux"_s << QString() << true << 1;
    QTest::newRow("NO_COLOR wins") << show << true << true << xterm256 << u"truecolor"_s << true << 0;
    QTest::newRow("dumb") << show << true << false << u"dumb"_s << QString() << true << 0;
    // Asking for --plain or --json output, or using the list command, turns the grid off even on a
    // terminal.
    QTest::newRow("--plain")
        << QStringList { u"show"_s, u"--plain"_s } << true << false << xterm256 << QString() << false << 0;
    QTest::newRow("--json")
        << QStringList { u"show"_s, u"--json"_s } << true << false << xterm256 << QString() << false << 0;
    QTest::newRow("list stays a list")
        << QStringList { u"list"_s } << true << false << xterm256 << QString() << false << 0;
}

void CommandLineParserTest::gridOnlyOnATerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, isTerminal);
    QFETCH(bool, noColor);
    QFETCH(QString, term);
    QFETCH(QString, colorTerm);
    QFETCH(bool, grid);
    QFETCH(int, colors);
    ParsedCommandLine parsed
        = parseCommandLine(QStringList { u"trevalin"_s } + arguments, QDateTime::currentDateTime(), u"/"_s);
    QCOMPARE(parsed.action, ParsedCommandLine::Action::command);
    // The width of 100 is kept only when a grid is drawn; otherwise gridWidth stays 0.
    adaptToTerminal(parsed, TerminalTraits { isTerminal, 100, noColor, term, colorTerm });
    QCOMPARE(parsed.command.grid, grid);
    QCOMPARE(parsed.command.gridColors, colors);
    QCOMPARE(parsed.command.gridWidth, grid ? 100 : 0);
    // The window draws the same grid for the command it is handed.
    QCOMPARE(TrevalinCommand::decode(parsed.command.encode()), parsed.command);
}

// The guiless main creates only a QCoreApplication, so no display is needed to run these tests.
QTEST_GUILESS_MAIN(CommandLineParserTest)
#include "tst_commandlineparser.moc"
