// The updater's replacement of the program files: all or nothing.
#include "update/UpFileList.h"
#include "update/UpdateFolder.h"
#include "update/UpdateJournal.h"
#include "platform/Platform.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "support/FileBytes.h"
#include "support/FullDisk.h"

namespace {

// Every file below a folder with its bytes and permissions.
QMap<QString, QPair<QByteArray, int>> snapshot(const QString& folder)
{
    QMap<QString, QPair<QByteArray, int>> files;
    // Hidden files are listed too, so leftovers with a dot name show up in a comparison. Folders
    // are not, so an empty one left behind goes unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to the folder and the map keeps them sorted, so two snapshots can be
        // compared directly.
        files.insert(QDir(folder).relativeFilePath(path), {fileBytes(path), int(QFileInfo(path).permissions())});
    }
    return files;
}

void writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions = {})
{
    // ASSERT_TRUE returns from this helper only; the calling test runs on with the failure
    // recorded.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    writeBytes(path, bytes);
    // Empty permissions leave the mode the file was created with.
    if (permissions)
        QFile::setPermissions(path, permissions);
}

// The Owner and User flags both stand for the owner's bits when a mode is set on Unix.
constexpr QFileDevice::Permissions Executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                QFileDevice::ExeUser;
constexpr QFileDevice::Permissions Plain =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

class ReplaceFiles : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Both paths end in a slash, so file names are appended directly. The update folder lies
    // inside the program folder, so a snapshot of master() covers the update files too.
    QString master() const { return dir.path() + QStringLiteral("/prog/"); }
    QString update() const { return master() + QStringLiteral("_TempUpdate/"); }
};

TEST_F(ReplaceFiles, AnUpdateFolderReplacesTheExecutableAndTheUnderscoredFilesOnly)
{
    writeFile(master() + QStringLiteral("wxexpress"), "old program", Executable);
    writeFile(master() + QStringLiteral("data.txt"), "old data", Plain);
    writeFile(master() + QStringLiteral("Options.ini"), "[Main-005]\n", Plain);
    // The unpacked "_Main" lost its executable bit: the replaced program
    // keeps its own.
    writeFile(update() + QStringLiteral("_Main"), "new program", Plain);
    writeFile(update() + QStringLiteral("_data.txt_"), "new data", Plain);
    writeFile(update() + QStringLiteral("config.ini"), "not a replacement", Plain);

    // _Main maps to the program name passed in and _data.txt_ to data.txt. config.ini has no
    // underscores around it, so it gets no entry.
    const TUpFileList list = TUpFileList::Collect(master(), QStringLiteral("wxexpress"), update());
    ASSERT_EQ(list.Items.size(), 2);
    EXPECT_EQ(list.Items.at(0).MasterFilePath, master() + QStringLiteral("wxexpress"));
    EXPECT_EQ(list.Items.at(1).MasterFilePath, master() + QStringLiteral("data.txt"));
    EXPECT_EQ(list.MissingUpdateFile(), QString());
    // An empty string means that no backup is in the way; otherwise the result is the path that
    // could not be removed.
    EXPECT_EQ(list.Delete_BakFiles(), QString());

    QString failed;
    ASSERT_TRUE(list.ReplaceFiles(failed)) << failed.toStdString();
    // Backups have to be gone before the snapshot, because the list of keys below is exact.
    EXPECT_EQ(list.Delete_BakFiles(), QString());
    EXPECT_TRUE(list.Delete_UpFiles());

    const auto after = snapshot(master());
    // Keys sort by character code: O (0x4F), then the underscore (0x5F), then the small letters.
    // Both consumed update files are gone, and config.ini stays where it was.
    EXPECT_EQ(after.keys(), (QStringList{QStringLiteral("Options.ini"), QStringLiteral("_TempUpdate/config.ini"),
                                         QStringLiteral("data.txt"), QStringLiteral("wxexpress")}));
    EXPECT_EQ(after.value(QStringLiteral("wxexpress")).first, QByteArray("new program"));
    EXPECT_TRUE(QFileInfo(master() + QStringLiteral("wxexpress")).isExecutable());
    EXPECT_EQ(after.value(QStringLiteral("data.txt")).first, QByteArray("new data"));
    EXPECT_EQ(after.value(QStringLiteral("Options.ini")).first, QByteArray("[Main-005]\n"));
}

TEST_F(ReplaceFiles, AMissingUpdateFileIsNamed)
{
    TUpFileList list;
    writeFile(update() + QStringLiteral("_Main"), "new", Plain);
    list.Add(master() + QStringLiteral("wxexpress"), update() + QStringLiteral("_Main"));
    list.Add(master() + QStringLiteral("a"), update() + QStringLiteral("_a_"));
    // The first entry has its file and is passed over; the second was never written, and its full
    // path in the update folder is returned.
    EXPECT_EQ(list.MissingUpdateFile(), update() + QStringLiteral("_a_"));
}

TEST_F(ReplaceFiles, ABackupFileThatCannotGoStopsTheReplacementBeforeAnyFileIsTouched)
{
    writeFile(master() + QStringLiteral("wxexpress"), "old program", Executable);
    writeFile(master() + QStringLiteral("wxexpress.bak"), "older", Plain);
    // A folder with a file in it cannot be removed as a file.
    writeFile(master() + QStringLiteral("wxexpress_bak/held"), "in use", Plain);
    writeFile(update() + QStringLiteral("_Main"), "new program", Plain);
    const TUpFileList list = TUpFileList::Collect(master(), QStringLiteral("wxexpress"), update());
    // Each program file has two backup names, with .bak and with _bak. The one that can be deleted
    // goes even though the other one stays and is reported.
    EXPECT_EQ(list.Delete_BakFiles(), master() + QStringLiteral("wxexpress_bak"));
    EXPECT_FALSE(QFileInfo::exists(master() + QStringLiteral("wxexpress.bak")));
    EXPECT_EQ(fileBytes(master() + QStringLiteral("wxexpress")), QByteArray("old program"));
}

// The second of three copies fails (its folder cannot be made: a file has
// its name); the first copy is undone and every original is back.
TEST_F(ReplaceFiles, ACopyThatFailsHalfWayBringsEveryOriginalBack)
{
    writeFile(master() + QStringLiteral("wxexpress"), "old program", Executable);
    writeFile(master() + QStringLiteral("blocker"), "a file, not a folder", Plain);
    writeFile(master() + QStringLiteral("c.txt"), "old c", Plain);
    writeFile(update() + QStringLiteral("_Main"), "new program", Plain);
    writeFile(update() + QStringLiteral("_b_"), "new b", Plain);
    writeFile(update() + QStringLiteral("_c.txt_"), "new c", Plain);
    TUpFileList list;
    list.Add(master() + QStringLiteral("wxexpress"), update() + QStringLiteral("_Main"));
    list.Add(master() + QStringLiteral("blocker/b"), update() + QStringLiteral("_b_"));
    list.Add(master() + QStringLiteral("c.txt"), update() + QStringLiteral("_c.txt_"));
    // Taken before the replacement and with the update files in it, so the comparison at the end
    // also demands that a failed run leaves them in place for another try.
    const auto before = snapshot(master());

    QString failed;
    EXPECT_FALSE(list.ReplaceFiles(failed));
    // The name reported is the target in the program folder, not the update file that was to be
    // copied there.
    EXPECT_EQ(failed, master() + QStringLiteral("blocker/b"));
    // The result is not checked here: a backup that stayed would show up as an extra file in the
    // snapshot.
    list.Delete_BakFiles();
    EXPECT_EQ(snapshot(master()), before);
}

// A disk that fills up in the middle of copying a large file.
TEST_F(ReplaceFiles, ADiskThatFillsUpDuringACopyBringsEveryOriginalBack)
{
    TFullDisk disk(4);
    const QString prog = disk.Path() + QStringLiteral("/");
    // The update files lie outside the small disk, so they take none of its space.
    const QString up = dir.path() + QStringLiteral("/up/");
    // Each file has its own fill byte, so a file that is left half old and half new cannot pass
    // for the original.
    writeFile(prog + QStringLiteral("wxexpress"), QByteArray(100 * 1024, 'o'), Executable);
    writeFile(prog + QStringLiteral("big.dat"), QByteArray(1024 * 1024, 'b'), Plain);
    writeFile(up + QStringLiteral("_Main"), QByteArray(100 * 1024, 'n'), Plain);
    // Under the 2 MB limit the new 100 KB program still fits and this 6 MB file does not, so the
    // failure falls on the second entry, after the first has been replaced. The file is written
    // before the limit starts, or it could not be made.
    writeFile(up + QStringLiteral("_big.dat_"), QByteArray(6 * 1024 * 1024, 'B'), Plain);
    TUpFileList list;
    list.Add(prog + QStringLiteral("wxexpress"), up + QStringLiteral("_Main"));
    list.Add(prog + QStringLiteral("big.dat"), up + QStringLiteral("_big.dat_"));
    const auto before = snapshot(prog);

    QString failed;
    {
        // Without a small file system, files of this process stop growing
        // at 2 MB instead.
        std::unique_ptr<TFileSizeLimit> limit;
        // The limit object is destroyed with this block, before the backups are deleted and the
        // snapshot is taken.
        if (!disk.IsMounted())
            limit = std::make_unique<TFileSizeLimit>(2 * 1024 * 1024);
        EXPECT_FALSE(list.ReplaceFiles(failed));
    }
    EXPECT_EQ(failed, prog + QStringLiteral("big.dat"));
    list.Delete_BakFiles();
    EXPECT_EQ(snapshot(prog), before);
}

// A program folder of the old version with an update folder of the new
// one: the executable, a data file, a file the old version did not have.
TUpFileList prepareUpdate(const QString& prog)
{
    const QString up = prog + QStringLiteral("_TempUpdate/");
    writeFile(prog + QStringLiteral("wxexpress"), QByteArray(300 * 1024, 'o'), Executable);
    writeFile(prog + QStringLiteral("data.txt"), "old data", Plain);
    writeFile(prog + QStringLiteral("Options.ini"), "[Main-005]\n", Plain);
    writeFile(up + QStringLiteral("_Main"), QByteArray(300 * 1024, 'n'), Plain);
    writeFile(up + QStringLiteral("_data.txt_"), "new data", Plain);
    writeFile(up + QStringLiteral("_fresh.txt_"), "only in the new version", Plain);
    return TUpFileList::Collect(prog, QStringLiteral("wxexpress"), up);
}

// The program folder's own files, the update folder aside.
QMap<QString, QPair<QByteArray, int>> programFiles(const QString& prog)
{
    auto files = snapshot(prog);
    files.removeIf([](const auto& file) { return file.key().startsWith(QLatin1String("_TempUpdate/")); });
    return files;
}

// Runs the replacement in a child process that ends without any clean-up
// (as a kill does) when it reaches the step numbered stopAt (0: never);
// true when it ran to its end.
bool replaceInChild(const TUpFileList& list, int stopAt)
{
    const pid_t child = ::fork();
    if (child == 0) {
        TUpdateJournal::AtStep = [stopAt, count = 0](const QString&) mutable {
            if (++count == stopAt)
                ::_exit(3);
        };
        QString failed;
        ::_exit(list.ReplaceFiles(failed) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The same for the recovery of the next start.
bool recoverInChild(const QString& updateDir, int stopAt)
{
    const pid_t child = ::fork();
    if (child == 0) {
        TUpdateJournal::AtStep = [stopAt, count = 0](const QString&) mutable {
            if (++count == stopAt)
                ::_exit(3);
        };
        ::_exit(TUpdateFolder::RecoverAtStart(updateDir) == TUpdateJournal::Outcome::Unreadable ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The replacement is cut short at each of its steps, and the recovery that
// follows is cut short at each of its own: after the recovery of the next
// start the program folder holds the whole old version (cut before the
// journal said "replacing") or the whole new one (after), and nothing of the
// replacement's own (no staged file, no kept name, no journal).
TEST_F(ReplaceFiles, AReplacementCutShortAtAnyStepIsFinishedOrUndoneWhole)
{
    // An uncut replacement names the steps and gives the new version.
    QStringList steps;
    const QString reference = dir.path() + QStringLiteral("/reference/");
    const TUpFileList referenceList = prepareUpdate(reference);
    const auto oldVersion = programFiles(reference);
    TUpdateJournal::AtStep = [&steps](const QString& step) { steps << step; };
    QString failed;
    ASSERT_TRUE(referenceList.ReplaceFiles(failed));
    TUpdateJournal::AtStep = nullptr;
    const auto newVersion = programFiles(reference);
    ASSERT_NE(oldVersion, newVersion);
    const qsizetype commit = steps.indexOf(QStringLiteral("commit"));
    ASSERT_GT(commit, 0) << steps.join(QLatin1Char(',')).toStdString();
    ASSERT_LT(commit, steps.size() - 1);

    int round = 0;
    for (int stopAt = 1; stopAt <= steps.size(); ++stopAt) {
        // 0: the recovery runs uncut; 1 to 3: it is cut at its first steps,
        // then runs again.
        for (int recoveryStopAt : {0, 1, 2, 3}) {
            // A staged file that did not reach the disk whole: the new
            // version cannot be finished, every old file comes back.
            for (bool damageStaged : {false, true}) {
                SCOPED_TRACE(QStringLiteral("cut at %1 (%2), recovery cut at %3, staged file damaged: %4")
                                 .arg(stopAt)
                                 .arg(steps.at(stopAt - 1))
                                 .arg(recoveryStopAt)
                                 .arg(damageStaged)
                                 .toStdString());
                const QString prog = dir.path() + QStringLiteral("/round%1/").arg(++round);
                const TUpFileList list = prepareUpdate(prog);
                ASSERT_FALSE(replaceInChild(list, stopAt));
                bool damaged = false;
                if (damageStaged) {
                    for (const TUpFile& f : list.Items) {
                        const QString staged = TUpdateJournal::StagedPath(f.MasterFilePath);
                        if (!damaged && QFileInfo(staged).size() > 0) {
                            QFile(staged).resize(QFileInfo(staged).size() / 2);
                            damaged = true;
                        }
                    }
                }
                if (recoveryStopAt > 0)
                    recoverInChild(list.UpdateDir, recoveryStopAt);
                ASSERT_TRUE(recoverInChild(list.UpdateDir, 0));
                EXPECT_FALSE(QFileInfo::exists(list.JournalPath()));
                EXPECT_EQ(programFiles(prog), stopAt - 1 <= commit || damaged ? oldVersion : newVersion);
            }
        }
    }
}

// The update folder's lock keeps a second process away: while one holds it
// the clean-up of another start leaves the folder and its journal alone.
TEST_F(ReplaceFiles, AnUpdateFolderHeldByALiveProcessIsLeftAlone)
{
    const TUpFileList list = prepareUpdate(master());
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(release[1]);
        TUpdateFolder folder(update());
        const char held = folder.TryLock() ? 'y' : 'n';
        (void)::write(ready[1], &held, 1);
        char c;
        (void)::read(release[0], &c, 1);
        ::_exit(0);
    }
    ::close(release[0]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    {
        TUpdateFolder second(update());
        EXPECT_FALSE(second.TryLock());
    }
    EXPECT_TRUE(QFileInfo::exists(update() + QStringLiteral("_Main")));

    // Its holder gone (here it ends; a killed one counts the same), the
    // folder is taken over.
    ::close(release[1]);
    ::waitpid(holder, nullptr, 0);
    TUpdateFolder after(update());
    ASSERT_TRUE(after.TryLock());
    EXPECT_TRUE(after.Remove());
    EXPECT_FALSE(QFileInfo::exists(update()));
}

TEST(ProcessEnd, AProcessCountsAsEndedOnceItHasExitedEvenBeforeItIsReaped)
{
    // A running process, this one, must not count as ended.
    EXPECT_FALSE(wx::platform::processHasEnded(::getpid()));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit leaves the child at once, without running the exit handlers and test code it inherited
    // from the parent.
    if (child == 0)
        ::_exit(0);
    // Not yet reaped: a zombie until waitpid.
    while (!wx::platform::processHasEnded(child))
        ::usleep(1000);
    // Until this call the child still has an entry in the process table, so a check that only asks
    // whether the pid exists would have called it running.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Now the pid itself is gone, and the answer must stay the same.
    EXPECT_TRUE(wx::platform::processHasEnded(child));
}

} // namespace
