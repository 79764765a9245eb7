#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a normal quit of the event loop, so a
// logout or `kill` ends the program the way closing the window does: the
// files rewritten from the journal, the last changes appended to the sync log.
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

Q_SIGNALS:
    // Emitted on the main thread; the number of the signal that arrived.
    void quitRequested(int signalNumber);

private:
    void readSignal();

    std::unique_ptr<QSocketNotifier> m_notifier;
};
