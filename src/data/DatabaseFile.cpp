/*
 * Puts a database file in place without replacing one that exists, and readies the engine's lock
 * folder. A new file comes from a template resource, or is built under a pending name and then
 * published under the final one. Pending and restoring names end in the process id, by which
 * RemoveAbandonedTemporaries recognises what ended processes left behind.
 */
#include "DatabaseFile.h"

#include "data/FirebirdLockFolder.h"
#include "platform/Files.h"
#include "platform/Processes.h"
#include "settings/Resources.h"
#include "settings/SaveFileCommit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

const QString kPendingMark = QStringLiteral(".creating-");
const QString kRestoringMark = QStringLiteral(".restoring-");

} // namespace

bool TDatabaseFile::CreateFromTemplateIfMissing(const QString& fdbPath, const QString& templateResName, QString* error)
{
    const QFileInfo target(fdbPath);
    if (target.exists())
        return true;

    const std::optional<QByteArray> bytes = TResources::ReadBytes(templateResName);
    if (!bytes || bytes->isEmpty()) {
        setError(error, QStringLiteral("程序中缺少数据库模板“%1”，无法创建数据库文件：%2")
                            .arg(templateResName, QDir::toNativeSeparators(fdbPath)));
        return false;
    }

    if (!QDir().mkpath(target.absolutePath())) {
        setError(error,
                 QStringLiteral("无法创建数据库文件夹：%1").arg(QDir::toNativeSeparators(target.absolutePath())));
        return false;
    }

    // QSaveFile keeps the bytes in a temporary file until the commit, so a failed write leaves no
    // partial database that the exists() test would accept next time.
    QSaveFile file(target.absoluteFilePath());
    QString reason;
    const bool opened = file.open(QIODevice::WriteOnly);
    if (!opened)
        reason = file.errorString();
    else
        file.write(*bytes);
    if (!opened || !TSaveFileCommit::Commit(file, bytes->size(), &reason)) {
        setError(error, QStringLiteral("无法写入数据库文件：%1\n%2").arg(QDir::toNativeSeparators(fdbPath), reason));
        return false;
    }

    // The engine opens the file for writing; whatever mode the copy got, the
    // owner must be able to write it.
    QFile written(target.absoluteFilePath());
    // The owner's rights are added to the present ones, so the other permissions stay as they are.
    if (!written.setPermissions(written.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        setError(error, QStringLiteral("无法将数据库文件设为可写：%1").arg(QDir::toNativeSeparators(fdbPath)));
        return false;
    }
    return true;
}

QString TDatabaseFile::PendingPathFor(const QString& fdbPath)
{
    // The process id keeps processes out of each other's files; staying in the database's folder
    // lets PublishPending link or rename within one file system.
    return fdbPath + kPendingMark + QString::number(QCoreApplication::applicationPid());
}

bool TDatabaseFile::PublishPending(const QString& pendingPath, const QString& fdbPath, QString* error)
{
    // A link never replaces: when another process published first, its
    // database (which may already hold sendings) stays.
    int code = wx::platform::linkFile(pendingPath, fdbPath);
    // After a link both names lead to one file, so removing the pending name keeps the database;
    // on EEXIST it drops this process's copy. True means that a database is there, not that it is
    // this one.
    if (code == 0 || code == EEXIST) {
        QFile::remove(pendingPath);
        return true;
    }
    // A file system without hard links: rename, still only when free.
    if (!QFileInfo::exists(fdbPath) && (code = wx::platform::replaceFile(pendingPath, fdbPath)) == 0)
        return true;
    if (QFileInfo::exists(fdbPath)) {
        QFile::remove(pendingPath);
        return true;
    }
    setError(error, QStringLiteral("无法创建数据库文件：%1\n%2")
                        .arg(QDir::toNativeSeparators(fdbPath), QString::fromLocal8Bit(std::strerror(code))));
    return false;
}

QString TDatabaseFile::RestoringPathFor(const QString& fdbPath)
{
    return fdbPath + kRestoringMark + QString::number(QCoreApplication::applicationPid());
}

void TDatabaseFile::RemoveAbandonedTemporaries(const QString& fdbPath)
{
    const QFileInfo target(fdbPath);
    const QDir dir = target.absoluteDir();
    for (const QString& mark : {kPendingMark, kRestoringMark}) {
        const QString prefix = target.fileName() + mark;
        for (const QString& name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
            bool ok = false;
            // "a.fdb.creating-4711" leaves 4711. A suffix that is no number leaves ok false and
            // the file stays, as does the file of a running process.
            const qint64 pid = name.mid(prefix.size()).toLongLong(&ok);
            if (ok && pid != QCoreApplication::applicationPid() && !wx::platform::processExists(pid))
                QFile::remove(dir.filePath(name));
        }
    }
}

void TDatabaseFile::CloseDescriptorsOnExec()
{
    wx::platform::closeOpenFilesOnExec();
}

QString TDatabaseFile::PrepareFirebirdEnvironment(const QString& fdbPath, QString* blocked)
{
    QString folder = qEnvironmentVariable("FIREBIRD_LOCK");
    // A value already set is kept, so the first call settles the folder for the whole process, and
    // later calls with another path return it too.
    if (folder.isEmpty()) {
        folder = fdbPath.isEmpty() ? QString() : TFirebirdLockFolder::FolderForDatabase(fdbPath);
        if (folder.isEmpty())
            folder = TFirebirdLockFolder::BaseFolder();
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
    }
    QList<TFirebirdLockFolder::Process> users;
    // The folder is returned even when the repair fails; the caller learns of that only through
    // blocked.
    if (TFirebirdLockFolder::RepairFolder(folder, &users) == TFirebirdLockFolder::Repair::Failed) {
        setError(blocked, QStringLiteral("数据库引擎的锁被一个已结束的进程占用，无法解除。请关闭以下进程后重试：%1")
                              .arg(TFirebirdLockFolder::DescribeProcesses(users)));
    }
    return folder;
}
