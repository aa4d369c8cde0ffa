#include "platform/Platform.h"

namespace wx::platform {

// No signals to take: the program ends as the system ends it.
void blockTerminationSignals() {}

void startTerminationWatcher(std::function<void(int)>) {}

int terminationRequestSignal()
{
    return 15;
}

// Nothing tells how the main thread fares: 0, as documented.
quint64 mainThreadActivity()
{
    return 0;
}

} // namespace wx::platform
