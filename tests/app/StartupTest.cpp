/*
 * Checks how the program starts, from two sides. Some tests call the start-up functions inside the
 * test process and look at names, paths and lock files; others start the real program through
 * RunningProgram and judge it by its lock file, exit code and output. The two sides meet in the
 * lock name: the tests compute it from the folder with the same function that the start-up code
 * offers, so they know which file to wait for. A lock lasts as long as the object that
 * AcquireSingleInstance returned. Environment variables decide where the lock lies, so tests that
 * change them put them back.
 */
#include "shell/AppStartupCode.h"
#include "shell/InstanceWakeUp.h"
#include "core/CommonUtils.h"
#include "core/FlashUpdateForCommon.h"
#include "platform/Platform.h"
#include "support/FileBytes.h"
#include "support/ProgramRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

TEST(CommonUtils, MutexCode)
{
    struct Case
    {
        const char* text;
        const char* code;
    };
    // Rows three and four give the same number, which fixes two rules: letter case and blanks
    // around the path do not count. The empty text has a code of its own, 34223, and not zero.
    const Case cases[] = {
        {"", "34223"},
        {"a", "110505"},
        {"/home/user/WxExpress", "1803263"},
        {"  /HOME/User/wxexpress ", "1803263"},
        {"D:\\快递\\寄件", "82028936"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TCommonUtils::MakeMutexCode(QString::fromUtf8(c.text)), QString::fromLatin1(c.code));
    }
    EXPECT_EQ(TCommonUtils::MakeMutexCode(QString(200, 'x')), "37033523") << "the modulus keeps long texts in range";
    // The number in the middle is the code of the folder, the same 1803263 as in the table, and
    // the application name follows it unchanged.
    EXPECT_EQ(TAppStartupCode::MakeMutexName("/home/user/WxExpress", "005_WxExpress"),
              "MiniApps_1803263_005_WxExpress");
}

TEST(FlashUpdateForCommon, UpdaterCopyPathAndMasterName)
{
    // The last two parts of the path must match as whole names, in any letter case. "_Main2" fails
    // because of its extra character, and "wx_TempUpdate" because the folder name only ends with
    // the wanted text.
    EXPECT_TRUE(TxFlashUpdateForCommon::IsUpdaterPath("/opt/wx/_TempUpdate/_Main"));
    EXPECT_TRUE(TxFlashUpdateForCommon::IsUpdaterPath("/opt/wx/_tempupdate/_MAIN"));
    EXPECT_FALSE(TxFlashUpdateForCommon::IsUpdaterPath("/opt/wx/_TempUpdate/_Main2"));
    EXPECT_FALSE(TxFlashUpdateForCommon::IsUpdaterPath("/opt/wx/wxexpress"));
    EXPECT_FALSE(TxFlashUpdateForCommon::IsUpdaterPath("/opt/wx_TempUpdate/_Main"));

    EXPECT_EQ(TxFlashUpdateForCommon::MasterExeNameFromArgument("MasterExeName=wxexpress"), "wxexpress");
    // The key is found in any letter case and behind other text. The value is all that follows the
    // key's own equals sign, so a second one stays in it: "a=b".
    EXPECT_EQ(TxFlashUpdateForCommon::MasterExeNameFromArgument("/x masterexename=a=b"), "a=b");
    EXPECT_EQ(TxFlashUpdateForCommon::MasterExeNameFromArgument("MasterExeName="), "");
    EXPECT_EQ(TxFlashUpdateForCommon::MasterExeNameFromArgument("wxexpress"), "");
}

TEST(AppStartupCode, MissingClientMessageNamesWhatIsMissing)
{
    const QString text = TAppStartupCode::MissingClientMessage({"libfbclient.so.2"});
    const QStringList lines = text.split("\r\n");
    // Stops the test here if the text is too short, because the reads below go up to index 4 and
    // QStringList must not be read past its end.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.at(0), QStringLiteral("Quorvel软件文件夹中缺少dll组件，Quorvel软件无法工作！"));
    EXPECT_EQ(lines.at(1), "");
    EXPECT_EQ(lines.at(2), QStringLiteral("1、复制移动Quorvel软件必须是整个文件夹，不能只复制一个Quorvel软件图标"));
    EXPECT_TRUE(lines.at(4).startsWith(QStringLiteral("2、重新下载安装Quorvel软件，Quorvel官网 ")));
    EXPECT_FALSE(lines.at(4).contains("https://")) << "the host name only";
    EXPECT_TRUE(text.contains("libfbclient.so.2"));
}

TEST(AppStartupCode, OneLockPerProgramFolder)
{
    QTemporaryDir root;
    const QDir dir(root.path());
    // "Wx" and "wx" need a file system that tells letter case apart; elsewhere the second mkdir
    // fails and the test stops here. "ab" and "ba" have the same letters, for the check of their
    // order further down.
    for (const char* name : {"Wx", "wx", "ab", "ba"})
        ASSERT_TRUE(dir.mkdir(name));
    ASSERT_TRUE(QFile::link(dir.filePath("Wx"), dir.filePath("link")));
    // The result owns the lock. Where a check below does not store it, the lock is gone again at
    // the end of that statement and cannot disturb the next one.
    const auto acquire = [&](const QString& folder) {
        return TAppStartupCode::AcquireSingleInstance(folder, "005_WxExpress");
    };

    // Kept in a variable so that the folder stays locked while the same folder is tried again
    // under its other spellings.
    auto first = acquire(dir.filePath("Wx"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(acquire(dir.filePath("Wx")), nullptr);
    EXPECT_EQ(acquire(dir.filePath("link")), nullptr) << "a symbolic link to the folder is the folder";
    // The path takes a detour through "ab" and ends in a slash, yet it leads to the locked folder
    // and so must be refused.
    EXPECT_EQ(acquire(dir.filePath("ab/../Wx/")), nullptr);
    EXPECT_NE(acquire(dir.filePath("wx")), nullptr) << "a folder whose name differs in letter case is another one";
    // Stored as well, because "ba" proves something only while "ab" is still locked.
    auto ab = acquire(dir.filePath("ab"));
    ASSERT_NE(ab, nullptr);
    EXPECT_NE(acquire(dir.filePath("ba")), nullptr) << "the same letters in another order name another folder";
    // Ends the first lock, so the next line can succeed through the link that was refused above.
    first.reset();
    EXPECT_NE(acquire(dir.filePath("link")), nullptr) << "released with its owner";

    EXPECT_EQ(TAppStartupCode::CanonicalProgramFolder(dir.filePath("link")),
              QFileInfo(dir.filePath("Wx")).canonicalFilePath());
}

namespace {

// Sets an environment variable while it exists; the previous value returns.
class ScopedEnv
{
public:
    // Whether the variable existed is noted before anything changes. Only the pointer to the name
    // is kept, so the name must outlive the object; the string literals used here do.
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        // A null value removes the variable, while an empty one that is not null sets it to an
        // empty text. QByteArray() therefore stands for "not set".
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // A variable that did not exist is removed again and not left behind as an empty one,
        // since code that reads it may treat the two differently.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Keeps just the rights of the group and of others. An empty result means that nobody but the
// owner can read, write or enter the path.
QFile::Permissions othersRights(const QString& path)
{
    return QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::WriteOther | QFile::ExeOther);
}

} // namespace

TEST(AppStartupCode, LockLivesInAFolderOfTheUsersOwn)
{
    QTemporaryDir runtime, fakeTemp, cache, home;
    // Computed once, because the same file name is expected in each of the three places the lock
    // moves through: the runtime folder, the user's folder in the temporary folder, and the cache
    // folder.
    const QString lockName = TAppStartupCode::MakeInstanceLockName(home.path(), "005_WxExpress") + ".lock";
    // Declared after the temporary folders, so the variables get their old values back before the
    // folders they point to are deleted.
    const ScopedEnv tmp("TMPDIR", QFile::encodeName(fakeTemp.path()));
    const ScopedEnv cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    {
        const ScopedEnv run("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        EXPECT_EQ(wx::platform::userRuntimeFolder(), runtime.path());
        auto lock = TAppStartupCode::AcquireSingleInstance(home.path(), "005_WxExpress");
        ASSERT_NE(lock, nullptr);
        EXPECT_TRUE(QFileInfo::exists(QDir(runtime.path()).filePath(lockName)));
        EXPECT_TRUE(QDir(fakeTemp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
            << "nothing in the shared temporary folder";
    }

    // Without a runtime folder: a folder of the user's own in the temporary
    // folder, only for the user.
    const ScopedEnv noRun("XDG_RUNTIME_DIR", QByteArray());
    // The effective user ID in the name keeps the folders of several users apart in one temporary
    // folder.
    const QString own = QDir(fakeTemp.path()).filePath(QStringLiteral("wxexpress-%1").arg(::geteuid()));
    EXPECT_EQ(wx::platform::userRuntimeFolder(), own);
    EXPECT_EQ(othersRights(own), QFile::Permissions());
    {
        auto lock = TAppStartupCode::AcquireSingleInstance(home.path(), "005_WxExpress");
        ASSERT_NE(lock, nullptr);
        EXPECT_TRUE(QFileInfo::exists(QDir(own).filePath(lockName)));
    }
    // A folder of the user's that others may write into is narrowed first.
    ASSERT_TRUE(QFile::setPermissions(own, QFile::Permissions(0x7777)));
    EXPECT_EQ(wx::platform::userRuntimeFolder(), own);
    EXPECT_EQ(othersRights(own), QFile::Permissions());

    // That name made first by someone else, as a link or a file, is not used:
    // the lock goes to the user's cache folder and the program still starts.
    QTemporaryDir elsewhere;
    // The name has to be free before the link can take its place.
    ASSERT_TRUE(QDir(own).removeRecursively());
    // The link leads to a real folder that this user may write into. Code that only followed the
    // link would accept it, which is why the test looks at the link's target afterwards and
    // expects it to be empty.
    ASSERT_TRUE(QFile::link(elsewhere.path(), own));
    const QString fallback = wx::platform::userRuntimeFolder();
    // Only the parent is fixed here: the folder must lie somewhere under XDG_CACHE_HOME. The exact
    // path is taken from the call and used for the checks below.
    EXPECT_TRUE(fallback.startsWith(cache.path())) << fallback.toStdString();
    {
        auto lock = TAppStartupCode::AcquireSingleInstance(home.path(), "005_WxExpress");
        ASSERT_NE(lock, nullptr);
        EXPECT_TRUE(QFileInfo::exists(QDir(fallback).filePath(lockName)));
        EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
    // Removes the link itself, not the folder it leads to, so that a plain file can take the name
    // next.
    ASSERT_TRUE(QFile::remove(own));
    writeBytes(own, "x");
    EXPECT_EQ(wx::platform::userRuntimeFolder(), fallback);
}

namespace {

// The lock of a program folder in the given runtime folder.
QString lockFileOf(const QString& folder, const QString& runtime)
{
    return QDir(runtime).filePath(TAppStartupCode::MakeInstanceLockName(folder, "005_WxExpress") + ".lock");
}

// The limit is for a program that hangs.
bool waitFor(const std::function<bool()>& condition, int ms = 180000)
{
    // The condition is tested before the clock, so one that already holds returns at once, without
    // a sleep. Between tests the thread sleeps 50 ms and runs no event loop; a condition that
    // depends on Qt events must process them itself. The default limit is 180000 ms, three
    // minutes.
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The program on a folder, with a runtime folder (where its single-instance
// lock lies) that programs of one test may share, and an engine lock folder
// of its own.
struct RunningProgram
{
    // The order of the members matters. They are built from top to bottom, and the process needs
    // both folders and the runtime path when it starts; they are destroyed from bottom to top, so
    // the process object goes before its folders.
    QTemporaryDir runtimeDir;
    QTemporaryDir engineLockDir;
    QString runtime;
    TStartedProgram process;
    explicit RunningProgram(const QString& home, const QString& sharedRuntime = {})
        : runtime(sharedRuntime.isEmpty() ? runtimeDir.path() : sharedRuntime),
          process(start(home, runtime, engineLockDir.path()))
    {
    }

private:
    static TStartedProgram start(const QString& home, const QString& runtime, const QString& engineLock)
    {
        // The settings have to be made before Start. The offscreen platform lets the program open
        // windows without a display, and the two folders keep its lock files away from those of
        // other programs on the machine.
        TProgramRunner runner;
        runner.Set("QT_QPA_PLATFORM", "offscreen");
        runner.Set("XDG_RUNTIME_DIR", runtime);
        runner.Set("FIREBIRD_LOCK", engineLock);
        return runner.Start({"--home", home});
    }
};

} // namespace

TEST(AppStartupCode, SecondStartFromTheSameFolderEndsSilently)
{
    QTemporaryDir homeA, homeB, runtime;
    RunningProgram first(homeA.path(), runtime.path());
    // The lock file shows that the first program has got as far as taking the lock. Without this
    // wait the second start could win the race, and the two would swap roles.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(lockFileOf(homeA.path(), runtime.path())); }));

    RunningProgram second(homeA.path(), runtime.path());
    const TProgramResult ended = second.process.Finish();
    ASSERT_TRUE(ended.finished) << "the second start must end by itself; first instance running "
                                << first.process.IsRunning() << ", its output: " << first.process.Err().toStdString();
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_TRUE(ended.out.isEmpty());
    EXPECT_EQ(ended.err.trimmed(), "");
    EXPECT_TRUE(first.process.IsRunning()) << "the first instance is not disturbed";

    // The runtime folder is shared but the home folder is not, so the lock name differs and both
    // programs can run.
    RunningProgram other(homeB.path(), runtime.path());
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(lockFileOf(homeB.path(), runtime.path())); }));
    EXPECT_TRUE(other.process.IsRunning()) << "another folder runs side by side";
}

TEST(AppStartupCode, FolderIsKnownByItsCanonicalPath)
{
    QTemporaryDir root, runtime;
    const QDir dir(root.path());
    ASSERT_TRUE(dir.mkdir("WxExpress"));
    ASSERT_TRUE(dir.mkdir("wxexpress"));
    ASSERT_TRUE(QFile::link(dir.filePath("WxExpress"), dir.filePath("link")));

    RunningProgram upper(dir.filePath("WxExpress"), runtime.path());
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(lockFileOf(dir.filePath("WxExpress"), runtime.path())); }));
    // Started while the first one runs in the same runtime folder. If the two spellings led to one
    // lock name, this program would end at once.
    RunningProgram lower(dir.filePath("wxexpress"), runtime.path());
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(lockFileOf(dir.filePath("wxexpress"), runtime.path())); }))
        << "a folder whose name differs only in letter case starts too; its output: "
        << lower.process.Err().toStdString();
    EXPECT_TRUE(lower.process.IsRunning());

    // The link names the folder of the first program, so this start has to end like a second start
    // from the same folder.
    RunningProgram viaLink(dir.filePath("link"), runtime.path());
    const TProgramResult ended = viaLink.process.Finish();
    ASSERT_TRUE(ended.finished) << "a link to a running folder is that folder";
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_TRUE(upper.process.IsRunning());
    EXPECT_TRUE(lower.process.IsRunning());
}

TEST(AppStartupCode, TerminationRequestClosesTheWindowNormally)
{
    QTemporaryDir home;
    RunningProgram program(home.path());
    // Once the window is ready: a request during the start-up stops the start
    // instead, and a window that never showed writes no options.
    ASSERT_TRUE(program.process.WaitForReady()) << "the window never came up: " << program.process.Err().toStdString();
    program.process.Signal(SIGTERM);
    const TProgramResult ended = program.process.Finish();
    ASSERT_TRUE(ended.finished) << "the program ends on SIGTERM";
    EXPECT_FALSE(ended.crashed);
    // The file lies in the home folder, which was empty at the start, so the count of launches
    // must be exactly 1.
    QFile options(QDir(home.path()).filePath("Options.ini"));
    ASSERT_TRUE(options.open(QIODevice::ReadOnly)) << "the options were written as at a normal close";
    EXPECT_TRUE(options.readAll().contains("LaunchCount=1"));
}

TEST(AppStartupCode, SecondStartBringsTheRunningWindowToTheFront)
{
    QTemporaryDir home, runtime;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    // The lock taken in this process and the one the started program looks for must lie in the
    // same folder, so the variable is changed here too.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    {
        // This process plays the running window of the folder.
        auto lock = TAppStartupCode::AcquireSingleInstance(home.path(), "005_WxExpress");
        ASSERT_TRUE(lock);
        TInstanceWakeUp wakeUp;
        // Listens under the lock's own name. The started program derives the same name from the
        // same folder, and that is how its request gets here.
        ASSERT_TRUE(wakeUp.Listen(TAppStartupCode::MakeInstanceLockName(home.path(), "005_WxExpress")));
        int asked = 0;
        QObject::connect(&wakeUp, &TInstanceWakeUp::ShowRequested, [&] { ++asked; });

        RunningProgram second(home.path(), runtime.path());
        EXPECT_TRUE(waitFor([&] {
            // The test runs no event loop of its own, so the request reaches the signal only when
            // events are processed here.
            QCoreApplication::processEvents();
            return asked > 0;
        })) << "the second start did not ask";
        const TProgramResult ended = second.process.Finish();
        ASSERT_TRUE(ended.finished);
        EXPECT_EQ(ended.exitCode, 0);
        // One start must make one request; a repeated one would raise the window again.
        EXPECT_EQ(asked, 1);
    }
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}
