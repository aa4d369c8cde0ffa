#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// An X server of the test's own on a free display number, optionally with a
// window manager on it (openbox), for tests that drive the real window with
// real X events. IsReady() is false when Xvfb could not start.
class TXvfbServer
{
public:
    explicit TXvfbServer(const QString& screen, bool withWindowManager = false);
    ~TXvfbServer();
    TXvfbServer(const TXvfbServer&) = delete;
    TXvfbServer& operator=(const TXvfbServer&) = delete;

    bool IsReady() const { return !m_display.isEmpty(); }
    bool HasWindowManager() const { return m_windowManager.state() == QProcess::Running; }
    QString Display() const { return m_display; }

private:
    static void stop(QProcess& process);

    QTemporaryDir m_dir;
    QProcess m_process;
    QProcess m_windowManager;
    QString m_display;
};
