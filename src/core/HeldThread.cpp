#include "HeldThread.h"

#include <QThread>

void WaitForOrLetGo(std::unique_ptr<QThread>& thread, int waitMs)
{
    if (!thread || thread->wait(waitMs))
        return;
    QThread* held = thread.release();
    QObject::connect(held, &QThread::finished, held, &QObject::deleteLater);
    // It may have ended between the wait and the connection.
    if (held->isFinished())
        delete held;
}
