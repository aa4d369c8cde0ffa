#pragma once

#include "platform/Files.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// This process and the others on the computer.
namespace wx::platform {

// True while a process of this id exists: also one of another user, and one
// that has ended but was not reaped yet by its parent.
bool processExists(qint64 pid);
// The file the running process of this id was started from (its identity,
// whatever the path or links); none when the process is gone, a zombie, or
// the system does not tell.
std::optional<FileIdentity> processExecutable(qint64 pid);
// True while a thread of this id exists in any process.
bool threadExists(int threadId);

// A process that maps a file of a folder or holds one open.
struct FolderUser
{
    qint64 pid = 0;
    // The start of its command line, arguments separated by spaces.
    QString commandLine;
};
// The processes other than this one that use files under `folder` (given as
// the system resolves it, without links in it).
QList<FolderUser> otherProcessesUsingFolder(const QString& folder);
// True when this process uses files under `folder`.
bool thisProcessUsesFolder(const QString& folder);

// Marks every open file of the process but standard input, output and
// error to be closed when a program is started: a library that opened its
// files without that mark leaves them with no later child.
void closeOpenFilesOnExec();

// Writes the bytes to standard error at once, unbuffered and without any
// lock another thread might hold.
void writeToStandardError(const QByteArray& bytes);
// Whether standard output goes to a terminal (not a file or a pipe).
bool standardOutputIsTerminal();
// Ends the process at once with the exit code: no exit handler and no
// destructor runs, whatever other threads are doing.
[[noreturn]] void exitImmediately(int exitCode);
// Stops the process as a job-control stop does, until something continues
// or kills it (for tests that catch the program at a given step).
void stopThisProcess();
// The most memory this process has held resident so far (its high-water
// mark), in kilobytes; none where the system does not tell.
std::optional<qint64> peakResidentKilobytes();

} // namespace wx::platform
