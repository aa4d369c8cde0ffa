#pragma once

#include <memory>

class QThread;

// Ends an owner's worker thread: waits up to `waitMs` for it. A thread still
// held then (by a server that does not answer) is let go: it deletes itself
// once it ends, and must use nothing of its owner but state it shares.
void WaitForOrLetGo(std::unique_ptr<QThread>& thread, int waitMs);
