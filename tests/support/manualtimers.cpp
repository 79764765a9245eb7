/*
 * Simulated time for timer tests. create() stores an entry in the shared State under a fresh id
 * and returns a ManualTimer handle that starts, stops and queries that entry. Nothing fires until
 * advance(), which runs due callbacks one at a time in due order, moving the clock to each due
 * time. The State is shared so that handles still work if they outlive the ManualTimers that made
 * them.
 */
#include "support/manualtimers.h"

#include <QtGlobal>

#include <map>

using std::chrono::milliseconds;

struct ManualTimers::State
{
    struct Entry
    {
        milliseconds interval;
        Repeat repeat;
        std::function<void()> callback;
        bool active = false;
        milliseconds due {};
        quint64 order = 0; // timers due at the same time run in the order they were started
    };

    milliseconds now {};
    quint64 nextOrder = 0;
    int nextID = 0;
    std::map<int, Entry> entries;

    // The active timer due first, if it is due by `limit`.
    Entry *firstDue(milliseconds limit)
    {
        Entry *first = nullptr;
        // A linear scan: the earliest due time wins, and a tie goes to the lower start order.
        for (auto &[id, entry] : entries) {
            if (entry.active && entry.due <= limit
                && (!first || entry.due < first->due
                    || (entry.due == first->due && entry.order < first->order)))
                first = &entry;
        }
        return first;
    }
};

namespace {

class ManualTimer final : public TrevalinTimer
{
public:
    ManualTimer(std::shared_ptr<ManualTimers::State> state, int id) : m_state(std::move(state)), m_id(id) { }
    // Destroying a handle removes its entry, so a destroyed timer can no longer fall due.
    ~ManualTimer() override { m_state->entries.erase(m_id); }

    void start() override
    {
        ManualTimers::State::Entry &entry = m_state->entries.at(m_id);
        entry.active = true;
        // Starting an active timer restarts it from now: an interval of 100 started at 250 falls
        // due at 350, behind timers already due then.
        entry.due = m_state->now + entry.interval;
        entry.order = m_state->nextOrder++;
    }
    void stop() override { m_state->entries.at(m_id).active = false; }
    bool isActive() const override { return m_state->entries.at(m_id).active; }

private:
    std::shared_ptr<ManualTimers::State> m_state;
    int m_id;
};

} // namespace

ManualTimers::ManualTimers() : m_state(std::make_shared<State>()) { }

ManualTimers::~ManualTimers() = default;

std::unique_ptr<TrevalinTimer>
ManualTimers::create(milliseconds interval, Repeat repeat, std::function<void()> callback)
{
    // A repeating timer of no interval would fall due for ever within one step.
    Q_ASSERT(repeat == Repeat::once || interval > milliseconds(0));
    const int id = m_state->nextID++;
    m_state->entries.emplace(id, State::Entry { interval, repeat, std::move(callback) });
    return std::make_unique<ManualTimer>(m_state, id);
}

void ManualTimers::advance(milliseconds step)
{
    // A local copy of the pointer keeps the State alive if a callback destroys this ManualTimers.
    const std::shared_ptr<State> state = m_state;
    const milliseconds until = state->now + step;
    while (State::Entry *entry = state->firstDue(until)) {
        // The clock moves to each due time before its callback, so elapsed() inside the callback
        // is that time, and timers started there count from it.
        state->now = entry->due;
        if (entry->repeat == Repeat::once) {
            entry->active = false;
        } else {
            // A repeating timer is rescheduled before its callback runs. With an interval of 100,
            // advance(350) from 0 fires it at 100, 200 and 300.
            entry->due += entry->interval;
            entry->order = state->nextOrder++;
        }
        // A copy: the callback may destroy its own timer.
        const std::function<void()> callback = entry->callback;
        callback();
    }
    // The clock ends at the full step even when the last callback fired earlier or none fired.
    state->now = until;
}

milliseconds ManualTimers::elapsed() const
{
    return m_state->now;
}

int ManualTimers::activeCount() const
{
    int count = 0;
    for (const auto &[id, entry] : m_state->entries)
        count += entry.active ? 1 : 0;
    return count;
}

std::optional<milliseconds> ManualTimers::nextDue() const
{
    std::optional<milliseconds> next;
    for (const auto &[id, entry] : m_state->entries) {
        // Gives the time left from now rather than an absolute due time, and no value when no
        // timer is active.
        if (entry.active && (!next || entry.due - m_state->now < *next))
            next = entry.due - m_state->now;
    }
    return next;
}
