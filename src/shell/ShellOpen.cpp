/*
 * Opens addresses and folders through QDesktopServices, selects files through D-Bus and starts
 * programs detached. Opening a folder climbs to the nearest existing one first, and showing a file
 * falls back to opening its folder, so a stale path still leads somewhere useful. The Boolean
 * results tell that a request was accepted, not how the opened program fared.
 */
#include "ShellOpen.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

bool TxShell::OpenUrl(const QString& url)
{
    // fromUserInput() also accepts an address without a scheme and adds http.
    return QDesktopServices::openUrl(QUrl::fromUserInput(url));
}

QString TxShell::NearestExistingFolder(const QString& path)
{
    if (path.trimmed().isEmpty())
        return {};
    QString folder = QFileInfo(path).absoluteFilePath();
    // With only /a existing, /a/b/c.txt climbs to /a/b and then stops at /a.
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        // The root is its own parent; without this test a path with no existing folder would loop
        // forever.
        if (parent == folder)
            return {};
        folder = parent;
    }
    return folder;
}

bool TxShell::OpenFolder(const QString& folder)
{
    const QString existing = NearestExistingFolder(folder);
    if (existing.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(existing));
}

bool TxShell::ShowInFileManager(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return OpenFolder(file.absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(file.absoluteFilePath()).toString()} << QString();
        // Blocks the calling thread for at most 3 seconds. An error reply, as when no service owns
        // the name or the time runs out, falls through to opening the folder.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    return OpenFolder(file.isDir() ? file.absoluteFilePath() : file.absolutePath());
}

QString TxShell::FindFirstProgram(const QStringList& candidates)
{
    for (const QString& name : candidates) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool TxShell::StartDetached(const QString& program, const QStringList& arguments)
{
    // Lets the empty result of FindFirstProgram be passed straight in.
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments, QDir::homePath());
}
