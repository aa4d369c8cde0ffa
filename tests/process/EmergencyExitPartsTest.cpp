#include "platform/Platform.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

// What the emergency exit of a window that does not end on a signal relies
// on: telling a main thread that is blocked for good from one that runs, and
// ending the engine from another thread while a connection is open.
namespace {

QStringList engineLockFiles(const QString& folder)
{
    return QDir(folder).entryList({"fb_lock_*", "fb12_monitor_*"}, QDir::Files | QDir::System);
}

// In a process of its own (the engine cannot start again there): the code
// of the first step that went wrong, 0 when none did.
int shutDownWhileAConnectionIsOpen()
{
    TTempDatabase temp;
    if (!temp.IsReady())
        return 2;
    QSqlDatabase db = temp.Open("held");
    QSqlQuery before(db);
    if (!db.isOpen() || !before.exec("select count(*) from rdb$relations") || !before.next())
        return 3;
    const QString lockFolder = qEnvironmentVariable("FIREBIRD_LOCK");
    if (engineLockFiles(lockFolder).isEmpty())
        return 4;
    // Made on this thread, ended from another one, as the emergency exit does.
    bool ended = false;
    std::thread([&] { ended = wx::platform::shutDownDatabaseEngine(5000); }).join();
    if (!ended)
        return 5;
    if (!engineLockFiles(lockFolder).isEmpty())
        return 6;
    QSqlQuery after(db);
    if (after.exec("select count(*) from rdb$relations"))
        return 7;
    return 0;
}

} // namespace

TEST(EmergencyExitParts, TheEngineEndsFromAnotherThreadWhileAConnectionIsOpen)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit codes: 2 no database, 3 it does not open, 4 the engine keeps no lock
    // files, 5 the shutdown failed, 6 the lock files stay, 7 the connection
    // still works.
    EXPECT_EXIT(
        {
            const int code = shutDownWhileAConnectionIsOpen();
            // The folder TTempDatabase made for the engine of this process
            // goes as well.
            QDir made = QFileInfo(qEnvironmentVariable("FIREBIRD_LOCK")).dir();
            if (made.dirName().startsWith("wxexpress-test-env-"))
                made.removeRecursively();
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EmergencyExitParts, TheMainThreadsActivityStandsStillOnlyWhileItIsBlocked)
{
    // The tests run on the main thread.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    quint64 blocked[2] = {0, 0};
    std::thread observer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        blocked[0] = wx::platform::mainThreadActivity();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        blocked[1] = wx::platform::mainThreadActivity();
        const std::lock_guard lock(mutex);
        release = true;
        released.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
    }
    observer.join();
    EXPECT_NE(blocked[0], 0u) << "the system tells nothing";
    EXPECT_EQ(blocked[0], blocked[1]) << "a blocked thread looked as if it ran";

    const quint64 before = wx::platform::mainThreadActivity();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    volatile quint64 spins = 0;
    while (std::chrono::steady_clock::now() < until)
        spins = spins + 1;
    EXPECT_GT(wx::platform::mainThreadActivity(), before) << "a running thread looked as if it stood still";
}
