#include "platform/Platform.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace wx::platform {

namespace {

sigset_t terminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

// The first `size - 1` bytes of a file of /proc, or none. Plain system
// calls: the caller may be the only thread that still moves.
bool readProcFile(const char* path, char* buffer, size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t length = ::read(fd, buffer, size - 1);
    ::close(fd);
    if (length <= 0)
        return false;
    buffer[length] = '\0';
    return true;
}

// The number after `key` in the text, or 0.
quint64 numberAfter(const char* text, const char* key)
{
    const char* at = std::strstr(text, key);
    return at ? std::strtoull(at + std::strlen(key), nullptr, 10) : 0;
}

} // namespace

void blockTerminationSignals()
{
    const sigset_t set = terminationSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int terminationRequestSignal()
{
    return SIGTERM;
}

void startTerminationWatcher(std::function<void(int)> onSignal)
{
    std::thread([onSignal = std::move(onSignal)] {
        const sigset_t set = terminationSignals();
        for (;;) {
            int signalNumber = 0;
            if (::sigwait(&set, &signalNumber) == 0 && onSignal)
                onSignal(signalNumber);
        }
    }).detach();
}

quint64 mainThreadActivity()
{
    // The main thread's ID is the process ID.
    const long pid = static_cast<long>(::getpid());
    char path[64];
    char text[8192];
    quint64 activity = 0;
    // Time on a processor, time waiting for one (a thread starved by a busy
    // machine is not stuck) and the number of times it got one.
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/schedstat", pid);
    if (readProcFile(path, text, sizeof text)) {
        char* next = text;
        for (int field = 0; field < 3; ++field)
            activity += std::strtoull(next, &next, 10);
    }
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/status", pid);
    if (readProcFile(path, text, sizeof text))
        activity += numberAfter(text, "\nvoluntary_ctxt_switches:") + numberAfter(text, "nonvoluntary_ctxt_switches:");
    return activity;
}

} // namespace wx::platform
