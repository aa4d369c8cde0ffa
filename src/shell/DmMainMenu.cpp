#include "DmMainMenu.h"

#include "shell/MiniAppCommands.h"
#include "shell/ShellServices.h"

#include "core/App.h"
#include "shell/AppBackup.h"
#include "core/Copyright.h"
#include "shell/DlgDatabaseLocation.h"
#include "shell/DlgAbout.h"
#include "shell/DlgDatabaseBackupSetting.h"
#include "shell/LinkFile.h"
#include "core/MiniAppConfigList.h"
#include "shell/ShellOpen.h"
#include "platform/Conventions.h"
#include "platform/Disks.h"
#include "platform/WebBrowser.h"
#include "services/DatabaseBackupUtils.h"
#include "services/MakerWebService.h"
#include "services/WebSite.h"
#include "settings/Options.h"
#include "settings/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "ui/Procedure.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// Serves as the start of the backup entries' captions and as the mark by which
// OpenBackupFolderOfCaption finds the path again, so both sides have to use this one constant.
const QString kOpenBackupFolder = QStringLiteral("打开备份文件夹");
// Put before a mini app's id to form the item's object name; OpenMiniAppPage cuts it off again to
// get the id.
const QString kPopularPrefix = QStringLiteral("menuPopularMiniApp__");

// The maker's other products: caption and site page.
struct Product
{
    const char* objectName;
    const char* caption;
    // A path relative to the maker's website; SitePageUrl joins the two.
    const char* page;
};
// The captions are read with fromUtf8, so the strings have to stay UTF-8.
const Product kProducts[] = {
    {"menuProduct1", "Quorvel进销存", "Home/Product?name=jxc"},
    {"menuProduct2", "Quorvel记账本", "Home/Product?name=account"},
    {"menuProduct3", "Quorvel收银台", "Home/Product?name=cashier"},
    {"menuProduct4", "Quorvel会员管理", "Home/Product?name=member"},
};
// Kept out of the array because a separator goes between it and the others.
const Product kProductAfterBreak{"menuProduct5", "Quorvel小程序合集", "Home/Product?name=miniapps"};

// What a user keeps when the computer's system is reinstalled.
QStringList reinstallAdvice(const QString& place, const QString& forcedDisk, const QString& programFolder)
{
    QStringList lines;
    // With a system drive of its own the advice is to reinstall only that drive; otherwise it is
    // to keep the partition and copy the program and backup folders elsewhere first. Only the
    // second text names the actual program folder.
    if (wx::platform::systemHasOwnDrive()) {
        lines << QStringLiteral("重装电脑系统时，请只装C盘，其它盘不要去动。")
              << QStringLiteral("Quorvel软件是绿色软件，Quorvel软件默认安装在%1，重装C盘系统盘，对Quorvel没有影响。")
                     .arg(place)
              << QStringLiteral("如果你把Quorvel软件装在了C盘，请先将Quorvel软件移到%1或者E盘，再重装电脑系统。")
                     .arg(place)
              << QStringLiteral("Quorvel默认安装位置为 %1")
                     .arg(TDatabaseBackupUtils::JoinPath(forcedDisk, QStringLiteral("Quorvel软件\\")))
              << QStringLiteral("点击【确定】之后，系统自动打开Quorvel软件文件夹。");
        return lines;
    }
    lines << QStringLiteral("重装电脑系统时，请保留存放Quorvel软件文件夹和%1的磁盘分区，不要格式化。").arg(place)
          << QStringLiteral("Quorvel软件是绿色软件，软件文件夹保留下来，重装系统对Quorvel没有影响。")
          << QStringLiteral(
                 "软件关闭时，系统会在%1创建一个数据库备份；重装系统前，请把软件文件夹和备份文件夹复制到移动硬盘。")
                 .arg(place)
          << QStringLiteral("Quorvel软件文件夹为 %1").arg(QDir::toNativeSeparators(programFolder))
          << QStringLiteral("点击【确定】之后，系统自动打开Quorvel软件文件夹。");
    return lines;
}

} // namespace

// The window becomes the QObject parent and so deletes this object. The whole menu is built here
// once; later changes touch only the parts between the marker items, visibility, marks and enabled
// states.
TDmMainMenu::TDmMainMenu(QMainWindow* form, TShellServices* services)
    : QObject(form), m_form(form), m_services(services), m_menuBar(form->menuBar())
{
    setObjectName(QStringLiteral("DmMainMenu"));
    // Several menu commands capture this reference and use it long after the constructor has
    // returned, so it has to refer to an object that lives as long as the menu.
    const TCopyright& maker = TCopyright::Global();
    const TMiniAppConfig* config = TMiniAppConfigList::Current();

    QMenu* system = addMenu(QStringLiteral("menuSystemFolder"), QStringLiteral("系统"));
    // The same command is offered again in the last menu; both actions are kept so that they can
    // be enabled or disabled together at the end.
    QAction* update1 = addItem(system, QStringLiteral("menuUpdateSoftware1"), QStringLiteral("软件升级"),
                               [this] { Action_UpdateManual(); });
    addSeparator(system, QStringLiteral("N10"));
    addItem(system, QStringLiteral("menuCreateDesktopShortcut"), QStringLiteral("创建桌面快递方式"),
            [this] { CreateDesktopShortcut(); });
    addItem(system, QStringLiteral("menuLocateWorkFolder1"), QStringLiteral("打开Quorvel文件夹"),
            [this] { Action_OpenWorkFolder(); });

    QMenu* tools = addMenu(QStringLiteral("menuToolsFolder"), QStringLiteral("工具箱"));
    const QString toolPrefix = wx::platform::systemToolsPrefix();
    addToolItem(tools, QStringLiteral("menuWindowsCalc"), toolPrefix + QStringLiteral("计算器"),
                CalculatorCandidates());
    addToolItem(tools, QStringLiteral("menuWindowsNotepad"), toolPrefix + QStringLiteral("记事本"), EditorCandidates());
    addToolItem(tools, QStringLiteral("menuWindowsCmd"), toolPrefix + QStringLiteral("命令行"), TerminalCandidates());
    addSeparator(tools, QStringLiteral("N6"));
    // Has no command and stays hidden.
    addItem(tools, QStringLiteral("menuOpenWindowsControlPanel"), QStringLiteral("打开 Windows 控制面板"))
        ->setVisible(false);

    menuDatabaseFolder = addMenu(QStringLiteral("menuDatabaseFolder"), QStringLiteral("数据库"));
    // The menu is shown only for a configuration that uses the database file; without a
    // configuration it is hidden too. It is built in either case, so FindItem still finds its
    // items.
    menuDatabaseFolder->menuAction()->setVisible(config && config->UseFdb);
    // A submenu of the database menu, so it cannot come from the addMenu helper, which adds to the
    // menu bar. FindItem finds this entry but not the items inside it, as it searches one level
    // below the bar.
    QMenu* import = menuDatabaseFolder->addMenu(QStringLiteral("导入数据"));
    import->setObjectName(QStringLiteral("menuImportData"));
    import->menuAction()->setObjectName(QStringLiteral("menuImportData"));
    // Whether a command is registered is asked once, here. A command registered after this
    // constructor has run leaves its item hidden.
    addItem(import, QStringLiteral("menuImportTracks"), QStringLiteral("导入寄件记录、待寄收件人（xlsx、csv）..."),
            [this] { TMiniAppCommands::Run(TMiniAppCommands::ImportData, m_form); })
        ->setVisible(TMiniAppCommands::IsRegistered(TMiniAppCommands::ImportData));
    addItem(import, QStringLiteral("menuReceiverQueue"), QStringLiteral("待寄收件人..."),
            [this] { TMiniAppCommands::Run(TMiniAppCommands::ShowReceiverQueue, m_form); })
        ->setVisible(TMiniAppCommands::IsRegistered(TMiniAppCommands::ShowReceiverQueue));
    // Shown only with a visible sub-item that is no separator.
    import->menuAction()->setVisible(TMiniAppCommands::IsRegistered(TMiniAppCommands::ImportData));
    addSeparator(menuDatabaseFolder, QStringLiteral("N8"));
    addItem(menuDatabaseFolder, QStringLiteral("menuDataHelp001"), QStringLiteral("重装电脑怎么办？"),
            [this] { ShowHelp(1); });
    addItem(menuDatabaseFolder, QStringLiteral("menuDataHelp002"), QStringLiteral("换新电脑怎么办？"),
            [this] { ShowHelp(2); });
    addSeparator(menuDatabaseFolder, QStringLiteral("N27"));
    // The two hidden markers enclose the backup folder entries. They have to stay in this order
    // and in this menu, or removeBetween finds nothing to remove.
    addItem(menuDatabaseFolder, QStringLiteral("menuOpenBackupFolder_Mod"), kOpenBackupFolder)->setVisible(false);
    addItem(menuDatabaseFolder, QStringLiteral("menuOpenBackupFolder_End"), QString())->setVisible(false);
    addSeparator(menuDatabaseFolder, QStringLiteral("N30"));
    addSeparator(menuDatabaseFolder, QStringLiteral("N33"));
    addItem(menuDatabaseFolder, QStringLiteral("menuBackupNow"), QStringLiteral("立即备份"),
            [this] { Action_BackupNow(); });
    addItem(menuDatabaseFolder, QStringLiteral("menuRestoreFromBackup"), QStringLiteral("从备份恢复..."),
            [this] { Action_RestoreFromBackup(); });
    addItem(menuDatabaseFolder, QStringLiteral("N34"), QStringLiteral("数据库备份设置"),
            [this] { Action_DataBackupSetting(); });
    addItem(menuDatabaseFolder, QStringLiteral("menuDatabaseLocation"), QStringLiteral("数据库位置..."),
            [this] { TDlgDatabaseLocation_UI::Show(m_form); });
    // Runs before each opening, so a change to the backup settings shows the next time the menu
    // opens.
    connect(menuDatabaseFolder, &QMenu::aboutToShow, this, &TDmMainMenu::BuildMenuItems_BackupDirs);

    menuPopularSoftwareFolder = addMenu(QStringLiteral("menuPopularSoftwareFolder"), QStringLiteral("Quorvel其它软件"));
    // The page is copied into a QString that the command holds by value, so it does not depend on
    // the loop variable.
    const auto addProduct = [this, &maker](const Product& product) {
        const QString page = QString::fromUtf8(product.page);
        addItem(menuPopularSoftwareFolder, QString::fromUtf8(product.objectName), QString::fromUtf8(product.caption),
                [page, &maker] { TxShell::OpenUrl(SitePageUrl(maker.CompanyWebsite, page)); });
    };
    for (const Product& product : kProducts)
        addProduct(product);
    addSeparator(menuPopularSoftwareFolder, QStringLiteral("N18"));
    addProduct(kProductAfterBreak);
    addSeparator(menuPopularSoftwareFolder, QStringLiteral("N3"));
    // Markers for the mini app entries, used in the same way as those of the backup folders.
    addItem(menuPopularSoftwareFolder, QStringLiteral("menuPopularMiniApp_Mod"), QString())->setVisible(false);
    addItem(menuPopularSoftwareFolder, QStringLiteral("menuPopularMiniApp_End"), QString())->setVisible(false);
    addSeparator(menuPopularSoftwareFolder, QStringLiteral("menuOtherSoftware_MoreBreakLine"));
    addItem(menuPopularSoftwareFolder, QStringLiteral("menuOtherSoftware_More"), QStringLiteral("更多Quorvel软件..."),
            [&maker] { TxShell::OpenUrl(SitePageUrl(maker.CompanyWebsite, TMakerWebService::PathProductList)); });
    // Once a non-empty list has been received the flag is false, and later openings keep the
    // entries already built.
    connect(menuPopularSoftwareFolder, &QMenu::aboutToShow, this, [this] {
        if (IsFirstClickOtherSoftwareMenu)
            BuildMenuItems_PopularMiniApps();
    });

    menuAboutFolder = addMenu(QStringLiteral("menuAboutFolder"), QStringLiteral("关于"));
    addItem(menuAboutFolder, QStringLiteral("menuOpenDefaultWebBrowser"),
            QStringLiteral("官方网站") + maker.CompanyWebsite + QStringLiteral("（默认浏览器）"),
            [&maker] { TxShell::OpenUrl(maker.CompanyWebsite); });
    QAction* ie = addItem(menuAboutFolder, QStringLiteral("menuOpenIE"),
                          QStringLiteral("官方网站") + maker.CompanyWebsite + QStringLiteral("（IE浏览器）"),
                          [&maker] { TxShell::StartDetached(QStringLiteral("iexplore"), {maker.CompanyWebsite}); });
    // Hidden rather than disabled where the browser does not exist.
    ie->setVisible(wx::platform::hasInternetExplorer());
    addSeparator(menuAboutFolder, QStringLiteral("N13"));
    addItem(menuAboutFolder, QStringLiteral("menuContactWebsite"),
            QStringLiteral("联系Quorvel - 网站：%1").arg(maker.CompanyWebsite),
            [&maker] { TxShell::OpenUrl(SitePageUrl(maker.CompanyWebsite, TMakerWebService::PathContact)); });
    addItem(menuAboutFolder, QStringLiteral("menuContactQQ"),
            QStringLiteral("联系Quorvel - QQ号：%1").arg(maker.CompanyQQ), [this] { CopyContactQQ(); });
    addSeparator(menuAboutFolder, QStringLiteral("N19"));
    QAction* update2 = addItem(menuAboutFolder, QStringLiteral("menuUpdateSoftware2"), QStringLiteral("软件升级"),
                               [this] { Action_UpdateManual(); });
    addSeparator(menuAboutFolder, QStringLiteral("N9"));
    QAction* topMost = addItem(menuAboutFolder, QStringLiteral("menuTopMost"), QStringLiteral("软件置顶"),
                               [this] { ToggleTopMost(); });
    // A checkable action changes its mark before it emits triggered; ToggleTopMost relies on that
    // order.
    topMost->setCheckable(true);
    addSeparator(menuAboutFolder, QStringLiteral("N12"));
    addSeparator(menuAboutFolder, QStringLiteral("N14"));
    addItem(menuAboutFolder, QStringLiteral("menuAbout"), QStringLiteral("关于软件"),
            [this] { TDlgAbout_UI::Show(m_form); });

    // The update items work only where the window has the update code.
    const bool canUpdate = m_services && m_services->CanUpdate();
    update1->setEnabled(canUpdate);
    update2->setEnabled(canUpdate);
}

void TDmMainMenu::Action_BackupNow()
{
    TAppBackup::BackupNow(m_form);
}

void TDmMainMenu::Action_RestoreFromBackup()
{
    TAppBackup::RestoreFromBackup(m_form);
}

// The name goes on the menu and on its action, because FindItem looks at actions only.
QMenu* TDmMainMenu::addMenu(const QString& objectName, const QString& caption)
{
    QMenu* menu = m_menuBar->addMenu(caption);
    menu->setObjectName(objectName);
    menu->menuAction()->setObjectName(objectName);
    return menu;
}

// Makes an action owned by the menu and appends it. The connection has this object as its context,
// so it ends with this object. With an empty command nothing is connected and the item does
// nothing when chosen.
QAction* TDmMainMenu::addItem(QMenu* menu, const QString& objectName, const QString& caption,
                              std::function<void()> command)
{
    auto* action = new QAction(caption, menu);
    action->setObjectName(objectName);
    if (command)
        connect(action, &QAction::triggered, this, [command] { command(); });
    menu->addAction(action);
    return action;
}

QAction* TDmMainMenu::addSeparator(QMenu* menu, const QString& objectName)
{
    QAction* separator = menu->addSeparator();
    separator->setObjectName(objectName);
    return separator;
}

// Looks for an installed program among the candidates once, while the menu is built, and the
// command keeps the result. A tool installed later is therefore found only after the next start.
void TDmMainMenu::addToolItem(QMenu* menu, const QString& objectName, const QString& caption,
                              const QStringList& candidates)
{
    const QString program = TxShell::FindFirstProgram(candidates);
    QAction* item = addItem(menu, objectName, caption, [program] { TxShell::StartDetached(program); });
    // A tool that is not installed cannot be started: the item says so by
    // being disabled instead of doing nothing.
    item->setEnabled(!program.isEmpty());
    if (program.isEmpty())
        item->setToolTip(QStringLiteral("未安装：%1").arg(candidates.join(QStringLiteral("、"))));
}

// Compares each entry of the bar first and then the items directly in its menu, and returns the
// first match or null. Names need not be unique: the backup entries all share one name, and a
// search for it yields the first of them.
QAction* TDmMainMenu::FindItem(const QString& objectName) const
{
    for (QAction* top : m_menuBar->actions()) {
        if (top->objectName() == objectName)
            return top;
        if (QMenu* menu = top->menu()) {
            for (QAction* item : menu->actions()) {
                if (item->objectName() == objectName)
                    return item;
            }
        }
    }
    return nullptr;
}

// Removes what lies strictly between the two actions: with the markers at positions 5 and 8, the
// items at 6 and 7 go. If either is not in the menu its index is -1 and the loop does not run.
void TDmMainMenu::removeBetween(QMenu* menu, QAction* from, QAction* to)
{
    // A copy of the list, so the positions stay valid while actions are taken out of the menu.
    const QList<QAction*> items = menu->actions();
    const qsizetype start = items.indexOf(from);
    const qsizetype end = items.indexOf(to);
    for (qsizetype i = start + 1; start >= 0 && i < end; ++i) {
        menu->removeAction(items.at(i));
        // removeAction only detaches the action; without this the old entries would pile up as
        // children of the menu with each rebuild.
        items.at(i)->deleteLater();
    }
}

// Rebuilds one entry for each disk the backup settings yield. Both markers come from the
// constructor and are used without a null check, so they must not be renamed or removed on one
// side only.
void TDmMainMenu::BuildMenuItems_BackupDirs()
{
    QAction* mod = FindItem(QStringLiteral("menuOpenBackupFolder_Mod"));
    QAction* end = FindItem(QStringLiteral("menuOpenBackupFolder_End"));
    removeBetween(menuDatabaseFolder, mod, end);
    // Stands in while no options are loaded, so the menu can open before that too.
    static const TOptions_DatabaseBackup defaults;
    const TOptions_DatabaseBackup& options = TAppGlobals::Options ? *TAppGlobals::Options->DatabaseBackup : defaults;
    for (const QString& disk : TDatabaseBackupUtils::MenuDisks(options)) {
        const QString root = QDir::toNativeSeparators(TDatabaseBackupUtils::GetCurrentAppBackupRootDir(disk));
        // The two-argument form of arg() fills both places in one pass, so a "%1" within a path
        // would be left alone.
        auto* item = new QAction(QStringLiteral("%1 %2").arg(kOpenBackupFolder, root), menuDatabaseFolder);
        item->setObjectName(QStringLiteral("menuOpenBackupFolder_Item"));
        item->setIcon(mod->icon());
        const QString caption = item->text();
        connect(item, &QAction::triggered, this, [caption] { OpenBackupFolderOfCaption(caption); });
        // Inserting each entry before the end marker keeps the entries in the order of the disks.
        menuDatabaseFolder->insertAction(end, item);
    }
}

// Recovers the folder from the caption: the known text is 7 characters long, so for that text
// followed by " D:\Backup" the rest from position 7 is taken and trimmed to "D:\Backup". Returns
// false when the text or the path is absent, else what opening the folder returned.
bool TDmMainMenu::OpenBackupFolderOfCaption(const QString& caption)
{
    const qsizetype at = caption.indexOf(kOpenBackupFolder);
    if (at < 0)
        return false;
    const QString folder = caption.mid(at + kOpenBackupFolder.size()).trimmed();
    if (folder.isEmpty())
        return false;
    return TxShell::OpenFolder(QDir::fromNativeSeparators(folder));
}

// Replaces the entries between the markers with the services' current list. Without services the
// old entries are removed and the flag stays as it was.
void TDmMainMenu::BuildMenuItems_PopularMiniApps()
{
    QAction* mod = FindItem(QStringLiteral("menuPopularMiniApp_Mod"));
    QAction* end = FindItem(QStringLiteral("menuPopularMiniApp_End"));
    removeBetween(menuPopularSoftwareFolder, mod, end);
    if (!m_services)
        return;
    const QList<QPair<QString, QString>> items = m_services->PopularMiniApps();
    // The list comes from the web without making the menu wait: until it
    // has come, each opening asks again, so the next one shows it.
    IsFirstClickOtherSoftwareMenu = items.isEmpty();
    for (const auto& [chsName, idName] : items) {
        auto* item = new QAction(QStringLiteral("Quorvel·%1").arg(chsName), menuPopularSoftwareFolder);
        // The id travels in the object name, as the caption shows only the name.
        item->setObjectName(kPopularPrefix + idName);
        item->setIcon(mod->icon());
        const QString name = item->objectName();
        connect(item, &QAction::triggered, this, [this, name] { OpenMiniAppPage(name); });
        menuPopularSoftwareFolder->insertAction(end, item);
    }
}

void TDmMainMenu::OpenMiniAppPage(const QString& itemObjectName)
{
    if (!itemObjectName.startsWith(kPopularPrefix))
        return;
    TWebSite::OpenWebSite_MiniApps(itemObjectName.mid(kPopularPrefix.size()));
}

void TDmMainMenu::Action_OpenWorkFolder()
{
    // The program folder holds the database and the settings: that is the
    // folder to keep and to move. The executable is selected when it lives
    // there (a portable program), else the database file.
    const QString folder = TApp::ExeDirWithSlant();
    const QString exe = QCoreApplication::applicationFilePath();
    // absolutePath() drops the last part of a path, so "/opt/app/" and "/opt/app/program" both
    // give "/opt/app". This holds only while the folder ends with a slash; without one its parent
    // would be compared.
    if (QFileInfo(exe).absolutePath() == QFileInfo(folder).absolutePath() && QFileInfo::exists(exe)) {
        TxShell::ShowInFileManager(exe);
        return;
    }
    const QString fdb = QDir(folder).filePath(TApp::FdbFileName());
    if (QFileInfo::exists(fdb))
        TxShell::ShowInFileManager(fdb);
    else
        TxShell::OpenFolder(folder);
}

void TDmMainMenu::Action_DataBackupSetting()
{
    TDlgDatabaseBackupSetting_UI::Show(m_form);
}

void TDmMainMenu::Action_UpdateManual()
{
    if (m_services)
        m_services->UpdateNow(m_form);
}

void TDmMainMenu::CreateDesktopShortcut()
{
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    const QString name = config ? config->GetSoftwareNameNoDot() : QStringLiteral("wxexpress");
    // A program folder named with --home is named again: without it the
    // launcher would open the default folder, another (empty) one.
    QStringList arguments;
    if (const QString home = TProgramFolder::ChosenHome(); !home.isEmpty())
        arguments << QStringLiteral("--home") << home;
    if (!TxLinkFile::CreateLinkAtDesktop(QCoreApplication::applicationFilePath(), name, arguments))
        return;
    TProcedure::MsgBox(m_form, QStringLiteral("成功创建了桌面快捷方式【%1】").arg(name), QStringLiteral("创建成功"),
                       TProcedure::MB_ICONINFORMATION);
}

// Puts the number on the clipboard first and then says so, in a box over whichever window is
// active.
void TDmMainMenu::CopyContactQQ()
{
    const QString qq = TCopyright::Global().CompanyQQ;
    QApplication::clipboard()->setText(qq);
    TProcedure::MsgBox(QApplication::activeWindow(), QStringLiteral("QQ号 %1 已经复制到剪贴板！").arg(qq),
                       QStringLiteral("复制成功"), TProcedure::MB_ICONINFORMATION);
}

// Applies the item's mark to the window. When the menu triggers the item, sender() is set and the
// mark has already changed; in a direct call sender() is null and the mark is changed here first.
void TDmMainMenu::ToggleTopMost()
{
    QAction* item = FindItem(QStringLiteral("menuTopMost"));
    // The item toggles its own mark when triggered by the menu; a direct call
    // toggles it here.
    if (sender() == nullptr && item)
        item->setChecked(!item->isChecked());
    const bool onTop = item && item->isChecked();
    m_form->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing a window flag hides a visible window, so it has to be shown again.
    m_form->show();
}

void TDmMainMenu::ShowHelp(int number)
{
    TProcedure::MsgBox(m_form, HelpText(number, TDatabaseBackupUtils::ForcedDisk(), TApp::ExeDirWithSlant()), QString(),
                       TProcedure::MB_ICONINFORMATION);
    // Runs once the box is closed and does what the text announces: it opens the program folder.
    Action_OpenWorkFolder();
}

// Number 1 gives the advice for reinstalling the system, any other number the text for a new
// computer. Disk and folder are passed in, so the text can be made without asking for the current
// ones.
QString TDmMainMenu::HelpText(int number, const QString& forcedDisk, const QString& programFolder)
{
    const QString place = TDatabaseBackupUtils::ForcedDiskCaption(forcedDisk);
    if (number == 1) {
        QStringList spaced;
        // An empty string after each line makes a blank line between paragraphs: "a" and "b"
        // become "a\r\n\r\nb\r\n".
        for (const QString& line : reinstallAdvice(place, forcedDisk, programFolder))
            spaced << line << QString();
        return spaced.join(QStringLiteral("\r\n"));
    }
    QStringList lines;
    lines << QStringLiteral("Quorvel软件为绿色软件，换电脑时，请将整个Quorvel文件夹复制到新电脑上。") << QString()
          << QStringLiteral("点击【确定】之后，系统自动打开Quorvel软件文件夹。");
    return lines.join(QStringLiteral("\r\n"));
}

// Joins with exactly one slash however the parts are written: "root//" and "/Home/Contact" give
// "root/Home/Contact". Only slashes at the seam are removed, those within the parts stay.
QString TDmMainMenu::SitePageUrl(const QString& root, const QString& path)
{
    QString head = root;
    while (head.endsWith(QLatin1Char('/')))
        head.chop(1);
    QString tail = path;
    while (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    return head + QLatin1Char('/') + tail;
}

// Names of common Linux desktop calculators, tried through FindFirstProgram. When none is found,
// the disabled item's tooltip lists them all.
QStringList TDmMainMenu::CalculatorCandidates()
{
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),         QStringLiteral("mate-calc"),
            QStringLiteral("galculator"),       QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

// Graphical editors only, as the program is started detached and without a terminal to run in.
QStringList TDmMainMenu::EditorCandidates()
{
    return {QStringLiteral("gnome-text-editor"),
            QStringLiteral("gedit"),
            QStringLiteral("kate"),
            QStringLiteral("kwrite"),
            QStringLiteral("mousepad"),
            QStringLiteral("pluma"),
            QStringLiteral("xed"),
            QStringLiteral("featherpad"),
            QStringLiteral("leafpad")};
}

// The first name is the Debian alternative that points to the system's chosen terminal, so it
// stands ahead of the particular programs.
QStringList TDmMainMenu::TerminalCandidates()
{
    return {QStringLiteral("x-terminal-emulator"),
            QStringLiteral("gnome-terminal"),
            QStringLiteral("konsole"),
            QStringLiteral("xfce4-terminal"),
            QStringLiteral("mate-terminal"),
            QStringLiteral("lxterminal"),
            QStringLiteral("xterm")};
}
