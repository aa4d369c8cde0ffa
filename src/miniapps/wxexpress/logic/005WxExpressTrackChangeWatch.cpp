#include "005WxExpressTrackChangeWatch.h"

#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSharing.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

T005WxExpressTrackChangeWatch::T005WxExpressTrackChangeWatch(TAnyDB* db, QObject* parent) : QObject(parent), m_db(db)
{
    m_timer.setInterval(IdleLookMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { LookNow(); });
}

T005WxExpressTrackChangeWatch::~T005WxExpressTrackChangeWatch()
{
    if (m_subscribed && m_db && m_db->IsConnected())
        m_db->Connection().driver()->unsubscribeFromNotification(T005WxExpressTrackSharing::EventName);
}

bool T005WxExpressTrackChangeWatch::IsConnectionLostError(const QString& errorText)
{
    static const char* const kMarks[] = {
        "Error reading data from the connection",
        "Error writing data to the connection",
        "Unable to complete network request",
        "connection shutdown",
        "Connection lost to database",
        "connection rejected by remote interface",
        "Connection refused",
        "network error",
    };
    for (const char* mark : kMarks) {
        if (errorText.contains(QLatin1String(mark), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void T005WxExpressTrackChangeWatch::Start()
{
    subscribe();
    Seen();
    m_timer.start();
}

void T005WxExpressTrackChangeWatch::subscribe()
{
    if (!m_db || !m_db->IsConnected())
        return;
    QSqlDriver* driver = m_db->Connection().driver();
    if (!driver || !driver->hasFeature(QSqlDriver::EventNotifications))
        return;
    // The driver of a reopened connection is a new one.
    if (driver != m_driver) {
        m_driver = driver;
        connect(driver, &QSqlDriver::notification, this, [this](const QString& name) {
            if (name.compare(T005WxExpressTrackSharing::EventName, Qt::CaseInsensitive) == 0)
                LookNow();
        });
    }
    m_subscribed = driver->subscribedToNotifications().contains(T005WxExpressTrackSharing::EventName) ||
                   driver->subscribeToNotification(T005WxExpressTrackSharing::EventName);
}

void T005WxExpressTrackChangeWatch::Seen()
{
    State state;
    if (read(state, nullptr))
        m_last = state;
}

bool T005WxExpressTrackChangeWatch::read(State& state, QString* error)
{
    if (!m_db || !m_db->IsConnected())
        return false;
    QSqlQuery query(m_db->Connection());
    query.setForwardOnly(true);
    // The highest TrackID comes from the descending index; the count is one
    // pass over the table's pages, milliseconds for 100,000 tracks.
    if (!query.exec(QStringLiteral("select count(*), max(TrackID) from %1").arg(T005WxExpressTrack::TableName())) ||
        !query.next()) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    state.count = query.value(0).toLongLong();
    state.maxID = query.value(1).isNull() ? 0 : query.value(1).toLongLong();
    return true;
}

bool T005WxExpressTrackChangeWatch::LookNow()
{
    if (!m_db)
        return false;
    if (!m_connected || !m_db->IsConnected()) {
        // Try to reach the server again; quietly, once per look.
        if (!m_db->ReopenConnection())
            return false;
        m_subscribed = false;
        subscribe();
    }
    State state;
    QString error;
    if (!read(state, &error)) {
        if (IsConnectionLostError(error)) {
            m_db->CloseConnection();
            setConnected(false);
        }
        return false;
    }
    setConnected(true);
    if (state == m_last)
        return true;
    m_last = state;
    emit Changed();
    return true;
}

void T005WxExpressTrackChangeWatch::setConnected(bool connected)
{
    if (m_connected == connected)
        return;
    m_connected = connected;
    emit ConnectionChanged(connected);
}
