/*
 * Offers the fixed drive letters C: to N: without checking that they exist, with D: as the
 * default.
 */
#include "platform/Disks.h"

namespace wx::platform {

QStringList backupDiskChoices()
{
    QStringList choices;
    for (char letter = 'C'; letter <= 'N'; ++letter)
        choices << QStringLiteral("%1:").arg(QLatin1Char(letter));
    return choices;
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
