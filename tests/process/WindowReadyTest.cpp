#include "ProgramProcesses.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

#include <csignal>

// What the window tells the process tests on its standard output
// (WXEXPRESS_ANNOUNCE_READY): once that it is ready, and whenever a box is
// up; nothing without the variable.
namespace {

class WindowReady : public ProgramProcesses
{
};

} // namespace

TEST_F(WindowReady, AReadyWindowHoldsItsDatabaseAnswersAndSaysSoOnce)
{
    const QString folder = home("ready");
    ASSERT_EQ(add(folder, "SF1").exitCode, 0);
    TStartedProgram window = startWindow(folder);

    // The start-up is over: the database is held by the window, its event
    // loop answers, and a termination request closes it with its closing
    // backup (a request during the start-up would stop it without one).
    const Result busy = add(folder, "SF2", {"--wait", "0"});
    EXPECT_EQ(busy.exitCode, 75) << busy.err.toStdString();
    EXPECT_TRUE(busy.err.contains(QByteArray::number(window.Pid()))) << busy.err.toStdString();
    const QStringList sockets = wakeUpSockets();
    ASSERT_FALSE(sockets.isEmpty());
    EXPECT_TRUE(answersWakeUp(sockets.first()));

    window.Signal(SIGTERM);
    const Result ended = window.Finish();
    ASSERT_TRUE(ended.finished);
    EXPECT_EQ(ended.exitCode, 0) << ended.err.toStdString();
    EXPECT_EQ(ended.out, "window-ready\n") << "once, brought to the front or not";
    // No statement ever went to a connection not open yet (or no more): the
    // module windows describe their lists' columns as they are made.
    EXPECT_FALSE(ended.err.contains("database not open")) << ended.err.toStdString();
    QDirIterator closing(folder + "-user", {QStringLiteral("* 退出时备份.bak")}, QDir::Files,
                         QDirIterator::Subdirectories);
    EXPECT_TRUE(closing.hasNext()) << "the closing backup ran";
}

TEST_F(WindowReady, ABoxSaysSoAndAWindowWithoutTheVariableSaysNothing)
{
    // A start-up error box: a database file that is not one. The start
    // failed; the window never was ready.
    TStartedProgram boxed = start({}, folderWithBrokenDatabase("broken"));
    ASSERT_TRUE(boxed.WaitForBox()) << boxed.Err().toStdString();
    boxed.Signal(SIGTERM);
    const Result boxEnded = boxed.Finish();
    EXPECT_EQ(boxEnded.exitCode, 1) << boxEnded.err.toStdString();
    EXPECT_EQ(boxEnded.out, "box-ready\n");

    // Without the variable the window writes nothing on its standard output.
    runner.Unset("WXEXPRESS_ANNOUNCE_READY");
    const QString folder = home("quiet");
    ASSERT_EQ(add(folder, "SF1").exitCode, 0);
    TStartedProgram quiet = start({}, folder);
    ASSERT_TRUE(quiet.WaitUntil([&] {
        const QStringList sockets = wakeUpSockets();
        return !sockets.isEmpty() && answersWakeUp(sockets.first());
    })) << "the window never came up: " << quiet.Err().toStdString();
    quiet.Signal(SIGTERM);
    const Result quietEnded = quiet.Finish();
    EXPECT_EQ(quietEnded.exitCode, 0) << quietEnded.err.toStdString();
    EXPECT_EQ(quietEnded.out, QByteArray());
}
