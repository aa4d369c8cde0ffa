/*
 * Tries to store one sending on the worker's thread while the calling thread waits in a local
 * event loop, and falls back to the file of kept sendings when the connection is lost or the
 * deadline passes. The two threads share an Attempt: the job fills in the batch, and the queued
 * answer marks it answered and ends the loop. A late answer still finds the Attempt alive and
 * takes the kept entry off if its row landed.
 */
#include "005WxExpressServerSave.h"

#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005WxExpressKeptStore.h"
#include "miniapps/wxexpress/logic/005WxExpressPendingTracks.h"
#include "miniapps/wxexpress/logic/005WxExpressServerWorker.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

using Result = T005WxExpressServerSave::Result;
using Outcome = T005WxExpressServerSave::Outcome;

// The worker hears of it through NoteKept only when the entry is really in the file.
Result keep(T005WxExpressServerWorker& worker, const T005WxExpressPendingTracks::Entry& entry)
{
    Result result;
    QString error;
    if (T005WxExpressPendingTracks().Append(entry, &error, &result.SetAsidePath)) {
        result.What = Outcome::Kept;
        worker.NoteKept();
    } else {
        result.What = Outcome::NotKept;
        result.Error = error;
    }
    return result;
}

// What the worker's thread found; the window's thread reads it only after
// the queued answer.
struct Attempt
{
    // Held by shared_ptr from both callbacks, as they may run after Store has returned. Until
    // answered is true, batch, error and lost belong to the worker's thread.
    T005WxExpressKeptStore::Batch batch;
    QString error;
    bool lost = false;
    bool answered = false;
    bool gaveUp = false;
    QPointer<QEventLoop> loop;
};

} // namespace

Result T005WxExpressServerSave::Store(T005WxExpressServerWorker& worker, const T005WxExpressTrack& track,
                                      int deadlineMs)
{
    // Made before the insert, so the row and a kept entry carry the same key and can be matched
    // later.
    const T005WxExpressPendingTracks::Entry entry{T005WxExpressPendingTracks::NewKey(), track};
    if (!worker.IsConnected())
        return keep(worker, entry);

    auto attempt = std::make_shared<Attempt>();
    worker.Run(
        [attempt, entry](TAnyDB_QtSql_Firebird& db) {
            if (!db.IsConnected()) {
                attempt->lost = true;
                attempt->error = db.LastConnectionErrorText();
                return;
            }
            attempt->batch = T005WxExpressKeptStore::StoreBatch(db.Connection(), {entry}, &attempt->error);
            if (!attempt->batch.Done.contains(entry.Key) && attempt->batch.ServerGone) {
                attempt->lost = true;
                db.CloseConnection();
            }
            // Refused for its values: the user mends the input.
            if (!attempt->batch.Refused.isEmpty())
                attempt->error = attempt->batch.Refused.first().Reason;
        },
        [attempt, key = entry.Key] {
            attempt->answered = true;
            if (attempt->loop)
                attempt->loop->quit();
            // Landed after the window had kept it: the row is there, the
            // kept entry goes (unless a write-back took it off already).
            if (attempt->gaveUp && attempt->batch.Done.contains(key))
                T005WxExpressPendingTracks().Remove({key}, nullptr, nullptr, nullptr);
        });

    QEventLoop loop;
    attempt->loop = &loop;
    QTimer::singleShot(deadlineMs, &loop, &QEventLoop::quit);
    // Painting and timers go on; keys and clicks wait for the answer.
    if (!attempt->answered)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    attempt->loop = nullptr;

    // The job may still be writing to the batch, so nothing of it is read here.
    if (!attempt->answered) {
        attempt->gaveUp = true;
        worker.SetConnected(false);
        return keep(worker, entry);
    }
    // Asked before lost: a row that is stored counts, whatever happened to the connection
    // afterwards.
    if (attempt->batch.Done.contains(entry.Key)) {
        Result result;
        result.What = Outcome::Stored;
        result.TrackID = attempt->batch.WrittenIDs.value(0);
        return result;
    }
    if (attempt->lost) {
        worker.SetConnected(false);
        return keep(worker, entry);
    }
    // What keeps its default, Refused, and nothing goes into the file.
    Result result;
    result.Error = attempt->error;
    return result;
}
