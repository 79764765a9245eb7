#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One command of the command line, with its days already resolved to day
// keys in the caller's local time, so a window that runs it on the caller's
// behalf marks the day the caller meant.
struct TrevalinCommand
{
    enum class Kind { mark, note, list, show, exportMarkdown, importFile };

    Kind kind = Kind::list;
    QString project;             // mark, note: name or UUID as typed
    QString day;                 // mark, note: day key
    bool zero = false;           // mark: set 0 instead of 1
    QString note;                // note: the text; empty clears
    bool json = false;           // list, show
    bool namesOnly = false;      // list: the names alone, one per line
    std::optional<QString> from; // show: first day key; none: the calendar window's
    std::optional<QString> to;   // show: last day key
    QString file;                // export, import: absolute path; export: "-" for standard output
    bool csv = false;            // export: the CSV table instead of the Markdown file
    bool dryRun = false;         // import: print the summary, write nothing
    // show: a grid for a person at a terminal (ShowGridStyle's colours as a
    // number, the terminal's columns or 0), instead of lines for a pipe.
    bool grid = false;
    int gridColors = 0;
    int gridWidth = 0;
    bool verbose = false; // mark, note: an unknown PROJECT lists every project with its UUID

    // Whether it changes the data file.
    bool changesData() const
    {
        return kind == Kind::mark || kind == Kind::note || (kind == Kind::importFile && !dryRun);
    }

    // The form that travels to a running window, and back.
    QByteArray encode() const;
    static std::optional<TrevalinCommand> decode(const QByteArray &bytes);

    friend bool operator==(const TrevalinCommand &, const TrevalinCommand &) = default;
};

// Exit codes of the command line.
enum class TrevalinExit { done = 0, failed = 1, usage = 2 };

// What a command printed and how it ended.
struct TrevalinCommandOutcome
{
    TrevalinExit exit = TrevalinExit::done;
    QByteArray standardOutput;
    QByteArray standardError;

    QByteArray encode() const;
    static std::optional<TrevalinCommandOutcome> decode(const QByteArray &bytes);

    static TrevalinCommandOutcome failure(const QString &message);
};
