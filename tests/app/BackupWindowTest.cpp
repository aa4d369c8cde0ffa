/*
 * Runs the desktop window on temporary folders and checks its database backups: at closing, at set
 * hours, on request, and the way back by a restore. The tests build a window, point the options at
 * the fixture's folders, let the first activation run and store a few tracks, then set the backup
 * off by a menu item, a timer signal, closing or a direct call. Results are read from the files on
 * disk, the rows counted inside the copies and the text of the last message box. Answers to boxes
 * are set before the call that shows them. The last test works mainly on the settings dialog.
 */
#include "support/TempDatabase.h"
#include "core/App.h"
#include "shell/AppBackup.h"
#include "core/AppDatabase.h"
#include "core/AppGlobals.h"
#include "shell/DlgDatabaseBackupSetting.h"
#include "shell/FrameStatusBar.h"
#include "shell/MainForm.h"
#include "support/ShellStandIns.h"
#include "shell/RightTimer.h"
#include "core/MiniAppConfigList.h"
#include "data/AnyDB.h"
#include "data/DatabaseSnapshot.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/WxExpressModule.h"
#include "services/BackgroundBackup.h"
#include "services/DatabaseBackupUtils.h"
#include "settings/Clock.h"
#include "settings/MemIniFile.h"
#include "settings/Options.h"
#include "ui/ModalDialog.h"
#include "ui/Procedure.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The desktop window on a program folder of its own, its backup seams
// filled as the program fills them, the forced folder a temporary one.
class BackupWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        TTempDatabase::PrepareEnvironment();
        TWxExpressModule::Initialise();
    }
    // The program folder is set before the configuration is loaded, so each test starts on an
    // empty home of its own.
    void SetUp() override
    {
        TApp::SetHomeDir(home.path());
        ASSERT_NE(TMiniAppConfigList::LoadGlobalAndSelectCurrent(), nullptr);
    }
    // Answers, clock and home folder are static state shared by the tests; one left over would
    // reach into the next test.
    void TearDown() override
    {
        TxModalDialog::ClearAnswers();
        TClock::Reset();
        TApp::SetHomeDir({});
    }

    // Shows the window until its first activation has run.
    static void showUntilActive(TMainForm& form)
    {
        // Set before show(), so that the answer is ready when the box comes up.
        TProcedure::SetNextAnswer(TProcedure::IDOK); // the unconfigured module's box
        form.show();
        QElapsedTimer timer;
        timer.start();
        // The running version timer is the sign that the activation is done. Events are handled in
        // slices of at most 50 ms; after ten seconds the loop gives up and leaves the verdict to
        // the test's own checks.
        while (!form.TimerCheckNewVersion()->isActive() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Timed backups into the folder "timed", the forced folder a temporary one.
    void switchTimedBackupsOn()
    {
        // Writes into the options in use, so the tests call it after the window has been
        // constructed.
        TAppGlobals::Options->DatabaseBackup->ForcedBackupDisk = forced.path();
        TAppGlobals::Options->DatabaseBackup->TimerBackupUsed = true;
        TAppGlobals::Options->DatabaseBackup->TimerBackupDisk1 = timed.path();
    }
    static int storeTrack(const QString& number)
    {
        T005WxExpressTrack track;
        track.CompanyID = 1;
        track.WayBillNo = number;
        track.CreationDateTime = QDateTime::currentDateTime();
        // A failed insert marks the test as failed but does not stop it; the row counts checked
        // later then differ too.
        EXPECT_TRUE(track.DB_Insert());
        return track.TrackID;
    }
    // Paths are relative to the folder, so they can be compared with fixed texts although the
    // temporary folder's name changes. A folder that does not exist gives an empty list. The order
    // is that of the file system: sort before comparing several files.
    static QStringList filesBelow(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        return files;
    }

    QTemporaryDir home;
    QTemporaryDir forced;
    QTemporaryDir timed;
    // Handed to the windows by pointer. As a fixture member it outlives the windows, which are
    // locals of the test bodies.
    TBackupServices services;
};

} // namespace

TEST_F(BackupWindow, ClosingTheWindowBacksUpToTheForcedFolderAndExpiresOldDays)
{
    // Twelve daily folders of an older month; with today's folder that makes
    // thirteen, so the three oldest go at closing.
    const QString root = TDatabaseBackupUtils::GetCurrentAppBackupRootDir(forced.path());
    // The day is padded to two digits, 1 becoming "01", so that the names sort by date.
    for (int day = 1; day <= 12; ++day)
        ASSERT_TRUE(QDir().mkpath(QDir(root).filePath(QStringLiteral("2020年01月%1日").arg(day, 2, 10, QChar('0')))));
    // The fixed time decides both the day's folder and the file name expected below.
    TClock::SetFixed(QDateTime(QDate(2024, 5, 6), QTime(18, 30, 15)));
    {
        // The inner block destroys the window before the files are looked at and the copy is
        // opened.
        TMainForm form(&services);
        ASSERT_TRUE(form.IsStartupSuccess);
        TAppGlobals::Options->DatabaseBackup->ForcedBackupDisk = forced.path();
        showUntilActive(form);
        storeTrack("SF777");
        form.close();
    }
    const QString file =
        QStringLiteral("我的数据库备份/Quorvel(微信扫码寄件)数据库备份/2024年05月06日/18时30分15秒 退出时备份.bak");
    // Only files are listed, so the empty 2020 folders do not show; the closing has made exactly
    // one copy.
    EXPECT_EQ(filesBelow(forced.path()), QStringList{file});
    const auto counts = TDatabaseSnapshot::OpenAndCountRows(QDir(forced.path()).filePath(file));
    ASSERT_TRUE(counts);
    // The one track stored before closing is in the copy, so the backup holds the data and not
    // just the tables.
    EXPECT_EQ(counts->value("T_005_WXEXPRESS_TRACK"), 1);
    const QStringList days = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_FALSE(days.contains(QStringLiteral("2020年01月01日")));
    EXPECT_FALSE(days.contains(QStringLiteral("2020年01月02日")));
    EXPECT_FALSE(days.contains(QStringLiteral("2020年01月03日")));
    EXPECT_TRUE(days.contains(QStringLiteral("2024年05月06日")));
    // Twelve old folders and the new one make 13; less the three expired ones, 10 stay.
    EXPECT_EQ(days.size(), 10);
}

TEST_F(BackupWindow, AFailedClosingBackupSaysSoInABoxOverTheWindow)
{
    // A backup folder below a plain file cannot be made.
    QFile plain(home.filePath("plain-file"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    TMainForm form(&services);
    ASSERT_TRUE(form.IsStartupSuccess);
    // The path leads through a plain file, which fails on every platform without touching access
    // rights.
    TAppGlobals::Options->DatabaseBackup->ForcedBackupDisk = home.filePath("plain-file/drive");
    showUntilActive(form);
    // A second answer: the one set in showUntilActive was for the module's box, this one is for
    // the failure box.
    TProcedure::SetNextAnswer(TProcedure::IDOK);
    form.close();
    EXPECT_EQ(TProcedure::LastCaption(), QStringLiteral("数据备份失败"));
    EXPECT_TRUE(TProcedure::LastText().startsWith(QStringLiteral("数据库备份失败！"))) << TProcedure::LastText().toStdString();
    EXPECT_TRUE(TProcedure::LastText().contains("plain-file"));
}

TEST_F(BackupWindow, TheHourTimerBacksUpOnlyAtTheBackupHoursWhenSwitchedOn)
{
    TMainForm form(&services);
    ASSERT_TRUE(form.IsStartupSuccess);
    switchTimedBackupsOn();
    // The hours 8, 12 and 20 are backup hours; 7, 9 and 21 lie right beside one and must make
    // nothing.
    for (int hour : {7, 8, 9, 12, 20, 21}) {
        // The signal is sent by hand with an invented time, so no real hour has to pass. The file
        // names follow that time; the clock is not fixed here.
        Q_EMIT form.RightTimer1()->OnRightTimer(&form, QDateTime(QDate(2024, 5, 6), QTime(hour, 0)));
        // The copy runs in the background, and an hour arriving while it runs is skipped. Without
        // this wait the 12 o'clock copy could be missing.
        QTRY_VERIFY_WITH_TIMEOUT(!services.TimedBackups().IsRunning(), 60000);
    }
    QStringList made = filesBelow(timed.path());
    made.sort();
    const QString day = QStringLiteral("我的数据库备份/Quorvel(微信扫码寄件)数据库备份/2024年05月06日/");
    EXPECT_EQ(made, QStringList({day + QStringLiteral("08时00分00秒 定时备份.bak"),
                                 day + QStringLiteral("12时00分00秒 定时备份.bak"),
                                 day + QStringLiteral("20时00分00秒 定时备份.bak")}));
    // Timed copies leave the forced folder alone; the window is not closed before this check, so
    // no closing backup has been made either.
    EXPECT_TRUE(filesBelow(forced.path()).isEmpty());
}

TEST_F(BackupWindow, TheTimedBackupRunsBesideTheWindowOneAtATime)
{
    TMainForm form(&services);
    ASSERT_TRUE(form.IsStartupSuccess);
    switchTimedBackupsOn();
    showUntilActive(form);
    storeTrack("SF1");
    // The spies are connected before the first signal, or a quick copy could end unseen.
    QSignalSpy finished(&services.TimedBackups(), &TBackgroundBackup::Finished);
    QSignalSpy copies(&services.TimedBackups(), &TBackgroundBackup::CopyEnded);

    // The timer's call returns with the copy under way; the window's thread
    // is free to store a sending meanwhile, and an hour firing now is skipped.
    Q_EMIT form.RightTimer1()->OnRightTimer(&form, QDateTime(QDate(2024, 5, 6), QTime(8, 0)));
    EXPECT_TRUE(services.TimedBackups().IsRunning());
    EXPECT_TRUE(form.FrameStatusBar()->MiddleText().startsWith(QStringLiteral("正在定时备份数据库...")));
    // The copy of 8 o'clock is still under way, so this hour is dropped and not queued: one
    // CopyEnded and one file are expected below.
    Q_EMIT form.RightTimer1()->OnRightTimer(&form, QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
    storeTrack("SF2");
    // Waiting runs the event loop, which delivers the end of the background copy to this thread.
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(form.FrameStatusBar()->MiddleText().contains(QStringLiteral("正在定时备份")));
    ASSERT_EQ(copies.size(), 1);
    // The first argument tells success; the third is printed as the reason if it failed.
    EXPECT_TRUE(copies.first().at(0).toBool()) << copies.first().at(2).toString().toStdString();
    EXPECT_TRUE(finished.first().at(0).toBool());
    const QString day = QStringLiteral("我的数据库备份/Quorvel(微信扫码寄件)数据库备份/2024年05月06日/");
    EXPECT_EQ(filesBelow(timed.path()), QStringList{day + QStringLiteral("08时00分00秒 定时备份.bak")});
    // The copy holds the first sending, the second one or not: it is a
    // consistent database either way.
    const auto counts =
        TDatabaseSnapshot::OpenAndCountRows(QDir(timed.path()).filePath(day + QStringLiteral("08时00分00秒 定时备份.bak")));
    ASSERT_TRUE(counts);
    // SF1 was stored before the copy began, SF2 while it ran, so 1 and 2 are both right; 0 would
    // mean a copy without the committed row.
    EXPECT_GE(counts->value("T_005_WXEXPRESS_TRACK"), 1);
    EXPECT_LE(counts->value("T_005_WXEXPRESS_TRACK"), 2);

    // The closing backup waits for a timed one still copying.
    Q_EMIT form.RightTimer1()->OnRightTimer(&form, QDateTime(QDate(2024, 5, 6), QTime(16, 0)));
    EXPECT_TRUE(services.TimedBackups().IsRunning());
    // Closing comes while the copy of 16 o'clock is running. Two timed files and one forced file
    // afterwards show that neither backup was lost to the other.
    form.close();
    EXPECT_EQ(filesBelow(timed.path()).size(), 2);
    EXPECT_EQ(filesBelow(forced.path()).size(), 1);
}

TEST_F(BackupWindow, BackupNowCopiesIntoEveryListedFolderAndReportsPathsAndReasons)
{
    // This folder is not created; it plays the drive that has been pulled out.
    const QString missing = QDir(home.path()).filePath(QStringLiteral("拔掉的U盘"));
    TClock::SetFixed(QDateTime(QDate(2024, 5, 6), QTime(10, 5, 9)));
    TMainForm form(&services);
    ASSERT_TRUE(form.IsStartupSuccess);
    switchTimedBackupsOn();
    // Set after switchTimedBackupsOn, which fills the first timed folder; the request now has
    // three targets, of which two exist.
    TAppGlobals::Options->DatabaseBackup->TimerBackupDisk2 = missing;
    showUntilActive(form);
    storeTrack("SF1");
    storeTrack("SF2");

    QAction* item = form.findChild<QAction*>(QStringLiteral("menuBackupNow"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("立即备份"));
    TProcedure::SetNextAnswer(TProcedure::IDOK);
    // The action runs to its end within this call, report box included, so files and text can be
    // checked right after it.
    item->trigger();

    const QString file =
        QStringLiteral("我的数据库备份/Quorvel(微信扫码寄件)数据库备份/2024年05月06日/10时05分09秒 手动备份.bak");
    for (const QString& folder : {forced.path(), timed.path()}) {
        SCOPED_TRACE(folder.toStdString());
        // The same relative path is expected below both folders, and nothing else beside it.
        EXPECT_EQ(filesBelow(folder), QStringList{file});
        const auto counts = TDatabaseSnapshot::OpenAndCountRows(QDir(folder).filePath(file));
        ASSERT_TRUE(counts);
        EXPECT_EQ(counts->value("T_005_WXEXPRESS_TRACK"), 2);
    }
    EXPECT_FALSE(QFileInfo::exists(missing)) << "no folder is made in place of a missing drive";
    EXPECT_EQ(TProcedure::LastCaption(), QStringLiteral("立即备份"));
    const QString report = TProcedure::LastText();
    EXPECT_TRUE(report.contains(QStringLiteral("数据库已备份到：")));
    EXPECT_TRUE(report.contains(QDir(forced.path()).filePath(file))) << report.toStdString();
    EXPECT_TRUE(report.contains(QDir(timed.path()).filePath(file))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("备份失败：")));
    EXPECT_TRUE(report.contains(QStringLiteral("原因：备份位置不存在：%1").arg(missing))) << report.toStdString();

    // Without an open database (another process holds it) the copies fail
    // at once with the reason; nothing waits for the database.
    TAppGlobals::Database->DB().CloseConnection();
    // One minute later, so a copy made by mistake would get a name of its own and show up in the
    // last check.
    TClock::SetFixed(QDateTime(QDate(2024, 5, 6), QTime(10, 6, 0)));
    // With the timed folders off, the forced folder is the one target left and the report consists
    // of a single failure, which allows comparing the whole text.
    TAppGlobals::Options->DatabaseBackup->TimerBackupUsed = false;
    TProcedure::SetNextAnswer(TProcedure::IDOK);
    EXPECT_FALSE(TAppBackup::BackupNow(&form));
    EXPECT_EQ(TProcedure::LastText().toStdString(),
              QStringLiteral("备份失败：\n%1\n原因：数据库没有打开")
                  .arg(QDir(forced.path())
                           .filePath(QStringLiteral("我的数据库备份/Quorvel(微信扫码寄件)数据库备份/2024年05月06日/"
                                                    "10时06分00秒 手动备份.bak")))
                  .toStdString());
    // Still the file of 10:05 alone: the failed attempt left nothing behind.
    EXPECT_EQ(filesBelow(forced.path()), QStringList{file});
}

TEST_F(BackupWindow, RestoreInTheWindowBringsTheDeletedTracksBack)
{
    TMainForm form(&services);
    ASSERT_TRUE(form.IsStartupSuccess);
    TAppGlobals::Options->DatabaseBackup->ForcedBackupDisk = forced.path();
    showUntilActive(form);
    storeTrack("SF1");
    storeTrack("SF2");
    const QString backup = QDir(forced.path()).filePath("copy.bak");
    // The copy is taken with two rows in the table; the delete that follows makes the live
    // database differ from it.
    ASSERT_TRUE(TDatabaseBackupUtils::BackupFile(backup));
    TAnyDB& db = TAppGlobals::Database->DB();
    ASSERT_TRUE(db.DoExecNonQuery("delete from T_005_WXEXPRESS_TRACK where TRACKID > 0"));
    ASSERT_EQ(db.DoSelect_ScalarInt("select count(*) from T_005_WXEXPRESS_TRACK"), 0);

    // Refused without an answer of Yes.
    TProcedure::SetNextAnswer(TProcedure::IDNO);
    EXPECT_FALSE(TAppBackup::RestoreFile(&form, backup));
    // Still no rows: the refusal came before the database was touched.
    EXPECT_EQ(db.DoSelect_ScalarInt("select count(*) from T_005_WXEXPRESS_TRACK"), 0);

    QString kept;
    QString error;
    // RestoreNow is called directly, without an answer set for a question. It hands back in kept
    // the path of a copy of the database as it was before the restore.
    ASSERT_TRUE(TAppBackup::RestoreNow(backup, &kept, &error)) << error.toStdString();
    // The database is fetched anew, so the check does not rest on the reference taken before the
    // restore.
    EXPECT_EQ(TAppGlobals::Database->DB().DoSelect_ScalarInt("select count(*) from T_005_WXEXPRESS_TRACK"), 2);
    EXPECT_TRUE(QFileInfo(kept).isFile());
    const auto before = TDatabaseSnapshot::OpenAndCountRows(kept);
    ASSERT_TRUE(before);
    // The kept copy shows the state after the delete, 0 rows, so the restore itself could be
    // undone.
    EXPECT_EQ(before->value("T_005_WXEXPRESS_TRACK"), 0);

    // A file that is no database leaves the restored one open.
    QFile text(home.filePath("note.bak"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database");
    text.close();
    EXPECT_FALSE(TAppBackup::RestoreNow(text.fileName(), &kept, &error));
    EXPECT_FALSE(error.isEmpty());
    // Two rows again: the failed restore neither emptied nor closed the database restored before.
    EXPECT_EQ(TAppGlobals::Database->DB().DoSelect_ScalarInt("select count(*) from T_005_WXEXPRESS_TRACK"), 2);
    EXPECT_TRUE(TFrameStatusBar::Global() && TFrameStatusBar::Global()->MiddleText().contains("mini005.fdb"));
}

TEST_F(BackupWindow, SettingsDialogShowsAndStoresTheSettings)
{
    // An options object of its own, so the first half needs neither a window nor the options file.
    TOptions options(5);
    TOptions_DatabaseBackup& settings = *options.DatabaseBackup;
    settings.ForcedBackupDisk = forced.path();
    settings.ExitingBackupUsed = true;
    settings.ExitingBackupDisk1 = QDir::homePath().toUpper();
    settings.ExitingBackupDisk2 = "/mnt/typed";
    TDlgDatabaseBackupSetting dialog(nullptr, settings, "/data/mini005.fdb");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("数据库备份设置"));
    EXPECT_EQ(dialog.lblRightHours->text(), QStringLiteral("定时备份时间为：8点、12点、16点、20点"));
    EXPECT_EQ(dialog.lblForced->text(),
              QStringLiteral("软件关闭时，系统会强制在%1创建一个备份！此功能无法关闭！").arg(forced.path()));
    EXPECT_FALSE(dialog.cbxTimerBackupUsed->isChecked());
    // The dialog has not been shown, so isVisible() would be false for all; isVisibleTo() tells
    // what would appear with the dialog.
    for (QWidget* w : dialog.TimerControls)
        EXPECT_FALSE(w->isVisibleTo(&dialog));
    for (QWidget* w : dialog.ExitingControls)
        EXPECT_TRUE(w->isVisibleTo(&dialog));
    // A value equal to an offered drive but for letter case selects it on
    // Windows; elsewhere it names another folder and shows as it is.
#ifdef Q_OS_WIN
    EXPECT_EQ(dialog.cboExitingBackupDisk1->currentText(), QDir::homePath());
#else
    EXPECT_EQ(dialog.cboExitingBackupDisk1->currentText(), QDir::homePath().toUpper());
#endif
    EXPECT_EQ(dialog.cboExitingBackupDisk2->currentText(), "/mnt/typed");
    EXPECT_EQ(dialog.cboTimerBackupDisk1->maxVisibleItems(), 30);
    // Without a completer, a typed path is not replaced by a similar offered one.
    EXPECT_EQ(dialog.cboTimerBackupDisk1->completer(), nullptr);

    dialog.cbxTimerBackupUsed->click();
    for (QWidget* w : dialog.TimerControls)
        EXPECT_TRUE(w->isVisibleTo(&dialog));
    // The leading blank and the question mark are there on purpose: the text must reach the
    // settings exactly as typed.
    dialog.cboTimerBackupDisk1->setEditText(" /media/usb ?");
    dialog.cboForcedBackupDisk->setEditText("/srv/backups");
    // The label follows the edited text at once, before OK is pressed.
    EXPECT_TRUE(dialog.lblForced->text().contains("/srv/backups"));
    dialog.cbxExitingBackupUsed->click();
    for (QWidget* w : dialog.ExitingControls)
        EXPECT_FALSE(w->isVisibleTo(&dialog));
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The dialog was given a reference to settings, so OK shows in the object itself.
    EXPECT_TRUE(settings.TimerBackupUsed);
    EXPECT_EQ(settings.TimerBackupDisk1, " /media/usb ?");
    EXPECT_FALSE(settings.ExitingBackupUsed);
    EXPECT_EQ(settings.ForcedBackupDisk, "/srv/backups");

    // Through the _UI companion OK writes the options file.
    TMainForm form(&services);
    ASSERT_TRUE(form.IsStartupSuccess);
    // The handler takes the user's place while the dialog is shown. The cast relies on the
    // settings dialog being the next one to appear.
    TxModalDialog::SetNextHandler([](QDialog& shown) {
        auto& d = static_cast<TDlgDatabaseBackupSetting&>(shown);
        d.cbxTimerBackupUsed->click();
        d.cboTimerBackupDisk2->setEditText("/media/usb2");
        d.btnOK->click();
        return d.result();
    });
    EXPECT_TRUE(TDlgDatabaseBackupSetting_UI::Show(&form));
    QFile file(home.filePath("Options.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read from the bytes on disk, so the values are proved to be in the file and not just in
    // memory.
    const TMemIniFile ini = TMemIniFile::FromBytes(file.readAll());
    EXPECT_EQ(ini.ReadString("DatabaseBackup", "TimerBackupUsed"), "1");
    EXPECT_EQ(ini.ReadString("DatabaseBackup", "TimerBackupDisk2"), "/media/usb2");
    EXPECT_FALSE(ini.ValueExists("DatabaseBackup", "ForcedBackupDisk")) << "the default is not written";
}
