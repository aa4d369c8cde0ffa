/*
 * Runs the write-back of the kept sendings on a worker thread and brings its progress and result
 * to this object's thread as queued calls. Start creates the thread, run works on it, and ended
 * joins it, starts a further round if one was asked for, and emits Finished. The thread pointer
 * and m_again are used only outside the worker, so they need no lock; m_stop is atomic because the
 * worker reads it between batches.
 */
#include "005WxExpressKeptWriteBack.h"

#include "data/AnyDB.h"

#include <QThread>

T005WxExpressKeptWriteBack::T005WxExpressKeptWriteBack(const TFirebirdConnectionParams& database,
                                                       const QString& filePath, QObject* parent)
    : QObject(parent), m_database(database),
      m_filePath(filePath.isEmpty() ? T005WxExpressPendingTracks().FilePath() : filePath)
{
    qRegisterMetaType<T005WxExpressKeptStore::Result>();
}

T005WxExpressKeptWriteBack::~T005WxExpressKeptWriteBack()
{
    m_stop = true;
    if (m_thread)
        m_thread->wait();
}

void T005WxExpressKeptWriteBack::Start()
{
    if (m_thread) {
        // A flag, not a count: however many calls come during a round, one more round follows.
        m_again = true;
        return;
    }
    m_stop = false;
    m_thread.reset(QThread::create([this] {
        const T005WxExpressKeptStore::Result result = run();
        QMetaObject::invokeMethod(this, [this, result] { ended(result); }, Qt::QueuedConnection);
    }));
    m_thread->setObjectName(QStringLiteral("kept-write-back"));
    m_thread->start();
}

T005WxExpressKeptStore::Result T005WxExpressKeptWriteBack::run()
{
    T005WxExpressKeptStore::Result result;
    T005WxExpressPendingTracks file(m_filePath);
    TAnyDB_QtSql_Firebird db;
    db.SetConnectionParams(m_database);
    if (!db.OpenConnection()) {
        // Nothing is written, but an unreadable file is moved aside and told
        // of all the same.
        QString ignored;
        if (file.IsUnreadable())
            file.LoadForWriteBack(&ignored, &result.SetAsidePath);
        result.Left = file.Count();
        result.Error = db.LastConnectionErrorText();
        return result;
    }
    result = T005WxExpressKeptStore::WriteBack(db.Connection(), file, [this](const T005WxExpressKeptStore::Result& soFar) {
        QMetaObject::invokeMethod(this, [this, soFar] { emit BatchWritten(soFar); }, Qt::QueuedConnection);
        return !m_stop.load();
    });
    db.CloseConnection();
    return result;
}

void T005WxExpressKeptWriteBack::ended(const T005WxExpressKeptStore::Result& result)
{
    // The queued call may arrive while the thread is still finishing, and destroying a running
    // QThread aborts the program, so it is waited for first.
    m_thread->wait();
    m_thread.reset();
    // The round asked for meanwhile starts first: IsRunning() tells the
    // listeners of Finished whether another result is coming.
    if (m_again) {
        m_again = false;
        Start();
    }
    emit Finished(result);
}
