#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class TrevalinAppInfo;
class TrevalinClock;
class TrevalinDeviceSettings;
class TrevalinFileSystem;
class TrevalinTimers;

// The operating-system services the store works with. The application passes
// the real ones (TrevalinStoreEnvironment::system()); tests pass temporary
// folders, in-memory defaults and a settable clock.
struct TrevalinStoreEnvironment
{
    std::shared_ptr<TrevalinFileSystem> fileSystem;
    std::shared_ptr<TrevalinDeviceSettings> deviceSettings;
    std::shared_ptr<TrevalinAppInfo> appInfo;
    std::shared_ptr<TrevalinClock> clock;
    QString applicationFolder; // holds Trevalin.md, TrevalinConfig.md and "Conflicts"
    QString homeFolder;        // expands "~" in configured paths
    QStringList arguments;     // launch arguments ("--demo", "--demo-large")
    // Sync timings: the first retry delay is how long an unavailable sync
    // folder waits before the next try (empty: 5 s); the first discovery delay
    // is how long file events are collected before the logs are read (empty: 150 ms).
    QList<std::chrono::milliseconds> syncRetryDelays;
    QList<std::chrono::milliseconds> syncDiscoveryDelays;
    QString hostName; // names this computer beside its change log; empty: the system's
    std::chrono::milliseconds copyRefreshTimeout { 8000 };
    std::shared_ptr<TrevalinTimers> timers; // for sync and the copy refresh; empty: the real ones
    // The command line's start-up: loads with recovery (a damaged file is
    // still archived and its backup restored) but creates and repairs no
    // file and starts neither sync nor the copy refresh.
    bool quietStartUp = false;
    // With a delay, a save records the change in the change journal before it
    // returns and rewrites the files on a worker thread within the delay
    // (the application); without one, every save writes the files before it
    // returns (tests, previews).
    std::optional<std::chrono::milliseconds> saveDelay;
    static constexpr std::chrono::milliseconds applicationSaveDelay { 250 };

    static TrevalinStoreEnvironment system(const QStringList &arguments);
};
