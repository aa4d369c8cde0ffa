#include "ProgramProcesses.h"
#include "data/DatabaseFile.h"
#include "data/FirebirdLockFolder.h"
#include "support/TempDatabase.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Robustness : public ProgramProcesses
{
};

// What a process killed inside the engine leaves behind: the mutex at the
// head of a lock file taken by a thread that no longer exists.
void leaveDeadHolder(const QString& file)
{
    // Only async-signal-safe calls in the child of this threaded process.
    const QByteArray path = QFile::encodeName(file);
    const pid_t child = ::fork();
    if (child == 0) {
        // The engine removes the file for a moment when its last user ends.
        int fd = -1;
        for (int i = 0; i < 100 && fd < 0; ++i) {
            fd = ::open(path.constData(), O_RDWR);
            if (fd < 0)
                ::usleep(20000);
        }
        if (fd < 0)
            ::_exit(100 + errno);
        void* map = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED)
            ::_exit(3);
        ::pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(static_cast<char*>(map) + 0x10));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// True when the process holds the file open with close-on-exec set.
bool databaseClosesOnExec(qint64 pid, const QString& file)
{
    const QString canonical = QFileInfo(file).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() != canonical)
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
        if (!info.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("flags:"))
                return (line.mid(6).trimmed().toUInt(nullptr, 8) & O_CLOEXEC) != 0;
        }
    }
    return false;
}

} // namespace

TEST_F(Robustness, DeadLockHolderNeitherBlocksStartsNorTheOpenWindow)
{
    const QString a = home("a");
    const QString b = home("b");
    ASSERT_EQ(add(a, "SF1").exitCode, 0);
    TStartedProgram window = startWindow(a);
    // The window marks its files a moment after its attach returns.
    EXPECT_TRUE(window.WaitUntil([&] { return databaseClosesOnExec(window.Pid(), QDir(a).filePath("mini005.fdb")); }))
        << "programs the window starts would inherit the database and keep it locked";
    const QString folder = lockFolderOf(a);
    ASSERT_TRUE(QFileInfo::exists(QDir(folder).filePath("fb12_trace"))) << folder.toStdString();
    leaveDeadHolder(QDir(folder).filePath("fb12_trace"));
    ASSERT_EQ(TFirebirdLockFolder::FindDeadHolders(folder).size(), 1);

    // Another program folder has a lock folder of its own.
    const Result other = add(b, "SF2");
    ASSERT_TRUE(other.finished);
    EXPECT_EQ(other.exitCode, 0) << other.err.toStdString();

    // The same database: the dead holder is cleared, the window's hold is
    // reported at once, naming it.
    const Result same = add(a, "SF3");
    ASSERT_TRUE(same.finished);
    EXPECT_EQ(same.exitCode, 75) << same.err.toStdString();
    EXPECT_TRUE(same.err.contains(QByteArray::number(window.Pid()))) << same.err.toStdString();
    EXPECT_EQ(same.err.count('\n'), 1);
    EXPECT_TRUE(TFirebirdLockFolder::FindDeadHolders(folder).isEmpty());

    // An export says how to export from the window instead.
    const Result exported = run({"export", "--out", dir.filePath("list.csv")}, a);
    EXPECT_EQ(exported.exitCode, 75);
    EXPECT_TRUE(exported.err.contains("Ctrl+E")) << exported.err.toStdString();

    // And the window still ends normally.
    window.Signal(SIGTERM);
    const Result ended = window.Finish();
    ASSERT_TRUE(ended.finished) << "the window hangs at exit";
    EXPECT_EQ(ended.exitCode, 0) << ended.err.toStdString();

    // Left in a folder nobody uses any more (every user was killed): the
    // next start begins afresh.
    startWindow(a).Kill();
    leaveDeadHolder(QDir(folder).filePath("fb12_trace"));
    ASSERT_EQ(TFirebirdLockFolder::FindDeadHolders(folder).size(), 1);
    const Result later = add(a, "SF4");
    ASSERT_TRUE(later.finished);
    EXPECT_EQ(later.exitCode, 0) << later.err.toStdString();
    EXPECT_TRUE(TFirebirdLockFolder::FindDeadHolders(folder).isEmpty());
}

TEST_F(Robustness, AnAttachThatNeverAnswersEndsWithTheBusyCode)
{
    const QString a = home("stuck");
    ASSERT_EQ(add(a, "SF1").exitCode, 0);
    TStartedProgram window = startWindow(a);
    const QString trace = QDir(lockFolderOf(a)).filePath("fb12_trace");
    ASSERT_TRUE(QFileInfo::exists(trace));

    // A live process holds the engine's mutex and never lets go.
    const QByteArray path = QFile::encodeName(trace);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(path.constData(), O_RDWR);
        void* map = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED)
            ::_exit(3);
        ::pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(static_cast<char*>(map) + 0x10));
        [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
        for (;;)
            ::pause();
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);

    runner.Set("WXEXPRESS_ENGINE_TIMEOUT_MS", "3000");
    const Result stuck = add(a, "SF2");
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ASSERT_TRUE(stuck.finished) << "an attach behind a held lock waits for ever";
    EXPECT_EQ(stuck.exitCode, 75) << stuck.err.toStdString();
    EXPECT_TRUE(stuck.err.contains(QByteArray::number(holder))) << "the holder is named: " << stuck.err.toStdString();

    // The holder died holding the lock: the window still ends normally.
    window.Signal(SIGTERM);
    const Result ended = window.Finish();
    ASSERT_TRUE(ended.finished) << "the window hangs at exit";
    EXPECT_EQ(ended.exitCode, 0) << ended.err.toStdString();
}

TEST_F(Robustness, CommandWaitsForABusyDatabaseThenSaysSo)
{
    const QString c = home("c");
    ASSERT_EQ(add(c, "SF1").exitCode, 0);
    {
        // Held by another process (this test, through a lock folder of its own).
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "holder");
        db.setDatabaseName(QDir(c).filePath("mini005.fdb"));
        db.setUserName("SYSDBA");
        db.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        // Or the programs started below would inherit the database file.
        TDatabaseFile::CloseDescriptorsOnExec();

        const Result busy = add(c, "SF2", {"--wait", "0.5"});
        EXPECT_EQ(busy.exitCode, 75) << busy.err.toStdString();
        EXPECT_EQ(busy.err.count('\n'), 1) << busy.err.toStdString();
        EXPECT_LT(busy.err.size(), 400) << "one short line, not the engine's text";

        const Result badWait = add(c, "SF2", {"--wait", "soon"});
        EXPECT_EQ(badWait.exitCode, 2) << badWait.err.toStdString();

        // A signal ends a waiting command normally.
        TStartedProgram waiting = start({"add", "--company", "1", "--waybill", "SF3", "--wait", "60"}, c);
        ASSERT_TRUE(waiting.WaitUntil([&] { return worksOnDatabase(waiting, c); })) << waiting.Err().toStdString();
        waiting.Signal(SIGTERM);
        const Result stopped = waiting.Finish();
        ASSERT_TRUE(stopped.finished);
        EXPECT_FALSE(stopped.crashed);
        EXPECT_EQ(stopped.exitCode, 128 + SIGTERM);
        EXPECT_TRUE(stopped.out.isEmpty());

        // Released while a command waits: the command goes on.
        TStartedProgram patient = start({"add", "--company", "1", "--waybill", "SF4", "--wait", "60"}, c);
        ASSERT_TRUE(patient.WaitUntil([&] { return worksOnDatabase(patient, c); })) << patient.Err().toStdString();
        db.close();
        const Result done = patient.Finish();
        EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
        EXPECT_EQ(done.out, "2\n");
    }
    QSqlDatabase::removeDatabase("holder");
}

TEST_F(Robustness, WindowEndsOnSignalsAtEveryMoment)
{
    // During a start-up error box: a database file that is not one.
    TStartedProgram boxed = start({}, folderWithBrokenDatabase("broken"));
    ASSERT_TRUE(boxed.WaitForBox()) << "the error box is up: " << boxed.Err().toStdString();
    boxed.Signal(SIGTERM);
    const Result boxEnded = boxed.Finish();
    ASSERT_TRUE(boxEnded.finished) << "a signal during a start-up box is ignored";
    EXPECT_EQ(boxEnded.exitCode, 1) << "the start failed, whoever closed its box";

    // With an options file that cannot be written.
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        const QString folder = home(QStringLiteral("dir-options-%1").arg(signalNumber));
        ASSERT_TRUE(QDir().mkpath(QDir(folder).filePath("Options.ini")));
        ASSERT_EQ(add(folder, "SF1").exitCode, 0);
        TStartedProgram window = startWindow(folder);
        window.Signal(signalNumber);
        const Result ended = window.Finish();
        ASSERT_TRUE(ended.finished) << "signal " << signalNumber;
        EXPECT_EQ(ended.exitCode, 0) << "signal " << signalNumber;
    }
}

// A start while the window closes waits for that process to end, then opens
// the window itself: waking the closing window brought it back for a moment
// and then both were gone. The closing is held by its backup: the user closed
// the window (Alt+F4 on an X server of the test's own), and a backup disk that
// is not plugged in stops the closing with a box that waits for the user,
// until the system ends the program (SIGTERM, as at a logout).
TEST_F(Robustness, AStartWhileTheWindowClosesWaitsForItThenOpens)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    const TXvfbServer x("1280x800x24", true);
    if (!x.IsReady() || !x.HasWindowManager())
        GTEST_SKIP() << "Xvfb or its window manager could not start";
    runner.Set("DISPLAY", x.Display());
    runner.Set("QT_QPA_PLATFORM", "xcb");
    const auto xdo = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(runner.Environment());
        p.start("xdotool", args);
        p.waitForFinished(180000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    const QString folder = home("closing");
    const QString userHome = home("user"); // the forced backup disk
    const QString unplugged = dir.filePath("unplugged");
    runner.Set("HOME", userHome);
    // The wake-up socket and its notes go to a runtime folder of the user's
    // own only.
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile options(QDir(folder).filePath("Options.ini"));
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    options.write(
        QStringLiteral("[DatabaseBackup]\nExitingBackupUsed=1\nExitingBackupDisk1=%1\n").arg(unplugged).toUtf8());
    options.close();
    ASSERT_EQ(add(folder, "SF1234567890123").exitCode, 0);
    // The database is held during the start-up already; a signal then ends
    // the start-up, not a window: the window is ready first.
    TStartedProgram first = startWindow(folder);
    const auto windowAnswers = [this] {
        const QStringList sockets = wakeUpSockets();
        return !sockets.isEmpty() && answersWakeUp(sockets.first());
    };
    ASSERT_TRUE(windowAnswers()) << "the first window answers a wake-up";
    const QString firstWindow = xdo({"search", "--onlyvisible", "--name", "Quorvel"}).section('\n', 0, 0);
    ASSERT_FALSE(firstWindow.isEmpty());
    xdo({"windowactivate", "--sync", firstWindow});
    xdo({"key", "alt+F4"});

    // The closing window says so beside its wake-up socket.
    const auto closingNoted = [this] {
        return !QDir(runtime).entryList({QStringLiteral("*.closing")}, QDir::Files).isEmpty();
    };
    ASSERT_TRUE(first.WaitUntil(closingNoted))
        << "the closing window never said so: " << QDir(runtime).entryList().join(' ').toStdString()
        << " first: " << first.IsRunning() << " " << first.Err().toStdString();

    TStartedProgram second = start({}, folder);
    const QByteArray notice = QStringLiteral("上次打开的窗口正在关闭（正在备份数据库），请稍候...").toUtf8();
    ASSERT_TRUE(second.WaitFor(TStartedProgram::Channel::Err, notice))
        << second.Err().toStdString() << " first: " << first.IsRunning() << " second: " << second.IsRunning();
    EXPECT_TRUE(first.IsRunning()) << "the first is still closing, its box up";

    // The box goes, the closing ends; the second opens with the database.
    first.Signal(SIGTERM);
    const Result firstEnded = first.Finish();
    ASSERT_TRUE(firstEnded.finished) << "the box the closing showed stayed up";
    EXPECT_EQ(firstEnded.exitCode, 0) << firstEnded.err.toStdString();
    EXPECT_TRUE(second.WaitForReady()) << "the second window never came up: " << second.Err().toStdString();
    EXPECT_EQ(add(folder, "SF-PROBE", {"--wait", "0"}).exitCode, 75) << "the second window holds its database";
    EXPECT_TRUE(windowAnswers()) << "the second window answers a wake-up";
    EXPECT_TRUE(second.IsRunning());

    // Its own closing backup finds the disk plugged in now.
    ASSERT_TRUE(QDir().mkpath(unplugged));
    second.Signal(SIGTERM);
    const Result secondEnded = second.Finish();
    ASSERT_TRUE(secondEnded.finished);
    EXPECT_EQ(secondEnded.exitCode, 0) << secondEnded.err.toStdString();
    EXPECT_TRUE(run({"list", "--period", "all"}, folder).out.contains("SF1234567890123")) << "the first's sending";
    QStringList backups;
    for (QDirIterator it(userHome, {QStringLiteral("*.bak")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        backups << it.next();
    EXPECT_GE(backups.size(), 2) << "both closing backups: " << backups.join(' ').toStdString();
}

TEST_F(Robustness, KilledFirstStartsNeverLeaveABrokenDatabase)
{
    for (int i = 0; i < 8; ++i) {
        const QString folder = home(QStringLiteral("first-%1").arg(i));
        // Killed at moments spread over its start, not after a state.
        TStartedProgram first = start({"add", "--company", "1", "--waybill", "SF1"}, folder);
        QThread::msleep(static_cast<unsigned long>(30 + 60 * i));
        first.Kill();

        const Result next = add(folder, "SF2");
        ASSERT_EQ(next.exitCode, 0) << "after a kill at " << 30 + 60 * i << " ms: " << next.err.toStdString();
        const Result list = run({"list", "--period", "all"}, folder);
        EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
        EXPECT_TRUE(list.out.contains("SF2"));
        const QStringList leftovers = QDir(folder).entryList({"mini005.fdb.*"}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(' ').toStdString();
    }
}

TEST_F(Robustness, DataLivesInTheUserDataFolderUnlessPortable)
{
    const QString bin = home("bin");
    const QString program = QDir(bin).filePath("wxexpress");
    ASSERT_TRUE(QFile::copy(WXEXPRESS_BINARY, program));
    TProgramRunner copy = runner;
    copy.SetProgram(program);
    copy.Set("XDG_DATA_HOME", dir.filePath("data"));
    copy.Set("HOME", dir.filePath("home"));

    const auto addWith = [&](const QString& waybill) {
        return copy.Run({"add", "--company", "1", "--waybill", waybill}).exitCode;
    };
    ASSERT_EQ(addWith("SF1"), 0);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("data/wxexpress/mini005.fdb")));
    EXPECT_FALSE(QFileInfo::exists(QDir(bin).filePath("mini005.fdb")));

    QFile marker(QDir(bin).filePath("portable"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    ASSERT_EQ(addWith("SF2"), 0);
    EXPECT_TRUE(QFileInfo::exists(QDir(bin).filePath("mini005.fdb")));
}
