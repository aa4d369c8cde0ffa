#include "AppStartupCode.h"

#include "core/App.h"
#include "core/AppDatabase.h"
#include "core/DatabaseLocation.h"
#include "shell/AppTermination.h"
#include "shell/InstanceWakeUp.h"
#include "shell/ServerStartCheck.h"
#include "core/CommonUtils.h"
#include "core/Copyright.h"
#include "core/FlashUpdateForCommon.h"
#include "core/MiniAppConfigList.h"
#include "core/MiniAppUtils.h"
#include "ui/Procedure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QDesktopServices>
#include <QUrl>

#include <cstdio>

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

// The small window a start shows while the window before it is still
// closing; shown only after a second, so that a quick close shows nothing.
class ClosingWaitNotice
{
public:
    static constexpr int DelayMs = 1000;

    ClosingWaitNotice() { m_waited.start(); }

    // Shows the notice once the wait has lasted long enough.
    void Update()
    {
        if (m_label || m_waited.elapsed() < DelayMs)
            return;
        const QString text = QStringLiteral("上次打开的窗口正在关闭（正在备份数据库），请稍候...");
        // Also for a start from a terminal, where the window may be hidden.
        std::fprintf(stderr, "wxexpress: %s\n", text.toUtf8().constData());
        std::fflush(stderr);
        m_label = std::make_unique<QLabel>(text);
        m_label->setObjectName(QStringLiteral("lblClosingWait"));
        m_label->setWindowTitle(QCoreApplication::applicationName());
        m_label->setMargin(24);
        m_label->show();
    }

private:
    QElapsedTimer m_waited;
    std::unique_ptr<QLabel> m_label;
};

// Lets the event loop run for a moment (the notice paints, signals arrive).
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits until the closing process of this folder has ended, then takes the
// lock when `lock` does not hold it yet; none when the start should end (a
// signal arrived, or another start took the lock first).
std::unique_ptr<wx::platform::SingleInstanceLock>
waitForClosingInstance(std::unique_ptr<wx::platform::SingleInstanceLock> lock, const QString& lockName,
                       const std::function<std::unique_ptr<wx::platform::SingleInstanceLock>()>& acquire)
{
    ClosingWaitNotice notice;
    while (TInstanceWakeUp::ClosingProcess(lockName) != 0) {
        if (TAppTermination::Requested())
            return nullptr;
        notice.Update();
        pause(100);
    }
    return lock ? std::move(lock) : acquire();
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

int TAppStartupCode::Sub_Run()
{
    // 1. The updater copy only replaces the program files.
    if (TxFlashUpdateForCommon::Is_MainExe()) {
        const QStringList args = QCoreApplication::arguments();
        const QString master =
            args.size() > 1 ? TxFlashUpdateForCommon::MasterExeNameFromArgument(args.at(1)) : QString();
        if (!master.isEmpty() && replaceMasterRunner())
            replaceMasterRunner()(master);
        return 0;
    }

    // 2, 3. The configuration of the mini-app this build hosts.
    TMiniAppConfig* current = TMiniAppConfigList::LoadGlobalAndSelectCurrent();
    if (!current) {
        TProcedure::MsgBox(nullptr,
                           QStringLiteral("软件配置中没有编号为%1的小程序，软件无法启动！")
                               .arg(TMiniAppUtils::MakeAppID00N(TMiniAppUtils::GetAppID_ByComplier())),
                           QString(), TProcedure::MB_ICONERROR);
        return 1;
    }

    // 4. One instance per program folder; a second start brings the running
    // window to the front and ends.
    if (current->IsSingleMode) {
        const QString folder = folderWithoutSlash(TApp::ExeDirWithSlant());
        const QString lockName = MakeInstanceLockName(folder, current->GetAppID_AppName());
        const auto acquire = [&] { return AcquireSingleInstance(folder, current->GetAppID_AppName()); };
        instanceLock() = acquire();
        // A window that is closing (its closing backup) is not woken: this
        // start waits for its process to end, then opens. The lock may
        // already be free while that process still holds the database.
        if (TInstanceWakeUp::ClosingProcess(lockName) != 0)
            instanceLock() = waitForClosingInstance(std::move(instanceLock()), lockName, acquire);
        if (!instanceLock()) {
            if (!TAppTermination::Requested())
                TInstanceWakeUp::AskRunningToShow(lockName);
            return 0;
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
            return 1;
        }
    }

    // 5. The embedded database needs its client library and engine.
    const QStringList missing = wx::platform::missingDatabaseClientParts();
    if (!missing.isEmpty()) {
        TProcedure::MsgBox(nullptr, MissingClientMessage(missing), QString(), TProcedure::MB_ICONERROR);
        if (!TAppTermination::Requested())
            QDesktopServices::openUrl(QUrl(TCopyright::Global().CompanyWebsite));
        return 1;
    }
    if (TAppTermination::Requested())
        return 0;
    if (current->UseFdb)
        TAppDatabase::StartEngineWarmUp();

    // A server that stalls or refuses is told of before the window opens
    // (the window's own thread must not wait for it).
    if (current->UseFdb && TDatabaseLocation::Current().IsServer() &&
        TServerStartCheck::Run(TDatabaseLocation::Current()) == TServerStartCheck::Answer::Quit)
        return 1;

    // 6. The main window.
    return mainWindowRunner() ? mainWindowRunner()() : 0;
}
