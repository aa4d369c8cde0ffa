#include "ProgramProcesses.h"

#include "platform/Files.h"
#include "support/FileBytes.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

// The real updater copy killed (SIGKILL: no clean-up of its own) at each
// step of its replacement of the program files, as a power cut or a logout
// would end it. The next start of the program from the folder finds it
// holding either the whole old version or the whole new one, and runs.
namespace {

QByteArray digestOf(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

// The id of a process that has ended: the updater has no program to wait for.
qint64 endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

class UpdaterKill : public ProgramProcesses
{
protected:
    void SetUp() override
    {
        ProgramProcesses::SetUp();
        oldExe = dir.filePath(QStringLiteral("old-wxexpress"));
        newExe = dir.filePath(QStringLiteral("new-wxexpress"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(WXEXPRESS_BINARY), oldExe));
        ASSERT_TRUE(QFile::copy(QStringLiteral(WXEXPRESS_BINARY), newExe));
        // Bytes after the end of an executable change nothing in how it runs.
        QFile grown(newExe);
        ASSERT_TRUE(grown.open(QIODevice::Append));
        grown.write("\n# the new version\n");
        grown.close();
        oldDigest = digestOf(oldExe);
        newDigest = digestOf(newExe);
        ASSERT_NE(oldDigest, newDigest);
    }

    // A program folder of the old version holding the new one in its update
    // folder, as the old program leaves it when it hands over. The
    // executables are second names of the two copies: no step of an update
    // writes into a file it replaces.
    QString prepare(int round) const
    {
        const QString prog = home(QStringLiteral("prog%1").arg(round)) + QLatin1Char('/');
        const QString up = prog + QStringLiteral("_TempUpdate/");
        EXPECT_TRUE(QDir().mkpath(up));
        EXPECT_EQ(wx::platform::linkFile(oldExe, prog + QStringLiteral("wxexpress")), 0);
        EXPECT_EQ(wx::platform::linkFile(newExe, up + QStringLiteral("_Main")), 0);
        writeBytes(prog + QStringLiteral("data.txt"), "old data");
        writeBytes(up + QStringLiteral("_data.txt_"), "new data");
        return prog;
    }

    TProgramRunner runnerOf(const QString& program, const QString& user) const
    {
        TProgramRunner own = runner;
        own.SetProgram(program);
        own.Set(QStringLiteral("HOME"), home(user));
        return own;
    }

    QString oldExe;
    QString newExe;
    QByteArray oldDigest;
    QByteArray newDigest;
};

TEST_F(UpdaterKill, AnUpdaterKilledAtAnyStepLeavesOneWholeVersionThatRuns)
{
    const qint64 ended = endedProcess();
    bool sawOld = false;
    bool sawNew = false;
    bool finished = false;
    for (int stopAt = 1; !finished && stopAt < 40; ++stopAt) {
        SCOPED_TRACE(stopAt);
        const QString prog = prepare(stopAt);
        TProgramRunner updaterRunner =
            runnerOf(prog + QStringLiteral("_TempUpdate/_Main"), QStringLiteral("user%1").arg(stopAt));
        updaterRunner.Set(QStringLiteral("WXEXPRESS_TEST_STOP_AT_REPLACE_STEP"), QString::number(stopAt));
        TStartedProgram updater = updaterRunner.Start(
            {QStringLiteral("MasterExeName=wxexpress"), QStringLiteral("MasterPid=%1").arg(ended)});
        const QByteArray stepLine = QStringLiteral("replace-step %1 ").arg(stopAt).toUtf8();
        // Stopped at the step, or past the last one: its success box.
        ASSERT_TRUE(updater.WaitUntil(
            [&] { return updater.Err().contains(stepLine) || updater.Out().contains("box-ready\n"); }))
            << updater.Err().toStdString();
        finished = !updater.Err().contains(stepLine);
        updater.Kill();

        // The next start of the program from that folder.
        const TProgramResult composed = runnerOf(prog + QStringLiteral("wxexpress"), QStringLiteral("next%1").arg(stopAt))
                                            .Run({QStringLiteral("compose"), QStringLiteral("--company"),
                                                  QStringLiteral("1"), QStringLiteral("--waybill"),
                                                  QStringLiteral("SF1234567890")});
        EXPECT_EQ(composed.exitCode, 0) << composed.err.toStdString();
        EXPECT_TRUE(composed.out.contains("SF1234567890"));

        const QByteArray exe = digestOf(prog + QStringLiteral("wxexpress"));
        const QByteArray data = fileBytes(prog + QStringLiteral("data.txt"));
        const bool isOld = exe == oldDigest && data == "old data";
        const bool isNew = exe == newDigest && data == "new data";
        EXPECT_TRUE(isOld || isNew) << updater.Err().toStdString() << "data.txt: " << data.toStdString();
        sawOld = sawOld || isOld;
        sawNew = sawNew || isNew;
        // Nothing of the replacement's own is left.
        EXPECT_EQ(QDir(prog).entryList({QStringLiteral("*.wxnew"), QStringLiteral("*_bak")}, QDir::Files | QDir::Hidden),
                  QStringList());
        EXPECT_FALSE(QFileInfo::exists(prog + QStringLiteral("_TempUpdate/replace.journal")));
        if (finished) {
            EXPECT_TRUE(isNew);
        }
    }
    EXPECT_TRUE(finished) << "the updater never came to its end";
    // Killed before its journal said "replacing" the old version stays;
    // after, the new one is finished.
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
}

// The real updater copy, started with a master name that is no program
// file of the folder: it says so on its first line and in its box, and
// every file stays as it was.
TEST_F(UpdaterKill, AnUpdaterToldToReplaceAnotherFileRefusesBeforeTouchingAny)
{
    const qint64 ended = endedProcess();
    int round = 100;
    for (const QString& name : {QStringLiteral("Options.ini"), QStringLiteral("data.txt"), QStringLiteral("--x")}) {
        SCOPED_TRACE(name.toStdString());
        const QString prog = prepare(++round);
        writeBytes(prog + QStringLiteral("Options.ini"), "[Update]\n");
        const QStringList before = QDir(prog).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        TStartedProgram updater =
            runnerOf(prog + QStringLiteral("_TempUpdate/_Main"), QStringLiteral("refused%1").arg(round))
                .Start({QStringLiteral("MasterExeName=") + name, QStringLiteral("MasterPid=%1").arg(ended)});
        const QByteArray line = (QStringLiteral("升级失败！MasterExeName=") + name).toUtf8();
        ASSERT_TRUE(updater.WaitUntil([&] {
            return updater.Err().contains(line) && updater.Out().contains("box-ready\n");
        })) << updater.Err().toStdString();
        updater.Kill();
        EXPECT_EQ(fileBytes(prog + QStringLiteral("Options.ini")), QByteArray("[Update]\n"));
        EXPECT_EQ(fileBytes(prog + QStringLiteral("data.txt")), QByteArray("old data"));
        EXPECT_EQ(digestOf(prog + QStringLiteral("wxexpress")), oldDigest);
        EXPECT_EQ(QDir(prog).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }
}

} // namespace
