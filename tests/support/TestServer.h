#pragma once

#include <QString>
#include <QTemporaryDir>

// A private Firebird server on 127.0.0.1 for one test, started with
// scripts/test-server.sh in a temporary folder on a free port: its own root
// folder, configuration, security database and lock folder, never the
// system's service. It holds a track database made from the template.
//
//     TTestServer server;
//     if (!TTestServer::IsInstalled()) GTEST_SKIP() << ...;
//     ASSERT_TRUE(server.Start()) << server.ErrorText().toStdString();
//     server.ConnectionString();   // "127.0.0.1/PORT:/tmp/.../wxexpress.fdb"
//
// The server is stopped when the object goes.
class TTestServer
{
public:
    TTestServer();
    ~TTestServer();
    TTestServer(const TTestServer&) = delete;
    TTestServer& operator=(const TTestServer&) = delete;

    // True when the Firebird server binary is installed.
    static bool IsInstalled();

    // Starts the server (again, on the same port and folder after Stop()).
    bool Start();
    bool Stop();
    // Stops the server process where it is (SIGSTOP), as a hung server or a
    // dropped network looks to its clients: connections stay, nothing is
    // answered. Resume() lets it go on (SIGCONT).
    bool Pause();
    bool Resume();
    // Ends the server process at once (SIGKILL), paused or not, as a crash
    // does; Start() starts it again.
    bool Kill();
    QString ErrorText() const { return m_error; }
    QString ConnectionString() const { return m_connection; }
    int Port() const { return m_port; }
    QString Dir() const { return m_dir.path(); }

private:
    bool runScript(const QStringList& args, QString* out);
    bool signalServer(int signal);
    qint64 serverPid() const;

    QTemporaryDir m_dir;
    int m_port = 0;
    QString m_connection;
    QString m_error;
    bool m_running = false;
    bool m_paused = false;
};
