#pragma once

#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"
#include "platform/trevalinerror.h"
#include "sync/changejournal.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TrevalinFileSystem;

// Saving off the click: a change is recorded in the change journal (one
// flushed line) before the edit returns, and the two Markdown files are
// rewritten from a copy of the state on a worker thread, coalesced: a write
// starts `delay` after the first change it carries, never two at once. Once a
// rewrite is durable the worker deletes the journal segments it covers; it
// also creates the next segment, so a click never waits for a folder flush.
//
// The copy is cheap: the document's lists, maps and strings are implicitly
// shared with atomic counts, so the worker holds its own references while the
// UI thread detaches the one project it changes next.
class BackgroundSaver final : public QObject
{
    Q_OBJECT

public:
    struct Snapshot
    {
        TrevalinDocument document;
        TrevalinConfig config;
        QString dataPath;
        QString configurationPath;
    };

    BackgroundSaver(ChangeJournal journal, std::shared_ptr<TrevalinFileSystem> fileSystem,
        std::chrono::milliseconds delay, QObject *parent = nullptr);
    ~BackgroundSaver() override; // waits for a write under way; the owner flushes first

    // Taken on the UI thread when a write starts.
    std::function<Snapshot()> snapshot;
    // A rewrite ended (on the UI thread); an error is the one to show.
    std::function<void(const TrevalinResult<void> &)> onWritten;

    // One journal record with `changes`, flushed before returning.
    TrevalinResult<void> record(const QList<SyncFieldChange> &changes);
    // The files are behind the state; `data` and `configuration` say which.
    void scheduleRewrite(bool data, bool configuration);
    // Writes what is pending now and waits for it (quit, tests, before the
    // store writes the files itself); the write's result.
    TrevalinResult<void> flush();
    // Waits for a write under way without starting one.
    void waitForWrite();
    // The store wrote both files itself with the whole state: nothing is pending.
    void filesWrittenElsewhere();
    // Lets go, on this thread, of the copies of the state that a write has
    // finished reading, so that an edit after it changes the days in place.
    void releaseSpentState();

    // The shared state as last recorded, which the next record is compared with.
    SyncedState recorded;

    bool hasPendingWrite() const { return m_dataDirty || m_configurationDirty || m_write.valid(); }
    ChangeJournal &journal() { return m_journal; }

Q_SIGNALS:
    // From the worker: write `number` is done and its result waits in the future.
    void writeEnded(quint64 number, QPrivateSignal);

private:
    struct Outcome
    {
        TrevalinResult<void> result;
        bool data = false;
        bool configuration = false;
    };
    void startWrite();
    void runWorker();
    // Takes the result of the write under way; `number` names the write a
    // queued call was posted for, so a late one leaves a newer write alone.
    void finishWrite(quint64 number);
    // From the worker: a copy it has finished reading, for releaseSpentState().
    void handBack(Snapshot spent);

    ChangeJournal m_journal;
    std::shared_ptr<TrevalinFileSystem> m_fileSystem;
    QTimer m_timer;
    std::future<Outcome> m_write;
    // Every write runs on this one thread, kept while the saver lives, so
    // its buffers stay mapped instead of being faulted in afresh each time.
    std::thread m_worker;
    std::mutex m_workerMutex;
    std::condition_variable m_workerWake;
    std::function<void()> m_job;
    bool m_stopping = false;
    // The worker never lets go of a copy itself: the last reference to a
    // container must go on the thread that edits it, or its edit in place
    // follows a release it has not acquired (Qt checks sharing with a relaxed
    // load), and ThreadSanitizer rightly calls that a race.
    std::mutex m_spentMutex;
    std::vector<Snapshot> m_spent;
    quint64 m_writeNumber = 0;
    bool m_dataDirty = false;
    bool m_configurationDirty = false;
};
