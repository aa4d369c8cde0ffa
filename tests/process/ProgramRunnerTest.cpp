#include "support/ProgramRunner.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <csignal>

// The process tests' runner itself, on small programs of the system whose
// behaviour is known: what it reports of a run is what happened.
TEST(ProgramRunner, ARunReportsHowItEndedAndWhatItWrote)
{
    struct Case
    {
        const char* what;
        const char* program;
        QStringList args;
        QByteArray input;
        bool finished;
        bool crashed;
        int exitCode;
        QByteArray out;
        QByteArray err;
    };
    const QByteArray bytes("a\0b\n\xff", 5);
    const Case cases[] = {
        {"input reaches it", "/bin/cat", {}, bytes, true, false, 0, bytes, {}},
        {"exit code and both outputs", "/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}, {}, true, false, 3,
         "out\n", "err\n"},
        {"an empty input", "/bin/sh", {"-c", "wc -c"}, {}, true, false, 0, "0\n", {}},
        {"ended by a signal", "/bin/sh", {"-c", "echo before; kill -KILL $$"}, {}, true, true, -1, "before\n", {}},
        {"a hang, killed at the deadline", "/bin/sleep", {"600"}, {}, false, false, -1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TProgramRunner runner;
        runner.SetProgram(c.program);
        const TProgramResult r = runner.Run(c.args, c.input, QDeadlineTimer(c.finished ? 60000 : 1000));
        EXPECT_EQ(r.finished, c.finished);
        EXPECT_EQ(r.timedOut, !c.finished);
        EXPECT_EQ(r.crashed, c.crashed);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(ProgramRunner, TheEnvironmentIsTheTestsOwnAtTheStartWithTheRunnersChanges)
{
    TProgramRunner runner;
    runner.SetProgram("/usr/bin/env");
    runner.Set("WX_RUNNER_SET", "set");
    runner.Set("WX_RUNNER_OVERRIDDEN", "runner");
    runner.Unset("WX_RUNNER_REMOVED");
    qputenv("WX_RUNNER_OVERRIDDEN", "test");
    qputenv("WX_RUNNER_REMOVED", "test");
    // Set on the test process after the runner was made: a start still
    // takes it (the engine's folders are prepared late).
    qputenv("WX_RUNNER_LATER", "later");
    const QByteArrayList lines = runner.Run({}).out.split('\n');
    for (const char* name : {"WX_RUNNER_OVERRIDDEN", "WX_RUNNER_REMOVED", "WX_RUNNER_LATER"})
        qunsetenv(name);
    EXPECT_TRUE(lines.contains("WX_RUNNER_SET=set"));
    EXPECT_TRUE(lines.contains("WX_RUNNER_OVERRIDDEN=runner"));
    EXPECT_TRUE(lines.contains("WX_RUNNER_LATER=later"));
    EXPECT_TRUE(lines.contains("WXEXPRESS_ANNOUNCE_READY=1")) << "windows say when they are ready";
    EXPECT_TRUE(lines.contains("HOME=" + qgetenv("HOME")));
    for (const QByteArray& line : lines)
        EXPECT_FALSE(line.startsWith("WX_RUNNER_REMOVED=")) << line.toStdString();

    // A copy is a runner of its own.
    TProgramRunner copy = runner;
    copy.Set("WX_RUNNER_SET", "copy");
    EXPECT_TRUE(copy.Run({}).out.split('\n').contains("WX_RUNNER_SET=copy"));
    EXPECT_TRUE(runner.Run({}).out.split('\n').contains("WX_RUNNER_SET=set"));
}

TEST(ProgramRunner, AStartedProgramIsWaitedForSignalledAndKilled)
{
    TProgramRunner runner;
    runner.SetProgram("/bin/sh");

    // A mark on either output; a signal ends it as a crash.
    TStartedProgram marked = runner.Start({"-c", "echo one; echo mark >&2; exec sleep 600"});
    EXPECT_TRUE(marked.WaitFor(TStartedProgram::Channel::Err, "mark\n"));
    EXPECT_TRUE(marked.WaitFor(TStartedProgram::Channel::Out, "one\n"));
    EXPECT_TRUE(marked.IsRunning());
    EXPECT_TRUE(marked.Signal(SIGTERM));
    const TProgramResult ended = marked.Finish();
    EXPECT_TRUE(ended.finished);
    EXPECT_TRUE(ended.crashed);
    EXPECT_EQ(ended.out, "one\n");
    EXPECT_EQ(ended.err, "mark\n");
    EXPECT_FALSE(marked.Signal(SIGTERM)) << "nobody left to signal";

    // A program that ends without the mark, or the ready line, ends the wait
    // then, not at the deadline; what it wrote is kept.
    TStartedProgram quitting = runner.Start({"-c", "echo other; exit 4"});
    EXPECT_FALSE(quitting.WaitForReady(QDeadlineTimer(QDeadlineTimer::Forever)));
    EXPECT_EQ(quitting.Finish().exitCode, 4);
    EXPECT_EQ(quitting.Out(), "other\n");

    // A condition polled while it runs; a kill leaves no process behind.
    TStartedProgram sleeper = runner.Start({"-c", "exec sleep 600"});
    int polls = 0;
    EXPECT_TRUE(sleeper.WaitUntil([&] { return ++polls == 3; }));
    const qint64 pid = sleeper.Pid();
    sleeper.Kill();
    EXPECT_FALSE(sleeper.IsRunning());
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "the process is gone";
    EXPECT_FALSE(sleeper.WaitUntil([] { return false; }, QDeadlineTimer(QDeadlineTimer::Forever)));
}
