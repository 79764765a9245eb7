#include "cli/commandline.h"

#include "cli/commandrunner.h"
#include "copy/shippedcopycatalog.h"
#include "platform/singleinstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace {

TrevalinError ownerOf(const std::optional<SingleInstance::LockOwner> &owner)
{
    if (!owner)
        return TrevalinError(QStringLiteral("error.cli.ownerUnknown"));
    const QString since = owner->since.toString(Qt::ISODate);
    const QString process = QString::number(owner->processID);
    if (owner->application.isEmpty())
        return TrevalinError(QStringLiteral("error.cli.ownerUnknownProgram"),
            { { QStringLiteral("process"), process }, { QStringLiteral("host"), owner->hostName },
                { QStringLiteral("since"), since } });
    return TrevalinError(QStringLiteral("error.cli.owner"),
        { { QStringLiteral("process"), process }, { QStringLiteral("program"), owner->application },
            { QStringLiteral("host"), owner->hostName }, { QStringLiteral("since"), since } });
}

// Before a store is open the texts come from the catalog that ships.
QString shippedText(const TrevalinStoreEnvironment &environment, const TrevalinError &error)
{
    return copyText(error, loadShippedCopyCatalog(*environment.appInfo).strings);
}

std::optional<TrevalinCommandOutcome> handToWindow(SingleInstance &instance, const TrevalinCommand &command,
    std::chrono::milliseconds timeout, const TrevalinStoreEnvironment &environment)
{
    bool answered = false;
    const TrevalinResult<std::optional<QByteArray>> reached
        = instance.sendCommand(command.encode(), timeout, &answered);
    // Whoever else listens would take the command and could answer "done".
    if (!reached)
        return TrevalinCommandOutcome::failure(shippedText(environment,
            TrevalinError(QStringLiteral("error.cli.windowNotTrusted"),
                { { QStringLiteral("problem"), reached.error() } })));
    const std::optional<QByteArray> &answer = reached.value();
    if (!answer)
        return std::nullopt;
    if (!answered) {
        return TrevalinCommandOutcome::failure(shippedText(environment,
            TrevalinError(QStringLiteral("error.cli.windowSilent"),
                { { QStringLiteral("seconds"), QString::number(timeout.count() / 1000) } })));
    }
    if (std::optional<TrevalinCommandOutcome> outcome = TrevalinCommandOutcome::decode(*answer))
        return outcome;
    return TrevalinCommandOutcome::failure(
        shippedText(environment, TrevalinError(QStringLiteral("error.cli.answerNotUnderstood"))));
}

// The engine reports connecting while it reads and uploads; a retry loop after
// that (a folder that is not there) is not waited for.
void waitForSync(TrevalinStore &store, std::chrono::milliseconds wait)
{
    if (store.sync().state().kind() != TrevalinSyncState::Case::connecting)
        return;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&store.sync(), &SyncLink::syncStateChanged, &loop, [&] {
        if (store.sync().state().kind() != TrevalinSyncState::Case::connecting)
            loop.quit();
    });
    deadline.start(wait);
    loop.exec();
}

} // namespace

TrevalinCommandOutcome CommandLine::run(const TrevalinCommand &command, bool forceUnlock,
    TrevalinStoreEnvironment environment, const Timing &timing)
{
    // Taking the lock creates the folder; a command that wrote nothing there
    // (nothing to list yet, an unknown project) leaves no empty folder behind.
    const QString folder = environment.applicationFolder;
    const bool folderExisted = QFileInfo(folder).isDir();
    TrevalinCommandOutcome outcome = runLocked(command, forceUnlock, std::move(environment), timing);
    if (!folderExisted)
        QDir().rmdir(folder);
    return outcome;
}

TrevalinCommandOutcome CommandLine::runLocked(const TrevalinCommand &command, bool forceUnlock,
    TrevalinStoreEnvironment environment, const Timing &timing)
{
    SingleInstance instance(environment.applicationFolder);
    if (std::optional<TrevalinCommandOutcome> handled
        = handToWindow(instance, command, timing.windowAnswer, environment))
        return *handled;

    QByteArray notes;
    TrevalinResult<SingleInstance::Role> role = instance.claim(SingleInstance::Serve::no, timing.lockWait);
    if (role && role.value() == SingleInstance::Role::lockedElsewhere) {
        const auto held = [&](const char *kind) {
            return shippedText(environment,
                TrevalinError(QLatin1String(kind),
                    { { QStringLiteral("lock"), instance.lockFilePath() },
                        { QStringLiteral("owner"), ownerOf(instance.lockOwner()) } }));
        };
        if (!forceUnlock)
            return TrevalinCommandOutcome::failure(held("error.cli.lockHeld"));
        notes += (held("error.cli.lockTakenOver") + u'\n').toUtf8();
        role = instance.takeOverLock(SingleInstance::Serve::no, timing.lockWait);
    }
    if (!role)
        return TrevalinCommandOutcome::failure(shippedText(environment, role.error()));
    if (role.value() != SingleInstance::Role::primary) {
        // A window may have opened meanwhile; else someone here holds the lock.
        if (std::optional<TrevalinCommandOutcome> handled
            = handToWindow(instance, command, timing.windowAnswer, environment))
            return *handled;
        return TrevalinCommandOutcome::failure(shippedText(environment,
            TrevalinError(QStringLiteral("error.cli.folderBusy"),
                { { QStringLiteral("owner"), ownerOf(instance.lockOwner()) },
                    { QStringLiteral("seconds"), QString::number(timing.lockWait.count() / 1000) } })));
    }

    environment.quietStartUp = true;
    TrevalinStore store(std::nullopt, std::nullopt, true, std::move(environment));
    if (const std::optional<QString> &message = store.errors().message()) {
        // Recovery went as at window start-up; anything else means the files
        // could not be read, and a command must not work on what it did not read.
        if (store.errors().title() != builtInCopyText(QStringLiteral("error.recovery.title")))
            return TrevalinCommandOutcome::failure(QString::fromUtf8(notes) + message->simplified());
        notes += (store.errors().title() + QStringLiteral(": ") + message->simplified() + u'\n').toUtf8();
    }

    // A build that starts on sample data would take a change and save nothing.
    if (!store.persistenceEnabled())
        return TrevalinCommandOutcome::failure(
            store.texts().text(TrevalinError(QStringLiteral("error.cli.sampleData"))));

    // A command that only reads shows what the other computers' logs say too,
    // merged in memory; it writes nothing.
    if (!command.changesData())
        store.sync().start(SyncLink::Access::readOnly);
    CommandRunner runner(store);
    runner.beforeChange = [&store] { store.sync().start(); };
    TrevalinCommandOutcome outcome = runner.run(command);
    if (command.changesData() && outcome.exit == TrevalinExit::done) {
        waitForSync(store, timing.syncWait);
        const TrevalinSyncState &sync = store.sync().state();
        if (sync.kind() == TrevalinSyncState::Case::failed
            || sync.kind() == TrevalinSyncState::Case::unavailable
            || sync.kind() == TrevalinSyncState::Case::conflict
            || sync.kind() == TrevalinSyncState::Case::connecting) {
            const QString status = syncStatusTitle(sync, store.texts().catalog());
            const std::optional<QString> detail = syncStatusDetail(sync, store.texts().catalog());
            const QString line = detail
                ? store.texts().text(TrevalinError(QStringLiteral("error.cli.notSyncedDetail"),
                    { { QStringLiteral("status"), status }, { QStringLiteral("detail"), *detail } }))
                : store.texts().text(TrevalinError(QStringLiteral("error.cli.notSynced"),
                    { { QStringLiteral("status"), status } }));
            notes += (line + u'\n').toUtf8();
        }
    }
    if (!command.changesData() && outcome.exit == TrevalinExit::done) {
        // What is shown lacks what a log that does not read, or records that were
        // not applied, would have added: a script reading the output is told so.
        const TrevalinSyncState &sync = store.sync().state();
        const std::optional<QString> detail = syncStatusDetail(sync, store.texts().catalog());
        if (detail
            && (sync.kind() == TrevalinSyncState::Case::failed
                || (sync.kind() == TrevalinSyncState::Case::synced && sync.error())))
            notes += (store.texts().text(TrevalinError(QStringLiteral("error.cli.partlyMerged"),
                          { { QStringLiteral("status"), syncStatusTitle(sync, store.texts().catalog()) },
                              { QStringLiteral("detail"), *detail } }))
                + u'\n')
                         .toUtf8();
    }
    outcome.standardError.prepend(notes);
    return outcome;
}
