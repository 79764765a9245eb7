// The saving process of the crash-consistency and power-cut tests. It opens a
// store on a real folder and edits, writing "BEGIN <step>" before each edit
// and "ACK <step>" once the edit has returned, which is when the change must
// be on disk. The crash test kills it with SIGKILL at random moments.
//
//   trevalin_crashdriver <application folder> <seed> [<save delay in ms>] [options]
//
// With a save delay the edits are journalled and the files rewritten that
// long after, as in the application, so kills land between the two.
// Options: --steps N ends after N edits, as a window closed then would;
// --sync FOLDER --computer ID syncs through FOLDER as computer ID;
// --commands makes each edit a command line's command, each its own start,
// change and save.
#include "crashworkload.h"

#include "cli/commandline.h"
#include "core/trevalinstore.h"
#include "platform/localfilesystem.h"
#include "platform/trevalinappinfo.h"
#include "platform/trevalinclock.h"
#include "platform/trevalindevicesettings.h"

#include <QCoreApplication>

#include <unistd.h>

namespace {

// Unbuffered: a line is in the pipe before the next edit starts.
void say(const QByteArray &line)
{
    const QByteArray bytes = line + '\n';
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t result
            = ::write(STDOUT_FILENO, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (result <= 0)
            ::_exit(3);
        written += result;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments();
    qint64 steps = -1;
    QString syncFolder;
    QString computer;
    bool commands = false;
    for (qsizetype index = 3; index < arguments.size();) {
        const QString option = arguments.at(index);
        if (option == u"--steps" && index + 1 < arguments.size())
            steps = arguments.at(index + 1).toLongLong();
        else if (option == u"--sync" && index + 1 < arguments.size())
            syncFolder = arguments.at(index + 1);
        else if (option == u"--computer" && index + 1 < arguments.size())
            computer = arguments.at(index + 1);
        else if (option == u"--commands")
            commands = true;
        else {
            ++index;
            continue;
        }
        arguments.remove(index, option == u"--commands" ? 1 : 2);
    }
    if (arguments.size() != 3 && arguments.size() != 4) {
        say("usage: trevalin_crashdriver <application folder> <seed> [<save delay in ms>] [--steps N] "
            "[--sync FOLDER --computer ID] [--commands]");
        return 2;
    }
    const quint64 seed = arguments.at(2).toULongLong();

    TrevalinStoreEnvironment environment = CrashWorkload::storeEnvironment(arguments.at(1));
    if (arguments.size() == 4)
        environment.saveDelay = std::chrono::milliseconds(arguments.at(3).toInt());
    if (!syncFolder.isEmpty())
        CrashWorkload::joinSyncFolder(environment, syncFolder, computer);

    if (commands) {
        say("READY");
        for (qint64 step = 0; step != steps; ++step) {
            say("BEGIN " + QByteArray::number(step));
            CommandLine::Timing timing;
            timing.windowAnswer = std::chrono::seconds(1);
            timing.syncWait = std::chrono::seconds(1);
            const TrevalinCommandOutcome outcome
                = CommandLine::run(CrashWorkload::command(seed, step), false, environment, timing);
            if (outcome.exit != TrevalinExit::done) {
                say("FAILED " + QByteArray::number(step) + ": " + outcome.standardError);
                return 1;
            }
            say("ACK " + QByteArray::number(step));
        }
        say("DONE");
        return 0;
    }

    {
        TrevalinStore store(std::nullopt, std::nullopt, true, environment);
        if (store.errors().message()) {
            say("FAILED start: " + store.errors().message()->toUtf8());
            return 1;
        }
        say("READY");
        for (qint64 step = 0; step != steps; ++step) {
            say("BEGIN " + QByteArray::number(step));
            const QString what = CrashWorkload::apply(store, seed, step);
            if (store.errors().message()) {
                say("FAILED " + QByteArray::number(step) + ' ' + what.toUtf8() + ": "
                    + store.errors().message()->toUtf8());
                return 1;
            }
            say("ACK " + QByteArray::number(step));
            // Lets the rewrite start and its end be taken, as a window's event loop does.
            QCoreApplication::processEvents();
        }
        // What a closing window does: the last rewrite and log append go out.
        store.flushSaves();
    }
    say("DONE");
    return 0;
}
