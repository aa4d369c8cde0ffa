#include "platform/Processes.h"

#include <cstdio>
#include <cstdlib>

namespace wx::platform {

// Without a way to ask, a process or thread counts as running and a folder
// as in use: nothing of theirs is removed or unlocked.
bool processExists(qint64 pid)
{
    return pid > 0;
}

std::optional<FileIdentity> processExecutable(qint64)
{
    return std::nullopt;
}

bool threadExists(int threadId)
{
    return threadId > 0;
}

QList<FolderUser> otherProcessesUsingFolder(const QString&)
{
    return {};
}

bool thisProcessUsesFolder(const QString&)
{
    return true;
}

void closeOpenFilesOnExec() {}

void writeToStandardError(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

bool standardOutputIsTerminal()
{
    return false;
}

void exitImmediately(int exitCode)
{
    std::_Exit(exitCode);
}

void stopThisProcess() {}

std::optional<qint64> peakResidentKilobytes()
{
    return std::nullopt;
}

} // namespace wx::platform
