#pragma once

#include "data/FirebirdConnectionParams.h"

#include <QObject>

#include <functional>
#include <memory>

class QThread;
class TAnyDB_QtSql_Firebird;

// The mini-app's statements to the database server that the window's thread
// must not wait for: they run one after the other on a thread of its own
// with a connection of its own (a Qt SQL connection belongs to the thread
// that made it), and what each found reaches the window's thread through a
// queued call. A server that stops answering holds only this thread; the
// window goes on, and whoever handed a job in decides how long to wait for
// its answer.
//
// It also keeps what the window knows of the connection: lost when a job
// did not answer in time or met a dropped connection, back when one answers
// again. The fill-in keeps its sending at once while the connection is
// known lost.
class T005WxExpressServerWorker : public QObject
{
    Q_OBJECT

public:
    // The database as the window's own connection reaches it.
    explicit T005WxExpressServerWorker(const TFirebirdConnectionParams& database, QObject* parent = nullptr);
    // Runs no further job. A job held by a stalled server is not waited for
    // beyond a moment: its thread ends when the server answers.
    ~T005WxExpressServerWorker() override;

    // The first worker made while none exists (the list's); none without a
    // list on a server.
    static T005WxExpressServerWorker* Current();

    // Runs job on the worker's thread with its connection (opened first when
    // it is not; the job sees whether that worked), then done on this
    // object's thread, unless the worker is gone by then.
    using Job = std::function<void(TAnyDB_QtSql_Firebird& db)>;
    void Run(Job job, std::function<void()> done);
    // Jobs handed in and not yet answered.
    int Waiting() const { return m_waiting; }

    bool IsConnected() const { return m_connected; }
    void SetConnected(bool connected);
    // A sending was kept for the server (the status bar counts them).
    void NoteKept() { emit SendingKept(); }

signals:
    void ConnectionChanged(bool connected);
    void SendingKept();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QThread> m_thread;
    int m_waiting = 0;
    bool m_connected = true;
};
