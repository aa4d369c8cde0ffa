#pragma once

#include "data/FirebirdConnectionParams.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

// Keys the tracks an older version stored without search keys, on a thread
// and connection of its own: a year's tracks take minutes, and the window
// goes on meanwhile (T005WxExpressTrackKeys::CatchUp only inserts, so the
// window's deletes and corrections meanwhile never meet its rows).
class T005WxExpressKeyCatchUp : public QObject
{
    Q_OBJECT

public:
    explicit T005WxExpressKeyCatchUp(QObject* parent = nullptr);
    // Stops after the step under way, committing the batch (a fraction of a
    // second).
    ~T005WxExpressKeyCatchUp() override;

    // Starts keying the database's tracks, tracksPerBatch to a committed
    // transaction; false when one is under way.
    bool Start(const TFirebirdConnectionParams& database, int tracksPerBatch = TracksPerBatch);
    bool IsRunning() const { return m_thread != nullptr; }
    // Tracks passed so far by the run under way (step by step) or the last one.
    int TracksPassed() const { return m_passed.load(); }

    // Tracks per batch: each batch is one committed transaction, kept when
    // the program is ended in the middle of the next. Each commit writes the
    // pages of the key indexes the batch changed, and with keys spread over
    // the whole of each index that is most of them: at two thousand tracks
    // to a batch those writes took half the time. A batch of this size takes
    // one to two seconds on a million sendings. The window's stores do not
    // wait for it: a new sending's never, a correction's at most for one step
    // of T005WxExpressTrackKeys::TracksPerStep tracks (a tenth of a second),
    // or for the commit when the batch keyed that very track.
    static constexpr int TracksPerBatch = 25000;

signals:
    // After each batch: the tracks passed and those there were to pass when
    // the run began (0 when that count could not be read).
    void Progress(int passed, int total);
    // Every track keyed (ok), or a statement failed (the reason).
    void Finished(bool ok, const QString& error);

private:
    void ended(bool ok, const QString& error);

    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_passed{0};
};
