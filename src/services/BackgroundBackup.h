#pragma once

#include "data/FirebirdConnectionParams.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

// The timed backups, made on a thread of their own with a database
// connection of their own: freezing, copying and checking a year's database
// takes seconds, and the window goes on meanwhile. One runs at a time; an
// hour that fires while one still runs is skipped (the next one makes up for
// it). The drives and names are taken from the options when it starts, on
// the caller's thread.
class TBackgroundBackup : public QObject
{
    Q_OBJECT

public:
    explicit TBackgroundBackup(QObject* parent = nullptr);
    // Waits for a copy under way: a half-made copy is removed by the copy
    // itself, never left frozen.
    ~TBackgroundBackup() override;

    // Starts the timed backup of the hour that fired into every timed drive;
    // false when timed backups are off, the database is no local open file,
    // or one is still running.
    bool StartTimed(const QDateTime& fired);
    bool IsRunning() const { return m_thread != nullptr; }
    // Blocks until a running copy has ended (the closing backup must not
    // freeze the file while this one has it frozen).
    void Wait();
    // Waits for every timed backup of the process: before a copy on demand
    // or a restore, which must have the file to themselves.
    static void WaitForAll();

signals:
    // Each copy made or failed: ok, the copy's path, the reason of a failure.
    void CopyEnded(bool ok, const QString& path, const QString& error);
    // After the last copy.
    void Finished(bool allOk);

private:
    void ended(bool allOk);

    TFirebirdConnectionParams m_database;
    std::unique_ptr<QThread> m_thread;
};
