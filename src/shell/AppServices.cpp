#include "AppServices.h"

#include "core/DatabaseLocation.h"
#include "services/DatabaseBackupUtils.h"
#include "services/PopularMiniAppsLoader.h"
#include "shell/FlashUpdateForMaster2019.h"
#include "shell/FrameStatusBar.h"
#include "shell/Update_UI.h"
#include "ui/Procedure.h"

#include <QDateTime>

TAppServices::TAppServices()
{
    QObject::connect(&m_timed, &TBackgroundBackup::Finished, [] { TFrameStatusBar::SetBusyText({}); });
}

void TAppServices::CheckForUpdate(QWidget* owner)
{
    TxFlashUpdateForMaster2019::Update_Auto(TUpdate_UI::MakeParams(), owner);
}

void TAppServices::UpdateNow(QWidget* owner)
{
    TxFlashUpdateForMaster2019::Update_Manual(TUpdate_UI::MakeParams(), owner);
}

bool TAppServices::RemoveUpdateFolder()
{
    return TxFlashUpdateForMaster2019::DeleteUpdateDir(
        TxFlashUpdateForMaster2019::UpdateDirOf(TUpdate_UI::MakeParams()));
}

void TAppServices::TimedBackup(const QDateTime& fired)
{
    // A desk has no file of a server's database to copy.
    if (TDatabaseLocation::Current().IsServer() || !m_timed.StartTimed(fired))
        return;
    TFrameStatusBar::SetBusyText(QStringLiteral("正在定时备份数据库..."));
}

void TAppServices::ClosingBackup(QWidget* owner)
{
    if (TDatabaseLocation::Current().IsServer())
        return;
    // A timed backup still copying ends first: the file is frozen once.
    m_timed.Wait();
    QStringList failures;
    QStringList made;
    TDatabaseBackupUtils::TryBackup_OnExit(&failures, &made);
    for (const QString& text : failures)
        TProcedure::MsgBox(owner, text, QStringLiteral("数据备份失败"), TProcedure::MB_ICONERROR);
    TDatabaseBackupUtils::TryDeleteExpiredBakFiles(made);
}

QList<QPair<QString, QString>> TAppServices::PopularMiniApps()
{
    return TPopularMiniAppsLoader::Global()->Items();
}
