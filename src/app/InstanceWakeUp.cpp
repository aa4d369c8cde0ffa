/*
 * Lets a second start of the program raise the window of the one already running, over a local
 * socket whose path both sides work out from the same lock name. The lock holder listens; the
 * second start connects, sends "show" and waits for "ok". The listener only emits ShowRequested,
 * so its owner has to connect that signal to ShowMainWindow.
 */
#include "InstanceWakeUp.h"

#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QWidget>

namespace {

const QByteArray kShow = "show\n";

} // namespace

TInstanceWakeUp::TInstanceWakeUp(QObject* parent) : QObject(parent) {}

QString TInstanceWakeUp::SocketPath(const QString& lockName)
{
    const QString folder = wx::platform::userRuntimeFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(lockName + QStringLiteral(".sock"));
}

bool TInstanceWakeUp::Listen(const QString& lockName)
{
    const QString path = SocketPath(lockName);
    if (path.isEmpty())
        return false;
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    // Has to be set before listen(), which creates the socket with these access rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->readAll().contains(kShow.trimmed()))
                    return;
                // Answered and flushed before the signal, so the asker's wait does not depend on
                // how long the slots take.
                socket->write("ok\n");
                socket->flush();
                Q_EMIT ShowRequested();
            });
        }
    });
    return true;
}

bool TInstanceWakeUp::AskRunningToShow(const QString& lockName, int timeoutMs)
{
    const QString path = SocketPath(lockName);
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    // Each of the three waits gets the full timeout: with 2000 ms the call can block for about 6
    // seconds.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kShow);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    return socket.waitForReadyRead(timeoutMs) && socket.readAll().startsWith("ok");
}

void TInstanceWakeUp::ShowMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow*>(widget) || !widget->isVisible())
            continue;
        if (widget->isMinimized())
            widget->showNormal();
        widget->raise();
        widget->activateWindow();
    }
    // Raised after the main window, so that the dialog blocking it ends up on top.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}
