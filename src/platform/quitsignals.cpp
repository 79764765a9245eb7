#include "platform/quitsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array handledSignals { SIGTERM, SIGINT, SIGHUP };

// The handler may only do async-signal-safe things: it writes the signal's
// number to a socket the event loop watches, or ends the process (_exit).
int signalWriteEnd = -1;
volatile std::sig_atomic_t endAtOnce = 0;
volatile std::sig_atomic_t endStatus = 0;

void onSignal(int signalNumber)
{
    if (endAtOnce)
        ::_exit(endStatus);
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full socket already holds a wake-up; losing this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    if (signalWriteEnd >= 0)
        return; // one per process
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0)
        return;
    signalWriteEnd = ends[0];
    endAtOnce = 0;
    m_notifier = std::make_unique<QSocketNotifier>(ends[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::readSignal);

    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : handledSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    for (const int signalNumber : handledSignals)
        ::signal(signalNumber, SIG_DFL);
    const int readEnd = int(m_notifier->socket());
    m_notifier.reset();
    ::close(readEnd);
    ::close(signalWriteEnd);
    signalWriteEnd = -1;
    endAtOnce = 0;
}

void QuitSignals::setEndAtOnce(bool value, int status)
{
    if (!m_notifier)
        return;
    endStatus = status;
    endAtOnce = value ? 1 : 0;
    if (!value)
        return;
    unsigned char byte = 0;
    if (::read(int(m_notifier->socket()), &byte, 1) == 1)
        ::_exit(status);
}

void QuitSignals::readSignal()
{
    unsigned char byte = 0;
    bool requested = false;
    while (::read(int(m_notifier->socket()), &byte, 1) == 1)
        requested = true;
    if (!requested)
        return;
    // Everything acknowledged is in the journal: a second signal while the
    // files are written need not wait for them.
    endAtOnce = 1;
    Q_EMIT quitRequested(int(byte));
    // Every loop, the nested ones of dialogs too; a dialog's exec() returns
    // as if cancelled, and any loop started after this returns at once.
    QCoreApplication::exit(0);
}
