#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class TShellServices;

// The main window's menu bar and the shell's housekeeping commands: update,
// desktop shortcut, program folder, desktop tools, database help, backup
// folders, restore, the maker's pages, always on top and the about dialog.
// Items are QActions named as the menu's items ("menuAbout", "N34" ...).
class TDmMainMenu : public QObject
{
    Q_OBJECT

public:
    // Builds the menus into the window's menu bar. The services give the
    // update and the popular mini-apps; without them (or while they give no
    // list) the menu keeps its fixed items and the update items are
    // disabled. "导入数据" shows when the mini-app registered its import
    // (TMiniAppCommands).
    explicit TDmMainMenu(QMainWindow* form, TShellServices* services = nullptr);

    QMenuBar* MainMenu1() const { return m_menuBar; }
    QMenu* menuDatabaseFolder = nullptr;
    QMenu* menuPopularSoftwareFolder = nullptr;
    QMenu* menuAboutFolder = nullptr;
    // True until "Quorvel其它软件" has been filled once in this run.
    bool IsFirstClickOtherSoftwareMenu = true;

    // Rebuilds the items between menuOpenBackupFolder_Mod and _End: one
    // "打开备份文件夹 <root>" per backup drive of the options.
    void BuildMenuItems_BackupDirs();
    // Fills the items between menuPopularMiniApp_Mod and _End from the
    // services' popular mini-apps.
    void BuildMenuItems_PopularMiniApps();
    // The item of that object name in any of the menus; none when missing.
    QAction* FindItem(const QString& objectName) const;

    // Commands (public so that tests reach them without clicking).
    void Action_OpenWorkFolder();
    // The folder named after "打开备份文件夹" in the item's caption, or the
    // nearest existing one above it.
    static bool OpenBackupFolderOfCaption(const QString& caption);
    void Action_DataBackupSetting();
    // "立即备份"
    void Action_BackupNow();
    // "从备份恢复..."
    void Action_RestoreFromBackup();
    void Action_UpdateManual();
    void CreateDesktopShortcut();
    void CopyContactQQ();
    void ToggleTopMost();
    void ShowHelp(int number);
    void OpenMiniAppPage(const QString& itemObjectName);

    // The help texts, lines joined with CR LF; their drive wording names the
    // forced backup folder in use.
    static QString HelpText(int number, const QString& forcedDisk, const QString& programFolder);
    // The site root and a path with exactly one "/" between them.
    static QString SitePageUrl(const QString& root, const QString& path);
    // The desktop tools, first installed of each list.
    static QStringList CalculatorCandidates();
    static QStringList EditorCandidates();
    static QStringList TerminalCandidates();

private:
    QMenu* addMenu(const QString& objectName, const QString& caption);
    QAction* addItem(QMenu* menu, const QString& objectName, const QString& caption,
                     std::function<void()> command = {});
    QAction* addSeparator(QMenu* menu, const QString& objectName);
    void addToolItem(QMenu* menu, const QString& objectName, const QString& caption, const QStringList& candidates);
    void removeBetween(QMenu* menu, QAction* from, QAction* to);
    QMainWindow* m_form;
    TShellServices* m_services;
    QMenuBar* m_menuBar;
};
