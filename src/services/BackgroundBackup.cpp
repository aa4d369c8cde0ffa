/*
 * Makes the timed copies on a worker thread and reports them back to the thread of the object.
 * StartTimed settles the copies and the connection parameters on the caller's thread; the worker
 * then posts a CopyEnded for each copy and ended last. m_thread marks a run under way until ended
 * has been handled.
 */
#include "BackgroundBackup.h"

#include "data/AnyDB.h"
#include "data/DatabaseSnapshot.h"
#include "services/DatabaseBackupUtils.h"

#include <QSet>
#include <QThread>

namespace {

// The instances of the process; touched on the thread that owns them only.
QSet<TBackgroundBackup*>& instances()
{
    static QSet<TBackgroundBackup*> set;
    return set;
}

} // namespace

TBackgroundBackup::TBackgroundBackup(QObject* parent) : QObject(parent)
{
    instances().insert(this);
}

TBackgroundBackup::~TBackgroundBackup()
{
    instances().remove(this);
    // The worker reads m_database and posts to this object, so it must be over before the members
    // go.
    Wait();
}

void TBackgroundBackup::WaitForAll()
{
    for (TBackgroundBackup* backup : instances())
        backup->Wait();
}

bool TBackgroundBackup::StartTimed(const QDateTime& fired)
{
    if (m_thread)
        return false;
    const auto* window = dynamic_cast<const TAnyDB_QtSql_Firebird*>(TAnyDB::Global());
    if (!window || !window->IsConnected() || TDatabaseSnapshot::LocalFilePath(*window).isEmpty())
        return false;
    const QList<QPair<QString, QString>> copies = TDatabaseBackupUtils::TimedCopies(fired);
    if (copies.isEmpty())
        return false;
    m_database = window->ConnectionParams();
    m_thread.reset(QThread::create([this, copies] {
        TAnyDB_QtSql_Firebird db;
        db.SetConnectionParams(m_database);
        const bool open = db.OpenConnection();
        bool allOk = true;
        for (const auto& [disk, wanted] : copies) {
            QString error;
            QString path = wanted;
            // Without a connection each copy is still reported, with the connection's reason.
            const bool ok = open ? TDatabaseBackupUtils::BackupToDisk(disk, wanted, &error, &db, &path)
                                 : (error = db.LastConnectionErrorText(), false);
            allOk = allOk && ok;
            QMetaObject::invokeMethod(
                this, [this, ok, path, error] { emit CopyEnded(ok, path, error); }, Qt::QueuedConnection);
        }
        db.CloseConnection();
        QMetaObject::invokeMethod(this, [this, allOk] { ended(allOk); }, Qt::QueuedConnection);
    }));
    m_thread->setObjectName(QStringLiteral("timed-backup"));
    m_thread->start();
    return true;
}

void TBackgroundBackup::Wait()
{
    // m_thread stays set after the wait, so StartTimed still refuses until the posted ended is
    // handled.
    if (m_thread)
        m_thread->wait();
}

void TBackgroundBackup::ended(bool allOk)
{
    if (m_thread) {
        // The worker posts ended before it returns, and a QThread must not be destroyed while it
        // runs.
        m_thread->wait();
        m_thread.reset();
    }
    emit Finished(allOk);
}
