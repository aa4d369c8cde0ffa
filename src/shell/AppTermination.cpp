#include "AppTermination.h"

#include "platform/Platform.h"
#include "platform/Processes.h"
#include "ui/UnattendedBoxes.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <mutex>
#include <semaphore>
#include <thread>

namespace TAppTermination {

namespace {

using Clock = std::chrono::steady_clock;

// How long the main thread may stand still, and how long the ending may take
// at most, before the process ends without it.
constexpr auto StuckAfter = std::chrono::seconds(15);
constexpr auto EndAfter = std::chrono::minutes(1);
constexpr int EngineShutdownMs = 5000;

std::atomic<int> g_signal{0};

// Guards g_finished: while it is false the application object exists.
std::mutex g_mutex;
bool g_finished = false;

bool finished()
{
    const std::lock_guard lock(g_mutex);
    return g_finished;
}

// The engine's shutdown before an emergency exit runs on a thread of its own,
// started while nothing is stuck yet: the main thread may hold the engine,
// the loader or the allocator for good, and the exit must not wait for it.
std::binary_semaphore g_endEngine{0};
std::binary_semaphore g_engineEnded{0};

void endEngineWhenAsked()
{
    g_endEngine.acquire();
    wx::platform::shutDownDatabaseEngine(EngineShutdownMs);
    g_engineEnded.release();
}

// Runs on a thread of its own from the first signal on. A main thread that
// keeps running (a closing backup on a busy machine) is given its time; one
// blocked for good is not.
void endWhenStuck(int signalNumber)
{
    std::thread(endEngineWhenAsked).detach();
    const Clock::time_point signalled = Clock::now();
    Clock::time_point moved = signalled;
    quint64 activity = wx::platform::mainThreadActivity();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (finished())
            return;
        const Clock::time_point now = Clock::now();
        if (const quint64 current = wx::platform::mainThreadActivity(); current != activity) {
            activity = current;
            moved = now;
        }
        if (now - moved >= StuckAfter || now - signalled >= EndAfter)
            break;
    }
    static const char line[] = "wxexpress: 程序收到结束信号后没有正常结束，现在强制结束。\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
    // The engine's own exit code never runs after _exit: without this its
    // database and lock files stay as a killed process leaves them.
    g_endEngine.release();
    g_engineEnded.try_acquire_for(std::chrono::milliseconds(EngineShutdownMs + 1000));
    wx::platform::exitImmediately(128 + signalNumber);
}

} // namespace

void HandleRequest()
{
    int none = 0;
    g_signal.compare_exchange_strong(none, wx::platform::terminationRequestSignal());
    // Made once, it lives with the application object.
    if (TUnattendedBoxes::IsActive())
        TUnattendedBoxes::DismissOpen();
    else
        new TUnattendedBoxes(qApp);
    // Every event loop ends, and one that starts from now on returns at
    // once: the main window closes from its outermost level, never inside a
    // box or a wait whose caller would go on after it.
    QCoreApplication::exit(0);
}

void Start()
{
    wx::platform::startTerminationWatcher([](int signalNumber) {
        int none = 0;
        const bool first = g_signal.compare_exchange_strong(none, signalNumber);
        {
            const std::lock_guard lock(g_mutex);
            if (g_finished)
                return;
            if (qApp)
                QMetaObject::invokeMethod(qApp, &HandleRequest, Qt::QueuedConnection);
        }
        if (first)
            std::thread(endWhenStuck, signalNumber).detach();
    });
}

bool Requested()
{
    return g_signal.load() != 0;
}

void Finished()
{
    const std::lock_guard lock(g_mutex);
    g_finished = true;
}

} // namespace TAppTermination
