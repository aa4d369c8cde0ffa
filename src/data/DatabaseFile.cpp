#include "DatabaseFile.h"

#include "settings/Resources.h"
#include "settings/SaveFileCommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString currentUserName()
{
    for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QDir::home().dirName();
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

QString TDatabaseFile::DefaultLockFolder()
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty())
        return QDir(runtimeDir).filePath(QStringLiteral("firebird"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("firebird-") + currentUserName());
}

void TDatabaseFile::PrepareFirebirdEnvironment()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    const QString folder = DefaultLockFolder();
    if (!QDir().mkpath(folder))
        return;
    // Lock files of one user's engine are nobody else's business.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
}
