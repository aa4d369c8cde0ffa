// The updater copy's window: it waits for the old program to end, replaces
// the files and starts the new program the way the old one was started.
#include "shell/DlgReplaceMaster.h"
#include "platform/Platform.h"
#include "update/UpdateFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "BoxAnswerer.h"
#include "support/FileBytes.h"

namespace {

class ReplaceMaster : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(update());
        writeBytes(prog() + QStringLiteral("wxexpress"), "old program");
        QFile::setPermissions(prog() + QStringLiteral("wxexpress"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeBytes(prog() + QStringLiteral("data.txt"), "old data");
        // The new program notes the arguments it was started with.
        newProgram = "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + QFile::encodeName(noted()) +
                     ".part'\nmv '" + QFile::encodeName(noted()) + ".part' '" + QFile::encodeName(noted()) + "'\n";
        writeBytes(update() + QStringLiteral("_Main"), newProgram);
        writeBytes(update() + QStringLiteral("_data.txt_"), "new data");
    }

    QString prog() const { return dir.path() + QStringLiteral("/prog/"); }
    QString update() const { return prog() + QStringLiteral("_TempUpdate/"); }
    QString noted() const { return dir.path() + QStringLiteral("/started.txt"); }

    QTemporaryDir dir;
    QByteArray newProgram;
};

TEST_F(ReplaceMaster, ArgumentsNameTheMasterItsProcessAndThePrograms)
{
    const QStringList args{QStringLiteral("masterexename=wxexpress"), QStringLiteral("MasterPid=42"),
                           QStringLiteral("--home"), QStringLiteral("/data/快递")};
    EXPECT_EQ(TxFlashUpdateForMain::GetMasterFileName(args), QStringLiteral("wxexpress"));
    EXPECT_EQ(TxFlashUpdateForMain::GetMasterPid(args), 42);
    EXPECT_EQ(TxFlashUpdateForMain::GetProgramArguments(args),
              (QStringList{QStringLiteral("--home"), QStringLiteral("/data/快递")}));
    const QStringList handStarted{QStringLiteral("MasterExeName=wxexpress")};
    EXPECT_EQ(TxFlashUpdateForMain::GetMasterPid(handStarted), 0);
    EXPECT_TRUE(TxFlashUpdateForMain::GetProgramArguments(handStarted).isEmpty());
    EXPECT_EQ(TxFlashUpdateForMain::GetMasterFileName({}), QString());
    for (const char* outside : {"MasterExeName=../wxexpress", "MasterExeName=/usr/bin/wxexpress",
                                "MasterExeName=sub\\wxexpress", "MasterExeName=.."})
        EXPECT_EQ(TxFlashUpdateForMain::GetMasterFileName({QString::fromUtf8(outside)}), QString()) << outside;
}

TEST_F(ReplaceMaster, WaitsForTheOldProgramToEndThenReplacesAndStartsTheNewOne)
{
    // The old program: a process that ends when the test lets it.
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    const pid_t old = ::fork();
    ASSERT_GE(old, 0);
    if (old == 0) {
        char c;
        ::close(release[1]);
        (void)::read(release[0], &c, 1);
        ::_exit(0);
    }
    ::close(release[0]);

    TDlgReplaceMaster dialog({QStringLiteral("MasterExeName=wxexpress"), QStringLiteral("MasterPid=%1").arg(old),
                              QStringLiteral("--home"), QStringLiteral("/data/快递")},
                             update());
    ASSERT_EQ(dialog.FileList().Items.size(), 2);
    QSignalSpy finished(&dialog, &TDlgReplaceMaster::Finished);
    TBoxAnswerer boxes;
    dialog.show();
    // While the old program runs nothing is touched.
    QTest::qWait(600);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(fileBytes(prog() + QStringLiteral("wxexpress")), QByteArray("old program"));

    ::close(release[1]);
    ASSERT_TRUE(finished.wait(60000));
    ::waitpid(old, nullptr, 0);
    EXPECT_EQ(boxes.Boxes, QStringList{QStringLiteral("|恭喜，升级成功！按确定后打开新软件。")});
    EXPECT_EQ(fileBytes(prog() + QStringLiteral("wxexpress")), newProgram);
    EXPECT_TRUE(QFileInfo(prog() + QStringLiteral("wxexpress")).isExecutable());
    EXPECT_EQ(fileBytes(prog() + QStringLiteral("data.txt")), QByteArray("new data"));
    EXPECT_FALSE(QFileInfo::exists(prog() + QStringLiteral("wxexpress_bak")));
    EXPECT_FALSE(QFileInfo::exists(update() + QStringLiteral("_data.txt_")));

    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(noted()) && waited.elapsed() < 60000)
        QTest::qWait(20);
    EXPECT_EQ(QString::fromUtf8(fileBytes(noted())), QStringLiteral("--home\n/data/快递\n"));
}

TEST_F(ReplaceMaster, AnIncompleteUpdateFolderReplacesNothing)
{
    QFile::remove(update() + QStringLiteral("_Main"));
    TDlgReplaceMaster dialog({QStringLiteral("MasterExeName=wxexpress"), QStringLiteral("MasterPid=999999999")},
                             update());
    TBoxAnswerer boxes;
    EXPECT_FALSE(dialog.DoUpdate());
    EXPECT_EQ(boxes.Boxes, QStringList{QStringLiteral("|升级失败！升级包不完整。缺少文件_Main")});
    EXPECT_EQ(fileBytes(prog() + QStringLiteral("wxexpress")), QByteArray("old program"));
    EXPECT_EQ(fileBytes(prog() + QStringLiteral("data.txt")), QByteArray("old data"));
}

// The old program held the update folder until its end; a parent that has
// not reaped it yet does not keep the updater out.
TEST_F(ReplaceMaster, AnOldProgramNotYetReapedLeavesTheUpdateFolderToTheUpdater)
{
    int held[2];
    ASSERT_EQ(::pipe(held), 0);
    const pid_t old = ::fork();
    ASSERT_GE(old, 0);
    if (old == 0) {
        TUpdateFolder folder(update());
        const char c = folder.TryLock() ? 'y' : 'n';
        (void)::write(held[1], &c, 1);
        // Ends holding it, as a killed program does.
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(held[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    // A zombie until waitpid.
    while (!wx::platform::processHasEnded(old))
        ::usleep(1000);

    TDlgReplaceMaster dialog({QStringLiteral("MasterExeName=wxexpress"), QStringLiteral("MasterPid=%1").arg(old)},
                             update());
    TBoxAnswerer boxes;
    EXPECT_TRUE(dialog.DoUpdate());
    EXPECT_EQ(boxes.Boxes, QStringList{QStringLiteral("|恭喜，升级成功！按确定后打开新软件。")});
    EXPECT_EQ(fileBytes(prog() + QStringLiteral("data.txt")), QByteArray("new data"));
    ::waitpid(old, nullptr, 0);
}

} // namespace
