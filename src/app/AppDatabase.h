#pragma once

#include <QString>

#include <memory>

class TAnyDB_QtSql_Firebird;
class TMiniAppInterface;

// Opens the program's database as the main window does at start: the file is
// made from the template when missing, the connection opened, and the
// mini-app's schema hook run (with a reconnect when it changed the schema).
// The database becomes the process-wide one while this object lives.
class TAppDatabase
{
public:
    TAppDatabase();
    ~TAppDatabase();

    enum class OpenResult { Ok, NoDatabaseFile, NotConnected };

    // Ok, or why the database cannot be used, with ErrorText() set. With
    // showError the database layer shows its own box for a failed connection.
    // The hook is the mini-app's hook object; none makes one for this call.
    OpenResult OpenDatabase(bool showError, TMiniAppInterface* hook = nullptr);
    bool Open(bool showError) { return OpenDatabase(showError) == OpenResult::Ok; }
    QString ErrorText() const { return m_error; }
    QString FdbFilePath() const { return m_path; }
    TAnyDB_QtSql_Firebird& DB() { return *m_db; }

private:
    std::unique_ptr<TAnyDB_QtSql_Firebird> m_db;
    QString m_path;
    QString m_error;
};
