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

// The folders below which removable disks are mounted: /media, /run/media
// and /mnt (none on Windows, where a disk is its drive letter).
QStringList removableMountAreas();

// Whether a backup folder is there to take backups. Below one of the areas
// the disk must be mounted: the folder lies on another device than the area
// itself. An unplugged disk leaves its mount point behind as an empty folder
// of the system disk, and a backup written there fills the system disk
// while the user believes it safe on the removable one. Elsewhere an
// existing folder is enough.
bool backupFolderIsThere(const QString& folder, const QStringList& areas = removableMountAreas());

// Whether the system lives on a drive of its own that a reinstall wipes while
// the other drives stay (Windows' C:); false where the advice is to keep the
// partitions that hold the program and its backups.
bool systemHasOwnDrive();

} // namespace wx::platform
