#include "MainForm.h"

#include "platform/Processes.h"
#include "shell/InstanceWakeUp.h"
#include "core/App.h"
#include "shell/AppTermination.h"
#include "data/DatabaseFile.h"
#include "data/EngineWarmUp.h"
#include "core/AppDatabase.h"
#include "core/AppGlobals.h"
#include "core/Copyright.h"
#include "shell/DmMainMenu.h"
#include "shell/FrameStatusBar.h"
#include "shell/FrameTabs.h"
#include "shell/FrameTopWeb.h"
#include "ui/LayoutUtils.h"
#include "shell/MainFormInstance.h"
#include "shell/MdiHost.h"
#include "core/MiniAppConfigList.h"
#include "core/MiniAppInterface.h"
#include "core/MiniAppUtils.h"
#include "shell/RightTimer.h"
#include "shell/ShellServices.h"
#include "shell/WebBrowserVersion.h"
#include "data/Sys.h"
#include "platform/Platform.h"
#include "services/DatabaseBackupUtils.h"
#include "settings/Clock.h"
#include "settings/IniFile.h"
#include "settings/Options.h"
#include "ui/Procedure.h"
#include "shell/StartMeasure.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QThread>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QRect workArea(const QWidget* w)
{
    // The screen the user works on: the one under the mouse pointer (a
    // window not shown yet reports the primary screen as its own).
    const QScreen* s = QGuiApplication::screenAt(QCursor::pos());
    if (!s)
        s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1280, 800);
}

} // namespace

TMainForm::TMainForm(TShellServices* services, QWidget* parent, bool databaseAfterShow)
    : QMainWindow(parent), m_services(services), m_databaseAfterShow(databaseAfterShow)
{
    createSequence();
    MakeCurrent();
}

TMainForm::~TMainForm()
{
    StopBeingCurrent();
    {
        // What the closing writes (the grids' layouts, the window's place,
        // the run count) reaches the options file in one replacement.
        TIniFileBatch closing(TApp::OptionsIniFilePath());
        // Module windows are freed first, while everything they use still
        // exists; their grids save their layouts on the way.
        TMdiHost::CloseAll();
        TMdiHost::SetMdiArea(nullptr);
        if (IsStartupSuccess && TAppGlobals::Options) {
            TAppGlobals::Options->Main->TerminatedDateTime = TClock::Now();
            TAppGlobals::Options->Main->CountLaunch();
            TAppGlobals::Options->SaveToIni(TApp::OptionsIniFilePath());
        }
        closing.Commit();
    }
    TIniFile::SetWriteFailureSink({});
    TMiniAppConfigList::SetGlobal(nullptr);
    TMainFormInstance::SetGlobal(nullptr);
    m_varMan.Clear();
}

void TMainForm::endProgram()
{
    IsStartupSuccess = false;
}

void TMainForm::createSequence()
{
    const TMiniAppConfig* config = TMiniAppConfigList::Current();

    // 2. The process-wide objects, freed in reverse order.
    m_varMan.AddObject(std::make_unique<TApp>(), TApp::Global());
    m_varMan.AddObject(std::make_unique<TOptions>(TMiniAppUtils::GetAppID_ByComplier()), TAppGlobals::Options);
    m_varMan.AddObject(std::make_unique<TSys>(config ? config->AppID : 0, config && config->UseFdb), TAppGlobals::Sys);
    m_varMan.AddObject(std::make_unique<TMainFormInstance>(), TAppGlobals::MainFormInstance);
    m_varMan.AddObject(TMiniAppInterfaceFactory::CreateOneInstance(), TAppGlobals::MiniAppHook);
    m_varMan.AddObject(std::make_unique<TAppDatabase>(), TAppGlobals::Database);

    // Test seam for the emergency exit: a main thread that never returns
    // (once a pipe in Options.ini's place did that; no file read does now).
    if (qEnvironmentVariableIntValue("WXEXPRESS_TEST_HANG_MAIN_THREAD") == 1) {
        wx::platform::writeToStandardError("main-thread-hangs\n");
        for (;;)
            QThread::sleep(60);
    }

    // 3. The options.
    TAppGlobals::Options->LoadFromIni(TApp::OptionsIniFilePath());
    // A settings file that cannot be written (full disk, read-only folder)
    // keeps its old contents; the user hears of it once, not for every key.
    // While the system ends the program (a logout) the box is not shown: its
    // text goes to the error output.
    TIniFile::SetWriteFailureSink([](const QString& fileName, const QString& reason) {
        const QString text = QStringLiteral("无法保存设置文件：%1\r\n原因：%2\r\n\r\n原来的设置文件保持不变，"
                                            "这次运行中的设置更改没有保存。")
                                 .arg(QDir::toNativeSeparators(fileName), reason);
        TProcedure::MsgBox(nullptr, text, QStringLiteral("保存设置失败"), TProcedure::MB_ICONWARNING);
    });

    // The window's frame: top web pane, tab strip, left panel, module area.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layoutTopWeb = new QWidget(central);
    layoutTopWeb->setObjectName(QStringLiteral("layoutTopWeb"));
    layoutTopWeb->setFixedHeight(65);
    layoutTopWeb->setLayout(new QVBoxLayout);
    layoutTopWeb->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(layoutTopWeb);
    layoutTabs = new QWidget(central);
    layoutTabs->setObjectName(QStringLiteral("layoutTabs"));
    layoutTabs->setFixedHeight(28);
    column->addWidget(layoutTabs);
    SplitterLeft = new QSplitter(Qt::Horizontal, central);
    SplitterLeft->setObjectName(QStringLiteral("SplitterLeft"));
    SplitterLeft->setChildrenCollapsible(false);
    SplitterLeft->setOpaqueResize(true);
    layoutLeft = new QWidget(SplitterLeft);
    layoutLeft->setObjectName(QStringLiteral("layoutLeft"));
    layoutLeft->setMinimumWidth(130);
    auto* leftColumn = new QVBoxLayout(layoutLeft);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    pnlBack = new QWidget(layoutLeft);
    pnlBack->setObjectName(QStringLiteral("pnlBack"));
    pnlBack->setLayout(new QHBoxLayout);
    leftColumn->addWidget(pnlBack);
    leftColumn->addStretch();
    m_mdiArea = new QMdiArea(SplitterLeft);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    SplitterLeft->addWidget(layoutLeft);
    SplitterLeft->addWidget(m_mdiArea);
    SplitterLeft->setStretchFactor(1, 1);
    column->addWidget(SplitterLeft, 1);
    setCentralWidget(central);
    TMdiHost::SetMdiArea(m_mdiArea);

    // 4. The main window's parts for the rest of the program; the left panel
    // is hidden at start.
    TMainFormInstance* instance = TAppGlobals::MainFormInstance;
    instance->Form = this;
    instance->LayoutLeft = layoutLeft;
    instance->pnlBack = pnlBack;
    instance->SplitterLeft = SplitterLeft;
    TMainFormInstance::SetGlobal(instance);
    TLayoutUtils::SetToolBarAsMaster(pnlBack);
    instance->SetLeftPanelVisible(false);

    // 5. The menu bar; its items are installed by the menu module.
    setMenuBar(new QMenuBar(this));
    m_mainMenu = new TDmMainMenu(this, m_services);

    // A request to end stops the start-up at its next step.
    if (TAppTermination::Requested())
        return endProgram();

    // 7. The maker record.
    if (TAppTermination::Requested() || !TCopyright::Global().Verify())
        return endProgram();

    // The top web pane.
    frmTopWeb = new TFrameTopWeb(layoutTopWeb);
    layoutTopWeb->layout()->addWidget(frmTopWeb);

    // 8. The tab strip; shown only with more than one tab.
    auto* tabsLayout = new QVBoxLayout(layoutTabs);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    frmTabs = new TFrameTabs(layoutTabs);
    tabsLayout->addWidget(frmTabs);
    frmTabs->Init(config ? config->FTabStrings : QStringList(), config ? config->TabColor : QString());
    layoutTabs->setVisible(frmTabs->TabCount() > 1);
    connect(frmTabs, &TFrameTabs::ModuleActivated, this, [](int moduleID) {
        if (TAppGlobals::Options)
            TAppGlobals::Options->Main->LastModuleID = moduleID;
    });

    // 9. The status bar at the bottom; hidden when the configuration says
    // "none".
    frmStatusBar = new TFrameStatusBar(central);
    column->addWidget(frmStatusBar);
    frmStatusBar->setFixedHeight(frmStatusBar->sizeHint().height() + 2);
    const QString widths = config ? config->StatusBarWidths.trimmed() : QString();
    if (widths.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        frmStatusBar->hide();
    else
        frmStatusBar->AddStatusPanels(widths);

    // 10. The caption.
    setWindowTitle(MakeCaption());

    // The database and the mini-app's hooks (6 and 11), unless the window
    // opens it once shown; while the parts above were built, the engine
    // opened the file beside them (TEngineWarmUp).
    if (!m_databaseAfterShow && !startWithDatabase(config))
        return;

    // 12. The embedded browser's emulation level (a registry value on
    // Windows; nothing elsewhere).
    TxWebBrowserVersion::SetWebBrowserVersion_11(QFileInfo(QCoreApplication::applicationFilePath()).fileName());

    // 13 to 15. Sizes and place, then the saved rectangle.
    const QRect area = workArea(this);
    if (config) {
        const QSize minimum = MinimumSizeOf(config->MinSize);
        if (!minimum.isEmpty())
            setMinimumSize(minimum);
    }
    const TWect& saved = TAppGlobals::Options->MainFormPosition->NormalWect;
    setGeometry(StartGeometry(config ? config->DefaultSize : QString(), saved, area));
    if (saved.Width > 0 && saved.Height > 0 && TAppGlobals::Options->MainFormPosition->IsMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);

    // The timers.
    m_rightTimer = new TRightTimer(this);
    m_rightTimer->SetIntervalMinutes(60);
    connect(m_rightTimer, &TRightTimer::OnRightTimer, this,
            [this](QObject*, const QDateTime& fired) { onRightTimer(fired); });
    m_rightTimer->SetEnabled(true);
    m_timerCheckNewVersion = new QTimer(this);
    m_timerCheckNewVersion->setObjectName(QStringLiteral("TimerCheckNewVersion"));
    m_timerCheckNewVersion->setInterval(2000);
    connect(m_timerCheckNewVersion, &QTimer::timeout, this, [this] {
        m_timerCheckNewVersion->stop();
        if (m_services)
            m_services->CheckForUpdate(this);
    });
    m_tmrDeleteUpdateTempFiles = new QTimer(this);
    m_tmrDeleteUpdateTempFiles->setObjectName(QStringLiteral("tmrDeleteUpdateTempFiles"));
    m_tmrDeleteUpdateTempFiles->setInterval(500);
    connect(m_tmrDeleteUpdateTempFiles, &QTimer::timeout, this, &TMainForm::onDeleteUpdateTempFilesTick);
    m_tmrDeleteUpdateTempFiles->start();

    IsStartupSuccess = true;
}

bool TMainForm::startWithDatabase(const TMiniAppConfig* config)
{
    if (!openDatabase(config)) {
        endProgram();
        return false;
    }
    TStartMeasure::Step("database-open");
    // 11. The mini-app's hooks.
    TAppGlobals::MiniAppHook->InitGlobalData();
    if (TAppTermination::Requested() || !TAppGlobals::MiniAppHook->Sub_Login()) {
        endProgram();
        return false;
    }
    return true;
}

bool TMainForm::CompleteStart()
{
    if (startWithDatabase(TMiniAppConfigList::Current()))
        return true;
    hide();
    return false;
}

bool TMainForm::openDatabase(const TMiniAppConfig* config)
{
    if (!config || !config->UseFdb)
        return true;
    // 6. The database: made from the template when missing, opened, and
    // brought up to date by the mini-app. A command holds the database only
    // for a moment. The box comes from here, whatever failed and however
    // soon: the shop must see why the window does not open and what to do.
    // A start asked to end stops waiting and ends quietly.
    const auto result =
        TAppGlobals::Database->OpenDatabaseWaiting(TAppGlobals::MiniAppHook, 5000, &TAppTermination::Requested);
    if (result != TAppDatabase::OpenResult::Ok && TAppTermination::Requested())
        return false;
    if (result != TAppDatabase::OpenResult::Ok) {
        // The box alone: a window that cannot work is not shown behind it.
        hide();
        const QString backups = TDatabaseBackupUtils::GetCurrentAppBackupRootDir(TDatabaseBackupUtils::ForcedDisk());
        TProcedure::MsgBox(this, TAppGlobals::Database->StartFailureText(result, backups),
                           QStringLiteral("数据库无法打开"), TProcedure::MB_ICONERROR);
        StartFailureExitCode = 1;
        return false;
    }
    TFrameStatusBar::SetDatabaseFile(TAppGlobals::Database->IsServer() ? QString()
                                                                       : TAppGlobals::Database->FdbFilePath());
    // The banner was drawn while the database still opened.
    frmTopWeb->ShowSendingCount();
    return true;
}

QString TMainForm::MakeCaption()
{
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    const TCopyright& maker = TCopyright::Global();
    return QStringLiteral("%1 V%2  %3网址：%4 ")
        .arg(config ? config->GetSoftwareNameWithDot() : QString(), config ? config->Version : QString(), maker.Quorvel,
             maker.CompanyWebsite);
}

QSize TMainForm::MinimumSizeOf(const QString& minSize)
{
    const auto size = TMiniAppConfig::ParseSizeText(minSize);
    if (size && size->width() > 400 && size->height() > 400)
        return *size;
    return {};
}

QRect TMainForm::InitialGeometry(const QString& defaultSize, const QRect& workArea)
{
    const QString text = defaultSize.trimmed();
    QRect rect;
    const auto size = TMiniAppConfig::ParseSizeText(text);
    const bool tiled = text.isEmpty() || text.compare(QLatin1String("Tile"), Qt::CaseInsensitive) == 0 ||
                       text.compare(QLatin1String("Tiled"), Qt::CaseInsensitive) == 0 || !size ||
                       size->width() <= 400 || size->height() <= 400;
    if (tiled)
        rect = QRect(workArea.left() + 5, workArea.top() + 5, workArea.width() - 10, workArea.height() - 10);
    else
        rect = QRect(QPoint(), size->boundedTo(workArea.size()));
    const int left = static_cast<int>(std::lround(0.5 * (workArea.width() - rect.width())));
    const int top = static_cast<int>(std::lround(0.4 * (workArea.height() - rect.height())));
    rect.moveTopLeft(workArea.topLeft() + QPoint(left, top));
    return rect;
}

QRect TMainForm::StartGeometry(const QString& defaultSize, const TWect& saved, const QRect& workArea)
{
    if (saved.Width > 0 && saved.Height > 0) {
        if (auto rect = TOptions_MainFormPosition::RestorableRect(saved, workArea))
            return *rect;
    }
    return InitialGeometry(defaultSize, workArea);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FIsFirstActive) {
        FIsFirstActive = false;
        // After the window is on screen, as its first activation.
        QTimer::singleShot(0, this, &TMainForm::firstActivation);
    }
}

void TMainForm::firstActivation()
{
    TAppGlobals::MiniAppHook->Sub_CreateLeftFrame();
    const TTabModuleList& modules = frmTabs->Modules();
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    if (modules.Count() == 0) {
        TProcedure::MsgBox(this, QStringLiteral("未配置Tabs参数，请配置"), config ? config->SectionName : QString(),
                           TProcedure::MB_ICONERROR);
    } else if (modules.Count() == 1) {
        TMdiHost::ShowMdiChildForm(modules.Item(0)->ChildFormClass);
    } else {
        const TOptions_Main& main = *TAppGlobals::Options->Main;
        frmTabs->SetAcitveTabModuleID(TTabModuleList::ChooseFirstModuleID(
            modules, main.LaunchCount, main.LastModuleID, [this](int id) { return frmTabs->IsExistModuleID(id); }));
    }
    // Drawn once, with every child in place. Updates are held on the
    // window's contents: held on a top-level window, the platform window
    // stays unpainted.
    centralWidget()->setUpdatesEnabled(false);
    QCoreApplication::processEvents();
    centralWidget()->setUpdatesEnabled(true);
    update();
    m_timerCheckNewVersion->start();
}

void TMainForm::saveMainFormSize()
{
    if (!TAppGlobals::Options)
        return;
    TAppGlobals::Options->MainFormPosition->SaveMainFormSize(normalGeometry(), isMaximized());
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Before the closing backup: a start from now on waits for this
    // process to end instead of waking this window.
    if (TInstanceWakeUp* wakeUp = TInstanceWakeUp::Current())
        wakeUp->AnnounceClosing();
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    if (IsStartupSuccess && config && config->UseFdb && m_services)
        m_services->ClosingBackup(this);
    if (IsStartupSuccess)
        saveMainFormSize();
    QMainWindow::closeEvent(event);
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible())
        saveMainFormSize();
}

void TMainForm::onRightTimer(const QDateTime& fired)
{
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    const int hour = fired.time().hour();
    if (config && config->UseFdb && (hour == 8 || hour == 12 || hour == 16 || hour == 20) && m_services)
        m_services->TimedBackup(fired);
}

void TMainForm::onDeleteUpdateTempFilesTick()
{
    ++m_deleteUpdateTicks;
    const bool gone = m_services ? m_services->RemoveUpdateFolder()
                                 : !QDir(TApp::ExeDirWithSlant() + QStringLiteral("_TempUpdate")).exists();
    if (gone || m_deleteUpdateTicks >= 11)
        m_tmrDeleteUpdateTempFiles->stop();
}

void TMainForm::SendingsChanged()
{
    if (frmTopWeb)
        frmTopWeb->ShowSendingCount();
}

bool TMainForm::UpdateNow()
{
    if (!m_services || !m_services->CanUpdate())
        return false;
    m_services->UpdateNow(this);
    return true;
}

int TMainForm::Run(TShellServices* services)
{
    // With the engine opening the local file beside the window, the window
    // is shown meanwhile (its module windows come after the open: their
    // lists describe their columns from the database as they are made). A
    // server's database is opened first, as ever.
    TMainForm form(services, nullptr, TEngineWarmUp::IsPending());
    if (!form.IsStartupSuccess || TAppTermination::Requested())
        return form.StartFailureExitCode;
    form.show();
    TStartMeasure::Step("shown");
    if (form.m_databaseAfterShow && !form.CompleteStart())
        return form.StartFailureExitCode;
    // Files the engine opened since the attach stay out of programs the
    // window starts (a browser) too.
    TDatabaseFile::CloseDescriptorsOnExec();
    QApplication::exec();
    // A request to end ends every event loop, this one and those of the
    // boxes and waits above it: the window closes here, below all of them,
    // as if the user closed it (unless the user already had).
    if (TAppTermination::Requested() && form.isVisible())
        form.close();
    return 0;
}
