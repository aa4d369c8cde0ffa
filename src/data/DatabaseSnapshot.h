#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

class TAnyDB_QtSql_Firebird;

// A copy of a live database file that is itself a consistent database.
//
// A byte copy of a file the engine is writing can catch a page half written;
// such a copy looks fine until the day somebody opens it. Here the engine
// freezes the file first (ALTER DATABASE BEGIN BACKUP: from then on changes
// go to a ".delta" file beside it), the bytes are copied, the file is thawed
// (END BACKUP), and the copy's header is told that it is no longer frozen
// (Firebird's "nbackup -F"); without that last step the copy refuses to open
// because it looks for a delta file it never had. The copy is then opened by
// the embedded engine, in a process of its own (CountRowsApart), and must
// hold, table by table, a row count between the counts read just before and
// just after the freeze.
//
// The copy is written under a temporary name in the destination's folder and
// renamed only when it has passed the check, so a full disk or a failed check
// never leaves a file with the final name.
class TDatabaseSnapshot
{
public:
    // Rows per user table, by table name.
    using RowCounts = QMap<QString, qint64>;

    // Copies the database that db has open (a local file, not a server
    // database) to destPath, replacing a file of that name. The destination's
    // folder must exist. False with the reason in *error; nothing is left at
    // destPath then (an older file of that name is kept).
    // How long the parts took, for measuring against cp.
    struct Timing
    {
        qint64 CopyMs = 0;  // freeze, byte copy, thaw
        qint64 CheckMs = 0; // counts, clearing the frozen state, opening the copy
    };
    static bool CopyChecked(TAnyDB_QtSql_Firebird& db, const QString& destPath, QString* error = nullptr,
                            Timing* timing = nullptr);

    // The user connections attached to the database of a connection, itself
    // included; 0 when it cannot be read.
    static int AttachmentCount(const QSqlDatabase& connection);

    // Clears a copied file's backup state with "nbackup -F"; false with the
    // reason when the tool is missing or refuses.
    static bool ClearBackupState(const QString& copyPath, QString* error = nullptr);
    // The nbackup tool: on PATH, else in /usr/bin; empty when neither.
    static QString NbackupPath();

    // The rows of every user table of an open connection; none when a count
    // failed (*error says why).
    static std::optional<RowCounts> CountRows(const QSqlDatabase& connection, QString* error = nullptr);
    // Opens the file with the embedded engine under a connection of its own
    // and counts its rows; none when it does not open or cannot be read.
    static std::optional<RowCounts> OpenAndCountRows(const QString& fdbPath, QString* error = nullptr);

    // The check of a copy counts its rows in a process of its own: opening a
    // whole database fills the engine's page cache of that database (up to
    // 2048 pages, 32 MB), which in the window's process would be added to
    // its peak memory at every closing. The process is HelperProgram
    // started with CountRowsOption and the copy's path; it does RunCountRows.
    static inline const QString CountRowsOption = QStringLiteral("--count-backup-rows");
    // The program started for work that runs apart from the calling process
    // (this check, the window's closing backup): set by main() to the running
    // program (tests: the built program). While it is empty no copy can be
    // checked, and so none is made.
    static inline QString HelperProgram;
    // OpenAndCountRows in the counting process, with an engine lock folder of
    // its own that goes with it; none when the file does not open or cannot
    // be read, or the process fails (*error says why).
    static std::optional<RowCounts> CountRowsApart(const QString& fdbPath, QString* error = nullptr);
    // The counting process's work: one line per table on standard output,
    // "ROWS<TAB>NAME" (the name UTF-8, percent-encoded); on failure the reason
    // on standard error and a non-zero exit code.
    static int RunCountRows(const QString& fdbPath);

    // Called once the file is frozen, before its bytes are copied: lets a
    // test stop a backup where a killed one leaves the file frozen.
    static inline std::function<void()> WhileFrozen;

    // The database file a connection reaches, or empty for a server database.
    static QString LocalFilePath(const TAnyDB_QtSql_Firebird& db);
};
