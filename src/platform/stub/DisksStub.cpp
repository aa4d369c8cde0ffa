/*
 * Offers the home folder, also the default, followed by the root of each mounted volume that is
 * ready and writable, with no filter for system mounts.
 */
#include "platform/Disks.h"

#include <QDir>
#include <QStorageInfo>

namespace wx::platform {

QStringList backupDiskChoices()
{
    QStringList choices{QDir::homePath()};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && !volume.isReadOnly())
            choices << volume.rootPath();
    }
    return choices;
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
