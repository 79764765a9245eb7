#pragma once

#include "platform/trevalinerror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

// The lock on an application folder. The operating system holds it on
// "Trevalin.lock" for the process that took it, so it ends with the process
// however that ends; a file a crash or a power cut left behind (empty, cut
// short, or naming a process that is gone or whose number another process
// has now) is no lock at all and is taken over at once. The file's text
// names the holder, for the one case the operating system cannot see: a
// computer that shares the folder through a sync service or a network share.
class FolderLock final
{
public:
    // Who holds the lock, as its file says (the layout QLockFile writes, which
    // earlier versions used: process id, program, host name, machine id, boot id).
    struct Owner
    {
        qint64 processID = 0;
        QString hostName;
        QString application;
        QDateTime since;
        QByteArray machineID; // empty when the file does not say
    };
    enum class Outcome { taken, heldHere, heldElsewhere };
    enum class OtherComputer { respect, takeOver };

    explicit FolderLock(QString folder);
    ~FolderLock();
    Q_DISABLE_COPY_MOVE(FolderLock)

    QString filePath() const; // "<folder>/Trevalin.lock"
    // Tries once, without waiting; makes the folder first. heldHere: a process
    // of this computer holds it. heldElsewhere: the file names another
    // computer, and with OtherComputer::takeOver (the user's word) the lock is
    // taken anyway unless a process holds it.
    TrevalinResult<Outcome> tryLock(OtherComputer other = OtherComputer::respect);
    bool isLocked() const { return m_descriptor >= 0; }
    // Removes the file while still holding it, then lets go.
    void unlock();
    // Nothing while the file is missing, empty, cut short, not ours, or names no computer.
    std::optional<Owner> owner() const;

    // A lock file's text read; nothing for text that names no holder completely.
    static std::optional<Owner> parseOwner(QByteArrayView text);
    // Whether the computer an owner names is this one: the machine id when
    // both sides know it, else the host name.
    static bool isThisComputer(const Owner &owner);
    static QByteArray ownText(); // the text naming this process

private:
    QString m_folder;
    int m_descriptor = -1;
};
