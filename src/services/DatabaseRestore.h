#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// Brings a backup back as the program's database. The caller holds the
// database open (the engine lets one process at a time have the file), so no
// other process can open the old file and write to it between the checks and
// the rename; once the caller closes it, what the engine still had to write
// lands in the kept file. At no moment is the database file missing or half
// written: the backup is copied to a temporary file beside the database,
// opened there to check that it is a database whose layout the program can
// use (nothing is replaced otherwise), the
// current database is kept under a "before-restore" name (a hard link, so the
// file itself never moves), and the temporary file is renamed over it.
class TDatabaseRestore
{
public:
    // "mini005.fdb.before-restore-20240506-183015"
    static QString KeptPathFor(const QString& fdbPath, const QDateTime& now);

    enum class Outcome {
        Restored,
        BadBackup, // missing, not a database, or not of the program's layout
        Failed     // the copy or a rename failed (a full disk)
    };
    // Why an opened candidate's layout cannot be restored, or empty (the
    // mini-app's check, TMiniAppInterface::RestoreProblem); none: any
    // database.
    using LayoutCheck = std::function<QString(const QSqlDatabase& candidate)>;

    // Replaces fdbPath by a checked copy of backupPath, whose layout the
    // check must accept. *keptPath: where the replaced database now lies
    // (empty when there was none). Otherwise a message for the user in
    // *error; the database is then unchanged.
    static Outcome Replace(const QString& backupPath, const QString& fdbPath, const LayoutCheck& layoutCheck,
                           const QDateTime& now, QString* keptPath = nullptr, QString* error = nullptr);

    // Called after the checks, just before the rename: lets a test hold a
    // restore there while other processes try the database.
    static inline std::function<void()> BeforeRename;

    // True when the file opens with the embedded engine, every table can be
    // read and the check accepts its layout; false with the reason.
    static bool IsUsable(const QString& fdbPath, const LayoutCheck& layoutCheck, QString* error = nullptr);
};
