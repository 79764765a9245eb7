#pragma once

#include "platform/trevalintimer.h"

#include <chrono>
#include <memory>
#include <optional>

// Timers that run only when the test moves time on, so a test can say what
// happens at a deadline, and that nothing happens before it, without waiting.
class ManualTimers final : public TrevalinTimers
{
public:
    ManualTimers();
    ~ManualTimers() override;

    std::unique_ptr<TrevalinTimer>
    create(std::chrono::milliseconds interval, Repeat repeat, std::function<void()> callback) override;

    // Moves time on by `step`, running in order each callback that falls due
    // on the way, those of timers started by earlier callbacks included.
    void advance(std::chrono::milliseconds step);
    // Time moved on since this was made.
    std::chrono::milliseconds elapsed() const;
    // Timers started and neither run out nor stopped.
    int activeCount() const;
    // How long until the next callback falls due; nothing when no timer runs.
    std::optional<std::chrono::milliseconds> nextDue() const;

    struct State;

private:
    std::shared_ptr<State> m_state; // shared with the timers, which may outlive this
};
