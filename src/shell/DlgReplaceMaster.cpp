#include "DlgReplaceMaster.h"

#include "core/FlashUpdateForCommon.h"
#include "platform/Platform.h"
#include "platform/Processes.h"
#include "ui/DialogPlacement.h"
#include "ui/Procedure.h"
#include "update/MasterExecutable.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {

const QString FailedCaption = QStringLiteral("升级失败");

// For "/opt/app/update/" this gives "/opt/app/"; the slash matters because file names are appended
// directly to the result.
QString parentFolderWithSlash(const QString& folderWithSlash)
{
    QDir dir(folderWithSlash);
    dir.cdUp();
    return QDir::cleanPath(dir.absolutePath()) + QLatin1Char('/');
}

} // namespace

TDlgReplaceMaster::TDlgReplaceMaster(const QStringList& arguments, const QString& updaterDir, QWidget* parent)
    : QDialog(parent)
    , FFolder(updaterDir)
{
    setObjectName(QStringLiteral("DlgReplaceMaster"));
    setWindowTitle(QStringLiteral("软件升级，请稍候..."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(430, 142);
    auto* layout = new QVBoxLayout(this);
    lblNow = new QLabel(this);
    lblNow->setObjectName(QStringLiteral("lblNow"));
    QFont bold = lblNow->font();
    bold.setBold(true);
    lblNow->setFont(bold);
    btnCancel = new QPushButton(QStringLiteral("取消升级"), this);
    btnCancel->hide();
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addStretch();
    layout->addWidget(lblNow);
    layout->addStretch();

    FUpdateDir = updaterDir;
    FMasterDir = parentFolderWithSlash(updaterDir);
    FMasterExeName = TxFlashUpdateForMain::GetMasterFileName(arguments);
    FMasterPid = TxFlashUpdateForMain::GetMasterPid(arguments);
    FProgramArguments = TxFlashUpdateForMain::GetProgramArguments(arguments);
    // Judged now, while the old program may still run from its file.
    FMasterNameGiven =
        arguments.isEmpty() ? QString() : TxFlashUpdateForCommon::MasterExeNameFromArgument(arguments.first());
    FMasterRefusal =
        TMasterExecutable::Refusal(FMasterDir, FMasterNameGiven, TMasterExecutable::RunningFile(FMasterPid));
    if (FMasterRefusal.isEmpty())
        FFileList = TUpFileList::Collect(FMasterDir, FMasterExeName, FUpdateDir);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(TxDialogPlacement::PositionOnWorkArea(screen->availableGeometry(), size()));
    TimerReplace = new QTimer(this);
    TimerReplace->setInterval(100);
    connect(TimerReplace, &QTimer::timeout, this, &TDlgReplaceMaster::onTimer);
    TimerReplace->start();
    lblNow->setText(QStringLiteral("正在升级，请不要关闭软件..."));
}

// Shows a step for the given time. The nested event loop keeps the window painting but holds back
// user input, so the window cannot be closed by hand during the pause.
void TDlgReplaceMaster::hint(const QString& text, int milliseconds)
{
    lblNow->setText(text);
    lblNow->repaint();
    QEventLoop pause;
    QTimer::singleShot(milliseconds, &pause, &QEventLoop::quit);
    pause.exec(QEventLoop::ExcludeUserInputEvents);
}

void TDlgReplaceMaster::onTimer()
{
    if (!isVisible())
        return;
    // A name that is not the program's file is refused at once, without
    // waiting for anybody.
    if (refusedMaster()) {
        TimerReplace->stop();
        finish();
        return;
    }
    FTimerTickCount += static_cast<quint32>(TimerReplace->interval());
    if (FMasterPid > 0) {
        // The files of a running program are never touched: wait for it to
        // end, and give up when it does not.
        const bool ended = wx::platform::processHasEnded(FMasterPid);
        if (!ended && FTimerTickCount <= WaitForMasterMs)
            return;
        TimerReplace->stop();
        if (!ended) {
            TProcedure::MsgBox(this, QStringLiteral("升级失败！旧软件没有退出，无法升级替换。"), FailedCaption,
                               TProcedure::MB_ICONERROR);
            finish();
            return;
        }
    } else {
        if (FTimerTickCount <= PauseWithoutPidMs)
            return;
        TimerReplace->stop();
    }
    if (DoUpdate()) {
        // The updated program clears the update folder at its start: the
        // folder is its own from here on.
        FFolder.Unlock();
        QProcess::startDetached(FMasterDir + FMasterExeName, FProgramArguments, FMasterDir);
    }
    finish();
}

bool TDlgReplaceMaster::refusedMaster()
{
    if (FMasterRefusal.isEmpty())
        return false;
    const QString line = TMasterExecutable::RefusalLine(FMasterNameGiven, FMasterRefusal);
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
    TProcedure::MsgBox(this, line, FailedCaption, TProcedure::MB_ICONERROR);
    return true;
}

bool TDlgReplaceMaster::DoUpdate()
{
    if (refusedMaster())
        return false;
    if (!FFolder.TryLock()) {
        TProcedure::MsgBox(this, QStringLiteral("升级失败！另一个程序正在使用升级文件夹，请稍后再试。"), FailedCaption,
                           TProcedure::MB_ICONERROR);
        return false;
    }
    // An earlier replacement that was cut short is finished or undone first:
    // its kept old files must not be taken for leftovers.
    FFolder.Recover();
    hint(QStringLiteral("正在检测升级包是否完整..."), 200);
    const QString missing = FFileList.MissingUpdateFile();
    if (!missing.isEmpty()) {
        TProcedure::MsgBox(this,
                           QStringLiteral("升级失败！升级包不完整。缺少文件%1").arg(QFileInfo(missing).fileName()),
                           QString(), TProcedure::MB_ICONERROR);
        return false;
    }
    hint(QStringLiteral("正在替换文件..."), 200);
    if (!DoUpdate_04_ReplaceFiles())
        return false;
    setWindowTitle(QStringLiteral("升级成功！"));
    hint(QStringLiteral("恭喜，升级成功！"), 200);
    TProcedure::MsgBox(this, QStringLiteral("恭喜，升级成功！按确定后打开新软件。"), QString(),
                       TProcedure::MB_ICONINFORMATION);
    return true;
}

bool TDlgReplaceMaster::DoUpdate_04_ReplaceFiles()
{
    // A non-empty result is the path of a file in use; the method then stops before it replaces
    // anything.
    const QString inUse = FFileList.Delete_BakFiles();
    if (!inUse.isEmpty()) {
        TProcedure::MsgBox(
            this, QStringLiteral("升级失败！旧文件%1正在使用中，无法升级替换。").arg(QFileInfo(inUse).fileName()),
            FailedCaption, TProcedure::MB_ICONERROR);
        return false;
    }
    QString failed;
    const bool ok = FFileList.ReplaceFiles(failed);
    if (!ok)
        TProcedure::MsgBox(
            this, QStringLiteral("升级失败！旧文件%1正在使用中，无法升级替换。").arg(QFileInfo(failed).fileName()),
            FailedCaption, TProcedure::MB_ICONERROR);
    // Both clean-ups run after a failed replacement too, and what they return does not change the
    // outcome.
    FFileList.Delete_BakFiles();
    FFileList.Delete_UpFiles();
    return ok;
}

void TDlgReplaceMaster::finish()
{
    // Emitted before quit(), so directly connected slots run while the event loop is still active.
    Q_EMIT Finished();
    QCoreApplication::quit();
}

QString TxFlashUpdateForMain::GetMasterFileName(const QStringList& arguments)
{
    const QString name =
        arguments.isEmpty() ? QString() : TxFlashUpdateForCommon::MasterExeNameFromArgument(arguments.first());
    // Only a file of the program folder itself is ever replaced.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return {};
    return name;
}

qint64 TxFlashUpdateForMain::GetMasterPid(const QStringList& arguments)
{
    static const QString key = QStringLiteral("MasterPid=");
    if (arguments.size() < 2 || !arguments.at(1).startsWith(key, Qt::CaseInsensitive))
        return 0;
    // "MasterPid=4120" gives 4120; text that is no number gives 0, which selects the fixed pause.
    return arguments.at(1).mid(key.size()).toLongLong();
}

QStringList TxFlashUpdateForMain::GetProgramArguments(const QStringList& arguments)
{
    // With "MasterExeName=a", "MasterPid=4120", "-x" the result is "-x"; without a usable id only
    // the first argument is dropped.
    return arguments.mid(GetMasterPid(arguments) > 0 ? 2 : 1);
}

void TxFlashUpdateForMain::Show_DlgReplaceMaste(const QString& masterExeName)
{
    if (masterExeName.isEmpty())
        return;
    if (const int stopAt = qEnvironmentVariableIntValue("WXEXPRESS_TEST_STOP_AT_REPLACE_STEP"); stopAt > 0) {
        TUpdateJournal::AtStep = [stopAt, count = 0](const QString& step) mutable {
            ++count;
            std::fprintf(stderr, "replace-step %d %s\n", count, step.toUtf8().constData());
            std::fflush(stderr);
            if (count == stopAt)
                wx::platform::stopThisProcess();
        };
    }
    const QString updaterDir = QDir::cleanPath(QCoreApplication::applicationDirPath()) + QLatin1Char('/');
    TDlgReplaceMaster dialog(QCoreApplication::arguments().mid(1), updaterDir);
    dialog.show();
    QApplication::exec();
}
