#pragma once

#include "platform/Files.h"

#include <QString>

#include <optional>

// The program file the updater replaces with the new version: the one the old
// program runs from, whose file name it hands the updater ("MasterExeName=",
// QCoreApplication::applicationFilePath's name). The name comes on a command
// line anybody can write, so the updater takes it only for that file: a plain
// file name (no folder, no "..", no option), of a regular file in the program
// folder (no link), that is an executable program of this system, and, when
// the old program still ran as the updater started, the very file it ran
// from. Anything else ("Options.ini", "data.txt", "--x") is refused before
// any file is touched.
class TMasterExecutable
{
public:
    // What the updater knows at its start: the old program's file, while it
    // still runs (none once it has ended).
    static std::optional<wx::platform::FileIdentity> RunningFile(qint64 masterPid);

    // Why the name is refused, in words for the user; empty when it names the
    // program's own executable. masterDir ends with a separator.
    static QString Refusal(const QString& masterDir, const QString& masterExeName,
                           const std::optional<wx::platform::FileIdentity>& runningFile);

    // The line the updater reports a refusal with.
    static QString RefusalLine(const QString& masterExeName, const QString& reason);
};
