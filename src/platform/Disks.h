#pragma once

#include <QString>
#include <QStringList>

// The disks a backup may go to.
namespace wx::platform {

// The places offered for backups, best first: the user's home folder, then
// removable disks, then other writable disks; the system's own mounts are
// left out. A place may come twice: the caller drops repeats. (On Windows the
// drives C: to N:.)
QStringList backupDiskChoices();

// Where backups go until the user chooses: the home folder (D: on Windows).
QString defaultBackupDisk();

// Whether the system lives on a drive of its own that a reinstall wipes while
// the other drives stay (Windows' C:); false where the advice is to keep the
// partitions that hold the program and its backups.
bool systemHasOwnDrive();

} // namespace wx::platform
