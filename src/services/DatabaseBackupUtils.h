#pragma once

#include "data/DatabaseSnapshot.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TAnyDB_QtSql_Firebird;
class TOptions_DatabaseBackup;

// Copies of the database into dated folders on backup drives: at the timed
// hours, at every closing, and on demand. A drive is a folder (a mount point
// elsewhere than on Windows). Below a drive X the copies lie in
//   X/我的数据库备份/Quorvel(<Chinese name>)数据库备份/2020年09月22日/08时00分00秒 定时备份.bak
// Every copy is a checked, consistent database (TDatabaseSnapshot).
class TDatabaseBackupUtils
{
public:
    static inline const QString TimerBackupDesc = QStringLiteral("定时备份");
    static inline const QString ExitBackupDesc = QStringLiteral("退出时备份");
    static inline const QString ManualBackupDesc = QStringLiteral("手动备份");
    // The hours of the timed backups.
    static const QList<int>& RightHours();
    // "定时备份时间为：8点、12点、16点、20点"
    static QString RightHoursText();

    // Exactly one separator between folder and name; a name's own leading
    // separators are dropped.
    static QString JoinPath(const QString& folder, const QString& name);
    // X/我的数据库备份/Quorvel(微信扫码寄件)数据库备份 for the current mini-app.
    static QString GetCurrentAppBackupRootDir(const QString& ADisk);
    // root/2020年09月22日/08时00分00秒 定时备份.bak
    static QString MakeDestFilePath(const QString& ARootDir, const QDateTime& ANow, const QString& ABackupDesc);
    static QString GetCurrentAppBackupFullPath(const QString& ADisk, const QDateTime& ANow, const QString& ABackupDesc);

    // Entries trimmed, empty ones dropped, and on Windows every "?" removed
    // (elsewhere it may be part of a folder's name); with unique, later
    // entries naming the same folder as an earlier one are dropped too
    // (compared as the system compares file names: without regard to case on
    // Windows only).
    static QStringList CleanDiskList(const QStringList& disks, bool unique);
    // Appends the text unless it is empty or the list holds it (compared as
    // file names).
    static void AddDiskIfNew(QStringList& disks, const QString& disk);

    // The folder every closing backs up to: the options' forced folder.
    static QString ForcedDisk();
    static QString ForcedDisk(const TOptions_DatabaseBackup& options);
    // How texts name the forced folder: "D盘" for a Windows drive letter,
    // the folder itself otherwise.
    static QString ForcedDiskCaption(const QString& disk);
    // The drives a drive box offers: "C:" to "N:" on Windows; elsewhere the
    // user's home folder and the mounted volumes the user can write
    // (removable media under /media and /run/media among them).
    static QStringList DriveChoices();

    // The drives of each kind of backup, cleaned.
    static QStringList TimerDisks(const TOptions_DatabaseBackup& options);
    static QStringList ExitDisks(const TOptions_DatabaseBackup& options);
    static QStringList ExpiryDisks(const TOptions_DatabaseBackup& options);
    // What the "数据库" menu lists: the forced folder, then the timed and the
    // closing drives that are switched on; unique and sorted (as file names
    // compare).
    static QStringList MenuDisks(const TOptions_DatabaseBackup& options);

    // A checked copy of the process-wide database at that path (its folders
    // made); false with the reason in *error. *timing: how long the copy and
    // the check took.
    // The copy is made through db, a connection to the database; without it
    // through the program's database.
    // A copy never replaces another: its name is taken by creating the file
    // (only one process can), and a name already there gets a number,
    // "… 手动备份(2).bak" (ReserveName). *made: the path the copy got.
    static bool BackupFile(const QString& ADestFilePath, QString* error = nullptr,
                           TDatabaseSnapshot::Timing* timing = nullptr, TAnyDB_QtSql_Firebird* db = nullptr,
                           QString* made = nullptr);
    // BackupFile below a drive that must exist: only the backup folders
    // below it are made.
    static bool BackupToDisk(const QString& ADisk, const QString& ADestFilePath, QString* error = nullptr,
                             TAnyDB_QtSql_Firebird* db = nullptr, QString* made = nullptr);
    // Creates an empty file at the wanted path, or at the first free
    // "name(2).ext", "name(3).ext" … beside it, and gives that path; empty
    // with the reason in *error when none can be created.
    static QString ReserveName(const QString& wanted, QString* error = nullptr);
    // The copies of the hour that fired: each timed drive with the copy's
    // path; none while timed backups are off.
    static QList<QPair<QString, QString>> TimedCopies(const QDateTime& ARightDateTime);
    // The timed backup to the timed drives, named after the hour that fired;
    // silent. The result of the last copy (false when none was made).
    static bool TryBackup_OnTimer(const QDateTime& ARightDateTime);
    // The copies of a closing now: each closing drive (the forced folder and,
    // when switched on, the closing drives) with the copy's path.
    static QList<QPair<QString, QString>> ClosingCopies();
    // The closing backup to the forced folder and, when switched on, to the
    // closing drives (the window has it made apart: TClosingBackupProcess). A failed copy adds the text of its failure
    // box (ExitFailureText) to *failureTexts and the next drive is tried; the caller shows them. True when all copied.
    // *made: the copies' paths.
    static bool TryBackup_OnExit(QStringList* failureTexts = nullptr, QStringList* made = nullptr);
    // One copy of a backup on demand.
    struct Copy
    {
        QString Path;
        bool Ok = false;
        // Why it failed, in Chinese.
        QString Error;
    };
    // "立即备份": a checked copy now into every backup folder the "数据库"
    // menu lists (MenuDisks), named "手动备份". It never opens or waits for
    // the database: without an open one each copy fails at once with the
    // reason.
    static QList<Copy> TryBackup_Now(const QDateTime& ANow);
    // The report of those copies: every path made, then every failure with
    // its reason; "#13#10" line ends as the message boxes take them.
    static QString BackupNowReport(const QList<Copy>& copies);
    // Thins out the day folders of every drive named in the options; the
    // copies named in keep (the ones just made) stay.
    static bool TryDeleteExpiredBakFiles(const QStringList& keep = {});
    // Shows a drive's backup root, else the drive itself, in the file
    // manager; false only for an empty drive.
    static bool OpenFolder_ByDisk(const QString& ADisk);

    // "数据库备份失败！ … 目标文件： …" with CR LF line ends.
    static QString ExitFailureText(const QString& destPath);
    // Where the reason of the last failed copy goes (none: dropped).
    static QString LastError();
};
