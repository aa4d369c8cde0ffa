#pragma once

#include "core/ShellInterface.h"
#include "shell/VarMan.h"

#include <QMainWindow>

class QMdiArea;
class QSplitter;
class QTimer;
class TDmMainMenu;
class TFrameStatusBar;
class TFrameTabs;
class TFrameTopWeb;
class TRightTimer;
class TShellServices;
struct TWect;

// The program's main window: module windows shown maximised in a
// multi-document area, a tab strip under the top web pane, a left panel.
// The services do its timed work (update, backups); without them the
// timers only time.
class TMiniAppConfig;

class TMainForm : public QMainWindow, public TShellInterface
{
    Q_OBJECT

public:
    // databaseAfterShow: the database is opened by CompleteStart() after the
    // window is shown (Run() does so while the engine opens the file beside
    // it); otherwise during construction.
    explicit TMainForm(TShellServices* services = nullptr, QWidget* parent = nullptr, bool databaseAfterShow = false);
    ~TMainForm() override;

    // True only when the creation sequence reached its end; when false the
    // program ends without showing the window.
    bool IsStartupSuccess = false;
    // Non-zero when the start failed in a way the shop must act on.
    int StartFailureExitCode = 0;

    // "Quorvel·微信扫码寄件 V1.0.8  Quorvel网址：https://… "
    static QString MakeCaption();
    // The window's size and place before a saved rectangle is applied:
    // "DefaultSize" when both numbers exceed 400, else tiled over the work
    // area with 5 pixels around it; centred at 0.5 and 0.4 of the free space.
    // A size larger than the work area shrinks to it, so that the window
    // (its title bar above all) stays on the screen.
    static QRect InitialGeometry(const QString& defaultSize, const QRect& workArea);
    // The rectangle the window starts with: the saved one exactly when it
    // can be restored, else the initial one. All in screen coordinates.
    static QRect StartGeometry(const QString& defaultSize, const TWect& saved, const QRect& workArea);
    // "MinSize" when both numbers exceed 400.
    static QSize MinimumSizeOf(const QString& minSize);

    TFrameTabs* FrameTabs() const { return frmTabs; }
    TFrameTopWeb* FrameTopWeb() const { return frmTopWeb; }
    TFrameStatusBar* FrameStatusBar() const { return frmStatusBar; }
    TDmMainMenu* MainMenu() const { return m_mainMenu; }
    QMdiArea* MdiArea() const { return m_mdiArea; }
    TRightTimer* RightTimer1() const { return m_rightTimer; }
    QTimer* TimerCheckNewVersion() const { return m_timerCheckNewVersion; }
    QTimer* TmrDeleteUpdateTempFiles() const { return m_tmrDeleteUpdateTempFiles; }

    // For a window made with databaseAfterShow, once shown: opens the
    // database and runs the mini-app's start hooks. No event is handled
    // meanwhile, so nothing is drawn or clicked before the database is open;
    // the module windows are built at the first activation, after it. False
    // when the start ends (the window hidden first, and a box said why where
    // the shop must act).
    bool CompleteStart();

    // Runs the window until it closes; returns at once when the start fails.
    // The process's exit code: 1 when the database could not be opened.
    static int Run(TShellServices* services);

    // TShellInterface
    void SendingsChanged() override;
    bool UpdateNow() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createSequence();
    void endProgram();
    // Opens the database (a box says why it cannot); false when the start
    // ends.
    bool openDatabase(const TMiniAppConfig* config);
    // The database and the mini-app's start hooks; false when the start ends.
    bool startWithDatabase(const TMiniAppConfig* config);
    void firstActivation();
    void saveMainFormSize();
    void onRightTimer(const QDateTime& fired);
    void onDeleteUpdateTempFilesTick();

    TShellServices* m_services;
    bool FIsFirstActive = true;
    bool m_databaseAfterShow = false;
    TVarMan m_varMan;
    QWidget* layoutTopWeb = nullptr;
    QWidget* layoutTabs = nullptr;
    QWidget* layoutLeft = nullptr;
    QWidget* pnlBack = nullptr;
    QSplitter* SplitterLeft = nullptr;
    QMdiArea* m_mdiArea = nullptr;
    TFrameTabs* frmTabs = nullptr;
    TFrameTopWeb* frmTopWeb = nullptr;
    TFrameStatusBar* frmStatusBar = nullptr;
    TDmMainMenu* m_mainMenu = nullptr;
    TRightTimer* m_rightTimer = nullptr;
    QTimer* m_timerCheckNewVersion = nullptr;
    QTimer* m_tmrDeleteUpdateTempFiles = nullptr;
    int m_deleteUpdateTicks = 0;
};
