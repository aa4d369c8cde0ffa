/*
 * Checks, with real mapped files and forked processes, that mutexes left locked by dead processes
 * are found and repaired in a Firebird lock folder. The helpers build a file holding a mutex, let
 * a child die with it locked, and start another child that blocks on it. The tests then call
 * FindDeadHolders and RepairFolder and look at both the folder and the children. What the
 * processes share is the mutex inside the mapped file. The last test covers which folder
 * FolderForDatabase picks for a database.
 */
#include "data/FirebirdLockFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file laid out as the engine's shared-memory files are: a small header
// (header version 1) and a process-shared mutex at offset 0x10.
QString makeEngineFile(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    // The file needs its full size before it is used through the mapping: touching a page beyond
    // the end of a file raises SIGBUS.
    EXPECT_EQ(::ftruncate(fd, 4096), 0);
    void* map = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    auto* head = static_cast<char*>(map);
    const quint16 type = 0xfc, headerVersion = 1;
    std::memcpy(head, &type, 2);
    std::memcpy(head + 2, &headerVersion, 2);
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Without this attribute the mutex may not be used from several processes. It is not made
    // robust, so it stays locked when its holder dies and the next locker blocks.
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutex_init(reinterpret_cast<pthread_mutex_t*>(head + 0x10), &attr);
    ::munmap(map, 4096);
    return path;
}

pthread_mutex_t* mapMutex(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    void* map = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return reinterpret_cast<pthread_mutex_t*>(static_cast<char*>(map) + 0x10);
}

// A child process takes the mutex and dies holding it.
void dieHoldingMutex(const QString& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // Locked and not unlocked; _exit also skips the exit handlers copied from the test
        // process.
        pthread_mutex_lock(mapMutex(path));
        ::_exit(0);
    }
    // Returning after the child is reaped means the mutex's recorded owner has stopped running.
    int status = 0;
    ::waitpid(child, &status, 0);
}

// A child process that maps the file and waits for the mutex; it exits 0
// once it got it.
pid_t startWaiter(const QString& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        pthread_mutex_t* mutex = mapMutex(path);
        pthread_mutex_lock(mutex);
        pthread_mutex_unlock(mutex);
        ::_exit(0);
    }
    return child;
}

// Waits up to seconds for the child; its exit status, or -1 when it still runs.
int waitChild(pid_t child, int seconds)
{
    // Twenty polls of 50 ms make one second.
    for (int i = 0; i < seconds * 20; ++i) {
        int status = 0;
        // WNOHANG gives 0 while the child runs. A child killed by a signal gives -2, distinct from
        // the -1 of a timeout.
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        ::usleep(50000);
    }
    return -1;
}

class LockFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath("lock");
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    QTemporaryDir dir;
    QString folder;
};

} // namespace

TEST_F(LockFolder, FindsOnlyMutexesHeldByDeadThreads)
{
    const QString free = makeEngineFile(folder, "fb_lock_free");
    const QString dead = makeEngineFile(folder, "fb12_trace");
    const QString alive = makeEngineFile(folder, "fb_lock_alive");
    QFile other(QDir(folder).filePath("fb_init"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    dieHoldingMutex(dead);
    pthread_mutex_t* held = mapMutex(alive);
    // Held by the test's own living thread during the search, so it must not be reported.
    pthread_mutex_lock(held);

    const QList<TFirebirdLockFolder::DeadHolder> found = TFirebirdLockFolder::FindDeadHolders(folder);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().File, dead);
    EXPECT_GT(found.first().OwnerThread, 0);
    pthread_mutex_unlock(held);
    (void)free;
}

TEST_F(LockFolder, UnusedFolderWithDeadHolderStartsAfresh)
{
    const QString trace = makeEngineFile(folder, "fb12_trace");
    dieHoldingMutex(trace);
    ASSERT_EQ(TFirebirdLockFolder::FindDeadHolders(folder).size(), 1);

    // No process maps the file now: makeEngineFile unmapped it and the child is gone, so the
    // folder can be replaced.
    EXPECT_EQ(TFirebirdLockFolder::RepairFolder(folder), TFirebirdLockFolder::Repair::FreshFolder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"lock"})
        << "the old folder is not left behind";
    EXPECT_EQ(TFirebirdLockFolder::RepairFolder(folder), TFirebirdLockFolder::Repair::NothingToDo);
}

TEST_F(LockFolder, DeadHolderIsReleasedForAProcessWaitingOnIt)
{
    const QString trace = makeEngineFile(folder, "fb12_trace");
    dieHoldingMutex(trace);
    const pid_t waiter = startWaiter(trace);
    // A result of -1 leaves the child unreaped, so it can be waited for again below. The second
    // spent here also gives it time to map the file.
    ASSERT_EQ(waitChild(waiter, 1), -1) << "the waiter is stuck behind the dead holder";

    QList<TFirebirdLockFolder::Process> users;
    EXPECT_EQ(TFirebirdLockFolder::RepairFolder(folder, &users), TFirebirdLockFolder::Repair::Released);
    // The test process is not among the users because makeEngineFile dropped its mapping.
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users.first().Pid, waiter);
    EXPECT_EQ(waitChild(waiter, 10), 0) << "the waiter got the mutex";
    EXPECT_TRUE(TFirebirdLockFolder::FindDeadHolders(folder).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(trace)) << "a folder in use is repaired in place";
}

TEST_F(LockFolder, FolderOfADatabaseIsTheSameByEveryPath)
{
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath("runtime")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("runtime")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("a")));
    QFile fdb(dir.filePath("a/mini005.fdb"));
    ASSERT_TRUE(fdb.open(QIODevice::WriteOnly));
    fdb.close();
    QFile other(dir.filePath("a/other.fdb"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    ASSERT_TRUE(QFile::link(dir.filePath("a"), dir.filePath("link")));

    const QString direct = TFirebirdLockFolder::FolderForDatabase(dir.filePath("a/mini005.fdb"));
    EXPECT_TRUE(direct.startsWith(dir.filePath("runtime") + '/')) << direct.toStdString();
    EXPECT_TRUE(QFileInfo(direct).isDir());
    // The masked bits must both be clear: neither the group nor others may read the folder.
    EXPECT_EQ(QFileInfo(direct).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(TFirebirdLockFolder::FolderForDatabase(dir.filePath("link/mini005.fdb")), direct);
    EXPECT_EQ(TFirebirdLockFolder::FolderForDatabase(dir.filePath("a/../a/./mini005.fdb")), direct);
    // Two databases in one directory get separate folders, so the file name counts as well as the
    // directory.
    EXPECT_NE(TFirebirdLockFolder::FolderForDatabase(dir.filePath("a/other.fdb")), direct);
    // A database file that does not exist has no folder; the answer is an empty string.
    EXPECT_TRUE(TFirebirdLockFolder::FolderForDatabase(dir.filePath("a/missing.fdb")).isEmpty());
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}
