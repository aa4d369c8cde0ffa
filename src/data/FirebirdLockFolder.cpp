#include "FirebirdLockFolder.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The head of every shared-memory file of the engine: type, header version,
// version, a time stamp, then glibc's pthread_mutex_t.
constexpr qsizetype kHeadSize = 0x28;
constexpr qsizetype kMutexLock = 0x10;
constexpr qsizetype kMutexCount = 0x14;
constexpr qsizetype kMutexOwner = 0x18;
constexpr qsizetype kMutexUsers = 0x1c;
constexpr qsizetype kMutexKind = 0x20;
constexpr int kKindProcessShared = 0x80;
constexpr int kKindRobust = 0x10;

template <typename T> T readAt(const char* head, qsizetype offset)
{
    T value;
    std::memcpy(&value, head + offset, sizeof(T));
    return value;
}

bool threadExists(int tid)
{
    if (tid <= 0)
        return false;
    const QByteArray path = "/proc/" + QByteArray::number(tid);
    return ::access(path.constData(), F_OK) == 0;
}

// The owner thread of a locked, process-shared, non-robust mutex at the head
// of the file; 0 when the file is not such a file or the mutex is free.
int lockedOwnerOf(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    char head[kHeadSize];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (got != kHeadSize)
        return 0;
    const quint16 headerVersion = readAt<quint16>(head, 2);
    const int kind = readAt<int>(head, kMutexKind);
    const int lock = readAt<int>(head, kMutexLock);
    if (headerVersion != 1 || !(kind & kKindProcessShared) || (kind & kKindRobust) || lock == 0)
        return 0;
    return readAt<int>(head, kMutexOwner);
}

QString canonicalFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

bool pathInFolder(const QByteArray& path, const QByteArray& folderWithSlash)
{
    return path.startsWith(folderWithSlash);
}

// True when the process maps or holds open a file of the folder.
bool processUses(const QString& procDir, const QByteArray& folderWithSlash)
{
    QFile maps(procDir + QStringLiteral("/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        const QByteArray all = maps.readAll();
        for (const QByteArray& line : all.split('\n')) {
            const qsizetype slash = line.indexOf('/');
            if (slash >= 0 && pathInFolder(line.mid(slash), folderWithSlash))
                return true;
        }
    }
    const QDir fds(procDir + QStringLiteral("/fd"));
    const QStringList entries = fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        char target[PATH_MAX];
        const QByteArray link = QFile::encodeName(fds.filePath(entry));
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
    bytes.replace('\0', ' ');
    return QString::fromLocal8Bit(bytes);
}

bool ensurePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info = {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}

} // namespace

QString TFirebirdLockFolder::BaseFolder()
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo(runtimeDir).isDir()) {
        const QString folder = QDir(runtimeDir).filePath(QStringLiteral("wxexpress-firebird"));
        if (ensurePrivateFolder(folder))
            return folder;
    }
    // A folder in the shared temporary folder counts only when it is ours and
    // nobody else can enter it; another user could have made the name first.
    const QString inTemp = QDir(QDir::tempPath()).filePath(QStringLiteral("wxexpress-firebird-%1").arg(::getuid()));
    if (ensurePrivateFolder(inTemp))
        return inTemp;
    const QString inHome = QDir::home().filePath(QStringLiteral(".cache/wxexpress-firebird"));
    QDir().mkpath(QFileInfo(inHome).absolutePath());
    ensurePrivateFolder(inHome);
    return inHome;
}

QString TFirebirdLockFolder::FolderForDatabase(const QString& fdbPath)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(fdbPath).constData(), &info) != 0)
        return {};
    const QString folder = QDir(BaseFolder())
                               .filePath(QStringLiteral("db-%1-%2")
                                             .arg(static_cast<qulonglong>(info.st_dev), 0, 16)
                                             .arg(static_cast<qulonglong>(info.st_ino), 0, 16));
    ensurePrivateFolder(folder);
    return folder;
}

QList<TFirebirdLockFolder::DeadHolder> TFirebirdLockFolder::FindDeadHolders(const QString& folder)
{
    QList<DeadHolder> dead;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString file = dir.filePath(name);
        const int owner = lockedOwnerOf(file);
        if (owner > 0 && !threadExists(owner))
            dead.append({file, owner});
    }
    return dead;
}

QList<TFirebirdLockFolder::Process> TFirebirdLockFolder::ProcessesUsing(const QString& folder)
{
    QList<Process> users;
    const QByteArray folderWithSlash = QFile::encodeName(canonicalFolder(folder)) + '/';
    const qint64 self = ::getpid();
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

bool TFirebirdLockFolder::UsedByThisProcess(const QString& folder)
{
    return processUses(QStringLiteral("/proc/self"), QFile::encodeName(canonicalFolder(folder)) + '/');
}

bool TFirebirdLockFolder::ReleaseDeadHolder(const DeadHolder& holder)
{
    const int fd = ::open(QFile::encodeName(holder.File).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    void* mapped = ::mmap(nullptr, static_cast<size_t>(pageSize), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        return false;
    auto* head = static_cast<char*>(mapped);
    auto* lock = reinterpret_cast<int*>(head + kMutexLock);
    auto* count = reinterpret_cast<unsigned*>(head + kMutexCount);
    auto* owner = reinterpret_cast<int*>(head + kMutexOwner);
    auto* users = reinterpret_cast<unsigned*>(head + kMutexUsers);

    bool released = false;
    int expected = holder.OwnerThread;
    // Only one releaser wins, and only while the same dead thread still owns
    // the mutex.
    if (!threadExists(holder.OwnerThread) &&
        __atomic_compare_exchange_n(owner, &expected, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        __atomic_store_n(count, 0u, __ATOMIC_RELAXED);
        const unsigned inUse = __atomic_load_n(users, __ATOMIC_RELAXED);
        if (inUse > 0)
            __atomic_store_n(users, inUse - 1, __ATOMIC_RELAXED);
        __atomic_exchange_n(lock, 0, __ATOMIC_RELEASE);
        // Waiters sleep on the lock word; the mapping is shared, so the wake
        // reaches them in every process.
        ::syscall(SYS_futex, lock, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
        released = true;
    }
    ::munmap(mapped, static_cast<size_t>(pageSize));
    return released;
}

TFirebirdLockFolder::Repair TFirebirdLockFolder::RepairFolder(const QString& folder, QList<Process>* usersOut)
{
    const QList<DeadHolder> dead = FindDeadHolders(folder);
    if (dead.isEmpty())
        return Repair::NothingToDo;
    const QList<Process> users = ProcessesUsing(folder);
    if (usersOut)
        *usersOut = users;
    if (users.isEmpty() && !UsedByThisProcess(folder)) {
        const QString aside = QStringLiteral("%1.stale-%2-%3")
                                  .arg(QDir::cleanPath(folder))
                                  .arg(::getpid())
                                  .arg(QDateTime::currentMSecsSinceEpoch());
        if (QDir().rename(folder, aside)) {
            QDir(aside).removeRecursively();
            ensurePrivateFolder(folder);
            return Repair::FreshFolder;
        }
    }
    bool all = true;
    for (const DeadHolder& holder : dead)
        all = ReleaseDeadHolder(holder) && all;
    if (all || FindDeadHolders(folder).isEmpty())
        return Repair::Released;
    return Repair::Failed;
}

QString TFirebirdLockFolder::DescribeProcesses(const QList<Process>& processes)
{
    QStringList parts;
    for (const Process& process : processes)
        parts << QStringLiteral("进程 %1：%2").arg(process.Pid).arg(process.CommandLine);
    return parts.join(QStringLiteral("；"));
}
