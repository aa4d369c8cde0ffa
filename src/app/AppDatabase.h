#pragma once

#include <QString>

#include <memory>

class TAnyDB_QtSql_Firebird;

// Opens the program's database as the main window does at start: the file is
// made from the template when missing, the connection opened, and the
// mini-app's schema hook run (with a reconnect when it changed the schema).
// The database becomes the process-wide one while this object lives.
class TAppDatabase
{
public:
    TAppDatabase();
    ~TAppDatabase();

    // False with ErrorText() set when the database cannot be used.
    bool Open(bool showError);
    QString ErrorText() const { return m_error; }
    QString FdbFilePath() const { return m_path; }
    TAnyDB_QtSql_Firebird& DB() { return *m_db; }

private:
    std::unique_ptr<TAnyDB_QtSql_Firebird> m_db;
    QString m_path;
    QString m_error;
};
