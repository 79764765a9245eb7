#pragma once

#include <chrono>
#include <functional>
#include <memory>

// One timer made by TrevalinTimers. Destroying it stops it for good.
class TrevalinTimer
{
public:
    virtual ~TrevalinTimer() = default;
    // Starts the countdown, or starts it again from now when it runs.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Makes the timers of the sync engine and the copy refresh, so tests can move
// time on instead of waiting for it.
class TrevalinTimers
{
public:
    enum class Repeat { once, repeatedly };

    virtual ~TrevalinTimers() = default;
    // `callback` runs on the calling thread `interval` after each start (and
    // every `interval` after that when repeating); never once the timer is gone.
    virtual std::unique_ptr<TrevalinTimer>
    create(std::chrono::milliseconds interval, Repeat repeat, std::function<void()> callback) = 0;
};

// Timers on QTimer, run by the event loop.
class SystemTimers final : public TrevalinTimers
{
public:
    std::unique_ptr<TrevalinTimer>
    create(std::chrono::milliseconds interval, Repeat repeat, std::function<void()> callback) override;
};

// The real timers, for callers given none.
TrevalinTimers &systemTimers();
