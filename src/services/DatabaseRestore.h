#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Brings a backup back as the program's database. The caller holds the
// database open (the engine lets one process at a time have the file), so no
// other process can open the old file and write to it between the checks and
// the rename; once the caller closes it, what the engine still had to write
// lands in the kept file. At no moment is the database file missing or half
// written: the backup is copied to a temporary file beside the database,
// opened there to check that it is a database with the required table, the
// current database is kept under a "before-restore" name (a hard link, so the
// file itself never moves), and the temporary file is renamed over it.
class TDatabaseRestore
{
public:
    // "mini005.fdb.before-restore-20240506-183015"
    static QString KeptPathFor(const QString& fdbPath, const QDateTime& now);

    enum class Outcome {
        Restored,
        BadBackup, // missing, not a database, or without the required table
        Failed     // the copy or a rename failed (a full disk)
    };
    // Replaces fdbPath by a checked copy of backupPath; requiredTable must
    // exist in it. *keptPath: where the replaced database now lies (empty
    // when there was none). Otherwise a message for the user in *error; the
    // database is then unchanged.
    static Outcome Replace(const QString& backupPath, const QString& fdbPath, const QString& requiredTable,
                           const QDateTime& now, QString* keptPath = nullptr, QString* error = nullptr);

    // Called after the checks, just before the rename: lets a test hold a
    // restore there while other processes try the database.
    static inline std::function<void()> BeforeRename;

    // True when the file opens with the embedded engine and holds the table
    // (name compared without regard to case); false with the reason.
    static bool HoldsTable(const QString& fdbPath, const QString& table, QString* error = nullptr);
};
