#pragma once

#include <QString>

// The locks of the embedded database engine. The engine keeps its shared
// state in memory-mapped files of its lock folder; each starts with a small
// header and a process-shared mutex that is not robust, so one whose owner
// died stays locked for ever.
namespace wx::platform {

// The owner thread of the locked mutex at the head of an engine file; 0 when
// the file is no such file (or is a link) or its mutex is free.
int engineFileLockOwner(const QString& file);

// Unlocks the mutex of an engine file whose owner thread is gone and wakes
// its waiters in every process, as the engine does for a robust mutex whose
// owner died. Does nothing unless that same dead thread still owns it; true
// when it was released.
bool releaseEngineFileLock(const QString& file, int ownerThread);

} // namespace wx::platform
