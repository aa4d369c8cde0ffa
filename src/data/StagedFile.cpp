#include "StagedFile.h"

#include "platform/Files.h"
#include "settings/SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TStagedFile::TStagedFile(const QString& target)
    : m_target(QFileInfo(target).absoluteFilePath()), m_dir(QFileInfo(target).absolutePath() + QStringLiteral("/.") +
                                                            QFileInfo(target).fileName() + QStringLiteral(".XXXXXX"))
{
}

QString TStagedFile::Path() const
{
    return QDir(m_dir.path()).filePath(QFileInfo(m_target).fileName());
}

bool TStagedFile::Commit(QString* reason)
{
    const auto fail = [&](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QString staged = Path();
    // A file system may only find out at the sync that the blocks are not
    // there (delayed allocation): the file must be on the disk before it
    // replaces one that is.
    if (const int code = wx::platform::syncFile(staged))
        return fail(QStringLiteral("写入磁盘失败：%1").arg(TSystemErrorText::OfErrno(code)));
    const QFileDevice::Permissions permissions =
        QFileInfo::exists(m_target)
            ? QFile::permissions(m_target)
            : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(staged, permissions);
    if (const int code = wx::platform::replaceFile(staged, m_target))
        return fail(QStringLiteral("无法替换文件：%1").arg(TSystemErrorText::OfErrno(code)));
    // The rename itself is made lasting with the folder; the file is in
    // place either way, so a folder that cannot be synced is no failure.
    wx::platform::syncFolder(QFileInfo(m_target).absolutePath());
    return true;
}
