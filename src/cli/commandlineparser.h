#pragma once

#include "cli/trevalincommand.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// What the arguments ask for. Read before any window or application object
// exists, so --help, --version and the commands never start the window.
struct ParsedCommandLine
{
    enum class Action { window, help, version, command, error };

    Action action = Action::window;
    TrevalinCommand command;
    bool forceUnlock = false;
    // For error: the message and the exit code (usage, or failed for a bad day).
    QString message;
    TrevalinExit exit = TrevalinExit::usage;
};

// Parses the arguments (program name first) with QCommandLineParser. Days
// resolve against `now`; a relative export path against `workingFolder`.
ParsedCommandLine
parseCommandLine(const QStringList &arguments, const QDateTime &now, const QString &workingFolder);

// "trevalin --help" and "trevalin --version".
QString commandLineHelp();
QString commandLineVersion();
