/*
 * Keeps the process's one pointer to the current shell, without owning it.
 */
#include "ShellInterface.h"

namespace {

TShellInterface*& current()
{
    static TShellInterface* shell = nullptr;
    return shell;
}

} // namespace

TShellInterface* TShellInterface::Current()
{
    return current();
}

TShellInterface::~TShellInterface()
{
    StopBeingCurrent();
}

void TShellInterface::MakeCurrent()
{
    current() = this;
}

void TShellInterface::StopBeingCurrent()
{
    // A window going away late must not unset its successor.
    if (current() == this)
        current() = nullptr;
}
