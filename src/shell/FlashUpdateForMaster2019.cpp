#include "FlashUpdateForMaster2019.h"

#include "shell/DlgDownloadUpdateZipFile.h"
#include "platform/Platform.h"
#include "services/xIdHttp.h"
#include "ui/Procedure.h"
#include "ui/WhenIdle.h"
#include "update/MyIniUtils.h"
#include "update/UpdateFolder.h"
#include "update/xVclZip.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include <memory>

namespace {

const QString FailedCaption = QStringLiteral("升级失败");

// The name of the updater inside the archive. The check after unpacking and the start in handOver
// both take it from here, so they look for the same file.
QString mainExeName()
{
    return QStringLiteral("_Main") + wx::platform::executableSuffix();
}

// The signed part of the information text, checked with the maker's key.
bool verified(const QString& text, const TUpdateParamRecord& r, TUpdateSignature::TSignedInfo& info)
{
    // Read must come first because it fills info, which Verify then checks against the public key.
    // Use info only after a true result.
    return TUpdateSignature::Read(text, r.AppIDName, info) && TUpdateSignature::Verify(info, r.PublicKey);
}

// The update folder this process downloads into: its lock is held from the
// download on, through the hand-over, until the process ends.
std::unique_ptr<TUpdateFolder>& heldFolder()
{
    static std::unique_ptr<TUpdateFolder> folder;
    return folder;
}

// What the check and the unpacking of a downloaded archive came to.
struct TArchiveCheck
{
    bool signedOne = false;
    bool unpacked = false;
    // Why the unpacking was refused (its size, its entries), for the user.
    QString refusal;
};

// Checks the archive against its signed digest and unpacks it on a thread of
// its own: hashing and inflating up to the unpacking's limits would hold the
// window for seconds. The window keeps painting meanwhile (its input waits)
// and hears of the end through a queued call.
TArchiveCheck checkAndUnpackBesideTheWindow(const QString& zipPath, const QString& updateDir, const QString& password,
                                            const QByteArray& sha256)
{
    TArchiveCheck result;
    QEventLoop loop;
    const std::unique_ptr<QThread> thread(QThread::create([&result, zipPath, updateDir, password, sha256] {
        result.signedOne = TUpdateSignature::FileSha256(zipPath) == sha256;
        if (result.signedOne)
            result.unpacked = TxVclZip::UnZipAllFilesToDir(zipPath, updateDir, password, &result.refusal);
    }));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Also when the application was asked to end meanwhile: the limits keep
    // the wait short.
    thread->wait();
    return result;
}

} // namespace

bool TxFlashUpdateForMaster2019::askOrTell(const QString& version, bool ask, QWidget* owner)
{
    const QString caption = QStringLiteral("发现新版本 V%1").arg(version);
    const QString text =
        QStringLiteral("新版本软件 V%1 已经发布，请立即升级到最新版本！\r\n升级会保留原有数据！").arg(version);
    if (!ask) {
        TProcedure::MsgBox(owner, text, caption, TProcedure::MB_ICONINFORMATION);
        return true;
    }
    // Enter (a scanner's too) declines: nobody asked for the download.
    return TProcedure::MsgBox(owner, text, caption,
                              TProcedure::MB_YESNO | TProcedure::MB_ICONINFORMATION | TProcedure::MB_DEFBUTTON2) ==
           TProcedure::IDYES;
}

void TxFlashUpdateForMaster2019::fetchInfo(const TUpdateParamRecord& r, QWidget* owner, bool& underWay,
                                           std::function<void(bool fetched, const QString& text, TDone done)> answer,
                                           TDone done)
{
    if (underWay) {
        if (done)
            done(false);
        return;
    }
    underWay = true;
    bool* flag = &underWay;
    // A window that goes before the answer takes the check with it; the
    // flag must not stay set then.
    auto* watch = owner ? new QObject(owner) : nullptr;
    if (watch)
        QObject::connect(watch, &QObject::destroyed, [flag] { *flag = false; });
    TxIdHttp::HttpGet_Async(
        r.RemoteTxtUrl, TxIdHttp::DefaultTimeoutMs, MaxInfoBytes, watch,
        [watch, flag, answer = std::move(answer), done = std::move(done)](const TxIdHttp::TResult& result) {
            delete watch;
            *flag = false;
            answer(result.ok, result.text, done);
        });
}

void TxFlashUpdateForMaster2019::Update_Auto(const TUpdateParamRecord& r, QWidget* owner, TDone done)
{
    static bool underWay = false;
    fetchInfo(
        r, owner, underWay,
        [r, owner](bool fetched, const QString& text, const TDone& done) {
            if (fetched) {
                autoAnswer(r, text, owner, done);
            } else if (done) {
                done(false);
            }
        },
        std::move(done));
}

void TxFlashUpdateForMaster2019::Update_Manual(const TUpdateParamRecord& r, QWidget* owner, TDone done)
{
    static bool underWay = false;
    fetchInfo(
        r, owner, underWay,
        [r, owner](bool fetched, const QString& text, const TDone& done) {
            const bool handedOver = manualAnswer(r, fetched, text, owner);
            if (done)
                done(handedOver);
        },
        std::move(done));
}

void TxFlashUpdateForMaster2019::autoAnswer(const TUpdateParamRecord& r, const QString& text, QWidget* owner,
                                            const TDone& done)
{
    const auto end = [done](bool handedOver) {
        if (done)
            done(handedOver);
    };
    // The versions and the rules are read only from the lines the maker
    // signed.
    TUpdateSignature::TSignedInfo info;
    if (text.isEmpty() || !verified(text, r, info))
        return end(false);
    QString version;
    double number = 0;
    if (!TMyIniUtils::GetServerVersion(info.SignedText, version, number) || number <= r.CurrentVersion)
        return end(false);
    const QString action = TMyIniUtils::GetActionName(info.SignedText, r.CurrentVersion).toLower();
    if (action != QLatin1String("ask") && action != QLatin1String("force"))
        return end(false);
    // Never over a dialog or box the user is busy with: the question waits
    // until the main window is idle.
    QPointer<QWidget> guard(owner);
    TWhenIdle::Run(owner ? owner->window() : nullptr,
                   [r, info, version, ask = action == QLatin1String("ask"), owner, guard, end](bool idle) {
                       if (!idle || (owner && !guard))
                           return end(false);
                       end(askOrTell(version, ask, owner) && DownloadZip_UnZip_WinExec(r, info, false, owner));
                   });
}

bool TxFlashUpdateForMaster2019::manualAnswer(const TUpdateParamRecord& r, bool fetched, const QString& text,
                                              QWidget* owner)
{
    if (!fetched) {
        TProcedure::MsgBox(owner, QStringLiteral("无法检测新版本，请重试！\r\n\r\n") + text, FailedCaption,
                           TProcedure::MB_ICONERROR);
        return false;
    }
    if (text.isEmpty()) {
        TProcedure::MsgBox(owner, QStringLiteral("检测失败，升级信息为空"), FailedCaption, TProcedure::MB_ICONERROR);
        return false;
    }
    QString version;
    double number = 0;
    if (!TMyIniUtils::GetServerVersion(text, version, number)) {
        TProcedure::MsgBox(owner, QStringLiteral("配置文件校验失败，服务器的Version1和Version2不一致"), FailedCaption,
                           TProcedure::MB_ICONERROR);
        return false;
    }
    if (number > r.CurrentVersion) {
        TUpdateSignature::TSignedInfo info;
        if (!verified(text, r, info)) {
            TProcedure::MsgBox(owner, VerifyFailedText, FailedCaption, TProcedure::MB_ICONERROR);
            return false;
        }
        if (!askOrTell(info.Version, true, owner))
            return false;
        return DownloadZip_UnZip_WinExec(r, info, true, owner);
    }
    TProcedure::MsgBox(owner,
                       QStringLiteral("您使用的软件版本为V%1，已经是最新版本，不需要升级！\r\n\r\n"
                                      "如果您对软件有任何意见或者建议，可以直接联系我们。")
                           .arg(r.CurrentVersion, 0, 'f', 2),
                       QStringLiteral("升级"), TProcedure::MB_ICONINFORMATION);
    return false;
}

bool TxFlashUpdateForMaster2019::DownloadZip_UnZip_WinExec(const TUpdateParamRecord& r,
                                                           const TUpdateSignature::TSignedInfo& info, bool manual,
                                                           QWidget* owner)
{
    const QString updateDir = UpdateDirOf(r);
    const QString zipPath = updateDir + QStringLiteral("update.zip");
    std::unique_ptr<TUpdateFolder>& folder = heldFolder();
    if (!folder || folder->Dir() != updateDir)
        folder = std::make_unique<TUpdateFolder>(updateDir);
    if (!folder->TryLock()) {
        // Another start of the program downloads or replaces: its folder is
        // left alone.
        TProcedure::MsgBox(owner, BusyText, FailedCaption, TProcedure::MB_ICONWARNING);
        return false;
    }
    const auto giveUp = [&folder] {
        folder->Remove();
        folder->Unlock();
        return false;
    };
    // Files left from an earlier attempt must never reach the program
    // folder: only what this signed archive holds does.
    if (!folder->Remove())
        return giveUp();
    if (!TDlgDownloadUpdateZipFile_UI::Execute(owner, r.RemoteZipUrl, zipPath))
        return giveUp();
    const QPointer<QWidget> ownerAlive(owner);
    const TArchiveCheck check = checkAndUnpackBesideTheWindow(zipPath, updateDir, r.ZipPassword, info.Sha256);
    QFile::remove(zipPath);
    if (owner && !ownerAlive)
        return giveUp();
    if (!check.signedOne) {
        if (manual)
            TProcedure::MsgBox(owner, VerifyFailedText, FailedCaption, TProcedure::MB_ICONERROR);
        return giveUp();
    }
    if (!check.unpacked || !QFileInfo(updateDir + mainExeName()).isFile()) {
        TProcedure::MsgBox(owner,
                           check.refusal.isEmpty() ? QStringLiteral("升级包下载不完整，请稍后再试！") : check.refusal,
                           FailedCaption, TProcedure::MB_ICONWARNING);
        return giveUp();
    }
    if (!handOver(updateDir, owner))
        return giveUp();
    return true;
}

QStringList TxFlashUpdateForMaster2019::UpdaterArguments(const QString& masterExeName, qint64 pid,
                                                         const QStringList& ownArguments)
{
    return QStringList{QStringLiteral("MasterExeName=") + masterExeName, QStringLiteral("MasterPid=%1").arg(pid)} +
           ownArguments;
}

bool TxFlashUpdateForMaster2019::handOver(const QString& updateDir, QWidget* owner)
{
    // Closing the main window runs the backup on closing and saves the
    // options before the updater touches any file.
    if (QWidget* window = owner ? owner->window() : nullptr)
        window->close();
    const QString updater = updateDir + mainExeName();
    // An unpacked file may lack the execute permission, without which some platforms refuse to
    // start it. The existing permissions are kept and the owner's added.
    QFile::setPermissions(updater, QFile::permissions(updater) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    // mid(1) drops the program's own path from its arguments. Started as "App --home X" with
    // process id 1234, the updater gets MasterExeName=App, MasterPid=1234, --home, X.
    const QStringList arguments =
        UpdaterArguments(QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                         QCoreApplication::applicationPid(), QCoreApplication::arguments().mid(1));
    if (!QProcess::startDetached(updater, arguments, updateDir))
        return false;
    // Quitting comes only after a successful start, because the updater waits for this process to
    // end.
    QCoreApplication::quit();
    return true;
}

bool TxFlashUpdateForMaster2019::DeleteUpdateDir(const QString& updateDir)
{
    TUpdateFolder folder(updateDir);
    if (!folder.Exists())
        return true;
    // The folder of an update under way, here or in another process, stays.
    if (const auto& held = heldFolder(); held && held->IsLocked())
        return false;
    return folder.TryLock() && folder.Remove();
}
