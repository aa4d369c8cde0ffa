/*
 * Opens a database connection on a worker thread and parks it in one process-wide record until the
 * starting thread collects it. Start() launches the worker, which attaches, runs the checks and
 * stores its result as its last step. Take() and Finish() both join the worker first, then move
 * the result out or discard it. One mutex guards the record, and the slow opening and checks run
 * without holding it.
 */
#include "EngineWarmUp.h"

#include "data/AnyDB.h"

#include <QThread>

#include <mutex>

namespace {

struct WarmUpState
{
    std::mutex mutex;
    std::unique_ptr<QThread> thread;
    TFirebirdConnectionParams database;
    // Written by the warm-up's thread, read after it has ended.
    TEngineWarmUp::Handover result;
    bool attached = false;
    int handedOver = 0;
};

WarmUpState& state()
{
    static WarmUpState s;
    return s;
}

bool sameSettings(const TFirebirdConnectionParams& a, const TFirebirdConnectionParams& b)
{
    return a.ServerIP == b.ServerIP && a.ServerPort == b.ServerPort && a.AliasName == b.AliasName &&
           a.UserName == b.UserName && a.Password == b.Password && a.lc_ctype == b.lc_ctype;
}

// The warm-up's thread, ended; none when none ran.
std::unique_ptr<QThread> endedThread(WarmUpState& s)
{
    std::unique_ptr<QThread> thread;
    {
        // The lock ends with this block, before the wait: the worker needs the same mutex to store
        // its result, so waiting with it held would deadlock.
        std::lock_guard lock(s.mutex);
        thread = std::move(s.thread);
    }
    if (thread)
        thread->wait();
    return thread;
}

} // namespace

void TEngineWarmUp::Start(const TFirebirdConnectionParams& database, Checks checks)
{
    WarmUpState& s = state();
    std::lock_guard lock(s.mutex);
    // The pointer stays set after the worker has ended, until Take() or Finish() moves it out, so
    // an uncollected result also blocks a new start.
    if (s.thread)
        return;
    s.database = database;
    s.result = {};
    s.attached = false;
    QThread* owner = QThread::currentThread();
    s.thread.reset(QThread::create([database, checks = std::move(checks), owner] {
        WarmUpState& s = state();
        auto db = std::make_unique<TAnyDB_QtSql_Firebird>();
        db->SetConnectionParams(database);
        Handover result;
        bool attached = db->OpenConnection();
        if (attached) {
            // Without a repair check, repaired keeps its default of true. A failed repair skips
            // the schema check, yet the open connection is still handed over with the error text.
            if (checks.repair)
                result.repaired = checks.repair(db->Connection(), &result.repairError);
            if (result.repaired && checks.schemaComplete)
                result.schemaComplete = checks.schemaComplete(db->Connection());
        }
        // Handed over open or closed: either way it is the owner's to use
        // or to free.
        if (!attached || !db->HandConnectionTo(owner)) {
            db->CloseConnection();
            attached = false;
        }
        result.db = std::move(db);
        std::lock_guard lock(s.mutex);
        s.attached = attached;
        s.result = std::move(result);
    }));
    s.thread->setObjectName(QStringLiteral("engine-warm-up"));
    s.thread->start();
}

std::optional<TEngineWarmUp::Handover> TEngineWarmUp::Take(const TFirebirdConnectionParams& database)
{
    WarmUpState& s = state();
    if (!endedThread(s))
        return std::nullopt;
    std::lock_guard lock(s.mutex);
    Handover result = std::move(s.result);
    s.result = {};
    // On a mismatch, such as a different lc_ctype alone, the local result is destroyed with its
    // connection and the counter stays unchanged.
    if (!s.attached || !sameSettings(s.database, database) || !result.db)
        return std::nullopt;
    ++s.handedOver;
    return result;
}

void TEngineWarmUp::Finish()
{
    WarmUpState& s = state();
    endedThread(s);
    std::lock_guard lock(s.mutex);
    s.result = {};
}

int TEngineWarmUp::HandedOver()
{
    WarmUpState& s = state();
    std::lock_guard lock(s.mutex);
    return s.handedOver;
}

bool TEngineWarmUp::IsPending()
{
    WarmUpState& s = state();
    std::lock_guard lock(s.mutex);
    return s.thread != nullptr;
}
