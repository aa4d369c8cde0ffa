/*
 * Gives each database file its own lock folder and clears locks left there by threads that have
 * died. FolderForDatabase picks the folder, and RepairFolder then looks for dead holders and
 * either replaces the whole folder or unlocks the files in place. Which way it goes depends on
 * whether a process, this one included, still has files of the folder mapped. The state lives in
 * the file system, so results can change between two calls.
 */
#include "FirebirdLockFolder.h"

#include "platform/EngineLocks.h"
#include "platform/Files.h"
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// canonicalFilePath() resolves links but is empty for a path that doesn't exist; the cleaned path
// stands in then.
QString canonicalFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

} // namespace

QString TFirebirdLockFolder::BaseFolder()
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo(runtimeDir).isDir()) {
        const QString folder = QDir(runtimeDir).filePath(QStringLiteral("wxexpress-firebird"));
        if (wx::platform::makePrivateFolder(folder))
            return folder;
    }
    // A folder in the shared temporary folder counts only when it is ours and
    // nobody else can enter it; another user could have made the name first.
    const QString inTemp =
        QDir(QDir::tempPath()).filePath(QStringLiteral("wxexpress-firebird-%1").arg(wx::platform::currentUserId()));
    if (wx::platform::makePrivateFolder(inTemp))
        return inTemp;
    const QString inHome = QDir::home().filePath(QStringLiteral(".cache/wxexpress-firebird"));
    QDir().mkpath(QFileInfo(inHome).absolutePath());
    wx::platform::makePrivateFolder(inHome);
    return inHome;
}

QString TFirebirdLockFolder::FolderForDatabase(const QString& fdbPath)
{
    const std::optional<wx::platform::FileIdentity> identity = wx::platform::fileIdentity(fdbPath);
    if (!identity)
        return {};
    // Both numbers are written in hexadecimal: device 2049 and inode 255 give "db-801-ff".
    const QString folder =
        QDir(BaseFolder())
            .filePath(QStringLiteral("db-%1-%2").arg(identity->device, 0, 16).arg(identity->inode, 0, 16));
    wx::platform::makePrivateFolder(folder);
    return folder;
}

QList<TFirebirdLockFolder::DeadHolder> TFirebirdLockFolder::FindDeadHolders(const QString& folder)
{
    QList<DeadHolder> dead;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString file = dir.filePath(name);
        const int owner = wx::platform::engineFileLockOwner(file);
        // An owner of zero or less counts as no holder, and a living owner is left alone.
        if (owner > 0 && !wx::platform::threadExists(owner))
            dead.append({file, owner});
    }
    return dead;
}

QList<TFirebirdLockFolder::Process> TFirebirdLockFolder::ProcessesUsing(const QString& folder)
{
    QList<Process> users;
    for (const wx::platform::FolderUser& user : wx::platform::otherProcessesUsingFolder(canonicalFolder(folder)))
        users.append({user.pid, user.commandLine});
    return users;
}

bool TFirebirdLockFolder::UsedByThisProcess(const QString& folder)
{
    return wx::platform::thisProcessUsesFolder(canonicalFolder(folder));
}

bool TFirebirdLockFolder::ReleaseDeadHolder(const DeadHolder& holder)
{
    return wx::platform::releaseEngineFileLock(holder.File, holder.OwnerThread);
}

TFirebirdLockFolder::Repair TFirebirdLockFolder::RepairFolder(const QString& folder, QList<Process>* usersOut)
{
    const QList<DeadHolder> dead = FindDeadHolders(folder);
    // On this early return usersOut is not written, so the caller's list keeps what it held.
    if (dead.isEmpty())
        return Repair::NothingToDo;
    const QList<Process> users = ProcessesUsing(folder);
    if (usersOut)
        *usersOut = users;
    // ProcessesUsing leaves this process out, hence the second test. Moving a folder in use would
    // leave its users on the old files while newcomers share new ones.
    if (users.isEmpty() && !UsedByThisProcess(folder)) {
        // The process id and the time keep the name unique. cleanPath drops a trailing "/", which
        // would otherwise put the new name inside the folder being moved.
        const QString aside = QStringLiteral("%1.stale-%2-%3")
                                  .arg(QDir::cleanPath(folder))
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QDateTime::currentMSecsSinceEpoch());
        // The rename takes the folder away in one step, so nobody meets a half-deleted one. When
        // it fails, the holders are unlocked in place below.
        if (QDir().rename(folder, aside)) {
            QDir(aside).removeRecursively();
            wx::platform::makePrivateFolder(folder);
            return Repair::FreshFolder;
        }
    }
    bool all = true;
    // The call stands left of && so that the remaining holders are still tried after one fails.
    for (const DeadHolder& holder : dead)
        all = ReleaseDeadHolder(holder) && all;
    // A release may fail because the lock has changed hands or been freed meanwhile, so a new scan
    // has the last word.
    if (all || FindDeadHolders(folder).isEmpty())
        return Repair::Released;
    return Repair::Failed;
}

QString TFirebirdLockFolder::DescribeProcesses(const QList<Process>& processes)
{
    QStringList parts;
    // The command line is filled in last, so a "%1" within it stays plain text.
    for (const Process& process : processes)
        parts << QStringLiteral("进程 %1：%2").arg(process.Pid).arg(process.CommandLine);
    return parts.join(QStringLiteral("；"));
}
