#pragma once

#include <QStringList>

// The command-line entry points: "wxexpress COMMAND [options]". Each command
// exits 0 on success, 1 with one line on stderr when its work failed (a full
// disk), 2 with one line for bad input, 75 when the
// database is busy (held by a window, or by another command past --wait).
class TCommandLine
{
public:
    // True when the first argument names a command.
    static bool IsCommand(const QString& firstArgument);
    // True when the first argument looks like a command (no "-" in front)
    // but names none; Run refuses it with exit status 2.
    static bool IsUnknownCommand(const QString& firstArgument);
    // The index of the first argument whose bytes are not valid UTF-8, or 0.
    // Checked on the raw bytes: Qt's conversion would put U+FFFD in their
    // place and the command would go on with a changed text.
    static int InvalidUtf8Argument(int argc, const char* const* argv);
    // Writes the one line about that argument; the exit status.
    static int RefuseInvalidUtf8(int argumentIndex);
    // Runs the command; args start with the command's name.
    static int Run(const QStringList& args);

    // Called on the signal watcher's thread for SIGTERM, SIGINT and SIGHUP:
    // the command stops at its next safe point (never between a commit and
    // the line that reports it) and exits 128 + the signal's number; one
    // that has not stopped a few seconds later ends at once.
    static void RequestStop(int signalNumber);

    static constexpr int ExitFailed = 1;
    static constexpr int ExitBadInput = 2;
    static constexpr int ExitBusy = 75;
};
