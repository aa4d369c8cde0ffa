#include "AppStartupCode.h"

#include "app/App.h"
#include "app/AppDatabase.h"
#include "app/AppTermination.h"
#include "app/InstanceWakeUp.h"
#include "app/CommonUtils.h"
#include "app/Copyright.h"
#include "app/FlashUpdateForCommon.h"
#include "app/MiniAppConfigList.h"
#include "app/MiniAppUtils.h"
#include "ui/Procedure.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QDesktopServices>
#include <QUrl>

namespace {

TAppStartupCode::ReplaceMasterRunner& replaceMasterRunner()
{
    static TAppStartupCode::ReplaceMasterRunner runner;
    return runner;
}

TAppStartupCode::MainWindowRunner& mainWindowRunner()
{
    static TAppStartupCode::MainWindowRunner runner;
    return runner;
}

// Held until the process ends.
std::unique_ptr<wx::platform::SingleInstanceLock>& instanceLock()
{
    static std::unique_ptr<wx::platform::SingleInstanceLock> lock;
    return lock;
}

QString folderWithoutSlash(const QString& dirWithSlash)
{
    QString dir = dirWithSlash;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

} // namespace

QString TAppStartupCode::MakeMutexName(const QString& programFolder, const QString& appIDName)
{
    return QStringLiteral("MiniApps_%1_%2").arg(TCommonUtils::MakeMutexCode(programFolder), appIDName);
}

QString TAppStartupCode::CanonicalProgramFolder(const QString& programFolder)
{
    const QFileInfo info(programFolder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString TAppStartupCode::MakeInstanceLockName(const QString& programFolder, const QString& appIDName)
{
    // A hash of the whole path rather than the mutex code, which folds case
    // and, being a sum, gives folders with the same letters in another order
    // ("ab", "ba") the same code.
    const QByteArray hash =
        QCryptographicHash::hash(CanonicalProgramFolder(programFolder).toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("MiniApps_%1_%2").arg(QString::fromLatin1(hash.left(32)), appIDName);
}

std::unique_ptr<wx::platform::SingleInstanceLock> TAppStartupCode::AcquireSingleInstance(const QString& programFolder,
                                                                                         const QString& appIDName)
{
    return wx::platform::tryAcquireSingleInstance(MakeInstanceLockName(programFolder, appIDName));
}

QString TAppStartupCode::MissingClientMessage(const QStringList& missingParts)
{
    const TCopyright& maker = TCopyright::Global();
    const QString brand = maker.Quorvel;
    QStringList lines{
        QStringLiteral("%1软件文件夹中缺少dll组件，%1软件无法工作！").arg(brand),
        QString(),
        QStringLiteral("1、复制移动%1软件必须是整个文件夹，不能只复制一个%1软件图标").arg(brand),
        QString(),
        QStringLiteral("2、重新下载安装%1软件，%1官网 %2").arg(brand, maker.CompanyWebsiteHost()),
    };
    if (!missingParts.isEmpty()) {
        lines << QString() << QStringLiteral("缺少的组件：");
        lines << missingParts;
    }
    return lines.join(QLatin1String("\r\n"));
}

void TAppStartupCode::SetReplaceMasterRunner(ReplaceMasterRunner runner)
{
    replaceMasterRunner() = std::move(runner);
}

void TAppStartupCode::SetMainWindowRunner(MainWindowRunner runner)
{
    mainWindowRunner() = std::move(runner);
}

bool TAppStartupCode::Sub_Run()
{
    // 1. The updater copy only replaces the program files.
    if (TxFlashUpdateForCommon::Is_MainExe()) {
        const QStringList args = QCoreApplication::arguments();
        const QString master =
            args.size() > 1 ? TxFlashUpdateForCommon::MasterExeNameFromArgument(args.at(1)) : QString();
        if (!master.isEmpty() && replaceMasterRunner())
            replaceMasterRunner()(master);
        return true;
    }

    // 2, 3. The configuration of the mini-app this build hosts.
    TMiniAppConfig* current = TMiniAppConfigList::LoadGlobalAndSelectCurrent();
    if (!current) {
        TProcedure::MsgBox(nullptr,
                           QStringLiteral("软件配置中没有编号为%1的小程序，软件无法启动！")
                               .arg(TMiniAppUtils::MakeAppID00N(TMiniAppUtils::GetAppID_ByComplier())),
                           QString(), TProcedure::MB_ICONERROR);
        return true;
    }

    // 4. One instance per program folder; a second start brings the running
    // window to the front and ends.
    if (current->IsSingleMode) {
        const QString folder = folderWithoutSlash(TApp::ExeDirWithSlant());
        const QString lockName = MakeInstanceLockName(folder, current->GetAppID_AppName());
        instanceLock() = AcquireSingleInstance(folder, current->GetAppID_AppName());
        if (!instanceLock()) {
            TInstanceWakeUp::AskRunningToShow(lockName);
            return true;
        }
        static TInstanceWakeUp wakeUp;
        if (wakeUp.Listen(lockName))
            QObject::connect(&wakeUp, &TInstanceWakeUp::ShowRequested, &TInstanceWakeUp::ShowMainWindow);
    }

    // The database file and the engine's lock folder, before the client
    // library is first used: the engine reads its lock folder only once.
    if (current->UseFdb) {
        QString blocked;
        if (!TAppDatabase::PrepareEngine(&blocked)) {
            TProcedure::MsgBox(nullptr, blocked, QString(), TProcedure::MB_ICONERROR);
            return true;
        }
    }

    // 5. The embedded database needs its client library and engine.
    const QStringList missing = wx::platform::missingDatabaseClientParts();
    if (!missing.isEmpty()) {
        TProcedure::MsgBox(nullptr, MissingClientMessage(missing), QString(), TProcedure::MB_ICONERROR);
        if (!TAppTermination::Requested())
            QDesktopServices::openUrl(QUrl(TCopyright::Global().CompanyWebsite));
        return true;
    }
    if (TAppTermination::Requested())
        return true;

    // 6. The main window.
    if (mainWindowRunner())
        mainWindowRunner()();
    return true;
}
