/*
 * Works out where backups go and makes them. The disk lists come from the options, and each disk
 * is paired with a dated path. Each pair goes to BackupToDisk, which checks the disk, and on to
 * BackupFile, which reserves a name and has TDatabaseSnapshot fill it. TimedCopies and
 * ClosingCopies hand out the pairs without copying, for callers that do the work on another thread
 * or in another process. The reason of a failure goes to the error argument and is also kept per
 * thread for LastError.
 */
#include "DatabaseBackupUtils.h"

#include "core/AppGlobals.h"
#include "core/MiniAppConfigList.h"
#include "data/AnyDB.h"
#include "data/DatabaseSnapshot.h"
#include "platform/Conventions.h"
#include "platform/Disks.h"
#include "services/ExpiredBakMan.h"
#include "settings/Clock.h"
#include "settings/Options.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace {

// Per thread: a timed backup runs beside the window's own copies.
QString& lastError()
{
    thread_local QString text;
    return text;
}

const TOptions_DatabaseBackup& currentOptions()
{
    // Static because a reference is handed out; it serves as long as TAppGlobals::Options is null.
    static const TOptions_DatabaseBackup defaults;
    return TAppGlobals::Options ? *TAppGlobals::Options->DatabaseBackup : defaults;
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

} // namespace

const QList<int>& TDatabaseBackupUtils::RightHours()
{
    static const QList<int> hours{8, 12, 16, 20};
    return hours;
}

QString TDatabaseBackupUtils::RightHoursText()
{
    QStringList parts;
    for (int hour : RightHours())
        parts << QStringLiteral("%1点").arg(hour);
    return QStringLiteral("定时备份时间为：") + parts.join(QStringLiteral("、"));
}

QString TDatabaseBackupUtils::JoinPath(const QString& folder, const QString& name)
{
    qsizetype skip = 0;
    while (skip < name.size() && isSeparator(name.at(skip)))
        ++skip;
    if (folder.isEmpty())
        return name.mid(skip);
    // The folder's own separator is kept ("D:\\" stays with backslashes).
    QString head = folder;
    QChar separator = QLatin1Char('/');
    // Of several trailing separators the leftmost is kept. "D:\" and "/a/b" give "D:\a/b"; the
    // folder "/" is emptied here and gets its "/" back as the separator, so the path stays
    // absolute.
    while (!head.isEmpty() && isSeparator(head.back())) {
        separator = head.back();
        head.chop(1);
    }
    return head + separator + name.mid(skip);
}

QString TDatabaseBackupUtils::GetCurrentAppBackupRootDir(const QString& ADisk)
{
    // Without a current mini-app the brackets in the folder name stay empty.
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    const QString chsName = config ? config->ChsName : QString();
    return JoinPath(ADisk, QStringLiteral("我的数据库备份/Quorvel(%1)数据库备份").arg(chsName));
}

QString TDatabaseBackupUtils::MakeDestFilePath(const QString& ARootDir, const QDateTime& ANow,
                                               const QString& ABackupDesc)
{
    // The name is exact to the second only: two copies of one kind within a second want the same
    // path, and ReserveName numbers the later one.
    const QString day = ANow.toString(QStringLiteral("yyyy年MM月dd日"));
    const QString name = QStringLiteral("%1 %2.bak").arg(ANow.toString(QStringLiteral("HH时mm分ss秒")), ABackupDesc);
    return JoinPath(JoinPath(ARootDir, day), name);
}

QString TDatabaseBackupUtils::GetCurrentAppBackupFullPath(const QString& ADisk, const QDateTime& ANow,
                                                          const QString& ABackupDesc)
{
    return MakeDestFilePath(GetCurrentAppBackupRootDir(ADisk), ANow, ABackupDesc);
}

QStringList TDatabaseBackupUtils::CleanDiskList(const QStringList& disks, bool unique)
{
    QStringList cleaned;
    for (QString disk : disks) {
        // Question marks go before the trimming: "D: ?" becomes "D: " and then "D:". The other way
        // round the space would stay and the entry would not match a plain "D:".
        if (!wx::platform::fileNamesHoldQuestionMarks())
            disk.remove(QLatin1Char('?'));
        disk = disk.trimmed();
        if (disk.isEmpty())
            continue;
        if (unique)
            AddDiskIfNew(cleaned, disk);
        else
            cleaned << disk;
    }
    return cleaned;
}

void TDatabaseBackupUtils::AddDiskIfNew(QStringList& disks, const QString& disk)
{
    if (!disk.isEmpty() && !disks.contains(disk, wx::platform::fileNameCase()))
        disks << disk;
}

QString TDatabaseBackupUtils::ForcedDisk()
{
    return ForcedDisk(currentOptions());
}

QString TDatabaseBackupUtils::ForcedDisk(const TOptions_DatabaseBackup& options)
{
    // A forced disk that is blank, or blank once cleaned, counts as not set and gives the default.
    const QStringList cleaned = CleanDiskList({options.ForcedBackupDisk}, false);
    return cleaned.isEmpty() ? TOptions_DatabaseBackup::DefaultForcedBackupDisk() : cleaned.first();
}

QString TDatabaseBackupUtils::ForcedDiskCaption(const QString& disk)
{
    const QString text = disk.trimmed();
    // "d:" gives "D盘", but "D:\" has three characters and is shown as a path.
    if (text.size() == 2 && text.at(0).isLetter() && text.at(1) == QLatin1Char(':'))
        return text.left(1).toUpper() + QStringLiteral("盘");
    return QDir::toNativeSeparators(text);
}

QStringList TDatabaseBackupUtils::DriveChoices()
{
    QStringList choices;
    for (const QString& disk : wx::platform::backupDiskChoices())
        AddDiskIfNew(choices, disk);
    return choices;
}

QStringList TDatabaseBackupUtils::TimerDisks(const TOptions_DatabaseBackup& options)
{
    QStringList disks;
    AddDiskIfNew(disks, options.TimerBackupDisk1);
    AddDiskIfNew(disks, options.TimerBackupDisk2);
    return CleanDiskList(disks, false);
}

QStringList TDatabaseBackupUtils::ExitDisks(const TOptions_DatabaseBackup& options)
{
    // The forced disk comes first and does not depend on ExitingBackupUsed. The unique cleaning
    // keeps a closing from copying twice to one disk: forced "D:" and closing "d:" give a single
    // "D:" on Windows.
    QStringList disks{ForcedDisk(options)};
    if (options.ExitingBackupUsed)
        disks << options.ExitingBackupDisk1 << options.ExitingBackupDisk2;
    return CleanDiskList(disks, true);
}

QStringList TDatabaseBackupUtils::ExpiryDisks(const TOptions_DatabaseBackup& options)
{
    // The switches are not asked, unlike in MenuDisks: a disk whose backups were turned off may
    // still hold old copies, and these must go on being thinned out.
    QStringList disks;
    for (const QString& disk : {ForcedDisk(options), options.TimerBackupDisk1, options.TimerBackupDisk2,
                                options.ExitingBackupDisk1, options.ExitingBackupDisk2})
        AddDiskIfNew(disks, disk);
    return CleanDiskList(disks, true);
}

QStringList TDatabaseBackupUtils::MenuDisks(const TOptions_DatabaseBackup& options)
{
    QStringList disks;
    AddDiskIfNew(disks, ForcedDisk(options));
    if (options.TimerBackupUsed) {
        AddDiskIfNew(disks, options.TimerBackupDisk1);
        AddDiskIfNew(disks, options.TimerBackupDisk2);
    }
    if (options.ExitingBackupUsed) {
        AddDiskIfNew(disks, options.ExitingBackupDisk1);
        AddDiskIfNew(disks, options.ExitingBackupDisk2);
    }
    // Cleaning can make two entries equal ("d: ?" and "D:" on Windows):
    // unique again.
    disks = CleanDiskList(disks, true);
    // The order uses the same case rule as the removal of duplicates, so no two entries left here
    // compare as equal.
    std::sort(disks.begin(), disks.end(),
              [](const QString& a, const QString& b) { return a.compare(b, wx::platform::fileNameCase()) < 0; });
    return disks;
}

QString TDatabaseBackupUtils::ReserveName(const QString& wanted, QString* error)
{
    // For "/b/x.bak" the suffix is ".bak" and the stem "/b/x": tried are "x.bak", "x(2).bak" and
    // so on up to "x(999).bak". Only the text after the last dot counts as the suffix.
    const QFileInfo info(wanted);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = info.absoluteFilePath().chopped(suffix.size());
    for (int number = 1; number < 1000; ++number) {
        const QString path = number == 1 ? wanted : QStringLiteral("%1(%2)%3").arg(stem).arg(number).arg(suffix);
        QFile file(path);
        // NewOnly makes the look and the creation one step, so two processes cannot both take a
        // name. The file is closed on return and stays behind empty, which keeps the name for the
        // caller.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // Nothing has this name, so the open failed for another reason, such as a folder that
        // cannot be written, and further numbers would not help. The link is asked for separately
        // because exists follows links and says no to one whose target is gone, though the name is
        // taken.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
            if (error)
                *error = QStringLiteral("无法创建备份文件：%1").arg(file.errorString());
            return {};
        }
    }
    if (error)
        *error = QStringLiteral("同名的备份文件太多：%1").arg(QDir::toNativeSeparators(wanted));
    return {};
}

bool TDatabaseBackupUtils::BackupFile(const QString& ADestFilePath, QString* error, TDatabaseSnapshot::Timing* timing,
                                      TAnyDB_QtSql_Firebird* connection, QString* made)
{
    QString reason;
    bool ok = false;
    try {
        // The connection is looked for first, so that without one no folder or empty file is made.
        // A caller on another thread passes its own, as a Qt SQL connection belongs to the thread
        // that opened it.
        auto* db = connection ? connection : dynamic_cast<TAnyDB_QtSql_Firebird*>(TAnyDB::Global());
        if (!db) {
            reason = QStringLiteral("数据库没有打开");
        } else if (!QDir().mkpath(QFileInfo(ADestFilePath).absolutePath())) {
            reason = QStringLiteral("无法创建文件夹：%1")
                         .arg(QDir::toNativeSeparators(QFileInfo(ADestFilePath).absolutePath()));
        } else if (const QString dest = ReserveName(ADestFilePath, &reason); !dest.isEmpty()) {
            // The empty file holds the name while the copy is made; the copy
            // replaces it, a failed one removes it.
            ok = TDatabaseSnapshot::CopyChecked(*db, dest, &reason, timing);
            if (!ok)
                QFile::remove(dest);
            else if (made)
                *made = dest;
        }
    } catch (const std::exception& e) {
        // An exception becomes an ordinary failure with its text as the reason, so the callers'
        // loops go on to the next disk.
        reason = QString::fromLocal8Bit(e.what());
        ok = false;
    }
    // Success empties both the kept text and *error, so the reason of an earlier copy does not
    // linger.
    lastError() = ok ? QString() : reason;
    if (error)
        *error = lastError();
    return ok;
}

bool TDatabaseBackupUtils::BackupToDisk(const QString& ADisk, const QString& ADestFilePath, QString* error,
                                        TAnyDB_QtSql_Firebird* db, QString* made)
{
    // A drive that is not there (a removable disk not plugged in, its mount
    // point an empty name or an empty folder) fails: the copy must not land
    // on the system disk in its place.
    if (!wx::platform::backupFolderIsThere(ADisk)) {
        lastError() = QStringLiteral("备份位置不存在：%1").arg(QDir::toNativeSeparators(ADisk));
        if (error)
            *error = lastError();
        return false;
    }
    return BackupFile(ADestFilePath, error, nullptr, db, made);
}

QList<QPair<QString, QString>> TDatabaseBackupUtils::TimedCopies(const QDateTime& ARightDateTime)
{
    const TOptions_DatabaseBackup& options = currentOptions();
    QList<QPair<QString, QString>> copies;
    if (!options.TimerBackupUsed)
        return copies;
    // The path carries the time passed in, not the moment the copy is made, however long the disks
    // before it took.
    for (const QString& disk : TimerDisks(options))
        copies.append({disk, GetCurrentAppBackupFullPath(disk, ARightDateTime, TimerBackupDesc)});
    return copies;
}

bool TDatabaseBackupUtils::TryBackup_OnTimer(const QDateTime& ARightDateTime)
{
    bool result = false;
    for (const auto& [disk, path] : TimedCopies(ARightDateTime))
        result = BackupToDisk(disk, path);
    return result;
}

QList<QPair<QString, QString>> TDatabaseBackupUtils::ClosingCopies()
{
    // The clock is read once, so the copies of one closing bear the same time on every disk.
    const QDateTime now = TClock::Now();
    QList<QPair<QString, QString>> copies;
    for (const QString& disk : ExitDisks(currentOptions()))
        copies.append({disk, GetCurrentAppBackupFullPath(disk, now, ExitBackupDesc)});
    return copies;
}

bool TDatabaseBackupUtils::TryBackup_OnExit(QStringList* failureTexts, QStringList* made)
{
    bool all = true;
    for (const auto& [disk, dest] : ClosingCopies()) {
        QString path;
        // The path told in *made may carry a number from ReserveName; the failure text names the
        // path that was wanted.
        if (BackupToDisk(disk, dest, nullptr, nullptr, &path)) {
            if (made)
                *made << path;
            continue;
        }
        all = false;
        if (failureTexts)
            *failureTexts << ExitFailureText(dest);
    }
    return all;
}

QList<TDatabaseBackupUtils::Copy> TDatabaseBackupUtils::TryBackup_Now(const QDateTime& ANow)
{
    QList<Copy> copies;
    for (const QString& disk : MenuDisks(currentOptions())) {
        Copy copy;
        copy.Path = QDir::cleanPath(GetCurrentAppBackupFullPath(disk, ANow, ManualBackupDesc));
        // copy.Path is both the wanted path and the place for the result. This works because
        // BackupFile writes *made after its last use of the wanted path, and on success only: a
        // failed copy keeps the wanted path for the report. Code added to BackupFile after that
        // write must not read the wanted path.
        copy.Ok = BackupToDisk(disk, copy.Path, &copy.Error, nullptr, &copy.Path);
        copies << copy;
    }
    return copies;
}

QString TDatabaseBackupUtils::BackupNowReport(const QList<Copy>& copies)
{
    QStringList made;
    QStringList failed;
    // Both places of a failure's text are filled by one call of arg, so a "%2" in a folder's name
    // is not taken for the place of the reason.
    for (const Copy& copy : copies) {
        if (copy.Ok)
            made << QDir::toNativeSeparators(copy.Path);
        else
            failed << QStringLiteral("%1#13#10原因：%2").arg(QDir::toNativeSeparators(copy.Path), copy.Error);
    }
    QStringList parts;
    if (!made.isEmpty())
        parts << QStringLiteral("数据库已备份到：#13#10") + made.join(QStringLiteral("#13#10"));
    if (!failed.isEmpty())
        parts << QStringLiteral("备份失败：#13#10") + failed.join(QStringLiteral("#13#10"));
    if (parts.isEmpty())
        parts << QStringLiteral("没有设置备份文件夹，请在“数据库备份设置”中设置");
    return parts.join(QStringLiteral("#13#10#13#10"));
}

bool TDatabaseBackupUtils::TryDeleteExpiredBakFiles(const QStringList& keep)
{
    TExpiredBakMan man;
    man.Keep(keep);
    // One TExpiredBakMan scans the roots of all the disks, and the deletion runs once, after the
    // last scan.
    for (const QString& disk : ExpiryDisks(currentOptions()))
        man.ScanDir(GetCurrentAppBackupRootDir(disk), 10);
    return man.DeleteExpiredDirs();
}

bool TDatabaseBackupUtils::OpenFolder_ByDisk(const QString& ADisk)
{
    if (ADisk.trimmed().isEmpty())
        return false;
    const QString root = GetCurrentAppBackupRootDir(ADisk.trimmed());
    // When neither the root nor the disk is a folder, nothing is opened and the result is still
    // true.
    if (QFileInfo(root).isDir())
        QDesktopServices::openUrl(QUrl::fromLocalFile(root));
    else if (QFileInfo(ADisk.trimmed()).isDir())
        QDesktopServices::openUrl(QUrl::fromLocalFile(ADisk.trimmed()));
    return true;
}

QString TDatabaseBackupUtils::ExitFailureText(const QString& destPath)
{
    return QStringList{QStringLiteral("数据库备份失败！"),
                       QString(),
                       QStringLiteral("目标文件："),
                       QDir::toNativeSeparators(destPath),
                       QString(),
                       QStringLiteral("请检查磁盘剩余空间，如果磁盘剩余空间不足，请删除一些无用的文件！")}
        .join(QStringLiteral("\r\n"));
}

// Gives the reason of the calling thread's own last copy: a failure on the timed backup's thread
// does not show here and comes through CopyEnded instead.
QString TDatabaseBackupUtils::LastError()
{
    return lastError();
}
