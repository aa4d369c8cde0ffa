/*
 * Builds the main menu on a bare window and checks its items, their order and visibility, and what
 * they do when triggered. The fixture puts its own options behind the global pointer, with the
 * forced backup folder in a temporary directory. Recording services, registered commands, a URL
 * handler and a site opener stand where the program would reach outside, so a test reads what was
 * asked for. Several menus fill or rebuild their items when opened; the tests send aboutToShow by
 * hand instead of showing them. Environment variables and global hooks are changed for a test and
 * put back within it.
 */
#include "core/App.h"
#include "core/AppGlobals.h"
#include "platform/Conventions.h"
#include "shell/DmMainMenu.h"
#include "shell/MiniAppCommands.h"
#include "support/ShellStandIns.h"
#include "shell/LinkFile.h"
#include "core/MiniAppConfigList.h"
#include "services/DatabaseBackupUtils.h"
#include "services/WebSite.h"
#include "settings/Options.h"
#include "ui/Procedure.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Takes the addresses the program hands to the desktop (Qt's own handler
// mechanism), so that no file manager starts.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    // Qt calls the slot by its name, "open", for each address with the scheme "file"; that needs
    // the class to be a QObject with a declared slot.
    OpenedUrls() { QDesktopServices::setUrlHandler("file", this, "open"); }
    // The handler table belongs to the whole process and would keep pointing at this object after
    // its end.
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

// A window with the main menu, the options of a run whose forced backup
// folder lies in a temporary folder.
class MainMenu : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TMiniAppConfigList::LoadGlobalAndSelectCurrent(); }

    void SetUp() override
    {
        options.DatabaseBackup->ForcedBackupDisk = forced.path();
        // The global pointer borrows the fixture's member and does not own it, hence the reset in
        // TearDown before the member is destroyed.
        TAppGlobals::Options = &options;
    }
    void TearDown() override { TAppGlobals::Options = nullptr; }

    // The object names of a menu's visible items, separators as "-".
    static QStringList visibleItems(QMenu* menu)
    {
        QStringList names;
        // Hidden items are left out, so separators with nothing visible between them come out as
        // several "-" in a row; the expected lists count on this.
        for (QAction* item : menu->actions()) {
            if (item->isVisible())
                names << (item->isSeparator() ? QStringLiteral("-") : item->objectName());
        }
        return names;
    }
    // Collects the captions of all items with this name, hidden ones too, so a duplicate shows up
    // as an extra entry where a lookup by name would find one.
    static QStringList captionsOf(QMenu* menu, const QString& objectName)
    {
        QStringList captions;
        for (QAction* item : menu->actions()) {
            if (item->objectName() == objectName)
                captions << item->text();
        }
        return captions;
    }
    // The backup folder below a disk, written as the captions show it, with the platform's
    // separators.
    QString root(const QString& disk) const
    {
        return QDir::toNativeSeparators(TDatabaseBackupUtils::GetCurrentAppBackupRootDir(disk));
    }

    TOptions options{5};
    QTemporaryDir forced;
    QMainWindow window;
};

} // namespace

TEST_F(MainMenu, MenusHoldTheirItemsInOrder)
{
    TDmMainMenu menu(&window);
    QStringList tops;
    // The menu bar is read from the window, which also shows that the constructor put the menus
    // there.
    for (QAction* top : window.menuBar()->actions()) {
        if (top->isVisible())
            tops << top->text();
    }
    EXPECT_EQ(tops, QStringList({"系统", "工具箱", "数据库", "Quorvel其它软件", "关于"}));

    // Two menus are found by object name in the menu bar, three through members of the menu
    // object; the loop checks each pointer first.
    const struct
    {
        QMenu* menu;
        QStringList items;
    } cases[] = {
        {window.menuBar()->findChild<QMenu*>("menuSystemFolder"),
         {"menuUpdateSoftware1", "-", "menuCreateDesktopShortcut", "menuLocateWorkFolder1"}},
        {window.menuBar()->findChild<QMenu*>("menuToolsFolder"),
         {"menuWindowsCalc", "menuWindowsNotepad", "menuWindowsCmd", "-"}},
        {menu.menuDatabaseFolder,
         {"-", "menuDataHelp001", "menuDataHelp002", "-", "-", "-", "menuBackupNow", "menuRestoreFromBackup", "N34",
          "menuDatabaseLocation"}},
        {menu.menuPopularSoftwareFolder,
         {"menuProduct1", "menuProduct2", "menuProduct3", "menuProduct4", "-", "menuProduct5", "-", "-",
          "menuOtherSoftware_More"}},
        {menu.menuAboutFolder,
         {"menuOpenDefaultWebBrowser", "-", "menuContactWebsite", "menuContactQQ", "-", "menuUpdateSoftware2", "-",
          "menuTopMost", "-", "-", "menuAbout"}},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.menu, nullptr);
        EXPECT_EQ(visibleItems(c.menu), c.items) << c.menu->title().toStdString();
    }

    const struct
    {
        const char* item;
        QString caption;
    } captions[] = {
        {"menuUpdateSoftware1", "软件升级"},
        {"menuCreateDesktopShortcut", "创建桌面快递方式"},
        {"menuLocateWorkFolder1", "打开Quorvel文件夹"},
        {"menuDataHelp001", "重装电脑怎么办？"},
        {"menuDataHelp002", "换新电脑怎么办？"},
        {"menuBackupNow", "立即备份"},
        {"menuRestoreFromBackup", "从备份恢复..."},
        {"N34", "数据库备份设置"},
        {"menuOtherSoftware_More", "更多Quorvel软件..."},
        {"menuOpenDefaultWebBrowser", "官方网站https://www.quorvel.cn（默认浏览器）"},
        {"menuContactWebsite", "联系Quorvel - 网站：https://www.quorvel.cn"},
        {"menuTopMost", "软件置顶"},
        {"menuAbout", "关于软件"},
    };
    // Items are looked up by name through the menu object, so the captions do not depend on where
    // an item stands.
    for (const auto& c : captions) {
        QAction* item = menu.FindItem(c.item);
        ASSERT_NE(item, nullptr) << c.item;
        EXPECT_EQ(item->text(), c.caption) << c.item;
    }
    // Only the start is compared; the number after it is left open here.
    EXPECT_TRUE(menu.FindItem("menuContactQQ")->text().startsWith(QStringLiteral("联系Quorvel - QQ号：")));
    EXPECT_FALSE(menu.FindItem("menuOpenIE")->isVisible()) << "no Internet Explorer here";
    // No import command is registered in this test, so the item exists but stays hidden.
    EXPECT_FALSE(menu.FindItem("menuImportData")->isVisible());
    EXPECT_TRUE(menu.FindItem("menuTopMost")->isCheckable());
}

TEST_F(MainMenu, WithoutADatabaseTheDatabaseMenuIsHidden)
{
    TMiniAppConfig* config = TMiniAppConfigList::Current();
    ASSERT_NE(config, nullptr);
    // The configuration is shared by all tests of the suite, so the flag is saved here and put
    // back right after the menu is built.
    const bool saved = config->UseFdb;
    config->UseFdb = false;
    // The flag is off just while the constructor runs; the menu staying hidden afterwards shows
    // that it is read there.
    TDmMainMenu menu(&window);
    config->UseFdb = saved;
    // The visibility of a sub-menu in its parent is that of its menuAction().
    EXPECT_FALSE(menu.menuDatabaseFolder->menuAction()->isVisible());
}

TEST_F(MainMenu, ImportDataShowsWithItsItemAndRunsTheImport)
{
    QWidget* owner = nullptr;
    QWidget* queueOwner = nullptr;
    // Registered before the menu is built, since the items are checked without any opening in
    // between.
    TMiniAppCommands::Register(TMiniAppCommands::ImportData, [&owner](QWidget* w) { owner = w; });
    TMiniAppCommands::Register(TMiniAppCommands::ShowReceiverQueue, [&queueOwner](QWidget* w) { queueOwner = w; });
    TDmMainMenu menu(&window);
    QAction* import = menu.FindItem("menuImportData");
    ASSERT_NE(import, nullptr);
    ASSERT_NE(import->menu(), nullptr) << "a sub-menu";
    EXPECT_EQ(import->text(), QStringLiteral("导入数据"));
    EXPECT_TRUE(import->isVisible());
    // One item for each of the two commands registered above, the import first and the queue last.
    ASSERT_EQ(import->menu()->actions().size(), 2);
    QAction* item = import->menu()->actions().first();
    EXPECT_TRUE(item->isVisible());
    item->trigger();
    QAction* queue = import->menu()->actions().last();
    EXPECT_EQ(queue->text(), QStringLiteral("待寄收件人..."));
    EXPECT_TRUE(queue->isVisible());
    queue->trigger();
    // The registry is static and the lambdas refer to locals of this test. Empty functions replace
    // them before those locals go out of scope.
    TMiniAppCommands::Register(TMiniAppCommands::ImportData, {});
    TMiniAppCommands::Register(TMiniAppCommands::ShowReceiverQueue, {});
    // Each command was given the menu's window as the owner for its dialogs.
    EXPECT_EQ(owner, &window);
    EXPECT_EQ(queueOwner, &window);
}

TEST_F(MainMenu, BackupFolderItemsAreRebuiltAtEachOpeningWithoutDuplicates)
{
    TDmMainMenu menu(&window);
    const QString item = QStringLiteral("menuOpenBackupFolder_Item");
    // Sent twice: a rebuild that did not remove the earlier items would show two captions here
    // instead of one.
    Q_EMIT menu.menuDatabaseFolder->aboutToShow();
    Q_EMIT menu.menuDatabaseFolder->aboutToShow();
    EXPECT_EQ(captionsOf(menu.menuDatabaseFolder, item),
              QStringList{QStringLiteral("打开备份文件夹 ") + root(forced.path())});

    // The forced folder typed again with blanks, and two timed folders: one
    // item each, sorted.
    options.DatabaseBackup->ExitingBackupUsed = true;
    // The forced folder again, with a blank on both sides; it must be trimmed before comparing to
    // count as the same folder.
    options.DatabaseBackup->ExitingBackupDisk1 = QStringLiteral(" %1 ").arg(forced.path());
    options.DatabaseBackup->TimerBackupUsed = true;
    // Given in reverse order, "/zz" before "/aa", so that the sorting is put to the test.
    options.DatabaseBackup->TimerBackupDisk1 = "/zz/usb";
    options.DatabaseBackup->TimerBackupDisk2 = "/aa/usb";
    Q_EMIT menu.menuDatabaseFolder->aboutToShow();
    Q_EMIT menu.menuDatabaseFolder->aboutToShow();
    const QStringList expected{QStringLiteral("打开备份文件夹 ") + root("/aa/usb"),
                               QStringLiteral("打开备份文件夹 ") + root(forced.path()),
                               QStringLiteral("打开备份文件夹 ") + root("/zz/usb")};
    QStringList sorted = expected;
    // The temporary folder's path differs by system, so its place between the others is computed,
    // with the platform's rule for letter case in file names.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, wx::platform::fileNameCase()) < 0; });
    EXPECT_EQ(captionsOf(menu.menuDatabaseFolder, item), sorted);
    // The items stand between the template and the end marker.
    const QList<QAction*> actions = menu.menuDatabaseFolder->actions();
    const qsizetype mod = actions.indexOf(menu.FindItem("menuOpenBackupFolder_Mod"));
    const qsizetype end = actions.indexOf(menu.FindItem("menuOpenBackupFolder_End"));
    // The difference of two positions counts one too many: with the template at 4 and the end
    // marker at 8, the three items stand at 5, 6 and 7.
    EXPECT_EQ(end - mod - 1, 3);
}

TEST_F(MainMenu, PopularMiniAppsAreReadOnceAndNamedAfterTheirIDs)
{
    TRecordingServices services;
    // Pairs of the shown name and the ID; captions are made from the first, object names from the
    // second.
    services.Popular = {{QStringLiteral("微信扫码寄件"), QStringLiteral("005_WxExpress")},
                        {QStringLiteral("记账"), QStringLiteral("007_Account")}};
    TDmMainMenu menu(&window, &services);
    EXPECT_TRUE(menu.IsFirstClickOtherSoftwareMenu);
    Q_EMIT menu.menuPopularSoftwareFolder->aboutToShow();
    Q_EMIT menu.menuPopularSoftwareFolder->aboutToShow();
    // The second opening must do without the service, and the flag checked next has been cleared
    // by the first.
    EXPECT_EQ(services.PopularReads, 1);
    EXPECT_FALSE(menu.IsFirstClickOtherSoftwareMenu);
    QAction* first = menu.FindItem("menuPopularMiniApp__005_WxExpress");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), QStringLiteral("Quorvel·微信扫码寄件"));
    ASSERT_NE(menu.FindItem("menuPopularMiniApp__007_Account"), nullptr);
    const QList<QAction*> actions = menu.menuPopularSoftwareFolder->actions();
    // The entries go in right behind the marker, in the order of the list, so the first one is its
    // neighbour.
    EXPECT_EQ(actions.indexOf(first), actions.indexOf(menu.FindItem("menuPopularMiniApp_Mod")) + 1);

    // A name of the service's list stays one value of the site's address.
    services.Popular = {{QStringLiteral("记事本"), QStringLiteral("007_Note#y&z=1")}};
    // A fresh window and menu, because the first menu has already read its list and would not ask
    // again.
    QMainWindow listing;
    TDmMainMenu listed(&listing, &services);
    Q_EMIT listed.menuPopularSoftwareFolder->aboutToShow();
    QAction* odd = listed.FindItem("menuPopularMiniApp__007_Note#y&z=1");
    ASSERT_NE(odd, nullptr);
    QList<QUrl> opened;
    // The opener takes the address in place of a browser. It refers to a local list, so it is
    // removed straight after the trigger.
    TWebSite::SetOpener([&opened](const QUrl& url) { opened << url; });
    odd->trigger();
    TWebSite::SetOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().path(), QStringLiteral("/Home/MiniApps"));
    // An unescaped "#" would end the query after "007_Note" and turn the rest into a fragment.
    EXPECT_FALSE(opened.first().hasFragment()) << opened.first().toString().toStdString();
    // Likewise an unescaped "&" would split off a second pair, z with the value 1. One pair with
    // the full ID shows that both were escaped.
    EXPECT_EQ(QUrlQuery(opened.first()).queryItems(QUrl::FullyDecoded),
              (QList<QPair<QString, QString>>{{QStringLiteral("AppIDName"), QStringLiteral("007_Note#y&z=1")}}));

    // Without the services the fixed items stay alone.
    QMainWindow other;
    TDmMainMenu bare(&other);
    Q_EMIT bare.menuPopularSoftwareFolder->aboutToShow();
    // Nine is the length of the fixed list in MenusHoldTheirItemsInOrder, separators included.
    EXPECT_EQ(visibleItems(bare.menuPopularSoftwareFolder).size(), 9);
}

TEST_F(MainMenu, UpdateItemsWorkOnlyWhereTheUpdateCodeIsThere)
{
    // Built without services, which leaves both update items visible but disabled.
    TDmMainMenu bare(&window);
    EXPECT_FALSE(bare.FindItem("menuUpdateSoftware1")->isEnabled());
    EXPECT_FALSE(bare.FindItem("menuUpdateSoftware2")->isEnabled());

    TRecordingServices withoutUpdate;
    withoutUpdate.Updatable = false;
    QMainWindow other;
    // The temporary menu lives until the end of this statement, long enough for the item to be
    // asked.
    EXPECT_FALSE(TDmMainMenu(&other, &withoutUpdate).FindItem("menuUpdateSoftware1")->isEnabled());

    TRecordingServices services;
    QMainWindow third;
    TDmMainMenu menu(&third, &services);
    EXPECT_TRUE(menu.FindItem("menuUpdateSoftware1")->isEnabled());
    EXPECT_TRUE(menu.FindItem("menuUpdateSoftware2")->isEnabled());
    menu.FindItem("menuUpdateSoftware2")->trigger();
    menu.FindItem("menuUpdateSoftware1")->trigger();
    // Both items lead to the same request, so two triggers count as two.
    EXPECT_EQ(services.UpdatesAsked, 2);
}

TEST_F(MainMenu, ToolItemsAreDisabledWhenNoToolIsInstalled)
{
    const QByteArray savedPath = qgetenv("PATH");
    QTemporaryDir bin;
    QFile calc(QDir(bin.path()).filePath("xcalc"));
    ASSERT_TRUE(calc.open(QIODevice::WriteOnly));
    calc.write("#!/bin/sh\n");
    calc.close();
    // Without the executable bit the search through PATH would pass over the file.
    calc.setPermissions(calc.permissions() | QFileDevice::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin.path()));
    TDmMainMenu menu(&window);
    // The old PATH returns before the checks: the items were enabled or disabled during
    // construction, and a failing check cannot leave the changed value behind.
    qputenv("PATH", savedPath);
    EXPECT_TRUE(menu.FindItem("menuWindowsCalc")->isEnabled());
    EXPECT_FALSE(menu.FindItem("menuWindowsNotepad")->isEnabled());
    EXPECT_FALSE(menu.FindItem("menuWindowsCmd")->isEnabled());
}

// The launcher starts the program on the folder this run uses: on the
// default one plainly, on one named with --home with that folder again.
TEST_F(MainMenu, DesktopShortcutIsALauncherReplacedOnEveryRun)
{
    QTemporaryDir home;
    QTemporaryDir programFolder;
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // Home, settings and data folders all move into the temporary directory, so that neither the
    // launcher nor its icon lands on the real desktop.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(".local/share")));
    // The leading line break ties the key to the start of a line.
    const QString exec = "\nExec=\"" + QCoreApplication::applicationFilePath() + "\"";
    const struct
    {
        const char* what;
        QString homeGiven;
        QString execLine;
    } cases[] = {
        {"the default folder", {}, exec + "\n"},
        {"a folder named with --home", programFolder.path(), exec + " \"--home\" \"" + programFolder.path() + "\"\n"},
        {"the default folder again", {}, exec + "\n"},
    };
    const QString link = home.filePath(QStringLiteral("Desktop/Quorvel微信扫码寄件.desktop"));
    for (const auto& c : cases) {
        // The home folder is set before the menu exists and cleared right after the launcher is
        // written, ahead of the checks.
        TApp::SetHomeDir(c.homeGiven);
        TDmMainMenu menu(&window);
        TProcedure::SetNextAnswer(TProcedure::IDOK);
        menu.CreateDesktopShortcut();
        TApp::SetHomeDir({});
        EXPECT_EQ(TProcedure::LastText(), QStringLiteral("成功创建了桌面快捷方式【Quorvel微信扫码寄件】")) << c.what;
        EXPECT_EQ(TProcedure::LastCaption(), QStringLiteral("创建成功"));
        QFile file(link);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << link.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
        EXPECT_TRUE(text.contains(QStringLiteral("\nName=Quorvel微信扫码寄件\n")));
        EXPECT_TRUE(text.contains(c.execLine)) << c.what << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains("\nCategories=Office;Utility;\n"));
        // The icon from the user's icons, not written beside the program.
        EXPECT_TRUE(text.contains("\nIcon=" + home.filePath(".local/share/icons/hicolor/64x64/apps/wxexpress.png")))
            << text.toStdString();
        EXPECT_TRUE(file.permissions() & QFileDevice::ExeOwner);
        // Still one file after each of the three rounds, so the launcher is overwritten and not
        // numbered.
        EXPECT_EQ(QDir(home.filePath("Desktop")).entryList(QDir::Files).size(), 1);
    }
    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);
    qputenv("XDG_DATA_HOME", savedData);

    // Exec quoting of the desktop entry format, backslashes escaped twice.
    EXPECT_EQ(TxLinkFile::QuoteExecArgument("/a b/\"x\"$`\\"), "\"/a b/\\\"x\\\"\\$\\`\\\\\"");
    // In the finished entry the one backslash of the path becomes two by quoting and four by the
    // escaping of the entry's values; the C++ literal doubles them once more to eight.
    EXPECT_TRUE(TxLinkFile::DesktopEntryText("/opt/a\\b/wx", "n", {}).contains("\nExec=\"/opt/a\\\\\\\\b/wx\"\n"));
    // Each argument gets quotes of its own, so the blank in the folder's name does not split it.
    EXPECT_TRUE(TxLinkFile::DesktopEntryText("/wx", "n", {}, {"--home", "/数据/a b"})
                    .contains(QStringLiteral("\nExec=\"/wx\" \"--home\" \"/数据/a b\"\n")));
}

TEST_F(MainMenu, TheLaunchersIconComesFromTheThemeOrTheUsersIcons)
{
    QTemporaryDir root;
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // The user's icon folder moves below the temporary root, so its content can be checked and the
    // real one stays untouched.
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath("data")));
    // Installed: the theme's name.
    QDir().mkpath(root.filePath("usr/share/icons/hicolor/scalable/apps"));
    // Opening for writing creates an empty file, and the temporary object closes it at the end of
    // the statement. The icon's presence is what counts, not its content.
    QFile(root.filePath("usr/share/icons/hicolor/scalable/apps/wxexpress.svg")).open(QIODevice::WriteOnly);
    QDir().mkpath(root.filePath("usr/bin"));
    // The program in usr/bin has its icon in usr/share beside it, so the bare name suffices and
    // the desktop picks the file.
    EXPECT_EQ(TxLinkFile::IconFileFor(root.filePath("usr/bin/wxexpress")), "wxexpress");
    // Elsewhere, a portable program among them: the user's icons, and the
    // program's folder stays as it was.
    const QString userIcon = root.filePath("data/icons/hicolor/64x64/apps/wxexpress.png");
    QDir().mkpath(root.filePath("portable"));
    EXPECT_EQ(TxLinkFile::IconFileFor(root.filePath("portable/wxexpress")), userIcon);
    // The returned path is not just a name: an icon with content has been written there.
    EXPECT_TRUE(QFileInfo(userIcon).size() > 0);
    EXPECT_TRUE(QDir(root.filePath("portable")).isEmpty());
    // A folder that could not take the icon anyway (its parent is a file).
    QFile(root.filePath("file")).open(QIODevice::WriteOnly);
    // The same user icon is returned again, independent of whether the program's folder exists.
    EXPECT_EQ(TxLinkFile::IconFileFor(root.filePath("file/sub/wxexpress")), userIcon);
    qputenv("XDG_DATA_HOME", savedData);
}

TEST_F(MainMenu, ContactNumberGoesToTheClipboardAndTopMostToggles)
{
    TDmMainMenu menu(&window);
    TProcedure::SetNextAnswer(TProcedure::IDOK);
    menu.CopyContactQQ();
    // Everything after the first full-width colon of the caption, so the number is taken from the
    // menu and not repeated in the test.
    const QString qq = menu.FindItem("menuContactQQ")->text().section(QStringLiteral("："), 1);
    EXPECT_EQ(QApplication::clipboard()->text(), qq);
    EXPECT_EQ(TProcedure::LastText(), QStringLiteral("QQ号 %1 已经复制到剪贴板！").arg(qq));
    EXPECT_EQ(TProcedure::LastCaption(), QStringLiteral("复制成功"));

    // Switched on by a direct call and off through the item; the check mark and the window flag
    // must agree after both ways.
    menu.ToggleTopMost();
    EXPECT_TRUE(menu.FindItem("menuTopMost")->isChecked());
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    menu.FindItem("menuTopMost")->trigger();
    EXPECT_FALSE(menu.FindItem("menuTopMost")->isChecked());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(MainMenu, HelpTextsNameTheForcedFolderInUse)
{
    const QString one = TDmMainMenu::HelpText(1, "/srv/backup", "/home/li/wx/");
    EXPECT_TRUE(one.contains("/srv/backup"));
    // With another folder in use, the text may not mention the D drive in either spelling.
    EXPECT_FALSE(one.contains(QStringLiteral("D盘")));
    EXPECT_FALSE(one.contains("D:"));
    EXPECT_TRUE(one.contains("/home/li/wx/"));
    // This text ends with a single line break, which the count of double breaks below does not
    // include.
    EXPECT_TRUE(one.endsWith(QStringLiteral("点击【确定】之后，系统自动打开Quorvel软件文件夹。\r\n")));
    EXPECT_EQ(one.count("\r\n\r\n"), 4) << "an empty line after every text line";
    EXPECT_EQ(TDmMainMenu::HelpText(2, "/srv/backup", "/x/"),
              QStringLiteral("Quorvel软件为绿色软件，换电脑时，请将整个Quorvel文件夹复制到新电脑上。\r\n\r\n"
                             "点击【确定】之后，系统自动打开Quorvel软件文件夹。"));
    // Exactly one slash joins the two parts, whether both of them bring one, as here, or neither
    // does, as in the next line.
    EXPECT_EQ(TDmMainMenu::SitePageUrl("https://a.cn/", "/Home/Contact"), "https://a.cn/Home/Contact");
    EXPECT_EQ(TDmMainMenu::SitePageUrl("https://a.cn", "Home/Contact"), "https://a.cn/Home/Contact");
}

TEST_F(MainMenu, ABackupFolderItemOpensItsFolderOrTheNearestOneAbove)
{
    // Takes the handler for "file" addresses before the first opening and gives it back at the end
    // of the test.
    OpenedUrls opened;
    const QString root = TDatabaseBackupUtils::GetCurrentAppBackupRootDir(forced.path());
    // Nothing made yet: the forced folder itself is the nearest one.
    EXPECT_TRUE(TDmMainMenu::OpenBackupFolderOfCaption(QStringLiteral("打开备份文件夹 ") + root));
    // Now the backup folder exists, so the same item must lead to it and no longer to the folder
    // above.
    ASSERT_TRUE(QDir().mkpath(root));
    // An extra blank before the path and one behind it must not become part of the folder's name.
    EXPECT_TRUE(TDmMainMenu::OpenBackupFolderOfCaption(QStringLiteral("打开备份文件夹  %1 ").arg(root)));
    // In order: the forced folder from the first call, made while the backup folder was absent,
    // then the backup folder itself.
    EXPECT_EQ(opened.urls, QList<QUrl>({QUrl::fromLocalFile(forced.path()), QUrl::fromLocalFile(root)}));
    // A caption without a path is answered with false, and the count of two shows that nothing was
    // opened for it.
    EXPECT_FALSE(TDmMainMenu::OpenBackupFolderOfCaption(QStringLiteral("打开备份文件夹 ")));
    EXPECT_EQ(opened.urls.size(), 2);
}

#include "MainMenuTest.moc"
