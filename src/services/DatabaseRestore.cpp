/*
 * Puts a backup in the place of the database file. Replace first refuses a missing backup, the
 * database itself and a database with a delta problem. It then copies the backup to a temporary
 * path, has IsUsable open and read that copy, keeps the present database under a dated name, and
 * renames the copy over it last. A failure after the copying started removes the temporary file;
 * BadBackup means that the backup is at fault, Failed that something else is.
 */
#include "DatabaseRestore.h"

#include "data/AnyDB.h"
#include "data/BackupState.h"
#include "data/DatabaseFile.h"
#include "data/DatabaseSnapshot.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

QString TDatabaseRestore::KeptPathFor(const QString& fdbPath, const QDateTime& now)
{
    // For "a.fdb" at 08:05:03 on 22 September 2020 this gives
    // "a.fdb.before-restore-20200922-080503".
    return fdbPath + QStringLiteral(".before-restore-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

bool TDatabaseRestore::IsUsable(const QString& fdbPath, const LayoutCheck& layoutCheck, QString* error)
{
    TAnyDB_QtSql_Firebird candidate;
    candidate.SetConnectionParams_Local_UTF8(fdbPath);
    if (!candidate.OpenConnection()) {
        setError(error,
                 QStringLiteral("不是可用的数据库文件：%1").arg(candidate.LastConnectionErrorText().simplified()));
        return false;
    }
    // Every table read through: a damaged file fails here, not later.
    QString reason;
    const bool readable = TDatabaseSnapshot::CountRows(candidate.Connection(), &reason).has_value();
    // An empty layoutCheck is skipped. It is asked only once the rows could be read, and an empty
    // answer means no problem.
    const QString problem = readable && layoutCheck ? layoutCheck(candidate.Connection()) : QString();
    // Closed before the results are judged, so that no way out leaves the file open: Replace
    // removes or renames it next.
    candidate.CloseConnection();
    if (!readable) {
        setError(error, QStringLiteral("不是可用的数据库文件：%1").arg(reason));
        return false;
    }
    if (!problem.isEmpty()) {
        setError(error, problem);
        return false;
    }
    return true;
}

TDatabaseRestore::Outcome TDatabaseRestore::Replace(const QString& backupPath, const QString& fdbPath,
                                                    const LayoutCheck& layoutCheck, const QDateTime& now,
                                                    QString* keptPath, QString* error)
{
    // Cleared first, so that every early return leaves it empty.
    if (keptPath)
        keptPath->clear();
    const QFileInfo backup(backupPath);
    if (!backup.isFile()) {
        setError(error, QStringLiteral("备份文件不存在：%1").arg(QDir::toNativeSeparators(backupPath)));
        return Outcome::BadBackup;
    }
    const QFileInfo target(fdbPath);
    // Canonical paths see through links and relative parts. A missing database has an empty one,
    // which cannot equal that of the existing backup, so restoring without a database goes on.
    if (backup.canonicalFilePath() == target.canonicalFilePath()) {
        setError(error, QStringLiteral("不能用数据库文件本身恢复"));
        return Outcome::BadBackup;
    }
    // Changes held in a delta would stay with the replaced file unseen.
    if (const QString problem = TBackupState::DeltaProblem(fdbPath); !problem.isEmpty()) {
        setError(error, problem);
        return Outcome::Failed;
    }

    // The copy is checked, not the backup: opening a file lets the engine
    // write to it, and the backup stays as it was.
    const QString temporary = TDatabaseFile::RestoringPathFor(fdbPath);
    // QFile::copy does not overwrite, so a leftover of an interrupted restore would make it fail.
    QFile::remove(temporary);
    if (!QFile::copy(backupPath, temporary)) {
        QFile::remove(temporary);
        setError(error, QStringLiteral("无法复制备份文件到软件文件夹：%1").arg(QDir::toNativeSeparators(fdbPath)));
        return Outcome::Failed;
    }
    // The copy takes over the permissions of the backup; from a read-only one the database could
    // not be written.
    QFile(temporary).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
    QString reason;
    if (!IsUsable(temporary, layoutCheck, &reason)) {
        QFile::remove(temporary);
        setError(error, QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(backupPath), reason));
        return Outcome::BadBackup;
    }

    QString kept;
    if (target.exists()) {
        kept = KeptPathFor(fdbPath, now);
        // A second restore within the same second gets "-2" at the end, the next "-3".
        for (int n = 2; QFileInfo::exists(kept); ++n)
            kept = KeptPathFor(fdbPath, now) + QStringLiteral("-%1").arg(n);
        // A failed copy leaves its reason in errno.
        if (wx::platform::linkFile(fdbPath, kept) != 0 && !QFile::copy(fdbPath, kept)) {
            // Taken before the removal, which may change errno.
            const int code = errno;
            QFile::remove(temporary);
            setError(error, QStringLiteral("无法保留原数据库文件：%1").arg(systemError(code)));
            return Outcome::Failed;
        }
    }
    if (BeforeRename)
        BeforeRename();
    if (const int code = wx::platform::replaceFile(temporary, fdbPath); code != 0) {
        const QString why = systemError(code);
        QFile::remove(temporary);
        // The database was not replaced, so its second name is dropped again. kept is empty when
        // there was no database.
        if (!kept.isEmpty())
            QFile::remove(kept);
        setError(error, QStringLiteral("无法替换数据库文件：%1").arg(why));
        return Outcome::Failed;
    }
    if (keptPath)
        *keptPath = kept;
    return Outcome::Restored;
}
