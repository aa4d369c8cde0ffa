#include "miniapps/TrackDatabaseFixture.h"

#include "core/AppGlobals.h"
#include "core/MiniAppConfigList.h"
#include "data/DatabaseSnapshot.h"
#include "platform/Processes.h"
#include "services/ClosingBackupProcess.h"
#include "services/DatabaseBackupUtils.h"
#include "services/DatabaseRestore.h"
#include "settings/Options.h"
#include "support/FullDisk.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <atomic>
#include <thread>

namespace {

// A track database open as the process-wide one, options of the run pointing
// the forced backup folder into a temporary folder, the clock fixed.
class BackupCopy : public TTrackDatabaseTest
{
protected:
    // Hides the base class's function of the same name, so the base version has to be called
    // explicitly.
    static void SetUpTestSuite()
    {
        TTrackDatabaseTest::SetUpTestSuite();
        TMiniAppConfigList::LoadGlobalAndSelectCurrent();
    }

    // The base setup runs first; the options are complete before the global pointer makes them
    // visible to the backup code.
    void SetUp() override
    {
        TTrackDatabaseTest::SetUp();
        options.DatabaseBackup->ForcedBackupDisk = forced.path();
        TAppGlobals::Options = &options;
        // 18:30:15 on 6 May 2024 yields the day folder and the file name in exitName. Because the
        // time never moves, two closings in one test aim at the same path.
        TClock::SetFixed(QDateTime(QDate(2024, 5, 6), QTime(18, 30, 15)));
    }
    // The options are a member of this fixture, so the global pointer is cleared before they are
    // destroyed; otherwise it would dangle into the next test.
    void TearDown() override
    {
        TAppGlobals::Options = nullptr;
        TTrackDatabaseTest::TearDown();
    }

    // Lists files at any depth, hidden ones included, so a stray temporary file breaks an exact
    // comparison. Paths are relative to the folder and sorted, since the iterator promises no
    // order.
    static QStringList filesBelow(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    // Numbering restarts at SF100000000000 on each call, so a second call stores an already used
    // number again. The tests count on that adding a row: 3 tracks and then 1 more make 4.
    void addTracks(int count)
    {
        for (int i = 0; i < count; ++i)
            storeTrack(1, QStringLiteral("SF%1").arg(100000000000 + i), QStringLiteral("收件人%1").arg(i),
                       QDateTime::currentDateTime());
    }

    // Opens the copy as a database instead of trusting that the file exists. A copy that cannot be
    // opened, or one without the table, gives -1, which cannot be confused with the 0 of an empty
    // table.
    qint64 tracksIn(const QString& fdbPath)
    {
        QString error;
        const auto counts = TDatabaseSnapshot::OpenAndCountRows(fdbPath, &error);
        EXPECT_TRUE(counts) << error.toStdString();
        return counts ? counts->value("T_005_WXEXPRESS_TRACK", -1) : -1;
    }

    // Relative to the drive, as filesBelow reports it; it has to agree with the time fixed in
    // SetUp.
    const QString exitName = QStringLiteral("我的数据库备份/Quorvel(微信扫码寄件)数据库备份/2024年05月06日/"
                                            "18时30分15秒 退出时备份.bak");
    TOptions options{5};
    QTemporaryDir forced;
    // Receives one failure text per drive that a closing backup could not write; it stays empty
    // when they all succeed.
    QStringList boxes;
};

} // namespace

TEST_F(BackupCopy, DefaultSettingsMakeOneClosingBackupInTheForcedFolder)
{
    addTracks(3);
    EXPECT_TRUE(TDatabaseBackupUtils::TryBackup_OnExit(&boxes)) << TDatabaseBackupUtils::LastError().toStdString();
    EXPECT_EQ(filesBelow(forced.path()), QStringList{exitName});
    EXPECT_EQ(tracksIn(QDir(forced.path()).filePath(exitName)), 3);
    EXPECT_TRUE(boxes.isEmpty());

    // A second closing in the same second gets a name of its own, the
    // first copy stays as it was.
    addTracks(1);
    QStringList made;
    EXPECT_TRUE(TDatabaseBackupUtils::TryBackup_OnExit(&boxes, &made));
    const QString second = QString(exitName).replace(".bak", "(2).bak");
    EXPECT_EQ(filesBelow(forced.path()), QStringList({second, exitName}));
    EXPECT_EQ(made, QStringList{QDir(forced.path()).filePath(second)});
    EXPECT_EQ(tracksIn(QDir(forced.path()).filePath(exitName)), 3);
    EXPECT_EQ(tracksIn(QDir(forced.path()).filePath(second)), 4);

    // No timed backup while switched off.
    EXPECT_FALSE(TDatabaseBackupUtils::TryBackup_OnTimer(QDateTime(QDate(2024, 5, 6), QTime(8, 0))));
    EXPECT_EQ(filesBelow(forced.path()).size(), 2);
}

// The clock set back: the closing copy is filed under a day older than the
// copies already there, which were written later than it by the files' times.
TEST_F(BackupCopy, AClosingWithTheClockSetBackKeepsTheCopyItJustMade)
{
    for (int i = 1; i <= 12; ++i) {
        QFile later(TDatabaseBackupUtils::GetCurrentAppBackupFullPath(forced.path(), TClock::Now().addDays(i),
                                                                      TDatabaseBackupUtils::ExitBackupDesc));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(later).absolutePath()));
        ASSERT_TRUE(later.open(QIODevice::WriteOnly));
        ASSERT_TRUE(later.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime));
    }
    QStringList made;
    ASSERT_TRUE(TDatabaseBackupUtils::TryBackup_OnExit(&boxes, &made));
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(TDatabaseBackupUtils::TryDeleteExpiredBakFiles(made));
    EXPECT_TRUE(QFileInfo(made.first()).isFile());
    // The expiry did its work on the others: of 13 days 11 are left.
    const QDir root(TDatabaseBackupUtils::GetCurrentAppBackupRootDir(forced.path()));
    EXPECT_EQ(root.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 11);
}

TEST_F(BackupCopy, ClosingAndTimedBackupsGoToTheirDrivesOnce)
{
    QTemporaryDir exitDrive;
    QTemporaryDir timerDrive;
    options.DatabaseBackup->ExitingBackupUsed = true;
    // The forced folder named again with blanks: one copy.
    options.DatabaseBackup->ExitingBackupDisk1 = QStringLiteral(" %1 ").arg(forced.path());
    options.DatabaseBackup->ExitingBackupDisk2 = exitDrive.path();
    options.DatabaseBackup->TimerBackupUsed = true;
    options.DatabaseBackup->TimerBackupDisk1 = timerDrive.path();
    addTracks(2);

    EXPECT_TRUE(TDatabaseBackupUtils::TryBackup_OnExit(&boxes));
    EXPECT_EQ(filesBelow(forced.path()), QStringList{exitName});
    EXPECT_EQ(filesBelow(exitDrive.path()), QStringList{exitName});

    EXPECT_TRUE(TDatabaseBackupUtils::TryBackup_OnTimer(QDateTime(QDate(2024, 5, 6), QTime(12, 0))));
    EXPECT_EQ(filesBelow(timerDrive.path()),
              QStringList{QStringLiteral("我的数据库备份/Quorvel(微信扫码寄件)数据库备份/2024年05月06日/"
                                         "12时00分00秒 定时备份.bak")});
    EXPECT_EQ(filesBelow(forced.path()), QStringList{exitName}) << "the forced folder is no timed drive";
}

// A second connection inserts rows while the main thread copies. How many of them reach the copy
// depends on timing, so the test checks a range and the soundness of the file instead of an exact
// count.
TEST_F(BackupCopy, ACopyTakenWhileTracksAreAddedIsAConsistentCleanDatabase)
{
    addTracks(10);
    // Another connection adds tracks while the copy is made.
    std::atomic<bool> started{false};
    std::atomic<int> added{0};
    std::thread writer([&] {
        {
            // Qt allows a connection to be used only in the thread that created it, so the writer
            // opens its own under a separate name.
            QSqlDatabase other = QSqlDatabase::addDatabase("QIBASE", "backup-writer");
            other.setDatabaseName(temp.FdbPath());
            other.setUserName("SYSDBA");
            other.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
            if (other.open()) {
                QSqlQuery insert(other);
                insert.prepare("insert into T_005_WXEXPRESS_TRACK (TRACKID, COMPANYID, WAYBILLNO, RECEIVERADDRESS, "
                               "CREATIONDATETIME) values (:ID, 1, :NO, 'x', current_timestamp)");
                for (int i = 0; i < 1000; ++i) {
                    insert.bindValue(":ID", 100000 + i);
                    insert.bindValue(":NO", QStringLiteral("SF9%1").arg(i));
                    if (!insert.exec())
                        break;
                    ++added;
                    // Raised after a successful insert, so the copy does not begin before the
                    // writer is really at work.
                    started = true;
                }
                other.close();
            }
            // Raised again in case the open or the first insert failed; without it the main thread
            // would spin forever.
            started = true;
        }
        // Qt wants no QSqlDatabase or QSqlQuery object left on a connection that is removed; the
        // inner block has destroyed both by now.
        QSqlDatabase::removeDatabase("backup-writer");
    });
    while (!started)
        std::this_thread::yield();
    const QString dest = QDir(forced.path()).filePath("copy.bak");
    QString error;
    const bool copied = TDatabaseBackupUtils::BackupFile(dest, &error);
    // Joined before any assertion: a failing ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the process.
    writer.join();
    ASSERT_EQ(added.load(), 1000) << "the writer failed";
    ASSERT_TRUE(copied) << error.toStdString();

    const qint64 inCopy = tracksIn(dest);
    // The 10 tracks stored beforehand must be in the copy, and the writer can add at most 1000 to
    // them.
    EXPECT_GE(inCopy, 10);
    EXPECT_LE(inCopy, 1010);
    // Firebird's own full validation finds nothing to report.
    const QString gfix = QStandardPaths::findExecutable("gfix");
    // The skip returns from the test, so everything below runs only where gfix is installed.
    if (gfix.isEmpty())
        GTEST_SKIP() << "gfix is not installed";
    QProcess check;
    // Messages on either stream then count as a report in the check for empty output.
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(gfix, {"-v", "-full", "-user", "SYSDBA", dest});
    ASSERT_TRUE(check.waitForFinished(120000));
    EXPECT_EQ(check.exitCode(), 0);
    EXPECT_EQ(check.readAll().trimmed(), QByteArray()) << "gfix reported problems";
    // The main database left its frozen state and goes on taking tracks.
    EXPECT_EQ(db.DoSelect_ScalarInt("select MON$BACKUP_STATE from MON$DATABASE"), 0);
    EXPECT_GT(storeTrack(2, "DP1", "y", QDateTime::currentDateTime()), 0);
}

// Launches the application as a separate process on the same home folder while this process still
// has the database open. If making the copy had given up the hold, the program would not end with
// the expected code 75.
TEST_F(BackupCopy, TheDatabaseStaysHeldAgainstOtherProcessesAfterACopy)
{
    ASSERT_TRUE(TDatabaseBackupUtils::BackupFile(QDir(forced.path()).filePath("a.bak")));
    QProcess list;
    list.start(WXEXPRESS_BINARY, {"list", "--period", "all", "--wait", "0", "--home", temp.Dir()});
    ASSERT_TRUE(list.waitForFinished(60000));
    EXPECT_EQ(list.exitCode(), 75) << list.readAllStandardError().toStdString();
}

TEST_F(BackupCopy, AFailedClosingCopyLeavesNoFileAndShowsTheBoxOncePerDrive)
{
    // The forced folder on a file system too small for the database, the
    // second drive under a regular file (no folder can be made there).
    TFullDisk small(1);
    // Used only where the small disk could not be mounted: a limit of 512 * 1024 = 524288 bytes
    // then makes the large write fail.
    std::optional<TFileSizeLimit> limit;
    if (!small.IsMounted())
        limit.emplace(512 * 1024);
    QTemporaryDir other;
    // A path that leads through a regular file cannot be created whatever the user's rights, so
    // this failure also occurs when the tests run as root.
    QFile plain(QDir(other.path()).filePath("plain-file"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    options.DatabaseBackup->ForcedBackupDisk = small.Path();
    options.DatabaseBackup->ExitingBackupUsed = true;
    options.DatabaseBackup->ExitingBackupDisk1 = QDir(other.path()).filePath("plain-file/drive");
    options.DatabaseBackup->ExitingBackupDisk2 = forced.path();

    // One failed drive is enough for false, although the last of the three succeeds.
    EXPECT_FALSE(TDatabaseBackupUtils::TryBackup_OnExit(&boxes));
    limit.reset();
    // Two of three drives fail, and the boxes follow the drive order, forced folder first. ASSERT
    // is needed because the lines below index both entries.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes.at(0), TDatabaseBackupUtils::ExitFailureText(TDatabaseBackupUtils::GetCurrentAppBackupFullPath(
                               small.Path(), TClock::Now(), TDatabaseBackupUtils::ExitBackupDesc)));
    EXPECT_TRUE(boxes.at(0).startsWith(QStringLiteral("数据库备份失败！\r\n\r\n目标文件：\r\n")));
    EXPECT_TRUE(boxes.at(1).contains("plain-file"));
    // Nothing that looks like a copy is left on the small disk; the third
    // drive still got its copy.
    for (const QString& file : filesBelow(small.Path()))
        EXPECT_FALSE(file.contains(".bak")) << file.toStdString();
    EXPECT_EQ(filesBelow(forced.path()), QStringList{exitName});
}

// The parent folder exists and is writable, so creating the missing one would succeed. The test
// makes sure that an absent drive is reported, not silently replaced by a folder on the local
// disk.
TEST_F(BackupCopy, ADriveThatIsNotThereFailsInsteadOfBeingMade)
{
    QTemporaryDir media;
    const QString unplugged = QDir(media.path()).filePath("usb-disk");
    options.DatabaseBackup->ExitingBackupUsed = true;
    options.DatabaseBackup->ExitingBackupDisk1 = unplugged;
    options.DatabaseBackup->TimerBackupUsed = true;
    options.DatabaseBackup->TimerBackupDisk1 = unplugged;

    EXPECT_FALSE(TDatabaseBackupUtils::TryBackup_OnExit(&boxes));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains("usb-disk"));
    EXPECT_FALSE(TDatabaseBackupUtils::TryBackup_OnTimer(QDateTime(QDate(2024, 5, 6), QTime(16, 0))));
    EXPECT_FALSE(QFileInfo::exists(unplugged));
    EXPECT_EQ(filesBelow(forced.path()), QStringList{exitName}) << "the forced folder still got its copy";
}

// A delta beside the file that this copy did not make may hold sendings that
// are not in the file: a freeze would start a new delta over it, and a
// restore would leave it with the replaced file.
TEST_F(BackupCopy, ADeltaItDidNotMakeStopsBackupAndRestoreAndStaysAsItIs)
{
    addTracks(2);
    const QString first = QDir(forced.path()).filePath("first.bak");
    ASSERT_TRUE(TDatabaseBackupUtils::BackupFile(first));
    const QString delta = temp.FdbPath() + ".delta";
    const QByteArray pages(16384, 'p');
    {
        QFile file(delta);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pages);
    }

    QString error;
    const QString second = QDir(forced.path()).filePath("second.bak");
    EXPECT_FALSE(TDatabaseBackupUtils::BackupFile(second, &error));
    EXPECT_TRUE(error.contains("mini005.fdb.delta")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(second));

    db.CloseConnection();
    QString kept;
    EXPECT_EQ(TDatabaseRestore::Replace(first, temp.FdbPath(), {}, TClock::Now(), &kept, &error),
              TDatabaseRestore::Outcome::Failed);
    EXPECT_TRUE(error.contains("mini005.fdb.delta")) << error.toStdString();
    EXPECT_TRUE(kept.isEmpty());

    QFile file(delta);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), pages);
    EXPECT_EQ(tracksIn(temp.FdbPath()), 2);
}

// The window lets go of the database and a process of its own makes the
// closing copies: the same copies, failures and names as made in the window.
TEST_F(BackupCopy, TheClosingBackupMadeApartGoesToEveryClosingDriveAndReportsEachFailure)
{
    addTracks(3);
    QTemporaryDir exitDrive;
    QTemporaryDir other;
    QFile plain(QDir(other.path()).filePath("plain-file"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString blocked = QDir(other.path()).filePath("plain-file/drive");
    options.DatabaseBackup->ExitingBackupUsed = true;
    options.DatabaseBackup->ExitingBackupDisk1 = blocked;
    options.DatabaseBackup->ExitingBackupDisk2 = exitDrive.path();
    db.CloseConnection();

    QStringList made;
    EXPECT_FALSE(TClosingBackupProcess::Run(temp.FdbPath(), &boxes, &made));
    EXPECT_EQ(made, QStringList({QDir(forced.path()).filePath(exitName), QDir(exitDrive.path()).filePath(exitName)}));
    EXPECT_EQ(boxes,
              QStringList{TDatabaseBackupUtils::ExitFailureText(TDatabaseBackupUtils::GetCurrentAppBackupFullPath(
                  blocked, TClock::Now(), TDatabaseBackupUtils::ExitBackupDesc))});
    for (const QString& copy : made)
        EXPECT_EQ(tracksIn(copy), 3) << copy.toStdString();

    // Without the program to make them, every copy fails and says so.
    const QString program = TDatabaseSnapshot::HelperProgram;
    TDatabaseSnapshot::HelperProgram.clear();
    boxes.clear();
    made.clear();
    EXPECT_FALSE(TClosingBackupProcess::Run(temp.FdbPath(), &boxes, &made));
    TDatabaseSnapshot::HelperProgram = program;
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(boxes.size(), 3);
    ASSERT_TRUE(db.OpenConnection()) << db.LastConnectionErrorText().toStdString();
}

// The copy is counted by another process; whatever that count finds wrong
// with the copy fails the backup, and no file is left with the copy's name
// or a temporary one.
TEST_F(BackupCopy, ACopyWhoseCountIsWrongOrMissingFailsTheBackupAndLeavesNoFile)
{
    addTracks(4);
    const QString real = QStringLiteral(WXEXPRESS_BINARY);
    const struct
    {
        const char* what;
        QString script; // the counting program; $2 is the copy
        QString reason; // in the backup's error
    } cases[] = {
        {"the copy cut short", QStringLiteral("truncate -s 64K \"$2\"; exec '%1' \"$@\"").arg(real),
         QStringLiteral("备份文件无法打开")},
        {"a row missing in the copy",
         QStringLiteral("'%1' \"$@\" | sed 's/^4\tT_005_WXEXPRESS_TRACK$/3\tT_005_WXEXPRESS_TRACK/'").arg(real),
         QStringLiteral("数据表 T_005_WXEXPRESS_TRACK 有 3 条记录，应为 4 条")},
        {"a table missing in the copy", QStringLiteral("'%1' \"$@\" | grep -v '\tT_005_WXEXPRESS_TRACK$'").arg(real),
         QStringLiteral("备份文件中缺少数据表 T_005_WXEXPRESS_TRACK")},
        {"the count refused", QStringLiteral("echo 引擎拒绝了 >&2; exit 1"), QStringLiteral("引擎拒绝了")},
        {"the count killed", QStringLiteral("kill -9 $$"), QStringLiteral("检查备份文件的程序异常结束")},
        {"an answer that is no count", QStringLiteral("echo hello"), QStringLiteral("无法识别")},
    };
    QTemporaryDir scripts;
    const QString program = TDatabaseSnapshot::HelperProgram;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString script = QDir(scripts.path()).filePath(QStringLiteral("count%1.sh").arg(++n));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\n" + c.script + "\n").toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        TDatabaseSnapshot::HelperProgram = script;
        const QString dest = QDir(forced.path()).filePath(QStringLiteral("copy%1.bak").arg(n));
        QString error;
        EXPECT_FALSE(TDatabaseBackupUtils::BackupFile(dest, &error));
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_EQ(filesBelow(forced.path()), QStringList()) << "nothing left with the copy's name or a part of it";
        EXPECT_EQ(db.DoSelect_ScalarInt("select MON$BACKUP_STATE from MON$DATABASE"), 0) << "the file is thawed";
    }
    TDatabaseSnapshot::HelperProgram = program;
    EXPECT_TRUE(TDatabaseBackupUtils::BackupFile(QDir(forced.path()).filePath("good.bak")));
}

// The check opens the whole copy; in the calling process that would fill a
// page cache of the copy as large as the copy's tables. The pages of the live
// database are already in this process's cache (counted before): the copy
// and its check add little to the peak.
TEST_F(BackupCopy, CheckingACopyAddsLittleToThePeakMemoryOfTheCopyingProcess)
{
    {
        // A connection of its own, committed: the copy must hold the rows.
        QSqlDatabase connection = temp.Open("fill");
        ASSERT_TRUE(connection.transaction()) << connection.lastError().text().toStdString();
        QSqlQuery fill(connection);
        ASSERT_TRUE(fill.exec("execute block as declare i integer = 0; begin while (i < 60000) do begin "
                              "insert into T_005_WXEXPRESS_TRACK (TRACKID, COMPANYID, WAYBILLNO, RECEIVERADDRESS, "
                              "CREATIONDATETIME) values (:i + 1000, 1, 'SF' || (100000000 + :i), "
                              "'收件人' || :i || ' 某市某区某路' || mod(:i, 997) || '号', current_timestamp); "
                              "i = i + 1; end end"))
            << fill.lastError().text().toStdString();
        fill.finish();
        ASSERT_TRUE(connection.commit());
    }
    temp.Close("fill");
    const qint64 fileKb = QFileInfo(temp.FdbPath()).size() / 1024;
    ASSERT_GT(fileKb, 12 * 1024) << "a copy large enough to tell its page cache from the rest";
    ASSERT_TRUE(TDatabaseSnapshot::CountRows(db.Connection()));
    const auto before = wx::platform::peakResidentKilobytes();
    ASSERT_TRUE(before);
    const QString dest = QDir(forced.path()).filePath("large.bak");
    QString error;
    ASSERT_TRUE(TDatabaseBackupUtils::BackupFile(dest, &error)) << error.toStdString();
    const qint64 added = *wx::platform::peakResidentKilobytes() - *before;
    EXPECT_LT(added, fileKb / 4) << "peak before " << *before << " kB, the copy " << fileKb << " kB";
    EXPECT_EQ(tracksIn(dest), 60000);
}
