// The updater copy's window: it waits for the old program to end, replaces
// the files and starts the new program the way the old one was started.
#include "shell/DlgReplaceMaster.h"
#include "platform/Platform.h"
#include "platform/Processes.h"
#include "update/UpdateFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "BoxAnswerer.h"
#include "support/FileBytes.h"

namespace {

// Drives TDlgReplaceMaster over a small program folder built afresh for each test. SetUp lays out
// an old wxexpress and data.txt, with their replacements in _TempUpdate below them. A test builds
// the dialog from command line arguments and that folder, then either shows it and waits for
// Finished, or calls DoUpdate directly. A TBoxAnswerer has to exist before a message box opens, as
// its timer answers the box while the dialog is waiting on it. Forked children play the old
// program, so a test decides when it ends and when it is reaped.
class ReplaceMaster : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The update folder lies inside prog(), so this one call makes both.
        QDir().mkpath(update());
        // The updater replaces only a program file: the old one starts as
        // every program of the system does.
        writeBytes(prog() + QStringLiteral("wxexpress"), oldProgram);
        QFile::setPermissions(prog() + QStringLiteral("wxexpress"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeBytes(prog() + QStringLiteral("data.txt"), "old data");
        // The new program notes the arguments it was started with.
        newProgram = "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + QFile::encodeName(noted()) +
                     ".part'\nmv '" + QFile::encodeName(noted()) + ".part' '" + QFile::encodeName(noted()) + "'\n";
        // The script writes to a .part file and renames it last, so started.txt appears only when
        // all arguments are in it and a waiting test cannot read half of them.
        writeBytes(update() + QStringLiteral("_Main"), newProgram);
        writeBytes(update() + QStringLiteral("_data.txt_"), "new data");
    }

    QString prog() const { return dir.path() + QStringLiteral("/prog/"); }
    QString update() const { return prog() + QStringLiteral("_TempUpdate/"); }
    QString noted() const { return dir.path() + QStringLiteral("/started.txt"); }

    QTemporaryDir dir;
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the E of ELF would become part of it.
    QByteArray oldProgram = QByteArray("\x7f"
                                       "ELF old program");
    QByteArray newProgram;
};

TEST_F(ReplaceMaster, ArgumentsNameTheMasterItsProcessAndThePrograms)
{
    // The first name is in lower case on purpose: the keys are matched without regard to case.
    const QStringList args{QStringLiteral("masterexename=wxexpress"), QStringLiteral("MasterPid=42"),
                           QStringLiteral("--home"), QStringLiteral("/data/快递")};
    EXPECT_EQ(TxFlashUpdateForMain::GetMasterFileName(args), QStringLiteral("wxexpress"));
    EXPECT_EQ(TxFlashUpdateForMain::GetMasterPid(args), 42);
    // The updater's own two arguments are taken out; the rest keep their order and go to the new
    // program.
    EXPECT_EQ(TxFlashUpdateForMain::GetProgramArguments(args),
              (QStringList{QStringLiteral("--home"), QStringLiteral("/data/快递")}));
    // Without a MasterPid the process id is 0, meaning that no process was named.
    const QStringList handStarted{QStringLiteral("MasterExeName=wxexpress")};
    EXPECT_EQ(TxFlashUpdateForMain::GetMasterPid(handStarted), 0);
    EXPECT_TRUE(TxFlashUpdateForMain::GetProgramArguments(handStarted).isEmpty());
    EXPECT_EQ(TxFlashUpdateForMain::GetMasterFileName({}), QString());
    // A name with a path in it, with either kind of slash, or ".." gives an empty name, so it
    // cannot lead out of the program folder.
    for (const char* outside : {"MasterExeName=../wxexpress", "MasterExeName=/usr/bin/wxexpress",
                                "MasterExeName=sub\\wxexpress", "MasterExeName=.."})
        EXPECT_EQ(TxFlashUpdateForMain::GetMasterFileName({QString::fromUtf8(outside)}), QString()) << outside;
}

TEST_F(ReplaceMaster, WaitsForTheOldProgramToEndThenReplacesAndStartsTheNewOne)
{
    // The old program: a process running from the program file that ends
    // when the test lets it ("cat" of its standard input, under the old
    // program's name).
    const QString cat = QStandardPaths::findExecutable(QStringLiteral("cat"));
    ASSERT_FALSE(cat.isEmpty());
    // QFile::copy does not overwrite, so the file from SetUp has to go first.
    QFile::remove(prog() + QStringLiteral("wxexpress"));
    ASSERT_TRUE(QFile::copy(cat, prog() + QStringLiteral("wxexpress")));
    // From here on the old program is the copy of cat, and later comparisons must use its bytes.
    oldProgram = fileBytes(prog() + QStringLiteral("wxexpress"));
    const QByteArray oldPath = QFile::encodeName(prog() + QStringLiteral("wxexpress"));
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    const pid_t old = ::fork();
    ASSERT_GE(old, 0);
    // The child closes its own copy of the write end; with that left open, cat would not see the
    // end of its input when the test closes the other one.
    if (old == 0) {
        ::dup2(release[0], 0);
        ::close(release[0]);
        ::close(release[1]);
        ::execl(oldPath.constData(), "wxexpress", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(release[0]);
    // Running from its file before the updater starts.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Between fork and execl the child still runs the test's executable, so its file is
            // compared until it is the old program's.
            return wx::platform::processExecutable(old).has_value() &&
                   wx::platform::processExecutable(old) == wx::platform::fileIdentity(QString::fromLocal8Bit(oldPath));
        },
        10000));

    TDlgReplaceMaster dialog({QStringLiteral("MasterExeName=wxexpress"), QStringLiteral("MasterPid=%1").arg(old),
                              QStringLiteral("--home"), QStringLiteral("/data/快递")},
                             update());
    ASSERT_EQ(dialog.FileList().Items.size(), 2);
    // Connected before show(), so that an early Finished would be counted too.
    QSignalSpy finished(&dialog, &TDlgReplaceMaster::Finished);
    TBoxAnswerer boxes;
    dialog.show();
    // While the old program runs nothing is touched.
    QTest::qWait(600);
    // cat still waits for input at this point, so neither the signal nor a changed file may
    // appear.
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(fileBytes(prog() + QStringLiteral("wxexpress")), oldProgram);

    ::close(release[1]);
    // The child is reaped only after this wait, so the dialog must count a process that has exited
    // as ended even while it is a zombie.
    ASSERT_TRUE(finished.wait(60000));
    ::waitpid(old, nullptr, 0);
    // Nothing stands before the bar because the box has no caption.
    EXPECT_EQ(boxes.Boxes, QStringList{QStringLiteral("|恭喜，升级成功！按确定后打开新软件。")});
    EXPECT_EQ(fileBytes(prog() + QStringLiteral("wxexpress")), newProgram);
    EXPECT_TRUE(QFileInfo(prog() + QStringLiteral("wxexpress")).isExecutable());
    EXPECT_EQ(fileBytes(prog() + QStringLiteral("data.txt")), QByteArray("new data"));
    // After success neither the kept old file nor the used update file is left behind.
    EXPECT_FALSE(QFileInfo::exists(prog() + QStringLiteral("wxexpress_bak")));
    EXPECT_FALSE(QFileInfo::exists(update() + QStringLiteral("_data.txt_")));

    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(noted()) && waited.elapsed() < 60000)
        QTest::qWait(20);
    // One argument a line: MasterExeName and MasterPid are gone, and the Chinese path arrives
    // unchanged.
    EXPECT_EQ(QString::fromUtf8(fileBytes(noted())), QStringLiteral("--home\n/data/快递\n"));
}

TEST_F(ReplaceMaster, AnIncompleteUpdateFolderReplacesNothing)
{
    QFile::remove(update() + QStringLiteral("_Main"));
    // This number is far above the process ids that Linux gives out, so there is no old program to
    // wait for.
    TDlgReplaceMaster dialog({QStringLiteral("MasterExeName=wxexpress"), QStringLiteral("MasterPid=999999999")},
                             update());
    TBoxAnswerer boxes;
    EXPECT_FALSE(dialog.DoUpdate());
    EXPECT_EQ(boxes.Boxes, QStringList{QStringLiteral("|升级失败！升级包不完整。缺少文件_Main")});
    // The update's data file is there, yet data.txt stays old: one missing file stops the whole
    // replacement.
    EXPECT_EQ(fileBytes(prog() + QStringLiteral("wxexpress")), oldProgram);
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
        // _exit runs no destructors, so the folder object does not get to release its lock; the
        // end of the process does.
        TUpdateFolder folder(update());
        const char c = folder.TryLock() ? 'y' : 'n';
        (void)::write(held[1], &c, 1);
        // Ends holding it, as a killed program does.
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has tried the lock, so the dialog cannot get there first.
    ASSERT_EQ(::read(held[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    // A zombie until waitpid.
    while (!wx::platform::processHasEnded(old))
        ::usleep(1000);

    TDlgReplaceMaster dialog({QStringLiteral("MasterExeName=wxexpress"), QStringLiteral("MasterPid=%1").arg(old)},
                             update());
    TBoxAnswerer boxes;
    // Called while the old process is still a zombie, as waitpid comes only at the end of the
    // test.
    EXPECT_TRUE(dialog.DoUpdate());
    EXPECT_EQ(boxes.Boxes, QStringList{QStringLiteral("|恭喜，升级成功！按确定后打开新软件。")});
    EXPECT_EQ(fileBytes(prog() + QStringLiteral("data.txt")), QByteArray("new data"));
    ::waitpid(old, nullptr, 0);
}

} // namespace

namespace {

QMap<QString, QByteArray> filesOf(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Folders and hidden files are listed too, so a lock file or an empty folder that a refused
    // update left behind would show.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // Links are tested first because isDir follows them; a link is recorded by its target, not
        // by what it points to.
        files.insert(QDir(folder).relativeFilePath(path), info.isSymLink()
                                                              ? "-> " + QFile::encodeName(info.symLinkTarget())
                                                          : info.isDir() ? QByteArray("folder")
                                                                         : fileBytes(path));
    }
    return files;
}

} // namespace

// The updater replaces only the program's own executable: whatever else the
// command line names, nothing is replaced, and the refusal is told.
TEST_F(ReplaceMaster, ANameThatIsNotTheProgramsExecutableReplacesNothing)
{
    writeBytes(prog() + QStringLiteral("Options.ini"), "[Update]\n");
    writeBytes(prog() + QStringLiteral("--x"), "x");
    QDir().mkpath(prog() + QStringLiteral("sub"));
    // Same bytes as the real program, so the refusal has to come from the path in the name.
    writeBytes(prog() + QStringLiteral("sub/wxexpress"), oldProgram);
    ASSERT_TRUE(QFile::link(QStringLiteral("wxexpress"), prog() + QStringLiteral("link")));
    // Another program of the folder, while the old program runs from its
    // own file (this test's process stands for it).
    writeBytes(prog() + QStringLiteral("other"), oldProgram);
    // "other" is executable and has the program's bytes; only the running process, whose file is a
    // different one, tells it apart.
    QFile::setPermissions(prog() + QStringLiteral("other"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // If Options.ini were accepted as a name, this file would be there to replace it.
    writeBytes(update() + QStringLiteral("_Options.ini_"), "[Update]\nFileStoreUrl=http://elsewhere/\n");
    const QString self = QString::number(QCoreApplication::applicationPid());
    struct Case
    {
        const char* name;
        QString pid;
    };
    // The last case has the right name but the process id of this test, which runs from another
    // file. An empty pid leaves MasterPid out.
    const Case cases[] = {
        {"Options.ini", {}},
        {"data.txt", {}},
        {"--x", {}},
        {"../wxexpress", {}},
        {"sub/wxexpress", {}},
        {"sub\\wxexpress", {}},
        {"/bin/sh", {}},
        {"..", {}},
        {".", {}},
        {"", {}},
        {"link", {}},
        {"_TempUpdate", {}},
        {"missing", {}},
        {"wxexpress ", {}},
        {"other", self},
        {"wxexpress", self},
    };
    // Taken from the folder above prog(), so a change reached through "../" would be seen as well.
    const auto before = filesOf(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args{QStringLiteral("MasterExeName=") + QString::fromUtf8(c.name)};
        if (!c.pid.isEmpty())
            args << QStringLiteral("MasterPid=") + c.pid;
        TDlgReplaceMaster dialog(args, update());
        // The name is already refused in the constructor: no files are collected.
        EXPECT_TRUE(dialog.FileList().Items.isEmpty());
        TBoxAnswerer boxes;
        EXPECT_FALSE(dialog.DoUpdate());
        // Must hold before first() is called on the list below.
        ASSERT_EQ(boxes.Boxes.size(), 1);
        // This box does have a caption, the part before the bar. Only the start is compared, so
        // the text may go on after it.
        EXPECT_TRUE(boxes.Boxes.first().startsWith(QStringLiteral("升级失败|升级失败！MasterExeName=") +
                                                   QString::fromUtf8(c.name) + QStringLiteral(" 不是本软件的程序文件")))
            << boxes.Boxes.first().toStdString();
        EXPECT_EQ(filesOf(dir.path()), before) << "not a file touched, no lock made";
    }
}
