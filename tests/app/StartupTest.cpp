#include "app/AppStartupCode.h"
#include "app/CommonUtils.h"
#include "app/FlashUpdateForCommon.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

TEST(CommonUtils, MutexCode)
{
    struct Case
    {
        const char* text;
        const char* code;
    };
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
    EXPECT_EQ(TAppStartupCode::MakeMutexName("/home/user/WxExpress", "005_WxExpress"),
              "MiniApps_1803263_005_WxExpress");
}

TEST(FlashUpdateForCommon, UpdaterCopyPathAndMasterName)
{
    EXPECT_TRUE(TxFlashUpdateForCommon::IsUpdaterPath("/opt/wx/_TempUpdate/_Main"));
    EXPECT_TRUE(TxFlashUpdateForCommon::IsUpdaterPath("/opt/wx/_tempupdate/_MAIN"));
    EXPECT_FALSE(TxFlashUpdateForCommon::IsUpdaterPath("/opt/wx/_TempUpdate/_Main2"));
    EXPECT_FALSE(TxFlashUpdateForCommon::IsUpdaterPath("/opt/wx/wxexpress"));
    EXPECT_FALSE(TxFlashUpdateForCommon::IsUpdaterPath("/opt/wx_TempUpdate/_Main"));

    EXPECT_EQ(TxFlashUpdateForCommon::MasterExeNameFromArgument("MasterExeName=wxexpress"), "wxexpress");
    EXPECT_EQ(TxFlashUpdateForCommon::MasterExeNameFromArgument("/x masterexename=a=b"), "a=b");
    EXPECT_EQ(TxFlashUpdateForCommon::MasterExeNameFromArgument("MasterExeName="), "");
    EXPECT_EQ(TxFlashUpdateForCommon::MasterExeNameFromArgument("wxexpress"), "");
}

TEST(AppStartupCode, MissingClientMessageNamesWhatIsMissing)
{
    const QString text = TAppStartupCode::MissingClientMessage({"libfbclient.so.2"});
    const QStringList lines = text.split("\r\n");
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
    QTemporaryDir a, b;
    auto first = TAppStartupCode::AcquireSingleInstance(a.path(), "005_WxExpress");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TAppStartupCode::AcquireSingleInstance(a.path(), "005_WxExpress"), nullptr);
    EXPECT_EQ(TAppStartupCode::AcquireSingleInstance(a.path().toUpper() + "  ", "005_WxExpress"), nullptr)
        << "letter case and blanks do not make another folder";
    EXPECT_NE(TAppStartupCode::AcquireSingleInstance(b.path(), "005_WxExpress"), nullptr);
    first.reset();
    EXPECT_NE(TAppStartupCode::AcquireSingleInstance(a.path(), "005_WxExpress"), nullptr) << "released with its owner";
}

namespace {

QString lockFileOf(const QString& folder)
{
    return QDir(QDir::tempPath()).filePath(TAppStartupCode::MakeMutexName(folder, "005_WxExpress") + ".lock");
}

bool waitFor(const std::function<bool()>& condition, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

struct RunningProgram
{
    QProcess process;
    QTemporaryDir runtimeDir;
    explicit RunningProgram(const QString& home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtimeDir.path());
        process.setProcessEnvironment(env);
        process.start(WXEXPRESS_BINARY, {"--home", home});
        process.waitForStarted();
    }
    ~RunningProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

} // namespace

TEST(AppStartupCode, SecondStartFromTheSameFolderEndsSilently)
{
    QTemporaryDir homeA, homeB;
    RunningProgram first(homeA.path());
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(lockFileOf(homeA.path())); }));

    RunningProgram second(homeA.path());
    ASSERT_TRUE(second.process.waitForFinished(20000))
        << "the second start must end by itself; first instance state " << int(first.process.state())
        << ", its output: " << first.process.readAllStandardError().toStdString();
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_TRUE(second.process.readAllStandardOutput().isEmpty());
    EXPECT_EQ(second.process.readAllStandardError().trimmed(), "");
    EXPECT_EQ(first.process.state(), QProcess::Running) << "the first instance is not disturbed";

    RunningProgram other(homeB.path());
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(lockFileOf(homeB.path())); }));
    EXPECT_EQ(other.process.state(), QProcess::Running) << "another folder runs side by side";
}

TEST(AppStartupCode, TerminationRequestClosesTheWindowNormally)
{
    QTemporaryDir home;
    RunningProgram program(home.path());
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(QDir(home.path()).filePath("mini005.fdb")); }));
    // The request is repeated: one that comes while the window is still being
    // made is not seen by it.
    QThread::msleep(1500);
    for (int i = 0; i < 20 && program.process.state() != QProcess::NotRunning; ++i) {
        program.process.terminate();
        program.process.waitForFinished(1000);
    }
    ASSERT_EQ(program.process.state(), QProcess::NotRunning) << "the program ends on SIGTERM";
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    QFile options(QDir(home.path()).filePath("Options.ini"));
    ASSERT_TRUE(options.open(QIODevice::ReadOnly)) << "the options were written as at a normal close";
    EXPECT_TRUE(options.readAll().contains("LaunchCount=1"));
}
