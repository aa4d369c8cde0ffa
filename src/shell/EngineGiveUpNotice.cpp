/*
 * Install() leaves the watchdog a callback that starts this program again with two arguments, the
 * option and the message; ShowBox() then shows that message wrapped by Text().
 */
#include "EngineGiveUpNotice.h"

#include "data/EngineWatchdog.h"
#include "ui/Procedure.h"

#include <QCoreApplication>
#include <QProcess>

void TEngineGiveUpNotice::Install()
{
    // The path is read now and captured by value, so the callback need not ask the application
    // object while the process is ending.
    const QString program = QCoreApplication::applicationFilePath();
    // Runs on the watchdog's thread, just before the process ends: the new
    // process outlives it.
    TEngineWatchdog::SetGiveUp([program](const QString& message) {
        QProcess::startDetached(program, {Option, message});
    });
}

int TEngineGiveUpNotice::ShowBox(const QString& message)
{
    TProcedure::MsgBox(nullptr, Text(message), Caption, TProcedure::MB_ICONERROR);
    return 0;
}

QString TEngineGiveUpNotice::Text(const QString& message)
{
    return QStringLiteral("%1\r\n\r\n程序已退出。已暂存在本机的寄件会在下次启动后自动写入数据库。\r\n"
                          "请检查数据库服务器是否在运行、网络是否连通，然后重新启动本软件。")
        .arg(message);
}
