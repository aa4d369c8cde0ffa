#include "StagedFile.h"

#include "settings/SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// fsync of a file or folder by name; the errno code of a failure, or 0.
int syncToDisk(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

} // namespace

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
    if (const int code = syncToDisk(staged, 0))
        return fail(QStringLiteral("写入磁盘失败：%1").arg(TSystemErrorText::OfErrno(code)));
    const QFileDevice::Permissions permissions =
        QFileInfo::exists(m_target)
            ? QFile::permissions(m_target)
            : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(staged, permissions);
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(m_target).constData()) != 0)
        return fail(QStringLiteral("无法替换文件：%1").arg(TSystemErrorText::OfErrno(errno)));
    // The rename itself is made lasting with the folder; the file is in
    // place either way, so a folder that cannot be synced is no failure.
    syncToDisk(QFileInfo(m_target).absolutePath(), O_DIRECTORY);
    return true;
}
