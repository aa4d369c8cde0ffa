/*
 * Offers fixed drive letters as backup disks without checking that they exist; only the folder
 * test looks at the disk.
 */
#include "platform/Disks.h"

#include <QFileInfo>

namespace wx::platform {

QStringList backupDiskChoices()
{
    QStringList choices;
    // Gives twelve entries, "C:" to "N:", without a trailing slash.
    for (char letter = 'C'; letter <= 'N'; ++letter)
        choices << QStringLiteral("%1:").arg(QLatin1Char(letter));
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
    return QStringLiteral("D:");
}

bool systemHasOwnDrive()
{
    return true;
}

} // namespace wx::platform
