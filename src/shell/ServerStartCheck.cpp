/*
 * Tests the database server on a worker thread while a local event loop waits for the thread's end
 * or the deadline, whichever comes first. The result travels through a shared, mutex-guarded
 * record. Without a good answer the user chooses between working without the server and quitting.
 */
#include "ServerStartCheck.h"

#include "core/AppDatabase.h"
#include "core/DatabaseLocation.h"
#include "ui/Procedure.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>
#include <mutex>

namespace {

// Filled by the asking thread; read by the window's thread after the answer.
struct Probe
{
    std::mutex mutex;
    bool answered = false;
    bool reached = false;
    QString error;
};

} // namespace

TServerStartCheck::Answer TServerStartCheck::Run(const TDatabaseLocation& location, int deadlineMs)
{
    // Shared because the worker may outlive this call after a timeout and still write its answer;
    // for the same reason the lambda copies the location.
    auto probe = std::make_shared<Probe>();
    QEventLoop loop;
    QThread* thread = QThread::create([probe, location] {
        QString error;
        const bool reached = TDatabaseLocation::TestServer(location, &error);
        // Locked only after the slow test, so the waiting thread is not held up by a stalled
        // server.
        std::lock_guard lock(probe->mutex);
        probe->answered = true;
        probe->reached = reached;
        probe->error = error;
    });
    thread->setObjectName(QStringLiteral("server-start-check"));
    // A server that never answers keeps the thread; it goes when it ends.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(deadlineMs, &loop, &QEventLoop::quit);
    // Started after the connections are made, so even an immediate finish ends the loop.
    thread->start();
    // Paints and timers go on during the wait, while user input is held back.
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    QString reason;
    {
        std::lock_guard lock(probe->mutex);
        // The record decides, not what ended the loop, so an answer arriving right at the deadline
        // still counts.
        if (probe->answered && probe->reached)
            return Answer::Reached;
        reason = probe->answered ? probe->error : StalledReason(deadlineMs);
    }
    const int answer = TProcedure::MsgBox(nullptr, UnreachableText(location.DisplayText(), reason), Caption,
                                          TProcedure::MB_ICONWARNING + TProcedure::MB_YESNO);
    if (answer != TProcedure::IDYES)
        return Answer::Quit;
    TAppDatabase::SetWithoutServer(true);
    return Answer::WorkWithoutServer;
}

QString TServerStartCheck::StalledReason(int deadlineMs)
{
    // Whole seconds: 10000 gives 10, and 1500 would give 1.
    return QStringLiteral("数据库服务器在 %1 秒内没有应答（服务器停止响应或网络中断）。").arg(deadlineMs / 1000);
}

QString TServerStartCheck::UnreachableText(const QString& server, const QString& reason)
{
    // The two-argument arg() replaces both places in one pass, so a "%2" inside the server's name
    // is left as it is.
    return QStringLiteral("无法连接数据库服务器：%1\r\n\r\n%2\r\n\r\n"
                          "可以先继续工作：新的寄件暂存在本机，连接恢复后自动写入数据库。\r\n"
                          "要继续工作吗？选“否”退出程序。")
        .arg(server, reason.trimmed());
}
