#include "core/App.h"
#include "core/AppDatabase.h"
#include "core/DatabaseLocation.h"
#include "core/StallMeter.h"
#include "shell/AppServices.h"
#include "shell/AppStartupCode.h"
#include "shell/AppTermination.h"
#include "shell/EngineGiveUpNotice.h"
#include "shell/MainForm.h"
#include "shell/StartMeasure.h"
#include "data/EngineWarmUp.h"
#include "cli/CommandHelp.h"
#include "shell/DlgReplaceMaster.h"
#include "cli/CommandLine.h"
#include "cli/ReportCommands.h"
#include "cli/CommandOutput.h"
#include "core/MiniAppConfigList.h"
#include "core/MiniAppConfig.h"
#include "data/AnyDB.h"
#include "data/DatabaseSnapshot.h"
#include "services/ClosingBackupProcess.h"
#include "data/EngineWatchdog.h"
#include "miniapps/wxexpress/logic/WxExpressModule.h"
#include "miniapps/wxexpress/windows/WxExpressWindows.h"
#include "shell/WebWindows.h"
#include "platform/Platform.h"
#include "settings/Resources.h"
#include "ui/Procedure.h"
#include "ui/QtTranslations.h"
#include "update/UpdateFolder.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QFont>
#include <QCoreApplication>

#include <functional>
#include <memory>

namespace {

// "--NAME VALUE" or "--NAME=VALUE", taken out of the arguments and handed
// to apply.
QStringList takeValueOption(QStringList args, const QString& name, const std::function<void(const QString&)>& apply)
{
    const QString option = QStringLiteral("--") + name;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i) == option && i + 1 < args.size()) {
            apply(args.at(i + 1));
            args.remove(i, 2);
            break;
        }
        if (args.at(i).startsWith(option + QLatin1Char('='))) {
            apply(args.at(i).mid(option.size() + 1));
            args.remove(i);
            break;
        }
    }
    return args;
}

// "--home DIR" names the program folder.
QStringList takeHomeOption(QStringList args)
{
    return takeValueOption(std::move(args), QStringLiteral("home"), &TApp::SetHomeDir);
}

// "--server host/port:path" names a Firebird server for this run instead of
// the embedded file.
QStringList takeServerOption(QStringList args)
{
    return takeValueOption(std::move(args), QStringLiteral("server"), &TDatabaseLocation::SetServerOverride);
}

// "--home" or "--server" given an empty value ("--home ''", "--home="):
// taken as it stands it would mean the default folder or the local file, and
// the run would quietly use another database than the one asked for.
QString optionWithEmptyValue(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromUtf8(argv[i]);
        for (const char* name : {"home", "server"}) {
            const QString option = QStringLiteral("--") + QLatin1String(name);
            if ((arg == option && i + 1 < argc && argv[i + 1][0] == '\0') || arg == option + QLatin1Char('='))
                return option;
        }
    }
    return {};
}

} // namespace

int main(int argc, char* argv[])
{
    // Before any thread exists, so that every thread inherits the mask and
    // only the program's own watcher takes these signals.
    wx::platform::blockTerminationSignals();

    if (const int bad = TCommandLine::InvalidUtf8Argument(argc, argv))
        return TCommandLine::RefuseInvalidUtf8(bad);
    if (const QString empty = optionWithEmptyValue(argc, argv); !empty.isEmpty()) {
        wx::cli::writeErrorLine(QStringLiteral("选项 %1 的取值为空（wxexpress --help 查看用法）").arg(empty));
        return TCommandLine::ExitBadInput;
    }
    // A word that is no command ends with one line instead of a window.
    const QString first = argc > 1 ? QString::fromUtf8(argv[1]) : QString();
    if (TCommandHelp::IsHelpOption(first) || first == QLatin1String("--version")) {
        QCoreApplication app(argc, argv);
        if (first == QLatin1String("--version")) {
            const TMiniAppConfig* config = TMiniAppConfigList::LoadGlobalAndSelectCurrent();
            wx::cli::writeOut(TCommandHelp::VersionLine(config ? config->Version : QString()));
        } else {
            wx::cli::writeOut(TCommandHelp::ProgramUsage());
        }
        wx::cli::flushOut();
        return 0;
    }
    // The check of a backup copy, run by the program that made the copy:
    // the copy's page cache stays out of that program's memory.
    if (first == TDatabaseSnapshot::CountRowsOption && argc == 3) {
        QCoreApplication app(argc, argv);
        const int code = TDatabaseSnapshot::RunCountRows(QString::fromUtf8(argv[2]));
        TEngineWatchdog::ArmUntilExit(code);
        return code;
    }
    // The window's closing backup, made apart from the window that let go
    // of its database.
    if (first == TClosingBackupProcess::Option && argc > 2) {
        QCoreApplication app(argc, argv);
        TDatabaseSnapshot::HelperProgram = QCoreApplication::applicationFilePath();
        const int code = TClosingBackupProcess::Work(QCoreApplication::arguments().mid(2));
        TEngineWatchdog::ArmUntilExit(code);
        return code;
    }
    if (TCommandLine::IsCommand(first) || TCommandLine::IsUnknownCommand(first)) {
        // A command that draws (the handover PDF) needs fonts: a GUI
        // application on the offscreen platform, never a display.
        if (TReportCommands::NeedsPainting(first))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        const std::unique_ptr<QCoreApplication> app = TReportCommands::NeedsPainting(first)
                                                          ? std::make_unique<QGuiApplication>(argc, argv)
                                                          : std::make_unique<QCoreApplication>(argc, argv);
        const QStringList args = takeServerOption(takeHomeOption(QCoreApplication::arguments()));
        TDatabaseSnapshot::HelperProgram = QCoreApplication::applicationFilePath();
        TUpdateFolder::RecoverAtStart(TUpdateFolder::BesideExecutable());
        TWxExpressModule::Initialise();
        wx::platform::startTerminationWatcher(&TCommandLine::RequestStop);
        const int code = TCommandLine::Run(args.mid(1));
        // The engine shuts down after main returns; that must not hang either.
        TEngineWatchdog::ArmUntilExit(code);
        return code;
    }

    // The box of a window whose engine stopped answering, shown by a process
    // of its own (the window's thread was the one held).
    if (first == TEngineGiveUpNotice::Option && argc > 2) {
        QApplication app(argc, argv);
        TQtTranslations::Install();
        return TEngineGiveUpNotice::ShowBox(QString::fromUtf8(argv[2]));
    }

    // The window's own options; anything else, or no display to show it on,
    // ends with one line (never an abort inside the platform plugin).
    {
        QStringList windowArgs;
        for (int i = 1; i < argc; ++i)
            windowArgs << QString::fromUtf8(argv[i]);
        const QString unknown = TCommandHelp::UnknownWindowOption(windowArgs);
        if (!unknown.isEmpty()) {
            wx::cli::writeErrorLine(QStringLiteral("未知的选项：%1（wxexpress --help 查看用法）").arg(unknown));
            return TCommandLine::ExitBadInput;
        }
        if (!TCommandHelp::HasDisplay(windowArgs)) {
            wx::cli::writeErrorLine(TCommandHelp::NoDisplayLine());
            return TCommandLine::ExitBadInput;
        }
    }

    wx::platform::chooseDesktopFileDialogs();
    QApplication app(argc, argv);
    TDatabaseSnapshot::HelperProgram = QCoreApplication::applicationFilePath();
    // A replacement of the program files cut short is finished or undone
    // before anything is read from the folder.
    TUpdateFolder::RecoverAtStart(TUpdateFolder::BesideExecutable());
    TEngineGiveUpNotice::Install();
    TStartMeasure::InstallIfRequested();
    TStallMeter::InstallIfRequested();
    // The program's icon on every window, and the launcher the desktop
    // matches the windows to.
    // Installed, the theme's icon, so that the window and the menu's launcher
    // look the same; a portable program carries its own.
    if (const auto icon = TResources::ReadBytes(QStringLiteral("App_Icon_PNG"))) {
        QPixmap pixmap;
        if (pixmap.loadFromData(*icon))
            QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("wxexpress"), QIcon(pixmap)));
    }
    QGuiApplication::setDesktopFileName(QStringLiteral("wxexpress"));
    // The windows are designed for "SimSun" 9 pt; the installed CJK fonts
    // stand in for it.
    QFont::insertSubstitutions(QStringLiteral("SimSun"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
                                QStringLiteral("WenQuanYi Micro Hei")});
    QApplication::setFont(QFont(QStringLiteral("SimSun"), 9));
    TQtTranslations::Install();
    takeServerOption(takeHomeOption(QCoreApplication::arguments()));
    TWxExpressModule::Initialise();
    TWxExpressWindows::Register();
    TWebWindows::Register();
    TAppServices services;
    TAppStartupCode::SetReplaceMasterRunner(&TxFlashUpdateForMain::Show_DlgReplaceMaste);
    TAppStartupCode::SetMainWindowRunner([&services] { return TMainForm::Run(&services); });
    TAppTermination::Start();
    const int code = TAppStartupCode::Sub_Run();
    // A start that ended before the window opened its database.
    TEngineWarmUp::Finish();
    TAppDatabase::RemoveUnfinished();
    TAppTermination::Finished();
    TEngineWatchdog::ArmUntilExit(code);
    return code;
}
