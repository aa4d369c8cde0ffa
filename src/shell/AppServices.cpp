#include "AppServices.h"

#include "core/App.h"
#include "core/AppDatabase.h"
#include "core/AppGlobals.h"
#include "core/DatabaseLocation.h"
#include "data/AnyDB.h"
#include "platform/Processes.h"
#include "services/ClosingBackupProcess.h"
#include "services/DatabaseBackupUtils.h"
#include "services/PopularMiniAppsLoader.h"
#include "settings/IniFile.h"
#include "shell/FlashUpdateForMaster2019.h"
#include "shell/FrameStatusBar.h"
#include "shell/MdiHost.h"
#include "shell/Update_UI.h"
#include "ui/Procedure.h"
#include "update/UpdateChannel.h"

#include <QDateTime>

#include <cstdio>

namespace {

// For bench/closing-memory.sh (WXEXPRESS_MEASURE_CLOSE=1): the process's
// peak memory so far, at a moment of the closing backup.
void printPeak(const char* moment)
{
    if (qEnvironmentVariableIntValue("WXEXPRESS_MEASURE_CLOSE") != 1)
        return;
    std::printf("measure-close-%s-peak-kb: %lld\n", moment,
                static_cast<long long>(wx::platform::peakResidentKilobytes().value_or(-1)));
    std::fflush(stdout);
}

} // namespace

TAppServices::TAppServices()
{
    // Connected once for the object's life, so every timed backup clears the text that TimedBackup
    // sets.
    QObject::connect(&m_timed, &TBackgroundBackup::Finished, [] { TFrameStatusBar::SetBusyText({}); });
}

void TAppServices::CheckForUpdate(QWidget* owner)
{
    // A copy that cannot replace its own files is never offered an update.
    const TUpdateParamRecord r = TUpdate_UI::MakeParams();
    if (TUpdateChannel::Of(r.MasterDir) != TUpdateChannel::Kind::SelfUpdate)
        return;
    TxFlashUpdateForMaster2019::Update_Auto(r, owner);
}

void TAppServices::UpdateNow(QWidget* owner)
{
    const TUpdateParamRecord r = TUpdate_UI::MakeParams();
    const TUpdateChannel::Kind kind = TUpdateChannel::Of(r.MasterDir);
    if (kind != TUpdateChannel::Kind::SelfUpdate) {
        TProcedure::MsgBox(owner, TUpdateChannel::RefusalText(kind, r.MasterDir), TUpdateChannel::Caption,
                           TProcedure::MB_ICONINFORMATION);
        return;
    }
    TxFlashUpdateForMaster2019::Update_Manual(r, owner);
}

bool TAppServices::RemoveUpdateFolder()
{
    // The folder is derived from the same parameters the update calls use, so both refer to the
    // same place.
    return TxFlashUpdateForMaster2019::DeleteUpdateDir(
        TxFlashUpdateForMaster2019::UpdateDirOf(TUpdate_UI::MakeParams()));
}

void TAppServices::TimedBackup(const QDateTime& fired)
{
    // A desk has no file of a server's database to copy.
    if (TDatabaseLocation::Current().IsServer() || !m_timed.StartTimed(fired))
        return;
    // Reached only when StartTimed accepted the run; a refused one leaves the status bar alone.
    TFrameStatusBar::SetBusyText(QStringLiteral("正在定时备份数据库..."));
}

void TAppServices::ClosingBackup(QWidget* owner)
{
    if (TDatabaseLocation::Current().IsServer())
        return;
    // A timed backup still copying ends first: the file is frozen once.
    TBackgroundBackup::WaitForAll();
    printPeak("start");
    TAppDatabase* database = TAppGlobals::Database;
    const QString fdbPath = database ? database->FdbFilePath() : QString();
    // The copies are made by a process of its own, which holds the file
    // alone (TClosingBackupProcess): the window lets go of it. The module
    // windows go first, as they would after the closing: they hold queries
    // and threads with connections of their own.
    {
        TIniFileBatch closing(TApp::OptionsIniFilePath());
        TMdiHost::CloseAll();
    }
    if (database)
        database->DB().CloseConnection();
    // An emptied window is not left on the screen while the copies are
    // made; a failure is told in a box of its own.
    if (owner)
        owner->hide();
    printPeak("released");
    QStringList failures;
    QStringList made;
    TClosingBackupProcess::Run(fdbPath, &failures, &made);
    printPeak("end");
    for (const QString& text : failures)
        TProcedure::MsgBox(owner, text, QStringLiteral("数据备份失败"), TProcedure::MB_ICONERROR);
    TDatabaseBackupUtils::TryDeleteExpiredBakFiles(made);
}

QList<QPair<QString, QString>> TAppServices::PopularMiniApps()
{
    return TPopularMiniAppsLoader::Global()->Items();
}
