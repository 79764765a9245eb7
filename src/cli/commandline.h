#pragma once

#include "cli/trevalincommand.h"
#include "core/trevalinstore.h"

#include <chrono>

// Carries out one command for the command line: hands it to the window open
// for the data folder, or else takes the folder's lock, starts a store that
// loads with recovery but neither shows nor fetches anything, runs the
// command, saves and syncs as the window would, and lets go of the lock.
class CommandLine final
{
public:
    struct Timing
    {
        // Other commands hold the lock for a moment each: twenty started at
        // once must all get their turn.
        std::chrono::milliseconds lockWait { 30'000 };
        std::chrono::milliseconds windowAnswer { 60'000 };
        std::chrono::milliseconds syncWait { 20'000 };
    };

    static TrevalinCommandOutcome run(const TrevalinCommand &command, bool forceUnlock,
        TrevalinStoreEnvironment environment, const Timing &timing);
    static TrevalinCommandOutcome
    run(const TrevalinCommand &command, bool forceUnlock, TrevalinStoreEnvironment environment)
    {
        return run(command, forceUnlock, std::move(environment), Timing {});
    }

private:
    static TrevalinCommandOutcome runLocked(const TrevalinCommand &command, bool forceUnlock,
        TrevalinStoreEnvironment environment, const Timing &timing);
};
