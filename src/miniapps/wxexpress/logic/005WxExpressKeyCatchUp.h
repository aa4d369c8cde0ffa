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
    // Stops after the batch under way (a fraction of a second).
    ~T005WxExpressKeyCatchUp() override;

    // Starts keying the database's tracks; false when one is under way.
    bool Start(const TFirebirdConnectionParams& database);
    bool IsRunning() const { return m_thread != nullptr; }
    // Tracks passed so far by the run under way or the last one.
    int TracksPassed() const { return m_passed.load(); }

    // Tracks per batch: each batch is one committed transaction, kept when
    // the program is ended in the middle of the next. A new sending's keys
    // never wait for a batch; a correction of an older sending waits for the
    // one under way (a quarter of a second on a million sendings), so
    // batches are no larger: fewer, larger commits would key faster.
    static constexpr int TracksPerBatch = 2000;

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
