#include "platform/Platform.h"

#include <csignal>
#include <pthread.h>
#include <thread>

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

} // namespace

void blockTerminationSignals()
{
    const sigset_t set = terminationSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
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

} // namespace wx::platform
