#include "WxExpressOtherDesks.h"

#include "shell/FrameStatusBar.h"
#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005WxExpressKeptWriteBack.h"
#include "miniapps/wxexpress/logic/005WxExpressPendingTracks.h"
#include "miniapps/wxexpress/logic/005WxExpressServerWorker.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackChangeWatch.h"
#include "miniapps/wxexpress/windows/FrameWxExpressTrackGrid.h"
#include "ui/Procedure.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

namespace {

// The server the process's database is on; empty for the embedded file.
QString serverText()
{
    const auto* db = dynamic_cast<const TAnyDB_QtSql_Firebird*>(TAnyDB::Global());
    if (!db || db->ConnectionParams().ServerIP.isEmpty())
        return {};
    const TFirebirdConnectionParams& params = db->ConnectionParams();
    return QStringLiteral("%1/%2:%3").arg(params.ServerIP).arg(params.ServerPort).arg(params.AliasName);
}

void showState(bool connected, bool writeFailed = false)
{
    const QString server = serverText();
    const int kept = T005WxExpressPendingTracks().Count();
    TFrameStatusBar::SetConnectionState(TWxExpressOtherDesks::StateText(server, connected, kept, writeFailed));
}

void reload(TFrameWxExpressTrackGrid* grid)
{
    if (!grid->IsQueryOpen())
        return;
    // A desk looking at the newest row keeps looking at the newest one.
    const bool atEnd = grid->CurrentRow() >= grid->RecordCount() - 1;
    if (atEnd)
        grid->RefreshAllRecords_Last();
    else
        grid->RefreshAllRecords_HoldOld();
}

} // namespace

QString TWxExpressOtherDesks::StateText(const QString& server, bool connected, int keptCount, bool writeFailed)
{
    QString text;
    if (!server.isEmpty())
        text = connected ? QStringLiteral("数据库服务器：%1（已连接）").arg(server)
                         : QStringLiteral("数据库服务器：%1（连接中断）").arg(server);
    if (keptCount > 0)
        text += QStringLiteral("  暂存 %1 条寄件待写入").arg(keptCount);
    if (keptCount > 0 && writeFailed)
        text += QStringLiteral("（上次写入未完成）");
    return text.trimmed();
}

T005WxExpressTrackChangeWatch* TWxExpressOtherDesks::Follow(TFrameWxExpressTrackGrid* grid)
{
    // On the embedded file no other desk can change the table: nothing to
    // watch, and the single desk works as it always did.
    TAnyDB* db = TAnyDB::Global();
    if (!db || serverText().isEmpty())
        return nullptr;
    const TFirebirdConnectionParams& params = dynamic_cast<const TAnyDB_QtSql_Firebird*>(db)->ConnectionParams();
    // The looks and the fill-in's inserts go through the watch's server
    // worker; the window never waits for the server beyond a deadline. A
    // start that went on without the server begins with the connection lost.
    auto* watch = new T005WxExpressTrackChangeWatch(db, grid);
    const T005WxExpressServerWorker* worker = watch->Worker();
    // The kept sendings are written on a connection of their own, beside
    // the window's.
    auto* writeBack = new T005WxExpressKeptWriteBack(params, {}, grid);
    QPointer<TFrameWxExpressTrackGrid> guarded(grid);
    QObject::connect(watch, &T005WxExpressTrackChangeWatch::Changed, grid, [guarded] {
        if (guarded)
            reload(guarded);
    });
    QObject::connect(watch, &T005WxExpressTrackChangeWatch::ConnectionChanged, grid,
                     [guarded, watch, writeBack](bool connected) {
                         if (connected) {
                             T005WxExpressPendingTracks::ConnectionBack();
                             writeBack->Start();
                             // The list's query died with the old connection
                             // (or never ran: a start without the server).
                             watch->Seen();
                             if (guarded)
                                 guarded->RefreshAllRecords_Last();
                         }
                         showState(connected);
                     });
    QObject::connect(worker, &T005WxExpressServerWorker::SendingKept, grid,
                     [watch] { showState(watch->IsConnected()); });
    QObject::connect(writeBack, &T005WxExpressKeptWriteBack::BatchWritten, grid,
                     [watch] { showState(watch->IsConnected()); });
    QObject::connect(writeBack, &T005WxExpressKeptWriteBack::Finished, grid,
                     [guarded, watch](const T005WxExpressKeptStore::Result& result) {
                         if (result.Written > 0 && guarded) {
                             reload(guarded);
                             watch->Seen();
                         }
                         showState(watch->IsConnected(), !result.Error.isEmpty());
                         // Files moved out of the way are told of once, in one box.
                         QStringList notices;
                         if (!result.SetAsidePath.isEmpty())
                             notices << T005WxExpressPendingTracks::SetAsideText(result.SetAsidePath);
                         if (!result.RejectedPath.isEmpty())
                             notices << T005WxExpressPendingTracks::RejectedText(result.RejectedPath, result.Rejected);
                         if (!notices.isEmpty())
                             TProcedure::MsgBox(guarded, notices.join(QStringLiteral("\r\n\r\n")),
                                                T005WxExpressPendingTracks::Caption, TProcedure::MB_ICONWARNING);
                     });
    // The focus coming back to the program is when a desk looks at the list.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, watch, [watch](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            watch->LookNow();
    });
    // Kept sendings of an earlier run (or a file that cannot be read, to be
    // moved aside and told of).
    if (worker->IsConnected() && QFileInfo::exists(writeBack->FilePath()))
        writeBack->Start();
    watch->Start();
    showState(worker->IsConnected());
    return watch;
}
