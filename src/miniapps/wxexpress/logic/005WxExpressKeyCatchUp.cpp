/*
 * Keys stored tracks batch by batch on a worker thread with its own database connection. The
 * worker shares the atomics m_stop and m_passed with its owner and hands progress and the end over
 * as queued calls. m_thread is read and changed without a lock, so Start belongs on the object's
 * own thread.
 */
#include "005WxExpressKeyCatchUp.h"

#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"

#include <QThread>

#include <algorithm>

T005WxExpressKeyCatchUp::T005WxExpressKeyCatchUp(QObject* parent) : QObject(parent) {}

T005WxExpressKeyCatchUp::~T005WxExpressKeyCatchUp()
{
    // The worker uses this object through a raw pointer, so it must have ended before the members
    // go.
    m_stop = true;
    if (m_thread)
        m_thread->wait();
}

bool T005WxExpressKeyCatchUp::Start(const TFirebirdConnectionParams& database, int tracksPerBatch)
{
    if (m_thread)
        return false;
    m_stop = false;
    m_passed = 0;
    m_thread.reset(QThread::create([this, database, tracksPerBatch] {
        TAnyDB_QtSql_Firebird db;
        db.SetConnectionParams(database);
        bool ok = db.OpenConnection();
        QString error = ok ? QString() : db.LastConnectionErrorText();
        const int total = ok ? std::max(0, T005WxExpressTrackKeys::TracksLeft(db.Connection())) : 0;
        while (ok && !m_stop) {
            int stepped = 0;
            const int passed = T005WxExpressTrackKeys::CatchUp(db.Connection(), tracksPerBatch, &error, &m_stop,
                                                               [this, &stepped](int tracks) {
                                                                   stepped += tracks;
                                                                   m_passed += tracks;
                                                               });
            // The returned count settles the total: had the steps reported 4000 and the batch
            // returned 4500, the remaining 500 are added here.
            if (passed < 0)
                ok = false;
            else
                m_passed += passed - stepped;
            // A short batch ends the run, as does a failure (negative): batches of 25000, 25000
            // and 10000 post Progress twice, then Finished.
            if (passed < tracksPerBatch)
                break;
            const int sofar = m_passed.load();
            QMetaObject::invokeMethod(
                this,
                [this, sofar, total] {
                    if (m_thread)
                        emit Progress(sofar, total);
                },
                Qt::QueuedConnection);
            // Room between batches for the window's own writes to the disk.
            QThread::msleep(5);
        }
        db.CloseConnection();
        const bool stopped = m_stop.load();
        QMetaObject::invokeMethod(
            this,
            [this, ok, stopped, error] {
                if (!stopped)
                    ended(ok, error);
            },
            Qt::QueuedConnection);
    }));
    m_thread->setObjectName(QStringLiteral("key-catch-up"));
    m_thread->start(QThread::LowPriority);
    return true;
}

void T005WxExpressKeyCatchUp::ended(bool ok, const QString& error)
{
    if (m_thread) {
        // Joined and reset before the signal, so a slot of Finished sees IsRunning() false and may
        // call Start again.
        m_thread->wait();
        m_thread.reset();
    }
    emit Finished(ok, error);
}
