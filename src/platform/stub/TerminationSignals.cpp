#include "platform/Platform.h"

namespace wx::platform {

// No signals to take: the program ends as the system ends it.
void blockTerminationSignals() {}

void startTerminationWatcher(std::function<void(int)>) {}

} // namespace wx::platform
