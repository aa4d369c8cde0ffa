/*
 * Checks how database backups are named and placed and which old day folders are thinned out. The
 * first tests compare strings and drive lists computed from an options object. The expiry tests
 * build real folder trees in temporary directories, scan them, compare the ordered list of expired
 * folders and then look at what is left on disk after deletion. The order there is an optional
 * Keep, then ScanDir, ExpiredDirections and DeleteExpiredDirs. Most tests walk a table of cases
 * and print the case's label when a comparison fails.
 */
#include "core/MiniAppConfigList.h"
#include "services/DatabaseBackupUtils.h"
#include "services/ExpiredBakMan.h"
#include "settings/Options.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// GoogleTest runs SetUpTestSuite once before the first test of the suite, so the tests share one
// selected mini app. The expected backup root contains that app's folder name, so the selection
// has to come before any path is built.
class BackupPaths : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TMiniAppConfigList::LoadGlobalAndSelectCurrent(); }
};

} // namespace

TEST_F(BackupPaths, RootDayFolderAndFileNameFollowTheMiniAppAndTheTime)
{
    const QDateTime at(QDate(2020, 9, 22), QTime(8, 0, 0));
    // The root is passed here without a trailing slash and below with one; both must give a single
    // separator before the backup folder.
    EXPECT_EQ(TDatabaseBackupUtils::GetCurrentAppBackupRootDir("/media/usb"),
              QStringLiteral("/media/usb/我的数据库备份/Quorvel(微信扫码寄件)数据库备份"));
    EXPECT_EQ(
        TDatabaseBackupUtils::GetCurrentAppBackupFullPath("/media/usb/", at, TDatabaseBackupUtils::TimerBackupDesc),
        QStringLiteral("/media/usb/我的数据库备份/Quorvel(微信扫码寄件)数据库备份/2020年09月22日/"
                       "08时00分00秒 定时备份.bak"));
    // MakeDestFilePath adds just the day folder and the file name to the given folder, without the
    // app's own folders. Month, day and time parts are padded to two digits, so 2 January becomes
    // 01月02日.
    EXPECT_EQ(TDatabaseBackupUtils::MakeDestFilePath("/r", QDateTime(QDate(2021, 1, 2), QTime(23, 4, 5)),
                                                     TDatabaseBackupUtils::ExitBackupDesc),
              QStringLiteral("/r/2021年01月02日/23时04分05秒 退出时备份.bak"));
    EXPECT_EQ(TDatabaseBackupUtils::RightHoursText(), QStringLiteral("定时备份时间为：8点、12点、16点、20点"));
}

TEST_F(BackupPaths, JoiningPutsExactlyOneSeparator)
{
    // Repeated separators at the joint collapse into one, and a backslash already there is kept
    // instead of becoming a slash: "D:\" and "\b" give "D:\b". With an empty folder the name loses
    // its leading slash, so the result is relative.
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

// "?" and case are Windows' rules for file names; elsewhere a "?" belongs
// to a folder's name and two names differing in case are two folders.
TEST_F(BackupPaths, DriveListsAreCleanedByTheSystemsFileNameRules)
{
#ifdef Q_OS_WIN
    const bool windows = true;
#else
    const bool windows = false;
#endif
    // Each row holds one input and both expected results; the compile-time flag above picks the
    // column. With unique set, the first spelling wins: on Windows "d:", "D:" leaves "d:".
    // Elsewhere just the outer blanks go, so " E: ?" becomes "E: ?".
    const struct
    {
        const char* what;
        QStringList disks;
        bool unique;
        QStringList onWindows;
        QStringList elsewhere;
    } cases[] = {
        {"blanks trimmed, empty entries dropped", {" /a ", "", "  "}, false, {"/a"}, {"/a"}},
        {"question marks", {" E: ?", "/备份?"}, false, {"E:", "/备份"}, {"E: ?", "/备份?"}},
        {"nothing but question marks", {"??"}, true, {}, {"??"}},
        {"names differing in case", {"d:", "D:", "/Backup", "/backup"}, true, {"d:", "/Backup"},
         {"d:", "D:", "/Backup", "/backup"}},
        {"the same name twice", {"/a", " /a"}, true, {"/a"}, {"/a"}},
        {"repeats kept unless unique", {"/a", "/a"}, false, {"/a", "/a"}, {"/a", "/a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDatabaseBackupUtils::CleanDiskList(c.disks, c.unique), windows ? c.onWindows : c.elsewhere)
            << c.what;

    TOptions_DatabaseBackup options;
    options.ForcedBackupDisk = "D:";
    // Defaults: the closing backs up to the forced folder only, nothing is timed.
    EXPECT_EQ(TDatabaseBackupUtils::ExitDisks(options), QStringList({"D:"}));
    EXPECT_EQ(TDatabaseBackupUtils::MenuDisks(options), QStringList({"D:"}));
    options.TimerBackupDisk1 = "F:";
    EXPECT_EQ(TDatabaseBackupUtils::MenuDisks(options), QStringList({"D:"})) << "timed drives listed while off";

    // The forced folder comes first, followed by the exit drives in their order. On Windows "d:"
    // repeats the forced "D:" and is dropped, while elsewhere it stays as a separate name.
    options.ExitingBackupUsed = true;
    options.ExitingBackupDisk1 = "d:";
    options.ExitingBackupDisk2 = " E: ?";
    EXPECT_EQ(TDatabaseBackupUtils::ExitDisks(options),
              windows ? QStringList({"D:", "E:"}) : QStringList({"D:", "d:", "E: ?"}));
    options.TimerBackupUsed = true;
    options.TimerBackupDisk2 = "c:";
    // The timed list holds the timer drives alone, in the order of the options and without the
    // forced folder.
    EXPECT_EQ(TDatabaseBackupUtils::TimerDisks(options), QStringList({"F:", "c:"}));
    // The menu merges forced, exit and timed drives and sorts them. Windows ignores case, which
    // puts "c:" before "D:"; elsewhere upper case sorts ahead of lower case, which puts "c:" after
    // "F:".
    EXPECT_EQ(TDatabaseBackupUtils::MenuDisks(options),
              windows ? QStringList({"c:", "D:", "E:", "F:"}) : QStringList({"D:", "E: ?", "F:", "c:", "d:"}));
    // Expiry looks at every named drive, switched on or not.
    options.TimerBackupUsed = false;
    options.ExitingBackupUsed = false;
    // This list is not sorted: forced folder first, then the timer drives, then the exit drives.
    // On Windows the exit drive "d:" falls away as a repeat of "D:".
    EXPECT_EQ(TDatabaseBackupUtils::ExpiryDisks(options),
              windows ? QStringList({"D:", "F:", "c:", "E:"}) : QStringList({"D:", "F:", "c:", "d:", "E: ?"}));
}

TEST_F(BackupPaths, TheForcedFolderDefaultsToHomeHereAndIsNamedAsUsed)
{
    TOptions_DatabaseBackup options;
#ifdef Q_OS_WIN
    EXPECT_EQ(TDatabaseBackupUtils::ForcedDisk(options), QStringLiteral("D:"));
#else
    EXPECT_EQ(TDatabaseBackupUtils::ForcedDisk(options), QDir::homePath());
#endif
    // A forced folder of nothing but blanks counts as unset and falls back to the default, so
    // there is still a place to back up to.
    options.ForcedBackupDisk = "   ";
    EXPECT_EQ(TDatabaseBackupUtils::ForcedDisk(options), TOptions_DatabaseBackup::DefaultForcedBackupDisk());
    // A bare drive letter is shown in upper case with 盘 in place of the colon; a full path is
    // shown unchanged.
    EXPECT_EQ(TDatabaseBackupUtils::ForcedDiskCaption("d:"), QStringLiteral("D盘"));
    EXPECT_EQ(TDatabaseBackupUtils::ForcedDiskCaption("/home/li"), QStringLiteral("/home/li"));
    EXPECT_TRUE(TDatabaseBackupUtils::DriveChoices().contains(QDir::homePath()));
}

TEST_F(BackupPaths, DayFolderNamesReadAsDates)
{
    // Single digits and text after the date are accepted, as in "2020年9月2日 旧". Impossible dates
    // such as 30 February, other separators, swapped markers and a missing year give no date.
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
        // value_or turns "no value" into a null QDate, so the rows for unreadable names can be
        // compared with QDate() like the others.
        EXPECT_EQ(read.value_or(QDate()), c.date) << c.name;
    }
}

TEST_F(BackupPaths, ExpiryThinsOutOnlyDenseOldDayFolders)
{
    // Builds count folder names, step days apart: days(jan1, 30, 7) runs weekly from 1 January to
    // 203 days later.
    const auto days = [](QDate first, int count, int step) {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << first.addDays(i * step).toString(QStringLiteral("yyyy年MM月dd日"));
        return names;
    };
    const QDate jan1(2020, 1, 1);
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
            // Folders with other names get a copy too, so they stay because of their names and not
            // because they are empty. The file closes at the end of each pass, before the scan.
            QFile file(QDir(root.path()).filePath(name + "/08时00分00秒 定时备份.bak"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        TExpiredBakMan man;
        // With 10 as the limit, twelve days in a row lose 1 and 2 January and keep the ten latest.
        // Thirty weekly folders lose none, so the number of folders alone does not decide.
        man.ScanDir(root.path(), 10);
        QStringList expected;
        for (const QString& name : c.expired)
            expected << QDir(root.path()).filePath(name);
        // List comparison depends on order, so the oldest day must be reported first.
        EXPECT_EQ(man.ExpiredDirections(), expected) << c.what;
        EXPECT_TRUE(man.DeleteExpiredDirs());
        const QStringList left = QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        EXPECT_EQ(left.size(), c.folders.size() - c.expired.size()) << c.what;
        for (const QString& name : c.expired)
            EXPECT_FALSE(left.contains(name)) << c.what;
    }
    // A root that is no folder is ignored.
    TExpiredBakMan man;
    // Qt takes an empty path for the current directory, so an empty root has to be turned away
    // before it is listed.
    man.ScanDir({}, 10);
    man.ScanDir("/nonexistent/root", 10);
    EXPECT_TRUE(man.ExpiredDirections().isEmpty());
}

namespace {

// A root of twelve day folders in a row, each with one timed copy written an
// hour after the one before, and a folder outside the root.
struct ExpiryScene
{
    ExpiryScene()
    {
        for (int i = 0; i < 12; ++i) {
            const QString day = QDate(2020, 1, 1 + i).toString(QStringLiteral("yyyy年MM月dd日"));
            // EXPECT is needed here because GoogleTest's ASSERT macros return from the function
            // and cannot be used in a constructor.
            EXPECT_TRUE(QDir(root.path()).mkpath(day));
            // The copy of 12 January is written 11 hours after that of 1 January and is the newest
            // of its kind. The rule that spares the newest copy therefore does not shield the two
            // oldest days.
            write(day + "/08时00分00秒 定时备份.bak", written.addSecs(3600 * i));
        }
    }
    QString at(const QString& relative) const { return QDir(root.path()).filePath(relative); }
    QString outside(const QString& relative) const { return QDir(other.path()).filePath(relative); }
    void write(const QString& relative, const QDateTime& when) const { writeFile(at(relative), when); }
    static void writeFile(const QString& path, const QDateTime& when)
    {
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("x");
        // The data must reach the disk before the time is set; a buffered write at closing would
        // move the modification time back to now.
        file.flush();
        EXPECT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // The day folder or file at relative made a link to target.
    void replaceByLink(const QString& relative, const QString& target) const
    {
        // The old entry has to go first, since QFile::link does not overwrite an existing name.
        const QFileInfo info(at(relative));
        if (info.isDir())
            EXPECT_TRUE(QDir(at(relative)).removeRecursively());
        else
            EXPECT_TRUE(QFile::remove(at(relative)));
        EXPECT_TRUE(QFile::link(target, at(relative)));
    }

    // Thirty days back leaves room for cases that add 10 or 20 days and still stay in the past.
    const QDateTime written = QDateTime::currentDateTime().addDays(-30);
    QTemporaryDir root;
    QTemporaryDir other;
};

} // namespace

TEST_F(BackupPaths, ExpiryTouchesOnlyItsOwnCopiesBelowTheRootAndKeepsTheNewest)
{
    const QString jan1 = QStringLiteral("2020年01月01日");
    const QString jan2 = QStringLiteral("2020年01月02日");
    const QString timed = QStringLiteral("/08时00分00秒 定时备份.bak");
    const struct
    {
        const char* what;
        // May be empty, in which case the scene is used as built. The lambdas capture the names
        // above by reference, which holds because the table does not outlive this test.
        std::function<void(const ExpiryScene&)> arrange;
        // Below the root: the copies that must stay.
        QStringList keep;
        // Day folders the scan must report. Being listed does not mean the folder vanishes:
        // foreign files or a linked copy keep it standing. A day holding a kept copy, or the
        // newest of its kind, is not listed at all, and its other copies stay as well.
        QStringList expired;
        // Below the root ("root:") or outside it ("outside:"): what is left.
        QStringList left;
        // Paths below the root, written without the "root:" prefix that the entries in left carry.
        QStringList gone;
    } cases[] = {
        {"nothing special: the two oldest days go", {}, {}, {jan1, jan2}, {}, {jan1, jan2}},
        {"a day folder that is a link to another disk is not followed",
         [&](const ExpiryScene& s) {
             // The linked folder holds a file with a proper backup name, so following the link
             // would delete a matching copy on the other disk.
             ExpiryScene::writeFile(s.outside("disk/08时00分00秒 定时备份.bak"), s.written);
             ExpiryScene::writeFile(s.outside("disk/照片.jpg"), s.written);
             s.replaceByLink(jan1, s.outside("disk"));
         },
         {},
         {jan2},
         {"outside:disk/08时00分00秒 定时备份.bak", "outside:disk/照片.jpg", "root:" + jan1},
         {jan2}},
        {"a copy that is a link stays, and so does its target and its folder",
         [&](const ExpiryScene& s) {
             ExpiryScene::writeFile(s.outside("elsewhere.bak"), s.written);
             s.replaceByLink(jan1 + timed, s.outside("elsewhere.bak"));
         },
         {},
         {jan1, jan2},
         {"outside:elsewhere.bak", "root:" + jan1 + timed},
         {jan2}},
        {"other files and folders in a day folder stay, the folder with them",
         [&](const ExpiryScene& s) {
             // Three things that do not count as copies of this day: a text file, a backup inside
             // a subfolder and an unfinished part file. The day's own timed copy is still deleted.
             s.write(jan1 + "/说明.txt", s.written);
             s.write(jan1 + "/旧/08时00分00秒 定时备份.bak", s.written);
             s.write(jan1 + "/08时00分00秒 定时备份.bak.4711.part", s.written);
         },
         {},
         {jan1, jan2},
         {"root:" + jan1 + "/说明.txt", "root:" + jan1 + "/旧/08时00分00秒 定时备份.bak",
          "root:" + jan1 + "/08时00分00秒 定时备份.bak.4711.part"},
         {jan1 + timed, jan2}},
        {"clock set back: the copy just made stays under its old day", {}, {jan1 + timed}, {jan2},
         {"root:" + jan1 + timed}, {jan2}},
        {"the only copy of a kind stays however old its day",
         [&](const ExpiryScene& s) { s.write(jan2 + "/09时00分00秒 手动备份(2).bak", s.written); }, {}, {jan1},
         {"root:" + jan2 + "/09时00分00秒 手动备份(2).bak", "root:" + jan2 + timed}, {jan1}},
        {"the newest of a kind goes by when it was written, not by its day",
         [&](const ExpiryScene& s) {
             // The manual copy under 1 January was written 10 days ago and the one under 2 January
             // 20 days ago. The older day thus holds the newest manual copy and is spared, while 2
             // January goes.
             s.write(jan1 + "/09时00分00秒 手动备份.bak", s.written.addDays(20));
             s.write(jan2 + "/09时00分00秒 手动备份.bak", s.written.addDays(10));
         },
         {},
         {jan2},
         {"root:" + jan1 + "/09时00分00秒 手动备份.bak"},
         {jan2}},
    };
    for (const auto& c : cases) {
        ExpiryScene scene;
        if (c.arrange)
            c.arrange(scene);
        TExpiredBakMan man;
        QStringList keep;
        for (const QString& file : c.keep)
            keep << scene.at(file);
        // Keep comes before ScanDir, because the kept copy's day must already be absent from the
        // list compared below. The paths are absolute, as the scan sees them.
        man.Keep(keep);
        man.ScanDir(scene.root.path(), 10);
        QStringList expected;
        for (const QString& name : c.expired)
            expected << scene.at(name);
        EXPECT_EQ(man.ExpiredDirections(), expected) << c.what;
        // Leaving a listed folder in place because of its other contents is not a failure, so the
        // result is true in those cases too.
        EXPECT_TRUE(man.DeleteExpiredDirs()) << c.what;
        for (const QString& entry : c.left) {
            // The numbers are the prefix lengths: 5 for "root:" and 8 for "outside:".
            const QString path = entry.startsWith("root:") ? scene.at(entry.mid(5)) : scene.outside(entry.mid(8));
            // exists() follows links, so isSymLink() is asked as well: a link counts as left even
            // if its target is gone. The targets have "outside:" entries of their own.
            EXPECT_TRUE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << c.what << ": " << entry.toStdString();
        }
        for (const QString& entry : c.gone)
            EXPECT_FALSE(QFileInfo(scene.at(entry)).exists()) << c.what << ": " << entry.toStdString();
    }
}

TEST_F(BackupPaths, ARootReachedThroughALinkIsThinnedLikeAnyOther)
{
    ExpiryScene scene;
    // The link lies in the second temporary directory, so it is not itself an entry of the scanned
    // root.
    const QString link = scene.outside("drive");
    ASSERT_TRUE(QFile::link(scene.root.path(), link));
    TExpiredBakMan man;
    man.ScanDir(link, 10);
    // Expired folders are reported under the path that was scanned, not under the link's target.
    EXPECT_EQ(man.ExpiredDirections(),
              QStringList({link + QStringLiteral("/2020年01月01日"), link + QStringLiteral("/2020年01月02日")}));
    EXPECT_TRUE(man.DeleteExpiredDirs());
    // Counted through the real path, which shows that the deletion reached the folders behind the
    // link: 12 minus 2 leaves 10.
    EXPECT_EQ(QDir(scene.root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 10);
}

TEST_F(BackupPaths, CopyNamesTellTheirKind)
{
    // The kind is the text between the time and the ending, without a counter such as "(2)". A
    // name gives an empty kind unless the time has two-digit parts and ".bak" comes last.
    const struct
    {
        const char* name;
        const char* kind;
    } cases[] = {
        {"08时00分00秒 定时备份.bak", "定时备份"},
        {"18时30分15秒 退出时备份(2).bak", "退出时备份"},
        {"18时30分15秒 手动备份(12).bak", "手动备份"},
        {"18时30分15秒 手动备份.bak.123.part", ""},
        {"数据库.bak", ""},
        {"8时0分0秒 定时备份.bak", ""},
        {"08时00分00秒 定时备份.fdb", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TExpiredBakMan::BackupKind(QString::fromUtf8(c.name)), QString::fromUtf8(c.kind)) << c.name;
}
