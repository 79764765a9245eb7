#include "core/backgroundsaver.h"

#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "files/saferecovery.h"
#include "platform/trevalinfilesystem.h"

BackgroundSaver::BackgroundSaver(ChangeJournal journal, std::shared_ptr<TrevalinFileSystem> fileSystem,
    std::chrono::milliseconds delay, QObject *parent)
    : QObject(parent), m_journal(std::move(journal)), m_fileSystem(std::move(fileSystem))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    connect(&m_timer, &QTimer::timeout, this, &BackgroundSaver::startWrite);
    // Connected once here rather than posted per write: Qt copies the number
    // into its event, so the UI thread reads nothing the worker built (the
    // lock in Qt's event queue that would order it is invisible to
    // ThreadSanitizer, as Debian's Qt is not instrumented).
    connect(this, &BackgroundSaver::writeEnded, this, &BackgroundSaver::finishWrite, Qt::QueuedConnection);
}

BackgroundSaver::~BackgroundSaver()
{
    if (m_write.valid())
        m_write.wait();
    {
        const std::lock_guard lock(m_workerMutex);
        m_stopping = true;
    }
    m_workerWake.notify_one();
    if (m_worker.joinable())
        m_worker.join();
}

void BackgroundSaver::runWorker()
{
    std::unique_lock lock(m_workerMutex);
    for (;;) {
        m_workerWake.wait(lock, [this] { return m_stopping || m_job; });
        if (!m_job)
            return;
        std::function<void()> job = std::exchange(m_job, nullptr);
        lock.unlock();
        job();
        job = nullptr; // the state copy goes here, not under the lock
        lock.lock();
    }
}

TrevalinResult<void> BackgroundSaver::record(const QList<SyncFieldChange> &changes)
{
    return m_journal.append(changes);
}

void BackgroundSaver::scheduleRewrite(bool data, bool configuration)
{
    m_dataDirty = m_dataDirty || data;
    m_configurationDirty = m_configurationDirty || configuration;
    // Started by the first change, not pushed back by later ones: steady
    // clicking still reaches the files within the delay and one write.
    if (!m_write.valid() && !m_timer.isActive())
        m_timer.start();
}

void BackgroundSaver::startWrite()
{
    if (m_write.valid() || !(m_dataDirty || m_configurationDirty) || !snapshot)
        return;
    m_timer.stop();
    Snapshot state = snapshot();
    const bool data = m_dataDirty;
    const bool configuration = m_configurationDirty;
    m_dataDirty = false;
    m_configurationDirty = false;
    // Records appended from now on go to the next segment: this write holds
    // everything up to here.
    const qint64 covered = m_journal.rotate();
    std::shared_ptr<TrevalinFileSystem> fileSystem = m_fileSystem;
    ChangeJournal *journal = &m_journal;
    const quint64 number = ++m_writeNumber;
    // The worker touches only the journal's folder, never what an append
    // changes, so appends on this thread may run meanwhile.
    auto task = std::make_shared<std::packaged_task<Outcome()>>(
        [this, state = std::move(state), data, configuration, covered, fileSystem, journal,
            number]() mutable -> Outcome {
            Outcome outcome { {}, data, configuration };
            const auto done = [&] {
                handBack(std::move(state));
                // Durable in the files now; a failure to delete only leaves
                // records that replay to the same values.
                if (outcome.result)
                    Q_UNUSED(journal->discardThrough(covered));
                // Handled on the UI thread, unless a wait there took it first.
                Q_EMIT writeEnded(number, QPrivateSignal());
                return outcome;
            };
            // A failure here leaves the next append to create the segment itself.
            Q_UNUSED(journal->prepareSegmentAfter(covered));
            if (data) {
                // Rendered straight into the file a piece at a time: a large
                // history is never held a second time as text. The copy of the
                // state is handed back once the last piece is written, before the
                // file is flushed, so a click meanwhile lets go of it and edits
                // its days in place.
                outcome.result = writeDataFileSafely(
                    [&](const TrevalinFileWriter &write) {
                        streamDataMarkdown(state.document.categories, state.document.projects,
                            state.config.statuses, write);
                        handBack(Snapshot { std::move(state.document), {}, {}, {} });
                    },
                    state.dataPath, *fileSystem);
                handBack(Snapshot { std::move(state.document), {}, {}, {} });
                if (!outcome.result)
                    return done();
            }
            if (configuration) {
                const TrevalinResult<QByteArray> text = renderConfigurationMarkdown(state.config);
                if (!text) {
                    outcome.result = text.error();
                    return done();
                }
                outcome.result
                    = writeConfigurationFileSafely(text.value(), state.configurationPath, *fileSystem);
            }
            return done();
        });
    m_write = task->get_future();
    {
        const std::lock_guard lock(m_workerMutex);
        m_job = [task] { (*task)(); };
    }
    m_workerWake.notify_one();
    if (!m_worker.joinable())
        m_worker = std::thread([this] { runWorker(); });
}

void BackgroundSaver::handBack(Snapshot spent)
{
    const std::lock_guard lock(m_spentMutex);
    m_spent.push_back(std::move(spent));
}

void BackgroundSaver::releaseSpentState()
{
    std::vector<Snapshot> spent;
    {
        const std::lock_guard lock(m_spentMutex);
        spent.swap(m_spent);
    }
}

void BackgroundSaver::finishWrite(quint64 number)
{
    if (!m_write.valid() || number != m_writeNumber)
        return; // already taken by a wait
    const Outcome outcome = m_write.get();
    releaseSpentState();
    if (!outcome.result) {
        // The journal keeps the changes; the next change or the quit tries again.
        m_dataDirty = m_dataDirty || outcome.data;
        m_configurationDirty = m_configurationDirty || outcome.configuration;
    }
    if (onWritten)
        onWritten(outcome.result);
    if (outcome.result && (m_dataDirty || m_configurationDirty) && !m_timer.isActive())
        m_timer.start();
}

void BackgroundSaver::waitForWrite()
{
    if (m_write.valid())
        finishWrite(m_writeNumber);
}

TrevalinResult<void> BackgroundSaver::flush()
{
    waitForWrite();
    if (!(m_dataDirty || m_configurationDirty))
        return {};
    TrevalinResult<void> result;
    const auto previous = onWritten;
    onWritten = [&](const TrevalinResult<void> &written) {
        result = written;
        if (previous)
            previous(written);
    };
    startWrite();
    waitForWrite();
    onWritten = previous;
    m_timer.stop();
    return result;
}

void BackgroundSaver::filesWrittenElsewhere()
{
    waitForWrite();
    m_timer.stop();
    m_dataDirty = false;
    m_configurationDirty = false;
    const TrevalinResult<void> discarded = m_journal.discardThrough(m_journal.rotate());
    Q_UNUSED(discarded);
}
