#include "cli/commandline.h"
#include "cli/commandlineparser.h"
#include "cli/commandrunner.h"
#include "core/trevalinstore.h"
#include "platform/quitsignals.h"
#include "platform/singleinstance.h"
#include "platform/trevalinversion.h"
#include "ui/app/trevalinmainwindow.h"
#include "ui/app/widgetsavedialog.h"
#include "ui/common/appearance.h"
#include "ui/common/symboliconstyle.h"

#include "copy/shippedcopycatalog.h"
#include "platform/trevalinappinfo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

#if defined(Q_OS_UNIX)
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

// Before the first QSettings: per-device values live in ~/.config/Trevalin/.
void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Trevalin"));
    QCoreApplication::setApplicationName(QStringLiteral("Trevalin"));
    QCoreApplication::setApplicationVersion(trevalinVersion());
}

void print(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Every line of a message on standard error says who speaks.
void printError(const QByteArray &text)
{
    for (const QByteArray &line : text.split('\n')) {
        if (!line.isEmpty())
            print(stderr, "trevalin: " + line + '\n');
    }
}

TerminalTraits standardOutputTerminal()
{
    TerminalTraits terminal;
#if defined(Q_OS_UNIX)
    terminal.isTerminal = ::isatty(STDOUT_FILENO) == 1;
    winsize size {};
    if (terminal.isTerminal && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0)
        terminal.columns = size.ws_col;
#endif
    terminal.noColor = !qEnvironmentVariableIsEmpty("NO_COLOR");
    terminal.term = qEnvironmentVariable("TERM");
    terminal.colorTerm = qEnvironmentVariable("COLORTERM");
    return terminal;
}

int runCommand(int argc, char *argv[], ParsedCommandLine parsed)
{
    // No display, no window, no network: a QCoreApplication is enough.
    QCoreApplication application(argc, argv);
    nameApplication();
    if (parsed.noteFromStandardInput) {
        // Read before the lock is taken, so a slow pipe holds up no other command.
        QFile input;
        TrevalinResult<QString> note = TrevalinError(QStringLiteral("error.cli.inputNotText"));
        if (input.open(stdin, QIODevice::ReadOnly))
            note = readNoteFrom(input);
        if (!note) {
            printError(copyText(note.error(), builtInCopyCatalog().strings).toUtf8());
            return int(TrevalinExit::failed);
        }
        parsed.command.note = note.value();
    }
    const TrevalinCommandOutcome outcome
        = CommandLine::run(parsed.command, parsed.forceUnlock, TrevalinStoreEnvironment::system({}));
    print(stdout, outcome.standardOutput);
    printError(outcome.standardError);
    return int(outcome.exit);
}

// A choice between opening anyway and quitting; true for opening.
bool askToOpenAnyway(const TrevalinCopyCatalog &copy, const QString &titleKey, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, copyText(titleKey, copy), copyText(titleKey, copy));
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(message);
    QPushButton *open
        = box.addButton(copyText(QStringLiteral("app.lock.openAnyway"), copy), QMessageBox::AcceptRole);
    QPushButton *quit
        = box.addButton(copyText(QStringLiteral("app.lock.quit"), copy), QMessageBox::RejectRole);
    box.setDefaultButton(quit);
    box.setEscapeButton(quit);
    box.exec();
    return box.clickedButton() == open;
}

enum class Launch { proceed, quit, failed };

// Two processes saving the same files would lose each other's changes: a
// second launch brings the first window forward instead. A lock that another
// computer left, or one that cannot be taken, is shown, and the user decides.
Launch claimFolder(SingleInstance &instance, const TrevalinCopyCatalog &copy)
{
    TrevalinResult<SingleInstance::Role> role = instance.claim(SingleInstance::Serve::yes);
    if (role && role.value() == SingleInstance::Role::lockedElsewhere) {
        const std::optional<SingleInstance::LockOwner> owner = instance.lockOwner();
        const QString message = copyText(QStringLiteral("app.lockedElsewhere.message"), copy,
            { { QStringLiteral("host"), owner ? owner->hostName : QString() },
                { QStringLiteral("process"), owner ? QString::number(owner->processID) : QString() },
                { QStringLiteral("date"),
                    owner ? QLocale().toString(owner->since, QLocale::ShortFormat) : QString() } });
        if (!askToOpenAnyway(copy, QStringLiteral("app.lockedElsewhere.title"), message))
            return Launch::quit;
        role = instance.takeOverLock(SingleInstance::Serve::yes);
    }
    if (!role) {
        if (!askToOpenAnyway(copy, QStringLiteral("app.lockFailed.title"),
                copyText(role.error(), copy.strings)))
            return Launch::quit;
        return Launch::proceed;
    }
    switch (role.value()) {
    case SingleInstance::Role::primary:
        return Launch::proceed;
    case SingleInstance::Role::secondary:
        if (instance.activateFirstInstance())
            return Launch::quit;
        break;
    case SingleInstance::Role::lockedElsewhere:
        break;
    }
    QMessageBox message(QMessageBox::Warning, copyText(QStringLiteral("app.alreadyRunning.title"), copy),
        copyText(QStringLiteral("app.alreadyRunning.message"), copy), QMessageBox::Ok);
    message.setTextFormat(Qt::PlainText);
    message.exec();
    return Launch::failed;
}

int runWindow(int argc, char *argv[], bool demo)
{
    QApplication application(argc, argv);
    nameApplication();
    // A logout or `kill` ends the program in every state, the lock question included.
    QuitSignals quitSignals;
    // Before any palette is set: a new style brings its own.
    QApplication::setStyle(new SymbolIconStyle);
    // Matches the desktop entry, so Wayland shells find the launcher and icon.
    QApplication::setDesktopFileName(QStringLiteral("app.trevalin.Trevalin"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("app.trevalin.Trevalin"),
        QIcon(QStringLiteral(":/resources/icons/app.trevalin.Trevalin.svg"))));

    // Light or dark follows the desktop, also where only the settings portal says so.
    Appearance appearance;
    appearance.followDesktop();

    TrevalinStoreEnvironment environment = TrevalinStoreEnvironment::system(QCoreApplication::arguments());

    // Demo mode writes nothing and may run beside the real one.
    SingleInstance instance(environment.applicationFolder);
    if (!demo) {
        switch (claimFolder(instance, loadShippedCopyCatalog(*environment.appInfo))) {
        case Launch::proceed:
            break;
        case Launch::quit:
            return 0;
        case Launch::failed:
            return 1;
        }
    }

    // Until the window's loop runs nothing waits unwritten (the journal holds
    // every change a load applies): a signal during a long load ends it at once.
    quitSignals.setEndAtOnce(true);
    // One store for the whole run; it outlives every window.
    TrevalinStore store(std::nullopt, std::nullopt, true, std::move(environment));
    WidgetSaveDialog saveDialog;
    store.files().setSaveDialog(&saveDialog);

    // Commands from the command line go through this store, so the window
    // shows them at once and they are saved like a click.
    instance.setCommandHandler([&store](const QByteArray &request) {
        const std::optional<TrevalinCommand> command = TrevalinCommand::decode(request);
        if (!command)
            return TrevalinCommandOutcome::failure(
                store.texts().text(TrevalinError(QStringLiteral("error.cli.notUnderstood"))))
                .encode();
        return CommandRunner(store).run(*command).encode();
    });

    TrevalinMainWindow window(&store);
    saveDialog.setParentWidget(&window);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.show();
    quitSignals.setEndAtOnce(false);
    const int status = QApplication::exec();
    // The journal holds every change; a second signal need not wait for the
    // files, and says whether they were behind.
    quitSignals.setEndAtOnce(true, store.hasPendingSave() ? 1 : status);
    store.flushSaves();
    // The files could not be written: the journal keeps the changes for the next start.
    return store.hasPendingSave() ? 1 : status;
}

} // namespace

int main(int argc, char *argv[])
{
    // Read before anything starts, so --help, --version and the commands
    // never open a window or touch a file they do not need.
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    ParsedCommandLine parsed = parseCommandLine(arguments, QDateTime::currentDateTime(), QDir::currentPath());
    adaptToTerminal(parsed, standardOutputTerminal());
    switch (parsed.action) {
    case ParsedCommandLine::Action::help:
        print(stdout, commandLineHelp(parsed.helpCommand).toUtf8());
        return 0;
    case ParsedCommandLine::Action::version:
        print(stdout, commandLineVersion().toUtf8());
        return 0;
    case ParsedCommandLine::Action::error:
        printError(parsed.message.toUtf8());
        return int(parsed.exit);
    case ParsedCommandLine::Action::command:
        return runCommand(argc, argv, parsed);
    case ParsedCommandLine::Action::window:
        break;
    }
    return runWindow(argc, argv,
        arguments.contains(QStringLiteral("--demo")) || arguments.contains(QStringLiteral("--demo-large")));
}
