#pragma once

#include <QObject>
#include <QPointer>
#include <QSqlDriver>
#include <QString>
#include <QTimer>

class TAnyDB;

// Tells the list when the track table changed elsewhere (another desk on the
// same Firebird server) and watches the connection to the server.
//
// Two ways of noticing, both on:
// - the server's event WXEXPRESS_TRACK_CHANGED (posted by a trigger at each
//   committed change) through the driver's notifications: immediate;
// - a cheap look at the table (a count and the highest TrackID) when the
//   window gets the focus and every 30 s: for networks where the event
//   channel does not pass.
// A look that fails because the server went away marks the connection lost
// (once, whatever number of looks fail); later looks reconnect and mark it
// back.
class T005WxExpressTrackChangeWatch : public QObject
{
    Q_OBJECT

public:
    explicit T005WxExpressTrackChangeWatch(TAnyDB* db, QObject* parent = nullptr);
    ~T005WxExpressTrackChangeWatch() override;

    static constexpr int IdleLookMs = 30000;

    // Subscribes to the event and starts the 30 s looks.
    void Start();
    // Looks now: emits Changed() when the count or the highest TrackID
    // differs from the last look, ConnectionChanged() when the connection
    // went or came back. True when the look itself succeeded.
    bool LookNow();
    // Takes the present state as seen (after the list itself reloaded).
    void Seen();
    bool IsSubscribed() const { return m_subscribed; }
    bool IsConnected() const { return m_connected; }

    // True when a database error text says the connection to the server is
    // gone (server stopped, network down), not that a statement was wrong.
    static bool IsConnectionLostError(const QString& errorText);

signals:
    void Changed();
    void ConnectionChanged(bool connected);

private:
    struct State
    {
        qint64 count = -1;
        qint64 maxID = -1;
        bool operator==(const State&) const = default;
    };
    bool read(State& state, QString* error);
    void subscribe();
    void setConnected(bool connected);

    TAnyDB* m_db;
    QPointer<QSqlDriver> m_driver;
    QTimer m_timer;
    State m_last;
    bool m_subscribed = false;
    bool m_connected = true;
};
