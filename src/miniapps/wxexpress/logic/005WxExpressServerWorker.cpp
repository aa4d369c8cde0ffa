/*
 * Runs database jobs one after another on a thread of its own and brings each answer back to the
 * object's thread as a queued call. Run puts a job and its done function into the shared queue;
 * the thread takes the front one, opens the connection if needed and runs it without the lock. The
 * queue and the stop flag live in Shared, so the thread can outlast the object while a server
 * keeps it waiting.
 */
#include "005WxExpressServerWorker.h"

#include "core/HeldThread.h"
#include "data/AnyDB.h"

#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

// The first worker made is the current one; later ones do not replace it while it lives.
T005WxExpressServerWorker*& current()
{
    static T005WxExpressServerWorker* worker = nullptr;
    return worker;
}

} // namespace

// What the thread and the object share; the thread keeps it after the
// object is gone.
struct T005WxExpressServerWorker::Shared
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<Job, std::function<void()>>> jobs;
    // Cleared under the mutex by the destructor: a queued call posted before
    // that is dropped with the object, none is posted after.
    T005WxExpressServerWorker* receiver = nullptr;
    bool stop = false;
};

T005WxExpressServerWorker::T005WxExpressServerWorker(const TFirebirdConnectionParams& database, QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->receiver = this;
    if (!current())
        current() = this;
    std::shared_ptr<Shared> shared = m_shared;
    m_thread.reset(QThread::create([shared, database] {
        // Made inside the thread, as a Qt SQL connection may be used only by the thread that
        // created it.
        TAnyDB_QtSql_Firebird db;
        db.SetConnectionParams(database);
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->wake.wait(lock, [&] { return shared->stop || !shared->jobs.empty(); });
            // Asked before the queue, so jobs still waiting at the end are not run.
            if (shared->stop)
                break;
            auto [job, done] = std::move(shared->jobs.front());
            shared->jobs.pop_front();
            lock.unlock();
            // The result is not looked at: the job runs either way and must ask IsConnected
            // itself.
            if (!db.IsConnected())
                db.OpenConnection();
            job(db);
            lock.lock();
            // Posted under the lock, so the destructor cannot clear the receiver between the check
            // and the post.
            if (shared->receiver) {
                T005WxExpressServerWorker* receiver = shared->receiver;
                QMetaObject::invokeMethod(
                    receiver,
                    [receiver, done = std::move(done)] {
                        --receiver->m_waiting;
                        if (done)
                            done();
                    },
                    Qt::QueuedConnection);
            }
        }
        lock.unlock();
        db.CloseConnection();
    }));
    m_thread->setObjectName(QStringLiteral("server-worker"));
    m_thread->start();
}

T005WxExpressServerWorker::~T005WxExpressServerWorker()
{
    if (current() == this)
        current() = nullptr;
    {
        // All three change under one lock. Jobs dropped here never get their done call.
        std::lock_guard lock(m_shared->mutex);
        m_shared->receiver = nullptr;
        m_shared->stop = true;
        m_shared->jobs.clear();
    }
    m_shared->wake.notify_all();
    // Held by a server that does not answer: the thread ends by itself once
    // it does.
    WaitForOrLetGo(m_thread, 2000);
}

T005WxExpressServerWorker* T005WxExpressServerWorker::Current()
{
    return current();
}

void T005WxExpressServerWorker::Run(Job job, std::function<void()> done)
{
    // Counted down again in the queued answer, just before done runs.
    ++m_waiting;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->jobs.emplace_back(std::move(job), std::move(done));
    }
    m_shared->wake.notify_all();
}

void T005WxExpressServerWorker::SetConnected(bool connected)
{
    // Listeners hear only real changes, and the new value is set before the signal goes out.
    if (m_connected == connected)
        return;
    m_connected = connected;
    emit ConnectionChanged(connected);
}
