#pragma once

#include "platform/folderlock.h"
#include "platform/trevalinerror.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

// One writer per application folder: two processes saving the same files
// would each overwrite the other's changes. The writer holds a lock file in
// the folder; a window also serves a local socket in the user's runtime
// folder, named after the application folder, through which later launches
// bring it forward and command lines hand it their commands. The socket lives
// outside the data folder, so a running window is still found after that
// folder was deleted with its lock file. The socket's folder must be one only
// this user can use, and each side talks only to a process of its own user:
// another user who could squat the name would receive the commands and answer
// for the window.
// Only QtCore and QtNetwork are used, so the core keeps its dependencies.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    // primary: this process holds the lock. secondary: a running process on
    // this computer holds it (a window answers on the socket, or it did not
    // let go within the wait). lockedElsewhere: the lock names another
    // computer, whose process cannot be checked from here (lockOwner()).
    enum class Role { primary, secondary, lockedElsewhere };
    enum class Serve { no, yes };

    using LockOwner = FolderLock::Owner;

    explicit SingleInstance(QString applicationFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder's lock, creating the folder if needed; with Serve::yes
    // the primary answers later launches on the socket until it ends. While a
    // live process on this computer holds the lock without answering (a
    // command at work, a window starting up), waits up to `wait` for it. A
    // lock file no process holds is taken over at once, unless it names
    // another computer: left by a process that died, or empty or cut short
    // by a power cut. Fails when the folder, the lock file or the socket
    // cannot be created. Without a socket folder only this user can use, a
    // window holds the lock and serves no one.
    TrevalinResult<Role> claim(Serve serve, std::chrono::milliseconds wait = std::chrono::seconds(5));
    // After lockedElsewhere, and only on the user's word: removes that lock
    // and claims again.
    TrevalinResult<Role> takeOverLock(Serve serve, std::chrono::milliseconds wait = std::chrono::seconds(5));
    // Who holds the lock, read from the lock file; nothing while it is unreadable.
    std::optional<LockOwner> lockOwner() const;

    // Asks the window serving this folder to come forward. False when none
    // answers within `timeout` (none runs, or a frozen or exiting process).
    bool activateFirstInstance(std::chrono::milliseconds timeout = std::chrono::seconds(3));
    // Hands a command to the window serving this folder and returns its
    // answer; nothing when no window serves the folder. `answered` is false
    // when one was reached but did not answer within `timeout`. Fails, without
    // sending, when the socket's folder or the process listening there is not
    // this user's.
    TrevalinResult<std::optional<QByteArray>>
    sendCommand(const QByteArray &command, std::chrono::milliseconds timeout, bool *answered = nullptr);

    // The primary's handler of commands from the command line: gets the
    // command and returns the answer, synchronously.
    void setCommandHandler(std::function<QByteArray(const QByteArray &)> handler);

    QString lockFilePath() const; // "<folder>/Trevalin.lock"
    // "<runtime folder>/Trevalin-<hash of the folder>.socket", or why no folder
    // for it can be trusted.
    const TrevalinResult<QString> &serverName() const;

Q_SIGNALS:
    // For the primary: a later launch asked for the window.
    void activationRequested();

private:
    enum class Kind : quint8 { activate = 1, command = 2 };

    TrevalinResult<bool> connectToWindow(QLocalSocket &socket) const;
    bool someoneServes() const;
    TrevalinResult<Role>
    claimFolder(Serve serve, std::chrono::milliseconds wait, FolderLock::OtherComputer other);
    TrevalinResult<void> serve();
    void readRequest(QLocalSocket *socket);
    TrevalinResult<std::optional<QByteArray>>
    exchange(Kind kind, const QByteArray &payload, std::chrono::milliseconds timeout, bool *answered);

    QString m_folder;
    TrevalinResult<QString> m_serverName;
    FolderLock m_lock;
    QLocalServer *m_server = nullptr;
    std::function<QByteArray(const QByteArray &)> m_commandHandler;
    bool m_primary = false;
};
