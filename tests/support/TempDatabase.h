#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A program folder in a temporary directory holding a database file made from
// the template (mini005.fdb), for tests that need a real database.
//
//     TTempDatabase temp;
//     ASSERT_TRUE(temp.IsReady()) << temp.ErrorText().toStdString();
//     QSqlDatabase db = temp.Open("my-test");
//     ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
//
// The folder and every connection opened through Open() go away with the
// object. Drop your own QSqlDatabase copies before it is destroyed.
//
// The embedded engine reads FIREBIRD_LOCK once, when the client library first
// starts, so the first TTempDatabase of a process points FIREBIRD_LOCK,
// XDG_CACHE_HOME and XDG_RUNTIME_DIR at folders of the test process, and
// makes the built program the one that checks backup copies. A test
// that uses the client library before making a TTempDatabase calls
// PrepareEnvironment() first.
class TTempDatabase
{
public:
    // subFolder: the program folder's path below the temporary directory,
    // for tests that need a particular name (spaces, Chinese characters).
    explicit TTempDatabase(const QString& subFolder = {});
    ~TTempDatabase();
    TTempDatabase(const TTempDatabase&) = delete;
    TTempDatabase& operator=(const TTempDatabase&) = delete;

    // Sets the environment of the engine once per process; later calls do
    // nothing.
    static void PrepareEnvironment();

    // False when the folder or the database file could not be made.
    bool IsReady() const { return m_ready; }
    QString ErrorText() const { return m_errorText; }

    // The program folder and the database file in it.
    QString Dir() const { return m_dir; }
    QString FdbPath() const;

    // An embedded connection to the database file under the given name, as
    // the program opens it (user SYSDBA, UTF8). Check isOpen() on the result.
    QSqlDatabase Open(const QString& connectionName);
    // Closes and removes one connection made by Open().
    void Close(const QString& connectionName);

private:
    QTemporaryDir m_tempDir;
    QString m_dir;
    bool m_ready = false;
    QString m_errorText;
    QStringList m_connectionNames;
};
