/*
 * Offers places for backups and tells whether a chosen one can be used. The offers come from the
 * list of mounted volumes, sorted by path, type and writability. The check of a folder does not
 * use that list: it compares device numbers from stat, so its answer holds for the moment of the
 * call.
 */
#include "platform/Disks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/stat.h>

namespace wx::platform {

QStringList backupDiskChoices()
{
    QStringList removable;
    QStringList others;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || volume.isReadOnly())
            continue;
        const QString root = volume.rootPath();
        const QByteArray type = volume.fileSystemType();
        // The system's own mounts hold no place for backups.
        if (type == "tmpfs" || type == "devtmpfs" || type == "overlay" || type == "squashfs" ||
            root.startsWith(QLatin1String("/proc")) || root.startsWith(QLatin1String("/sys")) ||
            root.startsWith(QLatin1String("/dev")) || root == QLatin1String("/boot") ||
            root.startsWith(QLatin1String("/boot/")) || root.startsWith(QLatin1String("/snap/")))
            continue;
        if (root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/")))
            removable << root;
        else if (QFileInfo(root).isWritable())
            others << root;
    }
    return QStringList{QDir::homePath()} + removable + others;
}

QStringList removableMountAreas()
{
    return {QStringLiteral("/media"), QStringLiteral("/run/media"), QStringLiteral("/mnt")};
}

bool backupFolderIsThere(const QString& folder, const QStringList& areas)
{
    // Links resolved: a link into an area is judged by where it leads.
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isDir())
        return false;
    struct stat own{};
    if (::stat(QFile::encodeName(real).constData(), &own) != 0)
        return false;
    for (const QString& area : areas) {
        const QString realArea = QFileInfo(area).canonicalFilePath();
        // The added "/" keeps "/mnt2/x" out of the area "/mnt"; an area that does not exist here
        // is passed over.
        if (realArea.isEmpty() || real == realArea || !real.startsWith(realArea + QLatin1Char('/')))
            continue;
        struct stat base{};
        if (::stat(QFile::encodeName(realArea).constData(), &base) != 0)
            return false;
        // The first area holding the folder decides. With a disk mounted at /media/usb, that
        // folder's device number differs from that of /media; with the disk gone, the folder left
        // behind has the same number and the answer is false.
        return own.st_dev != base.st_dev;
    }
    return true;
}

QString defaultBackupDisk()
{
    return QDir::homePath();
}

bool systemHasOwnDrive()
{
    return false;
}

} // namespace wx::platform
