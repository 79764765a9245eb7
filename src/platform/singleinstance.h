#pragma once

#include "platform/trevalinerror.h"

#include <QFileSystemWatcher>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

// One running Trevalin per application folder: two processes saving the same
// files would each overwrite the other's changes. The first launch holds a
// lock file in the folder; a later launch finds it held and asks the first,
// through a request file the first watches for, to bring its window forward.
// Only QtCore is used, so the core keeps its dependencies.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Role { primary, secondary };

    explicit SingleInstance(QString applicationFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder's lock, creating the folder if needed. primary: this
    // process has it and answers later launches until it ends; secondary: a
    // running process holds it. A lock left by a process that died is taken
    // over. Fails when the folder or the lock file cannot be created.
    TrevalinResult<Role> claim();

    // For a secondary: asks the first instance to come forward and waits for
    // it to take the request. False when it did not within `timeout` (a
    // frozen or exiting process); the request is then withdrawn.
    bool activateFirstInstance(std::chrono::milliseconds timeout = std::chrono::seconds(3));

    QString lockFilePath() const;    // "<folder>/Trevalin.lock"
    QString requestFilePath() const; // "<folder>/Trevalin.activate"

Q_SIGNALS:
    // For the primary: a later launch asked for the window.
    void activationRequested();

private:
    void takeRequests();

    QString m_folder;
    QLockFile m_lock;
    QFileSystemWatcher m_watcher;
    QTimer m_poll; // only where the folder cannot be watched
    bool m_primary = false;
};
