#pragma once

#include "cli/trevalincommand.h"
#include "platform/trevalinerror.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class QIODevice;

// What the arguments ask for. Read before any window or application object
// exists, so --help, --version and the commands never start the window.
struct ParsedCommandLine
{
    enum class Action { window, help, version, command, error };

    Action action = Action::window;
    TrevalinCommand command;
    bool forceUnlock = false;
    // note: TEXT was "-", the note is read from standard input.
    bool noteFromStandardInput = false;
    // show --plain: lines even on a terminal.
    bool plain = false;
    // For help: the command to describe; empty for the whole program.
    QString helpCommand;
    // For error: the message and the exit code (usage, or failed for a bad day).
    QString message;
    TrevalinExit exit = TrevalinExit::usage;
};

// Parses the arguments (program name first) with QCommandLineParser. Days
// resolve against `now`; a relative export path against `workingFolder`.
ParsedCommandLine
parseCommandLine(const QStringList &arguments, const QDateTime &now, const QString &workingFolder);

// What standard output is connected to, as the program found it at start.
struct TerminalTraits
{
    bool isTerminal = false;
    int columns = 0;      // 0 when unknown
    bool noColor = false; // NO_COLOR is set and not empty
    QString term;         // TERM
    QString colorTerm;    // COLORTERM
};

// `show` prints a grid on a terminal unless --plain or --json says otherwise,
// in colour unless NO_COLOR is set or the terminal is a dumb one.
void adaptToTerminal(ParsedCommandLine &parsed, const TerminalTraits &terminal);

// A note given as "-": all of `input` as UTF-8, one trailing line end removed.
TrevalinResult<QString> readNoteFrom(QIODevice &input);

// "trevalin --help", "trevalin help COMMAND" (the program's help for an
// unknown command) and "trevalin --version".
QString commandLineHelp(const QString &command = {});
QString commandLineVersion();
