#pragma once

#include <QString>

class QWidget;

// The window's side of the backups on demand: "立即备份" and the restore of
// a backup into the running window.
class TAppBackup
{
public:
    // "立即备份": a checked copy into every backup folder the menu lists,
    // under a wait cursor; a box names the copies made and the reasons of
    // those that failed. A server database is backed up on the server: the
    // box says so and nothing is copied. True when every copy was made.
    static bool BackupNow(QWidget* owner);
    // "从备份恢复...": a file dialog opening in the forced folder's backup
    // root, then RestoreFile. True when a backup was restored.
    static bool RestoreFromBackup(QWidget* owner);
    // Asks before it replaces anything (default answer No); closes the module
    // windows and the database, replaces the database by the backup (the
    // current one kept beside it), opens it again and reopens the module
    // windows. A refused or failed restore says why in a box and leaves the
    // current database open.
    static bool RestoreFile(QWidget* owner, const QString& backupPath);
    // The restore itself, without questions or boxes: true when the backup is
    // the database now (*keptPath: where the replaced one lies); otherwise
    // *error says why and the current database is open again.
    static bool RestoreNow(const QString& backupPath, QString* keptPath, QString* error);
};
