/*
 * Starts an X server that picks its own display number and, on request, openbox on it, blocking in
 * the constructor with time limits while they come up. The number arrives through a file in the
 * temporary folder; until it does, m_display stays empty and the window manager is not started.
 * The destructor ends the window manager before the server it is connected to.
 */
#include "XvfbServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

TXvfbServer::TXvfbServer(const QString& screen, bool withWindowManager)
{
    // After sh -c, the first argument is $0 and the next $1, so path and screen need no escaping.
    // exec replaces the shell, so m_process signals Xvfb itself.
    const QString numberFile = m_dir.filePath("display");
    // Xvfb writes the display number it took to descriptor 3.
    m_process.start("/bin/sh",
                    {"-c", "exec Xvfb -displayfd 3 -screen 0 \"$1\" -nolisten tcp 3>\"$0\"", numberFile, screen});
    if (!m_process.waitForStarted(5000))
        return;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000 && m_process.state() == QProcess::Running) {
        QFile file(numberFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            // The newline marks a complete number; an empty or partial file is read again after 50
            // ms. "12\n" gives ":12".
            if (text.endsWith('\n')) {
                m_display = QStringLiteral(":") + QString::fromLatin1(text.trimmed());
                break;
            }
        }
        QThread::msleep(50);
    }
    if (m_display.isEmpty() || !withWindowManager)
        return;
    const QString openbox = QStandardPaths::findExecutable("openbox");
    if (openbox.isEmpty())
        return;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    // Its own configuration folders, so that nothing of the user's applies.
    env.insert("HOME", m_dir.path());
    env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
    env.insert("XDG_CACHE_HOME", m_dir.filePath("cache"));
    m_windowManager.setProcessEnvironment(env);
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.start(openbox, {"--sm-disable"});
    if (!m_windowManager.waitForStarted(5000))
        return;
    // It has taken the screen once the root window names its desktops.
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    // Without xdotool there is no way to ask, so the constructor returns without waiting for the
    // desktops.
    if (xdotool.isEmpty())
        return;
    timer.restart();
    while (timer.elapsed() < 60000 && m_windowManager.state() == QProcess::Running) {
        QProcess query;
        query.setProcessEnvironment(env);
        query.setStandardOutputFile(QProcess::nullDevice());
        query.setStandardErrorFile(QProcess::nullDevice());
        query.start(xdotool, {"get_num_desktops"});
        if (query.waitForFinished(30000) && query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0)
            return;
        QThread::msleep(20);
    }
}

// Asks politely, then kills after 5 seconds; a process that was never started returns at once.
void TXvfbServer::stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

TXvfbServer::~TXvfbServer()
{
    stop(m_windowManager);
    stop(m_process);
}
