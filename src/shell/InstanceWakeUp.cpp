/*
 * Lets a second start of the program reach the first one through a local socket and a note file,
 * both named after the lock. Listen opens the socket and makes its object the process's current
 * one; AskRunningToShow, run in the other process, sends a request that surfaces here as
 * ShowRequested. AnnounceClosing ends that exchange and leaves the process ID, which
 * ClosingProcess reads back in a later start.
 */
#include "InstanceWakeUp.h"

#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QWidget>

namespace {

const QByteArray kShow = "show\n";

TInstanceWakeUp*& current()
{
    static TInstanceWakeUp* value = nullptr;
    return value;
}

} // namespace

TInstanceWakeUp::TInstanceWakeUp(QObject* parent) : QObject(parent) {}

TInstanceWakeUp::~TInstanceWakeUp()
{
    // Another instance may have taken the place since; only the registered one clears it.
    if (current() == this)
        current() = nullptr;
}

QString TInstanceWakeUp::SocketPath(const QString& lockName)
{
    const QString folder = wx::platform::userRuntimeFolder();
    // Lock name "app" gives "app.sock" in that folder, and its closing note becomes
    // "app.sock.closing".
    return folder.isEmpty() ? QString() : QDir(folder).filePath(lockName + QStringLiteral(".sock"));
}

bool TInstanceWakeUp::Listen(const QString& lockName)
{
    const QString path = SocketPath(lockName);
    if (path.isEmpty())
        return false;
    // On Unix a leftover socket file would make listen() fail with the address in use.
    QLocalServer::removeServer(path);
    m_lockName = lockName;
    // Set before listen() is tried, so Current() returns this object even when listening fails.
    current() = this;
    // A note left by an earlier closing process of this folder, now ended.
    QFile::remove(ClosingNotePath(lockName));
    m_server = new QLocalServer(this);
    // Takes effect only when set before listen().
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is drained.
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->readAll().contains(kShow.trimmed()))
                    return;
                // Answered before the signal, because the asker waits only for a limited time and
                // a slot may be slow.
                socket->write("ok\n");
                socket->flush();
                Q_EMIT ShowRequested();
            });
        }
    });
    return true;
}

// Works by blocking waits, so it needs no running event loop. The time-out applies to each of the
// three waits: 2000 can add up to about 6 seconds.
bool TInstanceWakeUp::AskRunningToShow(const QString& lockName, int timeoutMs)
{
    const QString path = SocketPath(lockName);
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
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
    // Raised after the main windows, or they would cover the dialog that blocks them.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

TInstanceWakeUp* TInstanceWakeUp::Current()
{
    return current();
}

QString TInstanceWakeUp::ClosingNotePath(const QString& lockName)
{
    const QString socket = SocketPath(lockName);
    return socket.isEmpty() ? QString() : socket + QStringLiteral(".closing");
}

void TInstanceWakeUp::AnnounceClosing()
{
    if (!m_server)
        return;
    // A start from now on must not bring this window back: it would close
    // under the user's hands once the backup ends.
    m_server->close();
    // The note appears under its name only at commit(), so a reader never finds half a number.
    QSaveFile note(ClosingNotePath(m_lockName));
    if (note.open(QIODevice::WriteOnly)) {
        note.write(QByteArray::number(QCoreApplication::applicationPid()));
        note.commit();
    }
}

qint64 TInstanceWakeUp::ClosingProcess(const QString& lockName)
{
    QFile note(ClosingNotePath(lockName));
    if (!note.open(QIODevice::ReadOnly))
        return 0;
    bool number = false;
    const qint64 pid = note.readAll().trimmed().toLongLong(&number);
    // An ID equal to our own is a reused number, and waiting for it would mean waiting for
    // ourselves.
    if (!number || pid <= 0 || pid == QCoreApplication::applicationPid())
        return 0;
    // The system may have given the ID to another program since; such a process counts as none.
    return wx::platform::processHasEnded(pid) || !wx::platform::processRunsThisProgram(pid) ? 0 : pid;
}
