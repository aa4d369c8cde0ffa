#include "DatabaseFile.h"

#include "data/FirebirdLockFolder.h"
#include "settings/Resources.h"
#include "settings/SaveFileCommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

const QString kPendingMark = QStringLiteral(".creating-");
const QString kRestoringMark = QStringLiteral(".restoring-");

bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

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
    if (!written.setPermissions(written.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        setError(error, QStringLiteral("无法将数据库文件设为可写：%1").arg(QDir::toNativeSeparators(fdbPath)));
        return false;
    }
    return true;
}

QString TDatabaseFile::PendingPathFor(const QString& fdbPath)
{
    return fdbPath + kPendingMark + QString::number(::getpid());
}

bool TDatabaseFile::PublishPending(const QString& pendingPath, const QString& fdbPath, QString* error)
{
    const QByteArray from = QFile::encodeName(pendingPath);
    const QByteArray to = QFile::encodeName(fdbPath);
    // link() never replaces: when another process published first, its
    // database (which may already hold sendings) stays.
    if (::link(from.constData(), to.constData()) == 0 || errno == EEXIST) {
        ::unlink(from.constData());
        return true;
    }
    // A file system without hard links: rename, still only when free.
    if (!QFileInfo::exists(fdbPath) && ::rename(from.constData(), to.constData()) == 0)
        return true;
    if (QFileInfo::exists(fdbPath)) {
        ::unlink(from.constData());
        return true;
    }
    setError(error, QStringLiteral("无法创建数据库文件：%1\n%2")
                        .arg(QDir::toNativeSeparators(fdbPath), QString::fromLocal8Bit(std::strerror(errno))));
    return false;
}

QString TDatabaseFile::RestoringPathFor(const QString& fdbPath)
{
    return fdbPath + kRestoringMark + QString::number(::getpid());
}

void TDatabaseFile::RemoveAbandonedTemporaries(const QString& fdbPath)
{
    const QFileInfo target(fdbPath);
    const QDir dir = target.absoluteDir();
    for (const QString& mark : {kPendingMark, kRestoringMark}) {
        const QString prefix = target.fileName() + mark;
        for (const QString& name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
            bool ok = false;
            const qint64 pid = name.mid(prefix.size()).toLongLong(&ok);
            if (ok && pid != ::getpid() && !processAlive(pid))
                QFile::remove(dir.filePath(name));
        }
    }
}

void TDatabaseFile::CloseDescriptorsOnExec()
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        if (!ok || fd <= 2)
            continue;
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

QString TDatabaseFile::PrepareFirebirdEnvironment(const QString& fdbPath, QString* blocked)
{
    QString folder = qEnvironmentVariable("FIREBIRD_LOCK");
    if (folder.isEmpty()) {
        folder = fdbPath.isEmpty() ? QString() : TFirebirdLockFolder::FolderForDatabase(fdbPath);
        if (folder.isEmpty())
            folder = TFirebirdLockFolder::BaseFolder();
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
    }
    QList<TFirebirdLockFolder::Process> users;
    if (TFirebirdLockFolder::RepairFolder(folder, &users) == TFirebirdLockFolder::Repair::Failed) {
        setError(blocked, QStringLiteral("数据库引擎的锁被一个已结束的进程占用，无法解除。请关闭以下进程后重试：%1")
                              .arg(TFirebirdLockFolder::DescribeProcesses(users)));
    }
    return folder;
}
