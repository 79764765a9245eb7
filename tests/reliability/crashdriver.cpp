// The saving process of the crash-consistency test. It opens a store on a real
// folder and edits without end, writing "BEGIN <step>" before each edit and
// "ACK <step>" once the edit has returned, which is when the change must be on
// disk. The test kills it with SIGKILL at random moments.
//
//   trevalin_crashdriver <application folder> <seed> [<save delay in ms>]
//
// With a save delay the edits are journalled and the files rewritten that
// long after, as in the application, so kills land between the two.
#include "crashworkload.h"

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
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3 && arguments.size() != 4) {
        say("usage: trevalin_crashdriver <application folder> <seed> [<save delay in ms>]");
        return 2;
    }
    const quint64 seed = arguments.at(2).toULongLong();

    TrevalinStoreEnvironment environment;
    environment.fileSystem = std::make_shared<LocalFileSystem>();
    environment.deviceSettings = std::make_shared<InMemoryDeviceSettings>();
    auto appInfo = std::make_shared<StaticAppInfo>();
    // Port 9 on loopback refuses at once: the copy refresh never leaves the machine.
    appInfo->info.insert(QStringLiteral("TrevalinCopyURL"),
        QStringLiteral("http://127.0.0.1:9/copy/en.json"));
    environment.appInfo = appInfo;
    environment.clock = std::make_shared<SettableClock>(CrashWorkload::today());
    environment.applicationFolder = arguments.at(1);
    environment.homeFolder = arguments.at(1);
    if (arguments.size() == 4)
        environment.saveDelay = std::chrono::milliseconds(arguments.at(3).toInt());

    TrevalinStore store(std::nullopt, std::nullopt, true, environment);
    if (store.errors().message()) {
        say("FAILED start: " + store.errors().message()->toUtf8());
        return 1;
    }
    say("READY");
    for (qint64 step = 0;; ++step) {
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
}
