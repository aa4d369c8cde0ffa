#pragma once

#include <QStringList>

// The command-line entry points: "wxexpress COMMAND [options]". Each command
// exits 0 on success, 2 with one line on stderr for bad input, 75 when the
// database is busy (held by a window, or by another command past --wait).
class TCommandLine
{
public:
    // True when the first argument names a command.
    static bool IsCommand(const QString& firstArgument);
    // Runs the command; args start with the command's name.
    static int Run(const QStringList& args);

    // Called on the signal watcher's thread for SIGTERM, SIGINT and SIGHUP:
    // the command stops at its next safe point (never between a commit and
    // the line that reports it) and exits 128 + the signal's number; one
    // that has not stopped a few seconds later ends at once.
    static void RequestStop(int signalNumber);

    static constexpr int ExitBadInput = 2;
    static constexpr int ExitBusy = 75;
};
