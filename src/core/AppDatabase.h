#pragma once

#include <QString>

#include <functional>
#include <memory>

class TAnyDB_QtSql_Firebird;
class TDatabaseLocation;
class TMiniAppInterface;

// Opens the program's database as the main window does at start: the file is
// made from the template when missing, the connection opened, and the
// mini-app's schema hook run (with a reconnect when it changed the schema).
// The database becomes the process-wide one while this object lives. With a
// server set (TDatabaseLocation) the same is done on the server's database,
// which is never created here.
class TAppDatabase
{
public:
    TAppDatabase();
    ~TAppDatabase();

    enum class OpenResult { Ok, NoDatabaseFile, NotConnected, Busy };

    // Before the database client is first used in the process: a missing
    // database file is written from the template under a pending name (its
    // device and inode name the engine's lock folder, and a rename keeps
    // them), the lock folder is chosen and cleared of dead holders, and the
    // engine's watchdog is started. False with *blocked when a dead holder
    // could not be cleared; the engine must not be used then.
    static bool PrepareEngine(QString* blocked = nullptr);
    // After PrepareEngine(): the engine is loaded and the database file
    // opened on a thread of their own (TEngineWarmUp) while the window is
    // built; the window's OpenDatabaseWaiting() ends it. Only for a database
    // file already there: a server may stall, and a new file is made and
    // completed by the window's own open.
    static void StartEngineWarmUp();
    // The user chose to work on kept sendings while the server could not be
    // reached at the start: the server's open then only names the database
    // (Ok, not connected); the connection is made later, once the server
    // answers.
    static void SetWithoutServer(bool withoutServer);
    // True once after such an open: the schema step every desk runs at its
    // start is owed, to be run when the server first answers.
    static bool TakeOwedSchemaStep();
    // The database file this process began from the template and never
    // completed (a start that stopped before it opened its database): removed.
    static void RemoveUnfinished();

    // Ok, or why the database cannot be used, with ErrorText() set (the
    // caller shows it where it belongs). The hook is the mini-app's hook object; none makes one for this call.
    // A new database gets its schema under its pending name and is published
    // only when complete. Busy: another process holds the database file.
    OpenResult OpenDatabase(TMiniAppInterface* hook = nullptr);
    // The same, trying again while another process holds the database (a
    // command holds it for a moment), up to busyWaitMs or until
    // stopRequested says that the program is asked to end.
    OpenResult OpenDatabaseWaiting(TMiniAppInterface* hook, int busyWaitMs,
                                   const std::function<bool()>& stopRequested = {});
    bool Open() { return OpenDatabase() == OpenResult::Ok; }
    // Whether an open has succeeded (the window builds its parts before).
    bool WasOpened() const { return m_opened; }
    QString ErrorText() const { return m_error; }
    QString FdbFilePath() const { return m_path; }
    // A Firebird server (TDatabaseLocation) instead of the embedded file:
    // the database's name there as "host/port:path"; empty for the file.
    QString ServerText() const { return m_server; }
    bool IsServer() const { return !m_server.isEmpty(); }
    TAnyDB_QtSql_Firebird& DB() { return *m_db; }

    // For the box of a start that could not open the database: what failed
    // (ErrorText) and what the shop can do about it, by result; a damaged
    // file is restored from the backups in backupFolder.
    QString StartFailureText(OpenResult result, const QString& backupFolder) const;

    // True when an engine error says that another process holds the file.
    static bool IsHeldByAnotherProcess(const QString& engineError);

private:
    OpenResult openDatabase(TMiniAppInterface* hook);
    bool connect(const QString& path);
    OpenResult openServer(const TDatabaseLocation& location, TMiniAppInterface* hook);

    std::unique_ptr<TAnyDB_QtSql_Firebird> m_db;
    QString m_path;
    QString m_server;
    QString m_error;
    bool m_busy = false;
    bool m_opened = false;
    // The warm-up found the schema complete on the connection it handed over.
    bool m_schemaKnownComplete = false;
};
