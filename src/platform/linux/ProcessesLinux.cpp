/*
 * Answers questions about processes, threads and their open files from the /proc file system and a
 * few system calls. The two folder checks share one search, which looks through a process's memory
 * maps first and then its descriptor links; one runs it over the other numeric /proc entries, the
 * other over /proc/self. Other functions act on the calling process: its descriptors, standard
 * streams, stop, exit and peak memory.
 */
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace wx::platform {

namespace {

bool pathInFolder(const QByteArray& path, const QByteArray& folderWithSlash)
{
    return path.startsWith(folderWithSlash);
}

// The slash keeps the prefix match to whole folder names: "/data/db/" matches "/data/db/x" but not
// "/data/db2/x".
QByteArray withSlash(const QString& folder)
{
    return QFile::encodeName(folder) + '/';
}

// True when the process of the /proc folder maps or holds open a file of
// the folder.
bool processUses(const QString& procDir, const QByteArray& folderWithSlash)
{
    QFile maps(procDir + QStringLiteral("/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        const QByteArray all = maps.readAll();
        for (const QByteArray& line : all.split('\n')) {
            // The address, rights, offset, device and inode before the path hold no slash, so the
            // first one starts the path. Anonymous mappings have none.
            const qsizetype slash = line.indexOf('/');
            if (slash >= 0 && pathInFolder(line.mid(slash), folderWithSlash))
                return true;
        }
    }
    const QDir fds(procDir + QStringLiteral("/fd"));
    // System is needed because links to sockets, pipes or deleted files look broken and would be
    // left out otherwise.
    const QStringList entries = fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        char target[PATH_MAX];
        const QByteArray link = QFile::encodeName(fds.filePath(entry));
        // readlink adds no end mark, so the length it returns bounds the array; a descriptor
        // closed meanwhile gives -1 and is passed over.
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        if (length > 0 && pathInFolder(QByteArray(target, length), folderWithSlash))
            return true;
    }
    return false;
}

QString commandLineOf(const QString& procDir)
{
    QFile file(procDir + QStringLiteral("/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.read(400);
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    // Arguments are separated by zero bytes: "a\0b\0" loses its last one above and becomes "a b"
    // here.
    bytes.replace('\0', ' ');
    return QString::fromLocal8Bit(bytes);
}

} // namespace

bool processExists(qint64 pid)
{
    // Signal 0 only tests for the process, and EPERM means it exists under another user. Zero and
    // negative IDs would address process groups.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

std::optional<FileIdentity> processExecutable(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    // The link names the file even when it was renamed or replaced since.
    return fileIdentity(QStringLiteral("/proc/%1/exe").arg(pid));
}

bool threadExists(int threadId)
{
    if (threadId <= 0)
        return false;
    // /proc resolves the ID of any thread by name, although its listing shows only processes.
    const QByteArray path = "/proc/" + QByteArray::number(threadId);
    return ::access(path.constData(), F_OK) == 0;
}

QList<FolderUser> otherProcessesUsingFolder(const QString& folder)
{
    QList<FolderUser> users;
    const QByteArray folderWithSlash = withSlash(folder);
    const qint64 self = QCoreApplication::applicationPid();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        if (!isPid || pid == self)
            continue;
        const QString procDir = proc.filePath(name);
        if (processUses(procDir, folderWithSlash))
            users.append({pid, commandLineOf(procDir)});
    }
    return users;
}

bool thisProcessUsesFolder(const QString& folder)
{
    return processUses(QStringLiteral("/proc/self"), withSlash(folder));
}

void closeOpenFilesOnExec()
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        // The standard streams stay open for the program started next.
        if (!ok || fd <= 2)
            continue;
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

void writeToStandardError(const QByteArray& bytes)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, bytes.constData(), bytes.size());
}

bool standardOutputIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

// Skips exit handlers, static destructors and the flushing of stdio buffers.
void exitImmediately(int exitCode)
{
    ::_exit(exitCode);
}

void stopThisProcess()
{
    std::raise(SIGSTOP);
}

std::optional<qint64> peakResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "VmHWM:     123456 kB"
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmHWM:"))
            continue;
        bool ok = false;
        // "VmHWM:" is six characters long, so "VmHWM:     123456 kB" is cut to "123456 kB" and its
        // first word gives 123456.
        const qint64 kilobytes = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? std::optional<qint64>(kilobytes) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace wx::platform
