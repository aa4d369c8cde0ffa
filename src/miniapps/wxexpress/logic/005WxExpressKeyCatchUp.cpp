/*
 * Makes missing search keys batch by batch on a worker thread until a batch comes back short, an
 * error occurs or a stop is asked for. The outcome returns to this object's thread as a queued
 * call to ended, which joins the thread before it emits Finished, so a listener may call Start
 * again at once.
 */
#include "005WxExpressKeyCatchUp.h"

#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"

#include <QThread>

namespace {

// Tracks per transaction: short enough that a stop or the end of the program
// waits only for one.
constexpr int kTracksPerBatch = 2000;

} // namespace

T005WxExpressKeyCatchUp::T005WxExpressKeyCatchUp(const TFirebirdConnectionParams& database, QObject* parent)
    : QObject(parent), m_database(database)
{
}

T005WxExpressKeyCatchUp::~T005WxExpressKeyCatchUp()
{
    m_stop = true;
    if (m_thread)
        m_thread->wait();
}

void T005WxExpressKeyCatchUp::Start()
{
    if (m_thread)
        return;
    m_stop = false;
    m_thread.reset(QThread::create([this] {
        bool caughtUp = false;
        QString error;
        {
            TAnyDB_QtSql_Firebird db;
            db.SetConnectionParams(m_database);
            if (!db.OpenConnection()) {
                error = db.LastConnectionErrorText();
            } else {
                while (!m_stop) {
                    const int keyed = T005WxExpressTrackKeys::CatchUp(db.Connection(), kTracksPerBatch, &error);
                    if (keyed < 0)
                        break;
                    // A batch that is not full was the last: 4500 tracks give 2000, 2000 and 500.
                    // With exactly 4000 a third batch returns 0 and ends the loop.
                    if (keyed < kTracksPerBatch) {
                        caughtUp = true;
                        break;
                    }
                }
                db.CloseConnection();
            }
        }
        QMetaObject::invokeMethod(this, [this, caughtUp, error] { ended(caughtUp, error); }, Qt::QueuedConnection);
    }));
    m_thread->setObjectName(QStringLiteral("search-key-catch-up"));
    m_thread->start();
}

void T005WxExpressKeyCatchUp::ended(bool caughtUp, const QString& error)
{
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
    emit Finished(caughtUp, error);
}
