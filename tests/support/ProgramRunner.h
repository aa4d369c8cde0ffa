#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The program as a whole process, for the tests that run it: a command that
// runs to its end (Run), or a window or command that the test waits for,
// signals or kills while it runs (Start).
//
//     TProgramRunner runner;
//     runner.Set("HOME", home);
//     const TProgramResult r = runner.Run({"list", "--home", folder});
//     EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
//
//     TStartedProgram window = runner.Start({"--home", folder});
//     ASSERT_TRUE(window.WaitForReady());
//     window.Signal(SIGTERM);
//     EXPECT_EQ(window.Finish().exitCode, 0);
//
// Deadlines are upper limits for a program that hangs, never how long
// anything should take: one that passes kills the process (SIGKILL), and
// the result says so.

// How a run ended and what it wrote.
struct TProgramResult
{
    // Ended before the deadline, by itself or by a signal (false also when
    // it could not be started).
    bool finished = false;
    // Killed when the deadline passed.
    bool timedOut = false;
    // Ended by a signal (its own crash, or one a test sent).
    bool crashed = false;
    // The exit code when it exited; -1 when it did not.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A program started by TProgramRunner::Start; killed (SIGKILL) when it goes
// while still running.
class TStartedProgram
{
public:
    enum class Channel { Out, Err };

    // The generous limits of the waits.
    static constexpr std::chrono::seconds ReadyDeadline{180};
    static constexpr std::chrono::seconds EndDeadline{180};

    TStartedProgram(TStartedProgram&&) noexcept;
    TStartedProgram& operator=(TStartedProgram&&) noexcept;
    ~TStartedProgram();

    qint64 Pid() const;
    bool IsRunning() const;

    // Until the output holds `text` (true), or the process ended or the
    // deadline passed without it (false).
    bool WaitFor(Channel channel, const QByteArray& text, QDeadlineTimer deadline = QDeadlineTimer(ReadyDeadline));
    // Until the window says it is ready: the "window-ready" line that
    // WXEXPRESS_ANNOUNCE_READY, set by the runner, makes it print
    // (TReadyAnnouncement in src/shell/StartMeasure.h).
    bool WaitForReady(QDeadlineTimer deadline = QDeadlineTimer(ReadyDeadline));
    // Until a modal box of the program has been shown: its "box-ready" line.
    bool WaitForBox(QDeadlineTimer deadline = QDeadlineTimer(ReadyDeadline));
    // Until the condition holds (true), polled while the process runs; false
    // when the process ended or the deadline passed first. For states the
    // program does not print (a file it made, a lock it holds).
    bool WaitUntil(const std::function<bool()>& condition, QDeadlineTimer deadline = QDeadlineTimer(ReadyDeadline));
    // What the process wrote so far (all of it, also what a wait has seen).
    QByteArray Out();
    QByteArray Err();

    // Sends the signal to the process; false when there is none to send it to.
    bool Signal(int signalNumber);
    // Waits for the end; a process still running at the deadline is killed
    // and reported as timed out.
    TProgramResult Finish(QDeadlineTimer deadline = QDeadlineTimer(EndDeadline));
    // Kills the process (SIGKILL) and waits for it to go.
    void Kill();

private:
    friend class TProgramRunner;
    explicit TStartedProgram(std::unique_ptr<QProcess> process);
    void take();

    std::unique_ptr<QProcess> m_process;
    QByteArray m_out;
    QByteArray m_err;
};

// Runs the program binary, or another copy of it.
//
// The environment of every start is this test process's own at that moment:
// a HOME of the test program's own (TestMain.cpp), FIREBIRD_LOCK and the
// runtime folder of its engine once TTempDatabase prepared them; with
// WXEXPRESS_ANNOUNCE_READY=1, so that a window says when it is ready. Tests
// set or remove variables (a HOME or FIREBIRD_LOCK of the program's own, a
// runtime folder, a display) on the runner; a copy of a runner is one of
// its own.
class TProgramRunner
{
public:
    static constexpr std::chrono::seconds RunDeadline{180};

    TProgramRunner();

    // The program binary of this build, unless another copy of it is set.
    void SetProgram(const QString& program) { m_program = program; }

    // Changes of the environment, applied to this process's own at each
    // start (so that what TTempDatabase prepares later still counts).
    void Set(const QString& name, const QString& value);
    void Unset(const QString& name);
    // The environment a start now gives the program.
    QProcessEnvironment Environment() const;
    // No file of the processes started from now on may grow beyond this
    // size (TFullDisk::LimitFileSize); negative for no limit.
    void SetFileSizeLimit(qint64 bytes) { m_fileSizeLimit = bytes; }
    // No process started from now on may map more than this address space
    // (RLIMIT_AS): an allocation beyond fails in it, as on a machine
    // without the memory; negative for no limit.
    void SetAddressSpaceLimit(qint64 bytes) { m_addressSpaceLimit = bytes; }

    // Runs the program to its end: with `input` on its standard input (an
    // empty one otherwise).
    TProgramResult Run(const QStringList& args, QDeadlineTimer deadline = QDeadlineTimer(RunDeadline)) const;
    TProgramResult Run(const QStringList& args, const QByteArray& input,
                       QDeadlineTimer deadline = QDeadlineTimer(RunDeadline)) const;
    // Runs it with arguments given as words of the shell, so that they may
    // hold any bytes ("$(printf '\377')"): QProcess passes only text.
    TProgramResult RunShellWords(const QString& words, QDeadlineTimer deadline = QDeadlineTimer(RunDeadline)) const;

    // Starts the program and returns while it runs; its standard input is
    // empty.
    TStartedProgram Start(const QStringList& args) const;

private:
    TStartedProgram start(const QString& program, const QStringList& args, const QByteArray* input) const;

    QString m_program;
    // A value to set, or none to remove the variable.
    QMap<QString, std::optional<QString>> m_changes;
    qint64 m_fileSizeLimit = -1;
    qint64 m_addressSpaceLimit = -1;
};
