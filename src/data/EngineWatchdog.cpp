/*
 * Runs one detached thread that ends the process when an engine call takes too long. Scopes and
 * ArmUntilExit() raise a depth counter in the shared WatchState and signal its condition variable;
 * watch() sleeps until the depth is above zero, then measures the repair and give-up times from
 * the stored start. The fields of WatchState are used only under its mutex. Start() must have run
 * before a scope is created, or that scope is not watched.
 */
#include "EngineWatchdog.h"

#include "data/FirebirdLockFolder.h"
#include "platform/Processes.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct WatchState
{
    std::mutex mutex;
    std::condition_variable changed;
    QString folder;
    TEngineWatchdog::GiveUp giveUp;
    // Open scopes, plus one that stays once ArmUntilExit() has run. since and what are set when it
    // leaves 0, so nested scopes share the outermost one's deadline.
    int depth = 0;
    // Only the pointer is kept, so the text must outlive the watch; a string literal does.
    const char* what = "";
    Clock::time_point since;
    bool untilExit = false;
    int exitCode = 0;
};

// Never freed: the watchdog thread may still look at it while the process ends.
WatchState& state()
{
    static auto* s = new WatchState;
    return *s;
}

bool& started()
{
    static bool value = false;
    return value;
}

QString giveUpMessage(const QString& folder, const char* what)
{
    const QList<TFirebirdLockFolder::Process> users = TFirebirdLockFolder::ProcessesUsing(folder);
    QString text =
        QStringLiteral("数据库引擎无响应（%1），程序无法继续。锁文件夹：%2").arg(QString::fromLatin1(what), folder);
    if (!users.isEmpty())
        text += QStringLiteral("。正在使用它的其它进程：") + TFirebirdLockFolder::DescribeProcesses(users);
    return text;
}

void watch()
{
    WatchState& s = state();
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&] { return s.depth > 0; });
        const Clock::time_point since = s.since;
        const auto repairAt = since + std::chrono::milliseconds(TEngineWatchdog::RepairAfterMs());
        const auto giveUpAt = since + std::chrono::milliseconds(TEngineWatchdog::GiveUpAfterMs());
        // True when the call returned in time. A changed since means it returned and another one
        // began before this thread woke, so the wait starts afresh.
        if (s.changed.wait_until(lock, repairAt, [&] { return s.depth == 0 || s.since != since; }))
            continue;
        // Stuck: clear dead holders once a second until the call returns.
        while (s.depth > 0 && s.since == since && Clock::now() < giveUpAt) {
            const QString folder = s.folder;
            // Released during the repair; otherwise a call that returns meanwhile would block in
            // its scope's destructor.
            lock.unlock();
            TFirebirdLockFolder::RepairFolder(folder);
            lock.lock();
            s.changed.wait_for(lock, std::chrono::seconds(1), [&] { return s.depth == 0 || s.since != since; });
        }
        if (s.depth == 0 || s.since != since)
            continue;
        const QString message = giveUpMessage(s.folder, s.what);
        wx::platform::writeToStandardError("wxexpress: " + message.toUtf8() + '\n');
        // A stuck shutdown ends with the code given to ArmUntilExit() and calls no give-up
        // function.
        const int exitCode = s.untilExit ? s.exitCode : 75;
        TEngineWatchdog::GiveUp giveUp = s.untilExit ? TEngineWatchdog::GiveUp() : s.giveUp;
        // The give-up function runs without the mutex, so it can call LockFolder() or SetGiveUp()
        // without a deadlock.
        lock.unlock();
        if (giveUp)
            giveUp(message);
        wx::platform::exitImmediately(exitCode);
    }
}

} // namespace

void TEngineWatchdog::Start(const QString& lockFolder, GiveUp giveUp)
{
    WatchState& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.folder = lockFolder;
        if (giveUp)
            s.giveUp = std::move(giveUp);
    }
    // A later Start() only replaces the folder and, when given, the function; the thread is
    // started once.
    if (!started()) {
        started() = true;
        std::thread(watch).detach();
    }
}

void TEngineWatchdog::SetGiveUp(GiveUp giveUp)
{
    WatchState& s = state();
    std::lock_guard lock(s.mutex);
    s.giveUp = std::move(giveUp);
}

bool TEngineWatchdog::IsStarted()
{
    return started();
}

QString TEngineWatchdog::LockFolder()
{
    std::lock_guard lock(state().mutex);
    return state().folder;
}

int TEngineWatchdog::RepairAfterMs()
{
    // Gives 2000 with the default of 20000, and 500 with a timeout of 1000, so a short timeout
    // still leaves time for repairs.
    return std::min(2000, GiveUpAfterMs() / 2);
}

int TEngineWatchdog::GiveUpAfterMs()
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("WXEXPRESS_ENGINE_TIMEOUT_MS", &ok);
    // An unset, unreadable, zero or negative value falls back to 20000.
    return ok && fromEnvironment > 0 ? fromEnvironment : 20000;
}

TEngineWatchdog::Scope::Scope(const char* what)
{
    if (!started())
        return;
    WatchState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.depth++ == 0) {
        s.since = Clock::now();
        s.what = what;
    }
    m_armed = true;
    s.changed.notify_all();
}

TEngineWatchdog::Scope::~Scope()
{
    // A scope created before Start() did not raise the depth and must not lower it.
    if (!m_armed)
        return;
    WatchState& s = state();
    std::lock_guard lock(s.mutex);
    --s.depth;
    s.changed.notify_all();
}

void TEngineWatchdog::ArmUntilExit(int exitCode)
{
    if (!started())
        return;
    WatchState& s = state();
    std::lock_guard lock(s.mutex);
    s.untilExit = true;
    s.exitCode = exitCode;
    // Nothing lowers this step again, so the depth stays above zero for the rest of the process.
    if (s.depth++ == 0) {
        s.since = Clock::now();
        s.what = "shutdown";
    }
    s.changed.notify_all();
}
