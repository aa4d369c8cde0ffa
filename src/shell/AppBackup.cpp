/*
 * Runs backups and restores on demand for a local database file; a server database is refused with
 * a notice. A restore passes through three layers: RestoreFromBackup picks the file, RestoreFile
 * asks and reports, and RestoreNow does the work without any box. RestoreNow depends on its order:
 * background copies end, module windows close, the file is replaced, the connection is renewed and
 * the windows return. The open database and the mini-app hook are shared through TAppGlobals.
 */
#include "AppBackup.h"

#include "core/AppDatabase.h"
#include "core/AppGlobals.h"
#include "core/DatabaseLocation.h"
#include "shell/MdiHost.h"
#include "data/AnyDB.h"
#include "core/MiniAppInterface.h"
#include "services/BackgroundBackup.h"
#include "services/DatabaseBackupUtils.h"
#include "services/DatabaseRestore.h"
#include "settings/Clock.h"
#include "ui/Procedure.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace {

// The mini-app's check of a backup's layout.
TDatabaseRestore::LayoutCheck layoutCheck()
{
    // Stays empty when the global hook exists. Otherwise it owns the instance made here, and the
    // returned function holds a copy of it, so the raw pointer stays valid for as long as the
    // check can be called.
    std::shared_ptr<TMiniAppInterface> own;
    TMiniAppInterface* hook = TAppGlobals::MiniAppHook;
    if (!hook) {
        own = TMiniAppInterfaceFactory::CreateOneInstance();
        hook = own.get();
    }
    return [hook, own](const QSqlDatabase& candidate) { return hook->RestoreProblem(candidate); };
}

} // namespace

bool TAppBackup::BackupNow(QWidget* owner)
{
    const QString title = QStringLiteral("立即备份");
    if (const TDatabaseLocation location = TDatabaseLocation::Current(); location.IsServer()) {
        TProcedure::MsgBox(owner, TDatabaseLocation::ServerBackupNotice(location.DisplayText()), title,
                           TProcedure::MB_ICONWARNING);
        return false;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // A timed backup still copying has the file frozen: it ends first.
    TBackgroundBackup::WaitForAll();
    // Runs only after the wait above, so that two copies never work on the same file at once.
    const QList<TDatabaseBackupUtils::Copy> copies = TDatabaseBackupUtils::TryBackup_Now(TClock::Now());
    QGuiApplication::restoreOverrideCursor();
    // all_of is true for an empty list, so having no copies at all has to be ruled out separately
    // to count as a failure.
    const bool all = !copies.isEmpty() && std::all_of(copies.begin(), copies.end(),
                                                      [](const TDatabaseBackupUtils::Copy& c) { return c.Ok; });
    TProcedure::MsgBox(owner, TDatabaseBackupUtils::BackupNowReport(copies), title,
                       all ? TProcedure::MB_ICONINFORMATION : TProcedure::MB_ICONERROR);
    return all;
}

bool TAppBackup::RestoreFromBackup(QWidget* owner)
{
    const QString root = TDatabaseBackupUtils::GetCurrentAppBackupRootDir(TDatabaseBackupUtils::ForcedDisk());
    QString start = root;
    // Climbs to the nearest folder that exists, so the dialog opens close to the backup root even
    // before a first backup has made it: with only "/mnt" present, "/mnt/b/app" ends at "/mnt". A
    // path that is its own parent stops the loop at the root.
    while (!start.isEmpty() && !QFileInfo(start).isDir() && QFileInfo(start).absolutePath() != start)
        start = QFileInfo(start).absolutePath();
    const QString file = QFileDialog::getOpenFileName(owner, QStringLiteral("从备份恢复"), start,
                                                      QStringLiteral("数据库备份 (*.bak *.fdb);;所有文件 (*)"));
    if (file.isEmpty())
        return false;
    return RestoreFile(owner, file);
}

bool TAppBackup::RestoreFile(QWidget* owner, const QString& backupPath)
{
    TAppDatabase* database = TAppGlobals::Database;
    if (!database)
        return false;
    // RestoreNow does not test for a server itself, so this refusal has to come before it.
    if (database->IsServer()) {
        TProcedure::MsgBox(owner, TDatabaseLocation::ServerBackupNotice(database->ServerText()),
                           QStringLiteral("从备份恢复"), TProcedure::MB_ICONWARNING);
        return false;
    }
    const QString fdbPath = database->FdbFilePath();
    // The kept path shown here is worked out for the present moment; the success box names the one
    // the replacement reports, since time passes while the question is open.
    const QString question =
        QStringLiteral(
            "用备份文件恢复数据库：#13#10%1#13#10#13#10当前数据库将被替换，原数据库文件保留在：#13#10%2#13#10#13#10"
            "确定要恢复吗？")
            .arg(QDir::toNativeSeparators(backupPath),
                 QDir::toNativeSeparators(TDatabaseRestore::KeptPathFor(fdbPath, TClock::Now())));
    if (TProcedure::MsgBox(owner, question, QStringLiteral("从备份恢复"),
                           TProcedure::MB_YESNO | TProcedure::MB_ICONWARNING | TProcedure::MB_DEFBUTTON2) !=
        TProcedure::IDYES)
        return false;

    QString kept;
    QString error;
    if (!RestoreNow(backupPath, &kept, &error)) {
        TProcedure::MsgBox(owner, QStringLiteral("恢复失败：#13#10%1").arg(error), QStringLiteral("从备份恢复"),
                           TProcedure::MB_ICONERROR);
        return false;
    }
    TProcedure::MsgBox(
        owner,
        QStringLiteral("数据库已恢复。#13#10#13#10原数据库文件保留在：#13#10%1").arg(QDir::toNativeSeparators(kept)),
        QStringLiteral("从备份恢复"), TProcedure::MB_ICONINFORMATION);
    return true;
}

bool TAppBackup::RestoreNow(const QString& backupPath, QString* keptPath, QString* error)
{
    TAppDatabase* database = TAppGlobals::Database;
    if (!database) {
        if (error)
            *error = QStringLiteral("数据库没有打开");
        return false;
    }
    const QString fdbPath = database->FdbFilePath();
    // A timed backup still copying holds a connection to the file.
    TBackgroundBackup::WaitForAll();
    // The module windows hold queries on the database: they go first and
    // come back on the restored one.
    QStringList openForms;
    // The class names are collected before CloseAll, while the windows still exist;
    // ShowMdiChildForm takes these names to open them again.
    if (QMdiArea* area = TMdiHost::MdiArea()) {
        for (QMdiSubWindow* sub : area->subWindowList()) {
            if (sub->widget())
                openForms << QString::fromLatin1(sub->widget()->metaObject()->className());
        }
    }
    TMdiHost::CloseAll();
    // The connection stays open until the file is replaced: a command could
    // otherwise open the old file in between and store a sending there.
    const auto outcome = TDatabaseRestore::Replace(backupPath, fdbPath, layoutCheck(), TClock::Now(), keptPath, error);
    // Closed whatever the outcome, so that OpenDatabase starts afresh on the file now at that
    // path: the backup after a success, the former database after a refusal.
    database->DB().CloseConnection();
    const bool reopened = database->OpenDatabase(TAppGlobals::MiniAppHook) == TAppDatabase::OpenResult::Ok;
    // The reopening error is passed on only when the replacement succeeded; otherwise the reason
    // given by Replace stands, as it is the one that explains the failure.
    if (!reopened && outcome == TDatabaseRestore::Outcome::Restored && error)
        *error = database->ErrorText();
    // Done after a failed restore as well, because the windows were closed before the outcome was
    // known.
    for (const QString& form : openForms)
        TMdiHost::ShowMdiChildForm(form);
    // A replaced file that could not be opened again counts as a failure, so RestoreFile then
    // shows the error box.
    return outcome == TDatabaseRestore::Outcome::Restored && reopened;
}
