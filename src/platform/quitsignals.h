#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into the end of every event loop that runs,
// a dialog's own loop too, so a logout, `kill` or a service manager ends the
// program in any state: no window is asked to close, so a dialog that refuses
// to (the first-run sheet) cannot hold the quit. What follows the loop writes
// the files from the journal. While nothing is pending (a load, or a quit
// already under way) a signal ends the process at once.
// One per process; the signals go back to their defaults when it is destroyed.
class QuitSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitSignals)

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // False when the handlers could not be installed (the defaults stay).
    bool isActive() const { return m_notifier != nullptr; }
    // From now on a signal ends the process at once with `status`, without
    // a destructor or a write; one that arrived before and is not handled
    // yet does so now.
    void setEndAtOnce(bool endAtOnce, int status = 0);

Q_SIGNALS:
    // Emitted on the main thread, before the event loops end; the number of the signal.
    void quitRequested(int signalNumber);

private:
    void readSignal();

    std::unique_ptr<QSocketNotifier> m_notifier;
};
