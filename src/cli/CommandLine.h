#pragma once

#include <QStringList>

// The command-line entry points: "wxexpress COMMAND [options]". Each command
// exits 0 on success and 2 with one line on stderr for bad input.
class TCommandLine
{
public:
    // True when the first argument names a command.
    static bool IsCommand(const QString& firstArgument);
    // Runs the command; args start with the command's name.
    static int Run(const QStringList& args);

    static constexpr int ExitBadInput = 2;
};
