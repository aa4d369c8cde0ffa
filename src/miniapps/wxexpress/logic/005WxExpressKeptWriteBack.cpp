#include "005WxExpressKeptWriteBack.h"

#include "core/HeldThread.h"
#include "data/AnyDB.h"

#include <QThread>

#include <atomic>
#include <mutex>

// What the thread and the object share; the thread keeps it after the
// object is gone.
struct T005WxExpressKeptWriteBack::Shared
{
    std::mutex mutex;
    // Cleared under the mutex by the destructor: a queued call posted before
    // that is dropped with the object, none is posted after.
    T005WxExpressKeptWriteBack* receiver = nullptr;
    std::atomic<bool> stop{false};

    // Runs `call` on the object's thread if the object is still there.
    template <typename Call>
    void post(Call call)
    {
        std::lock_guard lock(mutex);
        if (receiver)
            QMetaObject::invokeMethod(receiver, [r = receiver, call] { call(r); }, Qt::QueuedConnection);
    }
};

T005WxExpressKeptWriteBack::T005WxExpressKeptWriteBack(const TFirebirdConnectionParams& database,
                                                       const QString& filePath, QObject* parent)
    : QObject(parent), m_database(database),
      m_filePath(filePath.isEmpty() ? T005WxExpressPendingTracks().FilePath() : filePath)
{
    qRegisterMetaType<T005WxExpressKeptStore::Result>();
}

T005WxExpressKeptWriteBack::~T005WxExpressKeptWriteBack()
{
    if (!m_thread)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->receiver = nullptr;
        m_shared->stop = true;
    }
    WaitForOrLetGo(m_thread, 2000);
}

void T005WxExpressKeptWriteBack::Start()
{
    if (m_thread) {
        m_again = true;
        return;
    }
    m_shared = std::make_shared<Shared>();
    m_shared->receiver = this;
    m_thread.reset(QThread::create([database = m_database, filePath = m_filePath, shared = m_shared] {
        const T005WxExpressKeptStore::Result result = run(database, filePath, shared);
        shared->post([result](T005WxExpressKeptWriteBack* self) { self->ended(result); });
    }));
    m_thread->setObjectName(QStringLiteral("kept-write-back"));
    m_thread->start();
}

T005WxExpressKeptStore::Result T005WxExpressKeptWriteBack::run(const TFirebirdConnectionParams& database,
                                                               const QString& filePath,
                                                               const std::shared_ptr<Shared>& shared)
{
    T005WxExpressKeptStore::Result result;
    T005WxExpressPendingTracks file(filePath);
    TAnyDB_QtSql_Firebird db;
    db.SetConnectionParams(database);
    if (!db.OpenConnection()) {
        // Nothing is written, but an unreadable file is moved aside and told
        // of all the same.
        QString ignored;
        if (file.IsUnreadable()) {
            T005WxExpressPendingTracks::SetAside aside;
            file.LoadForWriteBack(&ignored, &aside);
            result.SetAsidePath = aside.UnreadablePath;
        }
        result.Left = file.Count();
        result.Error = db.LastConnectionErrorText();
        return result;
    }
    result = T005WxExpressKeptStore::WriteBack(db.Connection(), file, [shared](const T005WxExpressKeptStore::Result& soFar) {
        shared->post([soFar](T005WxExpressKeptWriteBack* self) { emit self->BatchWritten(soFar); });
        return !shared->stop.load();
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
