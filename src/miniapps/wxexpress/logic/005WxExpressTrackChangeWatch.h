#pragma once

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QTimer>

class TAnyDB;
class T005WxExpressServerWorker;

// Tells the list when the track table changed elsewhere (another desk on the
// same Firebird server) and watches the connection to the server.
//
// Two ways of noticing, both on:
// - the server's event WXEXPRESS_TRACK_CHANGED (posted by a trigger at each
//   committed change) through the window connection's notifications:
//   immediate;
// - a cheap look at the table (a count and the highest TrackID) when the
//   window gets the focus and every 30 s: for networks where the event
//   channel does not pass.
// The looks run on the server worker's thread (T005WxExpressServerWorker),
// never on the window's: a look that has not answered within LookDeadlineMs,
// or that met a dropped connection, marks the connection lost (once,
// whatever number of looks fail). While it is lost the looks come every few
// seconds; the first that answers marks it back, after the window's own
// connection has been checked (and opened again when the server dropped it).
class T005WxExpressTrackChangeWatch : public QObject
{
    Q_OBJECT

public:
    // Looks through a server worker of its own (its child, so that it
    // outlives the watch's own end), which begins with the connection lost
    // when db is not connected (a start without the server).
    explicit T005WxExpressTrackChangeWatch(TAnyDB* db, QObject* parent = nullptr);
    ~T005WxExpressTrackChangeWatch() override;

    static constexpr int IdleLookMs = 30000;
    static constexpr int LostLookMs = 5000;
    static constexpr int LookDeadlineMs = 10000;

    // Subscribes to the event and starts the looks.
    void Start();
    // Asks for a look (nothing while one is under way). Its end is Looked():
    // before it, Changed() when the count or the highest TrackID differs from
    // the last look, ConnectionChanged() when the connection went or came
    // back.
    void LookNow();
    // The state the next look finds is taken as seen (the list itself has
    // just reloaded).
    void Seen();
    bool IsLooking() const { return m_looking; }
    bool IsSubscribed() const { return m_subscribed; }
    bool IsConnected() const;
    T005WxExpressServerWorker* Worker() const { return m_worker; }

    // True when a database error text says the connection to the server is
    // gone (server stopped, network down), not that a statement was wrong.
    static bool IsConnectionLostError(const QString& errorText);

signals:
    void Changed();
    void ConnectionChanged(bool connected);
    void Looked(bool succeeded);

private:
    struct State
    {
        qint64 count = -1;
        qint64 maxID = -1;
        bool operator==(const State&) const = default;
    };
    struct Look
    {
        State state;
        bool ok = false;
        bool lost = false;
    };
    static bool read(QSqlDatabase db, State& state, QString* error);
    void looked(const Look& look);
    void connectionChanged(bool connected);
    void reviveWindowConnection();
    void completeOwedSchema();
    void subscribe();

    TAnyDB* m_db;
    T005WxExpressServerWorker* m_worker;
    QPointer<QSqlDriver> m_driver;
    QTimer m_timer;
    QTimer m_deadline;
    State m_last;
    bool m_takeAsSeen = false;
    bool m_looking = false;
    bool m_subscribed = false;
};
