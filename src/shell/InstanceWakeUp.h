#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// A second start in the same program folder brings the running window to
// the front instead of ending without a sign: the running instance listens
// on a local socket named after its single-instance lock, in the same
// folder of the user's own; a second start connects and says "show".
//
// A closing window (its closing backup may take a while) is no longer
// woken: it stops listening and leaves a "closing" note with its process
// ID beside the socket, and a new start waits for that process to end
// before it opens the window itself.
class TInstanceWakeUp : public QObject
{
    Q_OBJECT

public:
    explicit TInstanceWakeUp(QObject* parent = nullptr);
    ~TInstanceWakeUp() override;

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

    // Called when the main window starts closing: stops answering and
    // writes the "closing" note. Does nothing before Listen().
    void AnnounceClosing();
    // The note's path for a lock name; empty without a folder of the
    // user's own.
    static QString ClosingNotePath(const QString& lockName);
    // The process that announced it is closing and is still alive; 0 when
    // none (no note, or one left by a process that has ended).
    static qint64 ClosingProcess(const QString& lockName);
    // The instance that listens in this process; null before Listen().
    static TInstanceWakeUp* Current();

Q_SIGNALS:
    void ShowRequested();

private:
    QLocalServer* m_server = nullptr;
    QString m_lockName;
};
