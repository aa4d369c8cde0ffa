/*
 * Finds and frees process-shared mutexes left locked in the engine's shared-memory files by
 * threads that died. engineFileLockOwner reads the owner's thread ID without changing the file;
 * releaseEngineFileLock then takes that ID and clears the mutex in place through a shared mapping.
 * The release does not look at the header or the mutex kind again, so it relies on a nonzero owner
 * just read from the same file.
 */
#include "platform/EngineLocks.h"

#include "platform/Processes.h"

#include <QFile>

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace wx::platform {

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

// Copies the bytes out, since a char buffer promises no alignment for wider types.
template <typename T> T readAt(const char* head, qsizetype offset)
{
    T value;
    std::memcpy(&value, head + offset, sizeof(T));
    return value;
}

} // namespace

// Returns 0 for every case that offers nothing to release: no readable file, a short head, another
// header version, a free mutex or one of another kind.
int engineFileLockOwner(const QString& file)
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
    // Robust mutexes are left out because the kernel and glibc have their own handling for a dead
    // owner.
    if (headerVersion != 1 || !(kind & kKindProcessShared) || (kind & kKindRobust) || lock == 0)
        return 0;
    return readAt<int>(head, kMutexOwner);
}

bool releaseEngineFileLock(const QString& file, int ownerThread)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // The mapping stays valid after the descriptor is closed. One page is enough, as the fields
    // end at 0x20 + 4 = 0x24.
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
    int expected = ownerThread;
    // Only one releaser wins, and only while the same dead thread still owns
    // the mutex.
    if (!threadExists(ownerThread) &&
        __atomic_compare_exchange_n(owner, &expected, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        __atomic_store_n(count, 0u, __ATOMIC_RELAXED);
        const unsigned inUse = __atomic_load_n(users, __ATOMIC_RELAXED);
        // An unsigned 0 minus 1 would wrap to 4294967295, so a zero count stays as it is.
        if (inUse > 0)
            __atomic_store_n(users, inUse - 1, __ATOMIC_RELAXED);
        // The lock word goes last: once it is 0 another thread may take the mutex and write its
        // own owner and counts, which later stores here would overwrite.
        __atomic_exchange_n(lock, 0, __ATOMIC_RELEASE);
        // Waiters sleep on the lock word; the mapping is shared, so the wake
        // reaches them in every process.
        ::syscall(SYS_futex, lock, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
        released = true;
    }
    ::munmap(mapped, static_cast<size_t>(pageSize));
    return released;
}

} // namespace wx::platform
