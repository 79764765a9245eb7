/*
 * Implements TrevalinTimers on QTimer. Each SystemTimer owns one QTimer, set to single-shot or
 * repeating and connected to the callback, and passes start, stop and isActive straight through to
 * it.
 */
#include "platform/trevalintimer.h"

#include <QTimer>

namespace {

class SystemTimer final : public TrevalinTimer
{
public:
    SystemTimer(std::chrono::milliseconds interval, TrevalinTimers::Repeat repeat,
        std::function<void()> callback)
    {
        m_timer.setInterval(interval);
        m_timer.setSingleShot(repeat == TrevalinTimers::Repeat::once);
        // The QTimer itself is the connection's context, so destroying the timer disconnects the
        // callback and it can never run afterwards.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(callback));
    }

    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<TrevalinTimer>
SystemTimers::create(std::chrono::milliseconds interval, Repeat repeat, std::function<void()> callback)
{
    return std::make_unique<SystemTimer>(interval, repeat, std::move(callback));
}

TrevalinTimers &systemTimers()
{
    static SystemTimers timers;
    return timers;
}
