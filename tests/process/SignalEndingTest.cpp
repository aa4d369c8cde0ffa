#include "ProgramProcesses.h"

#include <QByteArrayList>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The window told to end by SIGTERM, SIGINT or SIGHUP at different moments.
// Each time it ends through its normal path: exit code 0, not the 128 + the
// signal's number of the emergency exit (which a main thread that stands
// still, or an end that takes a minute, gets); the engine shut down (its
// lock files are gone from the database's lock folder, as after a user's
// close); and the database opens again.
namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

const char* nameOf(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "?";
    }
}

const QByteArray kEmergencyLine = QStringLiteral("现在强制结束").toUtf8();

class SignalEnding : public ProgramProcesses
{
protected:
    // Whether the program blocks the three signals already: from then on a
    // signal is the program's to take, not the system's default end.
    static bool takesSignals(qint64 pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("SigBlk:"))
                continue;
            const quint64 blocked = line.mid(7).trimmed().toULongLong(nullptr, 16);
            quint64 wanted = 0;
            for (const int signalNumber : kSignals)
                wanted |= quint64(1) << (signalNumber - 1);
            return (blocked & wanted) == wanted;
        }
        return false;
    }

    // A start of the window, returned once the signals are its own: looked
    // at closely, so that the signal comes early in the start-up.
    TStartedProgram startTakingSignals(const QString& folder) const
    {
        TStartedProgram program = start({}, folder);
        QDeadlineTimer deadline(TStartedProgram::ReadyDeadline);
        while (!takesSignals(program.Pid()) && program.IsRunning() && !deadline.hasExpired())
            QThread::usleep(200);
        EXPECT_TRUE(takesSignals(program.Pid())) << "the program never took the signals";
        return program;
    }

    static void send(TStartedProgram& program, int signalNumber) { ASSERT_TRUE(program.Signal(signalNumber)); }

    // The files of an engine's lock folder that only a running engine keeps;
    // none once it has shut down.
    static QStringList engineLockFilesIn(const QString& lockFolder)
    {
        return QDir(lockFolder).entryList({"fb_lock_*", "fb12_monitor_*"}, QDir::Files | QDir::System);
    }

    // Those of the lock folder of a program folder's database.
    QStringList engineLockFiles(const QString& folder) { return engineLockFilesIn(lockFolderOf(folder)); }

    // The checks of a normal end. `opens`: the folder's database, if there
    // is one, is a good one, and opens again afterwards. `exitCode`: 1 for a
    // start that had already failed.
    void expectNormalEnd(const Result& ended, const QString& folder, bool opens = true, int exitCode = 0)
    {
        ASSERT_TRUE(ended.finished) << "still running long after the signal";
        EXPECT_EQ(ended.exitCode, exitCode)
            << "-1: ended by the signal itself; 128 + n: the emergency exit. " << ended.err.toStdString();
        EXPECT_FALSE(ended.err.contains(kEmergencyLine)) << ended.err.toStdString();
        const QStringList lockFiles = engineLockFiles(folder);
        EXPECT_TRUE(lockFiles.isEmpty()) << "the engine did not shut down: " << lockFiles.join(' ').toStdString();
        if (!opens)
            return;
        const QStringList halfMade = QDir(folder).entryList({"mini005.fdb.*"}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(halfMade.isEmpty()) << "a database left half made: " << halfMade.join(' ').toStdString();
        const Result after = add(folder, "SF-AFTER");
        EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
    }

    // Program folders whose closing backup cannot be written: the backup
    // folder holds a file where the backups' folder would go.
    QString folderWithUnwritableBackup(const QString& name)
    {
        const QString folder = home(name);
        const QString disk = home(name + "-disk");
        QFile blocker(QDir(disk).filePath(QStringLiteral("我的数据库备份")));
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
        QFile options(QDir(folder).filePath("Options.ini"));
        EXPECT_TRUE(options.open(QIODevice::WriteOnly));
        options.write(
            QStringLiteral("[DatabaseBackup]\nExitingBackupUsed=1\nExitingBackupDisk1=%1\n").arg(disk).toUtf8());
        return folder;
    }
};

} // namespace

TEST_F(SignalEnding, AnIdleWindowEndsNormally)
{
    std::vector<TStartedProgram> windows;
    for (const int signalNumber : kSignals) {
        const QString folder = home(QStringLiteral("idle-%1").arg(signalNumber));
        ASSERT_EQ(add(folder, "SF1").exitCode, 0);
        windows.push_back(startWindow(folder));
    }
    for (size_t i = 0; i < windows.size(); ++i)
        send(windows.at(i), kSignals.at(i));
    for (size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(nameOf(kSignals.at(i)));
        const QString folder = home(QStringLiteral("idle-%1").arg(kSignals.at(i)));
        expectNormalEnd(windows.at(i).Finish(), folder);
        EXPECT_TRUE(run({"list", "--period", "all"}, folder).out.contains("SF1"));
    }
}

// The start-up stops at its next step: as soon as the program takes the
// signals (no window, no database yet), and once the engine works on the
// first start's new database (its lock file appears).
TEST_F(SignalEnding, AStartUpStopsNormally)
{
    const QString engineFolders = QDir(runtime).filePath("wxexpress-firebird");
    for (const int signalNumber : kSignals) {
        SCOPED_TRACE(nameOf(signalNumber));
        const QString early = home(QStringLiteral("early-%1").arg(signalNumber));
        TStartedProgram program = startTakingSignals(early);
        send(program, signalNumber);
        expectNormalEnd(program.Finish(), early);

        const QString making = home(QStringLiteral("making-%1").arg(signalNumber));
        const QStringList before = QDir(engineFolders).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        const auto engineWorks = [&] {
            for (const QString& folder : QDir(engineFolders).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (!before.contains(folder) && !engineLockFilesIn(QDir(engineFolders).filePath(folder)).isEmpty())
                    return true;
            }
            return false;
        };
        program = startTakingSignals(making);
        QElapsedTimer waited;
        waited.start();
        while (!engineWorks() && program.IsRunning() && waited.elapsed() < 180000)
            QThread::msleep(2);
        ASSERT_TRUE(engineWorks()) << "the engine never started";
        send(program, signalNumber);
        expectNormalEnd(program.Finish(), making);
    }
}

// A database file that is not one stops the start-up with an error box; the
// start failed (exit 1) whoever closes the box.
TEST_F(SignalEnding, AStartUpErrorBoxGoesAway)
{
    std::vector<TStartedProgram> programs;
    for (const int signalNumber : kSignals)
        programs.push_back(start({}, folderWithBrokenDatabase(QStringLiteral("broken-%1").arg(signalNumber))));
    for (size_t i = 0; i < programs.size(); ++i) {
        ASSERT_TRUE(programs.at(i).WaitForBox()) << "the error box is up: " << programs.at(i).Err().toStdString();
        send(programs.at(i), kSignals.at(i));
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(nameOf(kSignals.at(i)));
        expectNormalEnd(programs.at(i).Finish(), home(QStringLiteral("broken-%1").arg(kSignals.at(i))), false, 1);
    }
}

// The closing backup fails after the signal: its box is not shown (nobody is
// there to answer it), its text goes to the error output, and the closing
// goes on. A second signal during the closing changes nothing.
TEST_F(SignalEnding, AFailingClosingBackupShowsNoBox)
{
    for (const int times : {1, 2}) {
        std::vector<TStartedProgram> windows;
        QStringList folders;
        for (const int signalNumber : kSignals) {
            folders << folderWithUnwritableBackup(QStringLiteral("backup-%1-%2").arg(signalNumber).arg(times));
            ASSERT_EQ(add(folders.last(), "SF1").exitCode, 0);
            windows.push_back(startWindow(folders.last()));
        }
        for (size_t i = 0; i < windows.size(); ++i) {
            for (int n = 0; n < times; ++n)
                send(windows.at(i), kSignals.at(i));
        }
        for (size_t i = 0; i < windows.size(); ++i) {
            SCOPED_TRACE(std::string(nameOf(kSignals.at(i))) + " x" + std::to_string(times));
            const Result ended = windows.at(i).Finish();
            expectNormalEnd(ended, folders.at(i));
            EXPECT_TRUE(ended.err.contains(QStringLiteral("数据备份失败：数据库备份失败！").toUtf8()))
                << ended.err.toStdString();
            EXPECT_EQ(ended.err.count(QStringLiteral("数据备份失败").toUtf8()), 1) << "one closing, one backup";
        }
    }
}

// The emergency exit stays for a main thread that never comes back (a test
// seam holds it at the start's reading of the settings).
TEST_F(SignalEnding, AMainThreadThatNeverReturnsEndsAfterAWhile)
{
    const QString folder = home("stuck");
    runner.Set("WXEXPRESS_TEST_HANG_MAIN_THREAD", "1");
    TStartedProgram program = startTakingSignals(folder);
    ASSERT_TRUE(program.WaitUntil([&] { return program.Err().contains("main-thread-hangs\n"); }))
        << "the program's main thread never came to its hang";
    send(program, SIGHUP);
    const Result ended = program.Finish();
    ASSERT_TRUE(ended.finished) << "a stuck program never ends";
    EXPECT_EQ(ended.exitCode, 128 + SIGHUP) << ended.err.toStdString();
    EXPECT_TRUE(ended.err.contains(kEmergencyLine)) << ended.err.toStdString();
}
