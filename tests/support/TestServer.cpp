#include "TestServer.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

#include <csignal>

namespace {

// A port nobody listens on now: the system's choice for a socket of our own,
// closed again at once.
int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const int port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

TTestServer::TTestServer() = default;

TTestServer::~TTestServer()
{
    if (m_running)
        Stop();
}

qint64 TTestServer::serverPid() const
{
    QFile file(m_dir.filePath(QStringLiteral("firebird.pid")));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

bool TTestServer::signalServer(int signal)
{
    const qint64 pid = serverPid();
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), signal) != 0) {
        m_error = QStringLiteral("no server process to signal");
        return false;
    }
    return true;
}

bool TTestServer::Kill()
{
    const qint64 pid = serverPid();
    if (!signalServer(SIGKILL))
        return false;
    // Gone once nobody can signal it any more (its parent, init, reaps it).
    for (int i = 0; i < 200 && ::kill(static_cast<pid_t>(pid), 0) == 0; ++i)
        QThread::msleep(50);
    m_running = false;
    m_paused = false;
    QFile::remove(m_dir.filePath(QStringLiteral("firebird.pid")));
    return ::kill(static_cast<pid_t>(pid), 0) != 0;
}

bool TTestServer::Pause()
{
    m_paused = signalServer(SIGSTOP);
    return m_paused;
}

bool TTestServer::Resume()
{
    if (!signalServer(SIGCONT))
        return false;
    m_paused = false;
    return true;
}

bool TTestServer::IsInstalled()
{
    return QFileInfo::exists(QStringLiteral("/usr/sbin/firebird"));
}

bool TTestServer::runScript(const QStringList& args, QString* out)
{
    QProcess process;
    process.start(QStringLiteral("bash"), QStringList{QStringLiteral(WXEXPRESS_TEST_SERVER_SCRIPT)} + args);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        m_error = QStringLiteral("test-server.sh did not finish");
        return false;
    }
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QString::fromUtf8(process.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

bool TTestServer::Start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // Another process may take a free port between the look and the start:
    // a few tries.
    for (int attempt = 0; attempt < 3 && !m_running; ++attempt) {
        if (m_port == 0 || attempt > 0)
            m_port = freePort();
        QString out;
        if (runScript({QStringLiteral("start"), m_dir.path(), QString::number(m_port)}, &out)) {
            m_connection = out.section(QLatin1Char('\n'), -1);
            m_running = true;
        }
    }
    return m_running;
}

bool TTestServer::Stop()
{
    // A stopped process takes its TERM only once it runs again.
    if (m_paused)
        Resume();
    const bool stopped = runScript({QStringLiteral("stop"), m_dir.path()}, nullptr);
    m_running = !stopped;
    return stopped;
}
