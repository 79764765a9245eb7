/*
 * Turns the program's arguments into a ParsedCommandLine: open the window, print help or the
 * version, fail with an exit status, or run one command with its fields filled. A table of command
 * shapes gives each command's kind, positional argument counts, options, usage and help text.
 * parseCommandLine first rewrites "-N" day arguments after the command into day keys, then lets
 * QCommandLineParser read the options and checks what it found against the command's shape.
 * Messages come from the built-in catalog. adaptToTerminal later turns a show command into a grid,
 * and readNoteFrom reads and checks a note from a device.
 */
#include "cli/commandlineparser.h"

#include "cli/closestnames.h"
#include "cli/dayargument.h"
#include "cli/showgrid.h"
#include "copy/trevalincopycatalog.h"
#include "platform/trevalinversion.h"
#include "sync/peerrecordcheck.h"

#include <QCommandLineParser>
#include <QDir>
#include <QIODevice>
#include <QSet>
#include <QStringDecoder>

namespace {

// What PROJECT and DAY mean, for every command that takes them.
constexpr const char *projectAndDay = R"(
PROJECT is a project's exact name, its name in any case when that is unique,
or its UUID. DAY is YYYY-MM-DD, today (the default), yesterday, tomorrow, or
-N for N days ago, in local time.
)";

// One row of the command table. The two argument counts cover the positional arguments after the
// command name, and options lists the long option names, without dashes, that the command takes
// besides force-unlock.
struct CommandShape
{
    const char *name;
    TrevalinCommand::Kind kind;
    qsizetype minimumArguments;
    qsizetype maximumArguments;
    QStringList options;
    const char *usage;
    // What `trevalin help NAME` prints below the usage line: what the command
    // does, its options and an example.
    const char *help = "";
    // When set, commandLineHelp appends the text on PROJECT and DAY to this command's help.
    bool takesProjectAndDay = false;
};

// The table is built on the first call and lives for the whole program, so commandShape can return
// pointers into it.
const QList<CommandShape> &commandShapes()
{
    // For note, 2 to 3 arguments means PROJECT and TEXT with an optional DAY between them; for
    // mark, 1 to 2 means PROJECT and an optional DAY.
    static const QList<CommandShape> shapes {
        { "mark", TrevalinCommand::Kind::mark, 1, 2, { QStringLiteral("zero"), QStringLiteral("verbose") },
            "mark PROJECT [DAY] [--zero]",
            R"(Sets DAY's mark to 1 (made progress), or to 0 with --zero. A note on the day
is kept.

Options:
  --zero          set the mark to 0, a zero day
  --verbose       for an unknown PROJECT, list every project with its UUID
  --force-unlock  take over the lock another computer left on the data folder

Example:
  trevalin mark Running yesterday
)",
            true },
        { "note", TrevalinCommand::Kind::note, 2, 3, { QStringLiteral("verbose") }, "note PROJECT [DAY] TEXT",
            R"(Sets DAY's note to TEXT exactly as given; an empty TEXT clears it. A TEXT
of - reads the note from standard input: all of it, one trailing line end
removed. Put -- before a TEXT that begins with a hyphen.

Options:
  --verbose       for an unknown PROJECT, list every project with its UUID
  --force-unlock  take over the lock another computer left on the data folder

Examples:
  trevalin note Running -1 "5 km, easy"
  git log -1 --format=%s | trevalin note Writing -
)",
            true },
        { "list", TrevalinCommand::Kind::list, 0, 0, { QStringLiteral("json"), QStringLiteral("names") },
            "list [--json | --names]",
            R"(Prints the projects in the window's order, with their category and current
streak.

Options:
  --json          print JSON, versioned as {"version": 1, ...}
  --names         print only the names, one per line (shell completion reads
                  them)

Example:
  trevalin list --json | jq -r '.projects[].name'
)" },
        { "show", TrevalinCommand::Kind::show, 0, 0,
            { QStringLiteral("json"), QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("plain") },
            "show [--json | --plain] [--from DAY] [--to DAY]",
            R"(Prints the mark and note of every project and day from --from to --to;
without them, the days the window shows. Projects come in the window's order
and hidden weekdays are left out, as in the window. At most 3660 days at once.

On a terminal, a grid: a row per project and a column per day, 1 or 0 and *
for a day with a note, coloured by category unless NO_COLOR is set. Where the
terminal is too narrow, the oldest days are left out. Otherwise, and with
--plain, a line per project and day.

Options:
  --from DAY      first day to print
  --to DAY        last day to print
  --plain         print lines even on a terminal
  --json          print JSON, versioned as {"version": 1, ...}, with every
                  day from --from to --to

DAY is YYYY-MM-DD, today, yesterday, tomorrow, or -N for N days ago.

Example:
  trevalin show --from -6 --to today
)" },
        { "export", TrevalinCommand::Kind::exportMarkdown, 1, 1, { QStringLiteral("csv") },
            "export [--csv] FILE",
            R"(Writes the data file's Markdown to FILE, replacing it atomically; with --csv,
one row per project and day that has a mark or a note:
project,category,date,mark,note (RFC 4180 quoting, UTF-8, CRLF line ends).

A FILE of - writes to standard output.

Options:
  --csv           write the CSV table instead of the Markdown file

Examples:
  trevalin export --csv progress.csv
  trevalin export --csv - | grep ',2026-12-'
)" },
        { "import", TrevalinCommand::Kind::importFile, 1, 1, { QStringLiteral("dry-run") },
            "import [--dry-run] FILE",
            R"(Imports FILE as File > Import... in the window does: a CSV table as export
--csv writes it, or Loop Habit Tracker's export (its zip, or Habits.csv with
the habit folders beside it). Prints what would change first. An imported 1
fills a zero or empty day and an imported note an empty note; nothing here is
cleared or replaced. Both files are copied to Backups/ in the data folder
before anything is written. A malformed row is reported with its file and
line, and nothing is written.

Options:
  --dry-run       print what would change, and write nothing
  --force-unlock  take over the lock another computer left on the data folder

Example:
  trevalin import --dry-run loop-habits.zip
)" },
    };
    return shapes;
}

// These are the names a mistyped command is compared with: help first, then the table's order.
QStringList commandNames()
{
    QStringList names { QStringLiteral("help") };
    for (const CommandShape &shape : commandShapes())
        names.append(QLatin1String(shape.name));
    return names;
}

// Returns null for any name not in the table, and that includes help, which has no shape.
const CommandShape *commandShape(const QString &name)
{
    const auto found = std::find_if(commandShapes().cbegin(), commandShapes().cend(),
        [&](const CommandShape &candidate) { return name == QLatin1String(candidate.name); });
    return found == commandShapes().cend() ? nullptr : &*found;
}

// Options QApplication takes for the window (see QGuiApplication and
// QApplication), accepted so "trevalin -platform offscreen" keeps working.
const QStringList qtValueOptions { QStringLiteral("platform"), QStringLiteral("platformtheme"),
    QStringLiteral("platformpluginpath"), QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"),
    QStringLiteral("qwindowicon"), QStringLiteral("qwindowtitle"), QStringLiteral("display"),
    QStringLiteral("geometry"), QStringLiteral("style"), QStringLiteral("stylesheet"),
    QStringLiteral("session"), QStringLiteral("name"), QStringLiteral("title"),
    QStringLiteral("qmljsdebugger") };
// These options take no value. Together with the value options and the demo flags, they are the
// only options accepted without a command.
const QStringList qtFlagOptions { QStringLiteral("reverse"), QStringLiteral("widgetcount"),
    QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync") };

// Parsing comes before any catalog is read: the built-in one speaks here.
QString builtInText(const TrevalinError &error)
{
    return copyText(error, builtInCopyCatalog().strings);
}

// The exit status is usage. With a command name the message points to that command's help,
// otherwise to the general help.
ParsedCommandLine usageError(const QString &message, const QString &command = {})
{
    ParsedCommandLine parsed;
    parsed.action = ParsedCommandLine::Action::error;
    parsed.message = message
        + (command.isEmpty() ? QStringLiteral(" See “trevalin --help”.")
                             : QStringLiteral(" See “trevalin help %1”.").arg(command));
    parsed.exit = TrevalinExit::usage;
    return parsed;
}

// Used when the command line parses but a value in it cannot be used, such as a day that does not
// resolve or a note that is too long; the message stands as it is and the exit status is failed.
ParsedCommandLine failure(const QString &message)
{
    ParsedCommandLine parsed;
    parsed.action = ParsedCommandLine::Action::error;
    parsed.message = message;
    parsed.exit = TrevalinExit::failed;
    return parsed;
}

// A mistyped command is answered with the command meant, when one is near.
ParsedCommandLine notACommand(const QString &name)
{
    // At most one command is suggested, and only at distance 2 or less: "mrak" suggests mark,
    // while "xyz" is 4 or more from every name and gets the full list instead.
    const QStringList near = closestNames(name, commandNames(), 1, 2);
    if (!near.isEmpty())
        return usageError(builtInText(TrevalinError(QStringLiteral("error.cli.notACommandClosest"),
            { { QStringLiteral("name"), name }, { QStringLiteral("command"), near.first() } })));
    return usageError(builtInText(TrevalinError(QStringLiteral("error.cli.notACommand"),
        { { QStringLiteral("name"), name },
            { QStringLiteral("commands"), commandNames().join(QStringLiteral(", ")) } })));
}

TrevalinResult<void> checkNoteLength(const QString &note)
{
    // Longer notes would be refused by every other computer's sync.
    if (note.size() > PeerRecordLimits::textLength)
        return TrevalinError(QStringLiteral("error.cli.noteTooLong"),
            { { QStringLiteral("count"), QString::number(PeerRecordLimits::textLength) } });
    return {};
}

} // namespace

QString commandLineVersion()
{
    return QStringLiteral("trevalin %1\n").arg(trevalinVersion());
}

QString commandLineHelp(const QString &command)
{
    // A known command gets its usage line, its own help and, for mark and note, the text on
    // PROJECT and DAY. Both "help" and an unknown or empty name get the general help.
    if (const CommandShape *shape = commandShape(command)) {
        return QStringLiteral("Usage: trevalin %1\n\n").arg(QLatin1String(shape->usage))
            + QLatin1String(shape->help)
            + (shape->takesProjectAndDay ? QLatin1String(projectAndDay) : QLatin1String());
    }
    return QStringLiteral(R"(Usage: trevalin [--demo | --demo-large]
       trevalin COMMAND [ARGUMENTS]

Without a command, opens the Trevalin window. A command works on the same
files from a terminal or a script; while the window is open for them, the
window carries out the command and shows it at once.

Commands:
  mark PROJECT [DAY] [--zero]   set DAY's mark to 1 (made progress), or to 0
  note PROJECT [DAY] TEXT       set DAY's note; an empty TEXT clears it, and
                                - reads it from standard input
  list [--json | --names]       projects in window order, with category and
                                current streak
  show [--json | --plain] [--from DAY] [--to DAY]
                                marks and notes per project and day (default:
                                the days the window shows); a grid on a
                                terminal, lines otherwise
  export [--csv] FILE           write the data file's Markdown to FILE, or
                                with --csv one row per project and day:
                                project,category,date,mark,note; a FILE of
                                - is standard output
  import [--dry-run] FILE       import a CSV table or Loop Habit Tracker's
                                export as the window does; --dry-run prints
                                what would change and writes nothing
  help [COMMAND]                print this help, or a command's own

PROJECT is a project's exact name, its name in any case when that is unique,
or its UUID. DAY is YYYY-MM-DD, today (the default), yesterday, tomorrow, or
-N for N days ago, in local time. Put -- before a TEXT that begins with a
hyphen.

Options:
  -h, --help         print this help and exit; after a command, its own help
  -v, --version      print the version and exit
  --demo             open the window on sample data; no file is read or written
  --demo-large       the same with 21 sample projects
  --zero             (mark) set the mark to 0, a zero day
  --json             (list, show) print JSON, versioned as {"version": 1, ...}
  --names            (list) print only the names, one per line
  --plain            (show) print lines even on a terminal
  --from DAY         (show) first day to print
  --to DAY           (show) last day to print
  --csv              (export) write CSV (RFC 4180, UTF-8) instead of Markdown
  --dry-run          (import) print what would change, write nothing
  --verbose          (mark, note) for an unknown PROJECT, list every project
                     with its UUID
  --force-unlock     take over the lock on the data folder that another
                     computer left behind; only when Trevalin no longer runs
                     there

Environment: NO_COLOR set and not empty turns colours off; TERM and COLORTERM
say which colours the terminal has.

Exit status: 0 done; 1 the command could not be done (the reason is on
standard error, and no file was changed); 2 the command line is wrong.
)");
}

// Only a show command that asked for neither JSON nor plain lines and writes to a terminal becomes
// a grid; every other parse result is left as it is.
void adaptToTerminal(ParsedCommandLine &parsed, const TerminalTraits &terminal)
{
    TrevalinCommand &command = parsed.command;
    if (parsed.action != ParsedCommandLine::Action::command || command.kind != TrevalinCommand::Kind::show
        || command.json || parsed.plain || !terminal.isTerminal)
        return;
    command.grid = true;
    // A negative column count is taken as 0.
    command.gridWidth = std::max(0, terminal.columns);
    using Colors = ShowGridStyle::Colors;
    // NO_COLOR, an empty TERM or a TERM of dumb turns colour off even when COLORTERM says
    // truecolor. Otherwise COLORTERM truecolor or 24bit gives full colour, a TERM containing
    // 256color gives the palette, and any other TERM gives basic; for example, TERM xterm-256color
    // with no COLORTERM gives the palette.
    Colors colors = Colors::basic;
    if (terminal.noColor || terminal.term.isEmpty() || terminal.term == u"dumb")
        colors = Colors::none;
    else if (terminal.colorTerm == u"truecolor" || terminal.colorTerm == u"24bit")
        colors = Colors::full;
    else if (terminal.term.contains(u"256color"))
        colors = Colors::palette;
    command.gridColors = int(colors);
}

// Reads at most one byte past the limit, so input that is too long is refused without being read
// to its end.
TrevalinResult<QString> readNoteFrom(QIODevice &input)
{
    // UTF-8 takes at most three bytes per UTF-16 unit; with a line end, more
    // bytes than that cannot fit.
    const qint64 limit = qint64(PeerRecordLimits::textLength) * 3 + 2;
    QByteArray bytes;
    // Each read asks only for what is left to reach limit + 1 bytes. An empty read then waits with
    // no timeout, and the loop ends when that wait fails, which is taken as the end of the input.
    while (bytes.size() <= limit) {
        const QByteArray chunk = input.read(limit + 1 - bytes.size());
        if (chunk.isEmpty() && !input.waitForReadyRead(-1))
            break;
        bytes += chunk;
    }
    // Having limit + 1 bytes already means the note cannot fit, so it is refused before any
    // decoding.
    if (bytes.size() > limit)
        return TrevalinError(QStringLiteral("error.cli.noteTooLong"),
            { { QStringLiteral("count"), QString::number(PeerRecordLimits::textLength) } });
    // Only one line end is removed: "text\n\n" keeps one "\n", and "text\r\n" loses both
    // characters.
    if (bytes.endsWith('\n'))
        bytes.chop(bytes.endsWith("\r\n") ? 2 : 1);
    // All the bytes are decoded in one call; any invalid UTF-8 sets hasError, and the input is
    // refused as not text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString note = decoder(bytes);
    if (decoder.hasError())
        return TrevalinError(QStringLiteral("error.cli.inputNotText"));
    // The byte limit only bounds the length from above, so the decoded note is checked again in
    // UTF-16 units.
    if (const TrevalinResult<void> fits = checkNoteLength(note); !fits)
        return fits.error();
    return note;
}

// now resolves relative days, and workingFolder makes file names absolute. The first argument is
// the program name and is skipped.
ParsedCommandLine
parseCommandLine(const QStringList &givenArguments, const QDateTime &now, const QString &workingFolder)
{
    // "-3" (three days ago) after the command is a day, not an option:
    // resolved before QCommandLineParser sees it. After "--" every argument
    // is taken as it is.
    QStringList arguments = givenArguments;
    bool afterCommand = false;
    // afterCommand turns on at the first argument that does not start with a hyphen, so options
    // before the command are never days. "trevalin -3" is left to the parser, while in "trevalin
    // mark Running -3" the -3 becomes a day key.
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        if (arguments.at(index) == u"--")
            break;
        if (!arguments.at(index).startsWith(u'-'))
            afterCommand = true;
        if (!afterCommand || !isDaysAgoArgument(arguments.at(index)))
            continue;
        const TrevalinResult<QString> key = resolveDayArgument(arguments.at(index), now);
        // A "-N" that cannot be turned into a day fails the whole command line before any option
        // is read.
        if (!key)
            return failure(builtInText(key.error()));
        arguments[index] = key.value();
    }

    QCommandLineParser parser;
    // "-platform offscreen" is one option, as QApplication reads it.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList { QStringLiteral("h"), QStringLiteral("help") });
    const QCommandLineOption version(QStringList { QStringLiteral("v"), QStringLiteral("version") });
    parser.addOption(help);
    parser.addOption(version);
    // These flags are registered for every command; whether a command may take one is checked
    // later against its shape.
    for (const char *flag : { "demo", "demo-large", "zero", "json", "force-unlock", "csv", "verbose",
             "dry-run", "plain", "names" })
        parser.addOption(QCommandLineOption(QString::fromLatin1(flag)));
    parser.addOption(QCommandLineOption(QStringLiteral("from"), QString(), QStringLiteral("DAY")));
    parser.addOption(QCommandLineOption(QStringLiteral("to"), QString(), QStringLiteral("DAY")));
    for (const QString &name : qtValueOptions)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    for (const QString &name : qtFlagOptions)
        parser.addOption(QCommandLineOption(name));

    // Unknown options and a --from or --to without a value fail here. The parser's text gets a
    // final full stop before the pointer to help is added.
    if (!parser.parse(arguments)) {
        QString message = parser.errorText();
        if (!message.endsWith(u'.'))
            message += u'.';
        return usageError(message);
    }
    ParsedCommandLine parsed;
    QStringList positional = parser.positionalArguments();
    // Help is checked before version, so "trevalin --help --version" prints the help.
    if (parser.isSet(help)) {
        // "trevalin mark --help" describes mark; anything else gets the whole help.
        parsed.action = ParsedCommandLine::Action::help;
        if (!positional.isEmpty() && commandShape(positional.first()))
            parsed.helpCommand = positional.first();
        return parsed;
    }
    if (parser.isSet(version)) {
        parsed.action = ParsedCommandLine::Action::version;
        return parsed;
    }

    // These are the options as given on the command line. A set drops options given twice, so each
    // name is checked once.
    QSet<QString> given;
    for (const QString &name : parser.optionNames())
        given.insert(name);

    // With no command, only window options are allowed; "trevalin --json", for example, is
    // answered with "--json needs a command."
    if (positional.isEmpty()) {
        const QSet<QString> windowOptions
            = QSet<QString> { QStringLiteral("demo"), QStringLiteral("demo-large") }
            + QSet<QString>(qtValueOptions.cbegin(), qtValueOptions.cend())
            + QSet<QString>(qtFlagOptions.cbegin(), qtFlagOptions.cend());
        for (const QString &name : std::as_const(given)) {
            if (!windowOptions.contains(name))
                return usageError(QStringLiteral("--%1 needs a command.").arg(name));
        }
        parsed.action = ParsedCommandLine::Action::window;
        return parsed;
    }

    const QString name = positional.takeFirst();
    if (name == u"help") {
        // The option named is whichever the set yields first, which need not be the first one
        // typed.
        if (!given.isEmpty())
            return usageError(QStringLiteral("help does not take --%1.").arg(*given.cbegin()));
        if (positional.size() > 1)
            return usageError(QStringLiteral("Too many arguments for help. Usage: trevalin help [COMMAND]."));
        // "trevalin help mrak" is answered like a mistyped command, with mark suggested.
        if (!positional.isEmpty() && !commandShape(positional.first()))
            return notACommand(positional.first());
        parsed.action = ParsedCommandLine::Action::help;
        // value(0) gives an empty name when no command follows, which selects the general help.
        parsed.helpCommand = positional.value(0);
        return parsed;
    }
    const CommandShape *shape = commandShape(name);
    if (!shape)
        return notACommand(name);
    const QString usage = QStringLiteral("Usage: trevalin %1.").arg(QLatin1String(shape->usage));
    // force-unlock is accepted by every command on top of the options in its shape.
    for (const QString &option : std::as_const(given)) {
        if (!shape->options.contains(option) && option != QLatin1String("force-unlock"))
            return usageError(QStringLiteral("%1 does not take --%2. %3").arg(name, option, usage), name);
    }
    // The message says which bound was missed; for example, "trevalin mark" alone has too few
    // arguments and "trevalin list x" has too many.
    if (positional.size() < shape->minimumArguments || positional.size() > shape->maximumArguments)
        return usageError(
            (positional.size() < shape->minimumArguments
                    ? QStringLiteral("Too few arguments for %1. ")
                    : QStringLiteral("Too many arguments for %1. "))
                    .arg(name)
                + usage,
            name);

    TrevalinCommand &command = parsed.command;
    command.kind = shape->kind;
    // Every flag is copied whatever the command is, but the shape check above has already refused
    // any flag the command does not take.
    command.json = parser.isSet(QStringLiteral("json"));
    command.zero = parser.isSet(QStringLiteral("zero"));
    command.csv = parser.isSet(QStringLiteral("csv"));
    command.verbose = parser.isSet(QStringLiteral("verbose"));
    command.dryRun = parser.isSet(QStringLiteral("dry-run"));
    parsed.plain = parser.isSet(QStringLiteral("plain"));
    command.namesOnly = parser.isSet(QStringLiteral("names"));
    parsed.forceUnlock = parser.isSet(QStringLiteral("force-unlock"));

    const auto day = [&](const QString &text) { return resolveDayArgument(text, now); };

    switch (command.kind) {
    case TrevalinCommand::Kind::mark:
    case TrevalinCommand::Kind::note: {
        // The project comes first and, for note, the text comes last, so the DAY is whatever is
        // left between them. "note Running hi" uses today, and "note Running -1 hi" uses the key
        // the -1 was rewritten to.
        command.project = positional.takeFirst();
        if (command.kind == TrevalinCommand::Kind::note) {
            command.note = positional.takeLast();
            // A TEXT of "-" leaves the note empty and sets noteFromStandardInput, so the note is
            // read from standard input.
            if (command.note == u"-") {
                parsed.noteFromStandardInput = true;
                command.note.clear();
            } else if (const TrevalinResult<void> fits = checkNoteLength(command.note); !fits) {
                return failure(builtInText(fits.error()));
            }
        }
        // Without a DAY argument, the day is today.
        const TrevalinResult<QString> key
            = day(positional.isEmpty() ? QStringLiteral("today") : positional.first());
        if (!key)
            return failure(builtInText(key.error()));
        command.day = key.value();
        break;
    }
    case TrevalinCommand::Kind::show:
        // Each bound is resolved only when it is given; an unset bound keeps the value it already
        // had in the command.
        for (const QString &bound : { QStringLiteral("from"), QStringLiteral("to") }) {
            if (!parser.isSet(bound))
                continue;
            const TrevalinResult<QString> key = day(parser.value(bound));
            if (!key)
                return failure(builtInText(key.error()));
            (bound == QLatin1String("from") ? command.from : command.to) = key.value();
        }
        break;
    case TrevalinCommand::Kind::exportMarkdown:
    case TrevalinCommand::Kind::importFile:
        // The count check ensures exactly one argument here, so only an empty string given as FILE
        // is refused.
        if (positional.first().isEmpty())
            return usageError(QStringLiteral("%1 needs a file name.").arg(name), name);
        // "-" is standard output; a file of that name is "./-".
        command.file = command.kind == TrevalinCommand::Kind::exportMarkdown && positional.first() == u"-"
            ? positional.first()
            : QDir::cleanPath(QDir(workingFolder).absoluteFilePath(positional.first()));
        break;
    case TrevalinCommand::Kind::list:
        // list takes no arguments; its flags were copied above.
        break;
    }
    parsed.action = ParsedCommandLine::Action::command;
    return parsed;
}
