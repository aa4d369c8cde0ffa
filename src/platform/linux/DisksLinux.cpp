/*
 * Builds the list of places a backup can go from the mounted volumes, leaving out those that are
 * unready, read-only or part of the system. The home folder leads the list and is also the
 * default, so there is a choice even when no volume passes.
 */
#include "platform/Disks.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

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
        // The closing slash matters: /media/usb counts as removable, while a volume mounted at
        // /media itself is judged by the writable test below.
        if (root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/")))
            removable << root;
        else if (QFileInfo(root).isWritable())
            others << root;
    }
    return QStringList{QDir::homePath()} + removable + others;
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
