#pragma once

#include "update/UpdateJournal.h"

#include <QLockFile>
#include <QString>

// The update folder beside the executable ("_TempUpdate"). One process at a
// time downloads into it, replaces the program files from it, or clears it:
// the one that holds its lock, the file "_TempUpdate.lock" beside it. A lock
// whose process is gone (killed, crashed) is taken over.
class TUpdateFolder
{
public:
    // updateDir ends with a separator.
    explicit TUpdateFolder(const QString& updateDir);
    TUpdateFolder(const TUpdateFolder&) = delete;
    TUpdateFolder& operator=(const TUpdateFolder&) = delete;

    QString Dir() const { return m_dir; }
    // The update folder beside the running executable.
    static QString BesideExecutable();
    static QString LockPathOf(const QString& updateDir);

    // True when this object holds the lock now (also when it already did).
    bool TryLock();
    bool IsLocked() const { return m_lock.isLocked(); }
    void Unlock() { m_lock.unlock(); }

    // Something is at the folder's name: the folder, or a link in its place.
    bool Exists() const;
    // A symbolic link (or a junction) stands at the folder's name. Such a
    // folder is never looked into: no journal is read through it, and its
    // removal removes the link alone.
    static bool IsLinkAt(const QString& updateDir);

    // With the lock held: finishes or undoes a replacement that was cut
    // short.
    TUpdateJournal::Outcome Recover();
    // With the lock held: recovers, then removes the folder; true when it is
    // gone. A journal nobody can read keeps the folder. No link is followed:
    // a link in the folder's place or inside it is removed itself, and the
    // files it points to stay.
    bool Remove();

    // What every start of the program does first: a replacement cut short
    // is finished or undone, unless another process holds the folder. No
    // lock file is made where there is no update folder.
    static TUpdateJournal::Outcome RecoverAtStart(const QString& updateDir);

private:
    static QString nameOf(const QString& updateDir);

    QString m_dir;
    QLockFile m_lock;
};
