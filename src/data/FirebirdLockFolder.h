#pragma once

#include <QList>
#include <QString>

// The embedded engine's lock folder (FIREBIRD_LOCK) and its repair.
//
// The engine keeps its shared state in memory-mapped files of that folder;
// each file starts with a process-shared mutex that is not robust. A process
// killed while holding one leaves it locked by a thread that no longer
// exists, and every later attach that needs it waits for ever. Each database
// gets a folder of its own, so that a process of another database can never
// wedge it, and a dead holder is cleared before the engine is used.
class TFirebirdLockFolder
{
public:
    // The folder for a database file: named after the file's device and
    // inode under the user's runtime folder, so that every process reaching
    // the same file, by any path or link, shares it. Empty when the file does
    // not exist.
    static QString FolderForDatabase(const QString& fdbPath);
    // The per-user folder the database folders live in: $XDG_RUNTIME_DIR, or
    // a folder of the user's own (mode 0700) in the temporary folder.
    static QString BaseFolder();

    // A mutex at the head of an engine file, locked by a thread that no
    // longer exists.
    struct DeadHolder
    {
        QString File;
        int OwnerThread = 0;
    };
    static QList<DeadHolder> FindDeadHolders(const QString& folder);

    // A live process other than this one that has files of the folder mapped.
    struct Process
    {
        qint64 Pid = 0;
        QString CommandLine;
    };
    static QList<Process> ProcessesUsing(const QString& folder);
    // True when this process has files of the folder mapped.
    static bool UsedByThisProcess(const QString& folder);

    // Unlocks a mutex whose owner thread is dead and wakes its waiters, as the
    // engine itself does for a robust mutex whose owner died. Does nothing
    // unless the mutex is still held by that same dead thread.
    static bool ReleaseDeadHolder(const DeadHolder& holder);

    enum class Repair {
        NothingToDo, // no dead holder
        FreshFolder, // nobody used the folder: it was moved aside
        Released,    // the dead holders were unlocked in place
        Failed       // a dead holder is left; see Blockers()
    };
    // Clears dead holders of the folder: when no live process maps its files
    // the folder is moved aside (its contents are transient engine state and
    // the engine makes them anew); otherwise each dead holder is unlocked.
    static Repair RepairFolder(const QString& folder, QList<Process>* users = nullptr);

    // One line naming processes ("进程 123：/path/wxexpress add …").
    static QString DescribeProcesses(const QList<Process>& processes);
};
