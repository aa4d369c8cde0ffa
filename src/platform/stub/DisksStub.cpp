/*
 * Offers the home folder and the writable mounted volumes Qt reports as backup places, with home
 * as the default.
 */
#include "platform/Disks.h"

#include <QFileInfo>

#include <QDir>
#include <QStorageInfo>

namespace wx::platform {

QStringList backupDiskChoices()
{
    // Home goes in first, so the list has an entry even when no volume qualifies.
    QStringList choices{QDir::homePath()};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && !volume.isReadOnly())
            choices << volume.rootPath();
    }
    return choices;
}

QStringList removableMountAreas()
{
    return {};
}

bool backupFolderIsThere(const QString& folder, const QStringList&)
{
    return QFileInfo(folder).isDir();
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
