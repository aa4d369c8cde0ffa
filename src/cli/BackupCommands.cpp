#include "BackupCommands.h"

#include "core/App.h"
#include "core/AppDatabase.h"
#include "core/DatabaseLocation.h"
#include "core/MiniAppUtils.h"
#include "cli/CommandOutput.h"
#include "cli/CommandSupport.h"
#include "cli/TrackCommands.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSchema.h"
#include "platform/Disks.h"
#include "platform/Processes.h"
#include "services/DatabaseBackupUtils.h"
#include "services/DatabaseRestore.h"
#include "settings/Clock.h"
#include "settings/Options.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace wx::cli;

int TBackupCommands::RunBackup(const QStringList& args)
{
    const TCommandOptions options = parseOptions(args, {QStringLiteral("to"), QStringLiteral("wait")});
    if (const TDatabaseLocation location = TDatabaseLocation::Current(); location.IsServer())
        throw BadInput{TDatabaseLocation::ServerBackupNotice(location.DisplayText())};
    TOptions settings(TMiniAppUtils::GetAppID_ByComplier());
    settings.LoadFromIni(TApp::OptionsIniFilePath());
    QString drive = TDatabaseBackupUtils::ForcedDisk(*settings.DatabaseBackup);
    if (const auto to = options.Value(QStringLiteral("to"))) {
        drive = TDatabaseBackupUtils::CleanDiskList({*to}, false).value(0);
        if (drive.isEmpty())
            throw BadInput{QStringLiteral("备份文件夹为空")};
    }
    auto database = TTrackCommands::OpenDatabase(options, TTrackCommands::IfMissing::Refuse,
                                                 QStringLiteral("关闭窗口时会自动备份"));
    throwIfStopRequested();
    // For the process tests: copies of several processes named after the
    // same second.
    if (const QDateTime now = QDateTime::fromString(qEnvironmentVariable("WXEXPRESS_TEST_NOW"), Qt::ISODate);
        now.isValid())
        TClock::SetFixed(now);
    const QString dest = QDir::cleanPath(TDatabaseBackupUtils::GetCurrentAppBackupFullPath(
        QFileInfo(drive).absoluteFilePath(), TClock::Now(), TDatabaseBackupUtils::ManualBackupDesc));
    // For the process tests: a backup that stops with the file frozen, to be
    // killed there.
    if (qEnvironmentVariableIntValue("WXEXPRESS_TEST_STOP_WHILE_FROZEN") == 1) {
        TDatabaseSnapshot::WhileFrozen = [] {
            std::fputs("frozen\n", stderr);
            std::fflush(stderr);
            wx::platform::stopThisProcess();
        };
    }
    QString error;
    TDatabaseSnapshot::Timing timing;
    if (!wx::platform::backupFolderIsThere(drive))
        throw Failed{QStringLiteral("备份位置不存在：%1").arg(QDir::toNativeSeparators(drive))};
    QString made;
    if (!TDatabaseBackupUtils::BackupFile(dest, &error, &timing, nullptr, &made))
        throw Failed{QStringLiteral("备份失败：%1").arg(error)};
    writeOut(QDir::toNativeSeparators(made) + QLatin1Char('\n'));
    // For bench/backup-vs-cp.sh: the copy against cp, the check apart.
    if (qEnvironmentVariableIntValue("WXEXPRESS_MEASURE_BACKUP") == 1)
        std::fprintf(stderr, "measure-backup-copy-ms: %lld\nmeasure-backup-check-ms: %lld\n",
                     static_cast<long long>(timing.CopyMs), static_cast<long long>(timing.CheckMs));
    return 0;
}

int TBackupCommands::RunRestore(const QStringList& args)
{
    const TCommandOptions options = parseOptions(args, {QStringLiteral("wait")}, {}, 1);
    if (const TDatabaseLocation location = TDatabaseLocation::Current(); location.IsServer())
        throw BadInput{TDatabaseLocation::ServerBackupNotice(location.DisplayText())};
    if (options.Positional().isEmpty())
        throw BadInput{QStringLiteral("缺少备份文件")};
    const QString backup = QFileInfo(options.Positional().first()).absoluteFilePath();
    if (!QFileInfo(backup).isFile())
        throw BadInput{QStringLiteral("备份文件不存在：%1").arg(QDir::toNativeSeparators(backup))};

    // Held open from here to the rename: no window and no other command can
    // open the old file meanwhile and store a sending the restore would put
    // aside. A folder without a database is restored into: the backup
    // becomes it.
    auto database = TTrackCommands::OpenDatabase(options, TTrackCommands::IfMissing::Create);
    const QString fdbPath = database->FdbFilePath();
    throwIfStopRequested();

    if (qEnvironmentVariableIntValue("WXEXPRESS_TEST_STOP_BEFORE_RENAME") == 1) {
        TDatabaseRestore::BeforeRename = [] {
            std::fputs("renaming\n", stderr);
            std::fflush(stderr);
            wx::platform::stopThisProcess();
        };
    }
    QString kept;
    QString error;
    const auto outcome = TDatabaseRestore::Replace(backup, fdbPath, T005WxExpressTrackSchema::RestoreProblem,
                                                   TClock::Now(), &kept, &error);
    database.reset();
    switch (outcome) {
    case TDatabaseRestore::Outcome::Restored:
        break;
    case TDatabaseRestore::Outcome::BadBackup:
        throw BadInput{error};
    case TDatabaseRestore::Outcome::Failed:
        throw Failed{error};
    }
    // The restored database opens as the program opens it (its schema
    // brought up to date).
    database = TTrackCommands::OpenDatabase(options, TTrackCommands::IfMissing::Refuse);
    writeOut(QDir::toNativeSeparators(kept) + QLatin1Char('\n'));
    return 0;
}
