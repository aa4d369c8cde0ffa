/*
 * Runs a counting query on a detached thread with its own database connection and reports the
 * result by signal on the owner's thread. The owner and the threads share a reference-counted
 * state, so a thread can finish after the owner is gone. A ticket number marks the latest start,
 * and results with an older ticket are dropped.
 */
#include "BackgroundCount.h"

#include "data/AnyDB.h"
#include "data/AnyDBHelpers.h"
#include "data/DataSet.h"

#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// What the threads and the owner share: the owner while it exists, the
// counts still running.
struct TBackgroundCount::Shared
{
    std::mutex mutex;
    std::condition_variable ended;
    TBackgroundCount* owner = nullptr;
    int running = 0;
};

TBackgroundCount::TBackgroundCount(QObject* parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
}

TBackgroundCount::~TBackgroundCount()
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->owner = nullptr;
    // The wait releases the mutex, so ending threads can report; after two seconds it gives up.
    m_shared->ended.wait_for(lock, std::chrono::seconds(2), [this] { return m_shared->running == 0; });
}

void TBackgroundCount::Cancel()
{
    // The query itself runs on; its result no longer matches the ticket.
    ++m_ticket;
    m_running = false;
}

void TBackgroundCount::Start(const TFirebirdConnectionParams& database, const QString& sql,
                             const QList<TAnyFieldParam>& params)
{
    const int ticket = ++m_ticket;
    m_running = true;
    {
        const std::lock_guard lock(m_shared->mutex);
        // Counted before the thread starts, so the destructor cannot miss it.
        ++m_shared->running;
    }
    std::thread([shared = m_shared, database, sql, params, ticket] {
        int rows = -1;
        QString error;
        {
            TAnyDB_QtSql_Firebird db;
            db.SetConnectionParams(database);
            if (db.OpenConnection()) {
                db.SetSqlText(sql);
                for (const TAnyFieldParam& p : params)
                    *db.AddParam(p.ParamDirection, p.FieldName, p.ParamName, p.VariantValue) = p;
                auto dataSet = db.DoSelect_DataSetForwardOnly();
                if (dataSet->Active() && !dataSet->IsEmpty())
                    rows = wx::db::variantToInt(dataSet->Record().value(0));
                else
                    error = db.LastExceptionMessage;
                // The data set holds a query, so it goes before the connection closes.
                dataSet.reset();
                db.CloseConnection();
            } else {
                error = db.LastConnectionErrorText();
            }
        }
        const std::lock_guard lock(shared->mutex);
        if (shared->owner) {
            QPointer<TBackgroundCount> owner(shared->owner);
            // Posted under the mutex, which keeps the owner from being destroyed meanwhile.
            QMetaObject::invokeMethod(
                shared->owner,
                [owner, ticket, rows, error] {
                    if (!owner || ticket != owner->m_ticket)
                        return;
                    owner->m_running = false;
                    Q_EMIT owner->Counted(rows, error);
                },
                Qt::QueuedConnection);
        }
        --shared->running;
        shared->ended.notify_all();
    }).detach();
}
