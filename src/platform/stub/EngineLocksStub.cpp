#include "platform/EngineLocks.h"

namespace wx::platform {

// The layout of the engine's lock files is known only where a backend reads
// it: no lock is found, and none is released.
int engineFileLockOwner(const QString&)
{
    return 0;
}

bool releaseEngineFileLock(const QString&, int)
{
    return false;
}

} // namespace wx::platform
