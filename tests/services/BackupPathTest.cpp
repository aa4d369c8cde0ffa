/*
 * Checks the text, date and selection rules around backups without opening a database: how
 * destination paths are composed, how drive settings become clean lists, and which old day folders
 * may go. Most cases are tables of input and expected result. Only the expiry test creates
 * folders, and there scanning comes first and deletion then acts on what the scan selected.
 */
#include "core/MiniAppConfigList.h"
#include "services/DatabaseBackupUtils.h"
#include "services/ExpiredBakMan.h"
#include "settings/Options.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class BackupPaths : public ::testing::Test
{
protected:
    // The backup root contains the selected mini app's name, so the configuration has to be loaded
    // before a path is built.
    static void SetUpTestSuite() { TMiniAppConfigList::LoadGlobalAndSelectCurrent(); }
};

} // namespace

TEST_F(BackupPaths, RootDayFolderAndFileNameFollowTheMiniAppAndTheTime)
{
    const QDateTime at(QDate(2020, 9, 22), QTime(8, 0, 0));
    EXPECT_EQ(TDatabaseBackupUtils::GetCurrentAppBackupRootDir("/media/usb"),
              QStringLiteral("/media/usb/我的数据库备份/Quorvel(微信扫码寄件)数据库备份"));
    // The trailing slash on the drive makes no difference to the root, and 8:00:00 is padded to
    // two digits each, which keeps names in time order when sorted.
    EXPECT_EQ(
        TDatabaseBackupUtils::GetCurrentAppBackupFullPath("/media/usb/", at, TDatabaseBackupUtils::TimerBackupDesc),
        QStringLiteral("/media/usb/我的数据库备份/Quorvel(微信扫码寄件)数据库备份/2020年09月22日/"
                       "08时00分00秒 定时备份.bak"));
    EXPECT_EQ(TDatabaseBackupUtils::MakeDestFilePath("/r", QDateTime(QDate(2021, 1, 2), QTime(23, 4, 5)),
                                                     TDatabaseBackupUtils::ExitBackupDesc),
              QStringLiteral("/r/2021年01月02日/23时04分05秒 退出时备份.bak"));
    EXPECT_EQ(TDatabaseBackupUtils::RightHoursText(), QStringLiteral("定时备份时间为：8点、12点、16点、20点"));
}

TEST_F(BackupPaths, JoiningPutsExactlyOneSeparator)
{
    // Separators on both sides of the joint collapse into one, and a backslash already there is
    // kept instead of becoming a slash. With an empty folder the name loses its leading slash, so
    // the result stays relative.
    const struct
    {
        const char* folder;
        const char* name;
        const char* joined;
    } cases[] = {
        {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"},     {"/a//", "/b", "/a/b"}, {"/", "b", "/b"},
        {"D:", "b", "D:/b"}, {"D:\\", "\\b", "D:\\b"}, {"", "/b", "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDatabaseBackupUtils::JoinPath(c.folder, c.name), QString(c.joined)) << c.folder << " + " << c.name;
}

TEST_F(BackupPaths, DriveListsAreCleanedAndCaseInsensitivelyUnique)
{
    // Blanks and question marks are stripped and entries left with nothing are dropped. With true,
    // a later entry differing only in case goes too: "d:" stays and "D:" is lost. With false both
    // remain.
    EXPECT_EQ(TDatabaseBackupUtils::CleanDiskList({" E: ?", "??", "", "d:", "D:"}, true), QStringList({"E:", "d:"}));
    EXPECT_EQ(TDatabaseBackupUtils::CleanDiskList({" E: ?", "d:", "D:"}, false), QStringList({"E:", "d:", "D:"}));

    TOptions_DatabaseBackup options;
    options.ForcedBackupDisk = "D:";
    // Defaults: the closing backs up to the forced folder only, nothing is timed.
    EXPECT_EQ(TDatabaseBackupUtils::ExitDisks(options), QStringList({"D:"}));
    EXPECT_EQ(TDatabaseBackupUtils::MenuDisks(options), QStringList({"D:"}));
    options.TimerBackupDisk1 = "F:";
    EXPECT_EQ(TDatabaseBackupUtils::MenuDisks(options), QStringList({"D:"})) << "timed drives listed while off";

    options.ExitingBackupUsed = true;
    options.ExitingBackupDisk1 = "d:";
    options.ExitingBackupDisk2 = " E: ?";
    // The forced folder comes first, so its spelling "D:" wins over the "d:" of the first closing
    // drive.
    EXPECT_EQ(TDatabaseBackupUtils::ExitDisks(options), QStringList({"D:", "E:"}));
    options.TimerBackupUsed = true;
    options.TimerBackupDisk2 = "c:";
    EXPECT_EQ(TDatabaseBackupUtils::TimerDisks(options), QStringList({"F:", "c:"}));
    // The menu merges all three sources and sorts them without regard to case, which puts "c:"
    // before "D:".
    EXPECT_EQ(TDatabaseBackupUtils::MenuDisks(options), QStringList({"c:", "D:", "E:", "F:"}));
    // Expiry looks at every named drive, switched on or not.
    options.TimerBackupUsed = false;
    options.ExitingBackupUsed = false;
    // Unlike the menu, this list keeps the order of collection: forced, timed, then closing
    // drives, with "d:" dropped as a repeat of "D:".
    EXPECT_EQ(TDatabaseBackupUtils::ExpiryDisks(options), QStringList({"D:", "F:", "c:", "E:"}));
}

TEST_F(BackupPaths, TheForcedFolderDefaultsToHomeHereAndIsNamedAsUsed)
{
    TOptions_DatabaseBackup options;
#ifdef Q_OS_WIN
    EXPECT_EQ(TDatabaseBackupUtils::ForcedDisk(options), QStringLiteral("D:"));
#else
    EXPECT_EQ(TDatabaseBackupUtils::ForcedDisk(options), QDir::homePath());
#endif
    // Cleaning leaves nothing of this value, so it counts as unset and the default applies.
    options.ForcedBackupDisk = " ? ";
    EXPECT_EQ(TDatabaseBackupUtils::ForcedDisk(options), TOptions_DatabaseBackup::DefaultForcedBackupDisk());
    // A drive letter is shown in upper case with the word for drive, while a path is shown
    // unchanged.
    EXPECT_EQ(TDatabaseBackupUtils::ForcedDiskCaption("d:"), QStringLiteral("D盘"));
    EXPECT_EQ(TDatabaseBackupUtils::ForcedDiskCaption("/home/li"), QStringLiteral("/home/li"));
    EXPECT_TRUE(TDatabaseBackupUtils::DriveChoices().contains(QDir::homePath()));
}

TEST_F(BackupPaths, DayFolderNamesReadAsDates)
{
    // Single digits and text after the day are accepted, but the date must exist in the calendar,
    // so 30 February is refused even in the leap year 2020. A null QDate marks a name that must
    // not be read as a date.
    const struct
    {
        const char* name;
        QDate date;
    } cases[] = {
        {"2020年09月22日", QDate(2020, 9, 22)},
        {"2020年9月2日 旧", QDate(2020, 9, 2)},
        {"2020年02月30日", QDate()},
        {"2020年13月01日", QDate()},
        {"2020年01月32日", QDate()},
        {"2020年00月01日", QDate()},
        {"2020-01-01", QDate()},
        {"2020日01月01年", QDate()},
        {"年01月01日", QDate()},
    };
    for (const auto& c : cases) {
        const auto read = TExpiredBakMan::ReadDayFolderName(QString::fromUtf8(c.name));
        // An unreadable name gives no value, which value_or turns into the null date the table
        // expects.
        EXPECT_EQ(read.value_or(QDate()), c.date) << c.name;
    }
}

TEST_F(BackupPaths, ExpiryThinsOutOnlyDenseOldDayFolders)
{
    // Builds day folder names a fixed number of days apart; a step of 7 gives one folder a week.
    const auto days = [](QDate first, int count, int step) {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << first.addDays(i * step).toString(QStringLiteral("yyyy年MM月dd日"));
        return names;
    };
    const QDate jan1(2020, 1, 1);
    // Of 12 consecutive days the oldest two expire and ten stay. Number alone does not decide: 30
    // weekly folders all stay. Names outside the plausible years or without a date are neither
    // removed nor allowed to shift the choice.
    const struct
    {
        const char* what;
        QStringList folders;
        QStringList expired;
    } cases[] = {
        {"12 days in a row", days(jan1, 12, 1), {"2020年01月01日", "2020年01月02日"}},
        {"10 days", days(jan1, 10, 1), {}},
        {"9 days", days(jan1, 9, 1), {}},
        {"weekly", days(jan1, 30, 7), {}},
        {"a folder of 1899 and other names stay",
         days(jan1, 12, 1) + QStringList{"1899年12月30日", "备份说明", "3001年01月01日"},
         {"2020年01月01日", "2020年01月02日"}},
    };
    for (const auto& c : cases) {
        QTemporaryDir root;
        for (const QString& name : c.folders) {
            ASSERT_TRUE(QDir(root.path()).mkpath(name));
            // A file inside each folder means that deletion has to cope with folders that are not
            // empty.
            QFile file(QDir(root.path()).filePath(name + "/08时00分00秒 定时备份.bak"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        TExpiredBakMan man;
        man.ScanDir(root.path(), 10);
        QStringList expected;
        for (const QString& name : c.expired)
            expected << QDir(root.path()).filePath(name);
        // Compared before deleting, as full paths with the oldest first.
        EXPECT_EQ(man.ExpiredDirections(), expected) << c.what;
        EXPECT_TRUE(man.DeleteExpiredDirs());
        const QStringList left = QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Counting the survivors also catches a folder removed by mistake: the last case has 15
        // folders and must keep 13.
        EXPECT_EQ(left.size(), c.folders.size() - c.expired.size()) << c.what;
        for (const QString& name : c.expired)
            EXPECT_FALSE(left.contains(name)) << c.what;
    }
    // A root that is no folder is ignored.
    TExpiredBakMan man;
    // QDir takes an empty path for the current directory, so an unset root is tried as well as a
    // missing one.
    man.ScanDir({}, 10);
    man.ScanDir("/nonexistent/root", 10);
    EXPECT_TRUE(man.ExpiredDirections().isEmpty());
}
