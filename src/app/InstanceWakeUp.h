#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// A second start in the same program folder brings the running window to
// the front instead of ending without a sign: the running instance listens
// on a local socket named after its single-instance lock, in the same
// folder of the user's own; a second start connects and says "show".
class TInstanceWakeUp : public QObject
{
    Q_OBJECT

public:
    explicit TInstanceWakeUp(QObject* parent = nullptr);

    // The socket's path for a lock name; empty without a folder of the
    // user's own.
    static QString SocketPath(const QString& lockName);
    // Starts listening. Only the holder of the lock calls it, so a socket
    // file already there is left over from a killed instance and replaced.
    bool Listen(const QString& lockName);
    // Asks the running instance to come to the front; true when it answered.
    static bool AskRunningToShow(const QString& lockName, int timeoutMs = 2000);

    // Brings the application's main window (and a dialog open over it) to
    // the front.
    static void ShowMainWindow();

Q_SIGNALS:
    void ShowRequested();

private:
    QLocalServer* m_server = nullptr;
};
