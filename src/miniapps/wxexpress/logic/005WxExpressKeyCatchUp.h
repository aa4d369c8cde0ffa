#pragma once

#include "data/FirebirdConnectionParams.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

// The search keys of tracks stored without them (by an older version, or
// before the key table existed; a million of them take minutes), made by
// T005WxExpressTrackKeys::CatchUp in batches on a thread of its own with a
// connection of its own, so that the window goes on meanwhile. The result
// reaches the window as a signal of this object on the window's thread.
class T005WxExpressKeyCatchUp : public QObject
{
    Q_OBJECT

public:
    explicit T005WxExpressKeyCatchUp(const TFirebirdConnectionParams& database, QObject* parent = nullptr);
    // Stops after the batch under way and waits for it; the watermark keeps
    // what was done, the next start goes on from there.
    ~T005WxExpressKeyCatchUp() override;

    // Starts catching up; nothing while it runs.
    void Start();
    bool IsRunning() const { return m_thread != nullptr; }

signals:
    // caughtUp: every track has its keys; otherwise error says why.
    void Finished(bool caughtUp, const QString& error);

private:
    void ended(bool caughtUp, const QString& error);

    TFirebirdConnectionParams m_database;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
};
