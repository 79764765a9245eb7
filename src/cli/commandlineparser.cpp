#include "cli/commandlineparser.h"

#include "cli/dayargument.h"
#include "copy/trevalincopycatalog.h"
#include "platform/trevalinversion.h"

#include <QCommandLineParser>
#include <QDir>
#include <QSet>

namespace {

struct CommandShape
{
    const char *name;
    TrevalinCommand::Kind kind;
    qsizetype minimumArguments;
    qsizetype maximumArguments;
    QStringList options;
    const char *usage;
};

const QList<CommandShape> &commandShapes()
{
    static const QList<CommandShape> shapes {
        { "mark", TrevalinCommand::Kind::mark, 1, 2, { QStringLiteral("zero") },
            "mark PROJECT [DAY] [--zero]" },
        { "note", TrevalinCommand::Kind::note, 2, 3, {}, "note PROJECT [DAY] TEXT" },
        { "list", TrevalinCommand::Kind::list, 0, 0, { QStringLiteral("json") }, "list [--json]" },
        { "show", TrevalinCommand::Kind::show, 0, 0,
            { QStringLiteral("json"), QStringLiteral("from"), QStringLiteral("to") },
            "show [--json] [--from DAY] [--to DAY]" },
        { "export", TrevalinCommand::Kind::exportMarkdown, 1, 1, { QStringLiteral("csv") },
            "export [--csv] FILE" },
    };
    return shapes;
}

// Options QApplication takes for the window (see QGuiApplication and
// QApplication), accepted so "trevalin -platform offscreen" keeps working.
const QStringList qtValueOptions { QStringLiteral("platform"), QStringLiteral("platformtheme"),
    QStringLiteral("platformpluginpath"), QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"),
    QStringLiteral("qwindowicon"), QStringLiteral("qwindowtitle"), QStringLiteral("display"),
    QStringLiteral("geometry"), QStringLiteral("style"), QStringLiteral("stylesheet"),
    QStringLiteral("session"), QStringLiteral("name"), QStringLiteral("title"),
    QStringLiteral("qmljsdebugger") };
const QStringList qtFlagOptions { QStringLiteral("reverse"), QStringLiteral("widgetcount"),
    QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync") };

ParsedCommandLine usageError(const QString &message)
{
    ParsedCommandLine parsed;
    parsed.action = ParsedCommandLine::Action::error;
    parsed.message = message + QStringLiteral(" See “trevalin --help”.");
    parsed.exit = TrevalinExit::usage;
    return parsed;
}

ParsedCommandLine dayError(const QString &message)
{
    ParsedCommandLine parsed;
    parsed.action = ParsedCommandLine::Action::error;
    parsed.message = message;
    parsed.exit = TrevalinExit::failed;
    return parsed;
}

} // namespace

QString commandLineVersion()
{
    return QStringLiteral("trevalin %1\n").arg(trevalinVersion());
}

QString commandLineHelp()
{
    return QStringLiteral(R"(Usage: trevalin [--demo | --demo-large]
       trevalin COMMAND [ARGUMENTS]

Without a command, opens the Trevalin window. A command works on the same
files from a terminal or a script; while the window is open for them, the
window carries out the command and shows it at once.

Commands:
  mark PROJECT [DAY] [--zero]   set DAY's mark to 1 (made progress), or to 0
  note PROJECT [DAY] TEXT       set DAY's note; an empty TEXT clears it
  list [--json]                 projects in window order, with category and
                                current streak
  show [--json] [--from DAY] [--to DAY]
                                marks and notes per project and day (default:
                                the days the window shows)
  export [--csv] FILE           write the data file's Markdown to FILE, or
                                with --csv one row per project and day:
                                project,category,date,mark,note

PROJECT is a project's exact name, its name in any case when that is unique,
or its UUID. DAY is YYYY-MM-DD, today (the default) or yesterday, in local
time. Put -- before a TEXT that begins with a hyphen.

Options:
  -h, --help         print this help and exit
  -v, --version      print the version and exit
  --demo             open the window on sample data; no file is read or written
  --demo-large       the same with 21 sample projects
  --zero             (mark) set the mark to 0, a zero day
  --json             (list, show) print JSON, versioned as {"version": 1, ...}
  --from DAY         (show) first day to print
  --to DAY           (show) last day to print
  --csv              (export) write CSV (RFC 4180, UTF-8) instead of Markdown
  --force-unlock     take over the lock on the data folder that another
                     computer left behind; only when Trevalin no longer runs
                     there

Exit status: 0 done; 1 the command could not be done (the reason is on
standard error, and no file was changed); 2 the command line is wrong.
)");
}

ParsedCommandLine
parseCommandLine(const QStringList &arguments, const QDateTime &now, const QString &workingFolder)
{
    QCommandLineParser parser;
    // "-platform offscreen" is one option, as QApplication reads it.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList { QStringLiteral("h"), QStringLiteral("help") });
    const QCommandLineOption version(QStringList { QStringLiteral("v"), QStringLiteral("version") });
    parser.addOption(help);
    parser.addOption(version);
    for (const char *flag : { "demo", "demo-large", "zero", "json", "force-unlock", "csv" })
        parser.addOption(QCommandLineOption(QString::fromLatin1(flag)));
    parser.addOption(QCommandLineOption(QStringLiteral("from"), QString(), QStringLiteral("DAY")));
    parser.addOption(QCommandLineOption(QStringLiteral("to"), QString(), QStringLiteral("DAY")));
    for (const QString &name : qtValueOptions)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    for (const QString &name : qtFlagOptions)
        parser.addOption(QCommandLineOption(name));

    if (!parser.parse(arguments)) {
        QString message = parser.errorText();
        if (!message.endsWith(u'.'))
            message += u'.';
        return usageError(message);
    }
    ParsedCommandLine parsed;
    if (parser.isSet(help)) {
        parsed.action = ParsedCommandLine::Action::help;
        return parsed;
    }
    if (parser.isSet(version)) {
        parsed.action = ParsedCommandLine::Action::version;
        return parsed;
    }

    QStringList positional = parser.positionalArguments();
    QSet<QString> given;
    for (const QString &name : parser.optionNames())
        given.insert(name);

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
    const auto shape = std::find_if(commandShapes().cbegin(), commandShapes().cend(),
        [&](const CommandShape &candidate) { return name == QLatin1String(candidate.name); });
    if (shape == commandShapes().cend())
        return usageError(
            QStringLiteral("“%1” is not a command: use mark, note, list, show or export.").arg(name));
    const QString usage = QStringLiteral("Usage: trevalin %1.").arg(QLatin1String(shape->usage));
    for (const QString &option : std::as_const(given)) {
        if (!shape->options.contains(option) && option != QLatin1String("force-unlock"))
            return usageError(QStringLiteral("%1 does not take --%2. %3").arg(name, option, usage));
    }
    if (positional.size() < shape->minimumArguments || positional.size() > shape->maximumArguments)
        return usageError(
            (positional.size() < shape->minimumArguments
                    ? QStringLiteral("Too few arguments for %1. ")
                    : QStringLiteral("Too many arguments for %1. "))
                .arg(name)
            + usage);

    TrevalinCommand &command = parsed.command;
    command.kind = shape->kind;
    command.json = parser.isSet(QStringLiteral("json"));
    command.zero = parser.isSet(QStringLiteral("zero"));
    command.csv = parser.isSet(QStringLiteral("csv"));
    parsed.forceUnlock = parser.isSet(QStringLiteral("force-unlock"));

    const auto day = [&](const QString &text) -> std::optional<QString> {
        const TrevalinResult<QString> key = resolveDayArgument(text, now);
        if (!key)
            return std::nullopt;
        return key.value();
    };
    const auto dayFailure = [&](const QString &text) {
        // Parsing comes before any catalog is read: the built-in one speaks here.
        return dayError(copyText(resolveDayArgument(text, now).error(), builtInCopyCatalog().strings));
    };

    switch (command.kind) {
    case TrevalinCommand::Kind::mark:
    case TrevalinCommand::Kind::note: {
        command.project = positional.takeFirst();
        if (command.kind == TrevalinCommand::Kind::note)
            command.note = positional.takeLast();
        const QString dayText = positional.isEmpty() ? QStringLiteral("today") : positional.first();
        const std::optional<QString> key = day(dayText);
        if (!key)
            return dayFailure(dayText);
        command.day = *key;
        break;
    }
    case TrevalinCommand::Kind::show:
        for (const QString &bound : { QStringLiteral("from"), QStringLiteral("to") }) {
            if (!parser.isSet(bound))
                continue;
            const QString text = parser.value(bound);
            const std::optional<QString> key = day(text);
            if (!key)
                return dayFailure(text);
            (bound == QLatin1String("from") ? command.from : command.to) = *key;
        }
        break;
    case TrevalinCommand::Kind::exportMarkdown:
        if (positional.first().isEmpty())
            return usageError(QStringLiteral("export needs a file name."));
        command.file = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(positional.first()));
        break;
    case TrevalinCommand::Kind::list:
        break;
    }
    parsed.action = ParsedCommandLine::Action::command;
    return parsed;
}
