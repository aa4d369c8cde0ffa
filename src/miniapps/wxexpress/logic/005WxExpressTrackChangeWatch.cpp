#include "005WxExpressTrackChangeWatch.h"

#include "core/AppDatabase.h"
#include "data/AnyDB.h"
#include "data/ServerErrors.h"
#include "miniapps/wxexpress/logic/MiniAppInterface_005_WxExpress.h"
#include "miniapps/wxexpress/logic/005WxExpressServerWorker.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSharing.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

// A null pointer and a database of another class both fail the cast and yield default parameters.
TFirebirdConnectionParams paramsOf(const TAnyDB* db)
{
    const auto* firebird = dynamic_cast<const TAnyDB_QtSql_Firebird*>(db);
    return firebird ? firebird->ConnectionParams() : TFirebirdConnectionParams();
}

} // namespace

T005WxExpressTrackChangeWatch::T005WxExpressTrackChangeWatch(TAnyDB* db, QObject* parent)
    : QObject(parent), m_db(db), m_worker(new T005WxExpressServerWorker(paramsOf(db), this))
{
    // Set before ConnectionChanged is connected below, so the starting state is not announced and
    // the interval has to be chosen here by hand.
    m_worker->SetConnected(db && db->IsConnected());
    m_timer.setInterval(m_worker->IsConnected() ? IdleLookMs : LostLookMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { LookNow(); });
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(LookDeadlineMs);
    // The look goes on in the worker; the window no longer counts on it.
    connect(&m_deadline, &QTimer::timeout, this, [this] { m_worker->SetConnected(false); });
    connect(m_worker, &T005WxExpressServerWorker::ConnectionChanged, this,
            &T005WxExpressTrackChangeWatch::connectionChanged);
}

T005WxExpressTrackChangeWatch::~T005WxExpressTrackChangeWatch()
{
    // The worker is a child object, which QObject deletes only after this body, so it can still be
    // asked here.
    if (m_subscribed && m_driver && m_db && m_db->IsConnected() && m_worker->IsConnected())
        m_driver->unsubscribeFromNotification(T005WxExpressTrackSharing::EventName);
}

bool T005WxExpressTrackChangeWatch::IsConnectionLostError(const QString& errorText)
{
    return TServerErrors::MeansServerIsGone(errorText);
}

bool T005WxExpressTrackChangeWatch::IsConnected() const
{
    return m_worker->IsConnected();
}

void T005WxExpressTrackChangeWatch::Start()
{
    if (m_worker->IsConnected())
        subscribe();
    // m_last starts at -1 and -1, which no table matches, so a plain LookNow here would report a
    // change that never happened.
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
        // Remembering the driver keeps repeated calls from connecting a second handler, which
        // would ask for two looks per event.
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
    // A look already under way takes the flag too, and a failed look leaves it set for the next
    // one that succeeds.
    m_takeAsSeen = true;
    LookNow();
}

// Runs inside the worker's job, hence static and without members; error must not be null.
bool T005WxExpressTrackChangeWatch::read(QSqlDatabase db, State& state, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The highest TrackID comes from the descending index; the count is one
    // pass over the table's pages, milliseconds for 100,000 tracks.
    if (!query.exec(QStringLiteral("select count(*), max(TrackID) from %1").arg(T005WxExpressTrack::TableName())) ||
        !query.next()) {
        *error = query.lastError().text();
        return false;
    }
    state.count = query.value(0).toLongLong();
    // max() over an empty table is null and is kept as 0, so an empty table still differs from the
    // initial -1.
    state.maxID = query.value(1).isNull() ? 0 : query.value(1).toLongLong();
    return true;
}

void T005WxExpressTrackChangeWatch::LookNow()
{
    if (m_looking)
        return;
    m_looking = true;
    m_deadline.start();
    // Both lambdas share ownership of the result, and the QPointer lets it be dropped when the
    // watch is gone before the look ends.
    auto look = std::make_shared<Look>();
    QPointer<T005WxExpressTrackChangeWatch> guarded(this);
    m_worker->Run(
        [look](TAnyDB_QtSql_Firebird& db) {
            // A server that cannot be reached is a lost connection, whatever
            // the reason the client gives.
            if (!db.IsConnected()) {
                look->lost = true;
                return;
            }
            QString error;
            look->ok = read(db.Connection(), look->state, &error);
            // Only a lost connection is closed; after a wrong statement it stays open, and
            // looked() reports the failure without marking the server lost.
            if (!look->ok && IsConnectionLostError(error)) {
                look->lost = true;
                db.CloseConnection();
            }
        },
        [guarded, look] {
            if (guarded)
                guarded->looked(*look);
        });
}

void T005WxExpressTrackChangeWatch::looked(const Look& look)
{
    m_deadline.stop();
    m_looking = false;
    if (!look.ok) {
        if (look.lost)
            m_worker->SetConnected(false);
        emit Looked(false);
        return;
    }
    m_worker->SetConnected(true);
    if (m_takeAsSeen) {
        m_takeAsSeen = false;
        m_last = look.state;
    } else if (!(look.state == m_last)) {
        m_last = look.state;
        emit Changed();
    }
    emit Looked(true);
}

void T005WxExpressTrackChangeWatch::connectionChanged(bool connected)
{
    m_timer.setInterval(connected ? IdleLookMs : LostLookMs);
    if (connected) {
        reviveWindowConnection();
        completeOwedSchema();
    }
    emit ConnectionChanged(connected);
}

void T005WxExpressTrackChangeWatch::completeOwedSchema()
{
    // A start that went on without the server skipped the schema step every
    // desk runs (a newer program's columns, such as the kept sendings' key,
    // which the write-back that follows needs). Idempotent and short.
    if (!m_db || !m_db->IsConnected() || !TAppDatabase::TakeOwedSchemaStep())
        return;
    if (TMiniAppInterface_005_WxExpress().AlterDatabaseStruct())
        m_db->ReopenConnection();
}

void T005WxExpressTrackChangeWatch::reviveWindowConnection()
{
    if (!m_db)
        return;
    // The server answers the worker: the window's connection is either still
    // good (the server only paused) or was dropped with a restart, which the
    // first statement tells at once.
    if (m_db->IsConnected()) {
        QSqlQuery probe(m_db->Connection());
        if (probe.exec(QStringLiteral("select 1 from RDB$DATABASE"))) {
            subscribe();
            return;
        }
        if (!TServerErrors::MeansServerIsGone(probe.lastError(), m_db->Connection()))
            return;
    }
    if (!m_db->ReopenConnection())
        return;
    m_subscribed = false;
    subscribe();
}
