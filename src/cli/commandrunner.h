#pragma once

#include "cli/trevalincommand.h"
#include "platform/trevalinerror.h"

#include <functional>
#include <optional>

class TrevalinStore;

// Runs a command against a store: the window's, or the one the command line
// started for it. Changes go through the store's operations, so they are
// saved, backed up and synced exactly as a click is.
class CommandRunner final
{
public:
    explicit CommandRunner(TrevalinStore &store) : m_store(store) { }

    // Called once a change has been checked and just before it is made (the
    // command line starts sync there).
    std::function<void()> beforeChange;

    TrevalinCommandOutcome run(const TrevalinCommand &command);

private:
    TrevalinCommandOutcome change(const TrevalinCommand &command);
    TrevalinCommandOutcome list(const TrevalinCommand &command);
    TrevalinCommandOutcome show(const TrevalinCommand &command);
    TrevalinCommandOutcome exportMarkdown(const TrevalinCommand &command);
    TrevalinCommandOutcome importFile(const TrevalinCommand &command);
    // What the store reported while `work` ran (a failed save), if anything.
    std::optional<QString> failureDuring(const std::function<void()> &work);
    // The error in the words of the store's catalog.
    TrevalinCommandOutcome failedWith(const TrevalinError &error) const;

    TrevalinStore &m_store;
};
