/*
 * Runs the top banner, the home tab and the about tab against a local HTTP server and checks where
 * each link leads. The fixture puts its own options in the global pointer, and a test sets the
 * service root there before it builds a pane. Pages are awaited through DocumentComplete, and
 * clicks are made by emitting anchorClicked. What came of them is read from the server's request
 * list, the addresses handed to the external opener, the recording shell and the last message box.
 * Other tests cover the link rules, the browser version call and the registered windows without a
 * server.
 */
#include "core/AppGlobals.h"
#include "core/BuiltInPages.h"
#include "core/MiniAppInterface.h"
#include "core/Copyright.h"
#include "shell/FormAbout.h"
#include "shell/FormHome.h"
#include "shell/FormRegistry.h"
#include "shell/FrameTopWeb.h"
#include "shell/MainForm.h"
#include "core/MiniAppConfigList.h"
#include "shell/TabModule.h"
#include "shell/WebBrowserVersion.h"
#include "shell/WebWindows.h"
#include "services/HardwareCode.h"
#include "services/WebSite.h"
#include "settings/Options.h"
#include "support/LocalHttpServer.h"
#include "support/ShellStandIns.h"
#include "ui/Procedure.h"

#include <QClipboard>
#include <QDialog>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The configuration and options of a running program, the client service
// pointed where the test wants it.
class WebPanes : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A configuration already chosen in this process is kept; loading again would select anew.
        if (!TMiniAppConfigList::Current())
            TMiniAppConfigList::LoadGlobalAndSelectCurrent();
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that does not listen or without a configuration.
        ASSERT_TRUE(server.IsListening());
        ASSERT_NE(TMiniAppConfigList::Current(), nullptr);
        TAppGlobals::Options = &options;
    }
    // The global pointer leads to a member of the fixture, which is destroyed right after this;
    // left in place it would dangle.
    void TearDown() override { TAppGlobals::Options = nullptr; }

    void setClientRoot(const QString& root) { options.WebService->ClientRootUrl = root; }

    // A main window stand-in holding the top pane.
    std::unique_ptr<QWidget> windowWithTopPane(TFrameTopWeb*& frame)
    {
        auto window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        frame = new TFrameTopWeb(window.get());
        // Addresses meant for the outside are recorded instead of starting a browser. The lambda
        // holds the fixture, and the frame belongs to the returned window, so the caller must keep
        // that window for as long as it uses the frame.
        frame->wbTop->SetExternalOpener([this](const QUrl& url) { opened << url; });
        column->addWidget(frame);
        window->resize(900, 65);
        return window;
    }

    TLocalHttpServer server;
    TOptions options{5};
    TRecordingShell shell;
    QList<QUrl> opened;
};

// Answers the next message box (if any) and tells whether one came.
class BoxWatch
{
public:
    // Shows a box of its own first, so that the last text is a sentinel no other box carries. The
    // first answer is used up by that box; the second waits for the code being tested. Shown()
    // then needs only to see whether the last text has changed.
    BoxWatch()
    {
        // Counted over the whole run, so the sentinel of an earlier watch can't pass for that of a
        // later one.
        static int round = 0;
        m_sentinel = QStringLiteral("no box %1").arg(++round);
        TProcedure::SetNextAnswer(TProcedure::IDOK);
        TProcedure::MsgBox(nullptr, m_sentinel, QString(), 0);
        TProcedure::SetNextAnswer(TProcedure::IDOK);
    }
    ~BoxWatch()
    {
        // Nothing came: the answer is still waiting; use it up here.
        if (!Shown())
            TProcedure::MsgBox(nullptr, m_sentinel, QString(), 0);
    }
    bool Shown() const { return TProcedure::LastText() != m_sentinel; }

private:
    QString m_sentinel;
};

} // namespace

TEST(TopPaneRules, UpdateNowFirstThenTheClientServiceThenOutside)
{
    struct Case
    {
        const char* url;
        TFrameTopWeb::TTopLink link;
    };
    const QString root = QStringLiteral("http://client.example.cn/");
    // Scheme and host match in any case. UpdateNow is looked for before the host is considered, in
    // path or fragment and in any case, so it counts even at elsewhere.example.org. A host that
    // merely begins with the service's name is outside.
    const Case cases[] = {
        {"http://client.example.cn/MiniApps/Top?x=1", TFrameTopWeb::TTopLink::Inside},
        {"HTTP://CLIENT.EXAMPLE.CN/MiniApps/Other", TFrameTopWeb::TTopLink::Inside},
        {"http://client.example.cn/MiniApps/UpdateNow", TFrameTopWeb::TTopLink::UpdateNow},
        {"http://client.example.cn/MiniApps/Top#updatenow", TFrameTopWeb::TTopLink::UpdateNow},
        {"https://elsewhere.example.org/UpdateNow", TFrameTopWeb::TTopLink::UpdateNow},
        {"https://elsewhere.example.org/page", TFrameTopWeb::TTopLink::Outside},
        {"http://client.example.cn.evil.example/", TFrameTopWeb::TTopLink::Outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(TFrameTopWeb::Classify(QUrl(QString::fromLatin1(c.url)), root), c.link);
    }
    EXPECT_EQ(TFrameTopWeb::Classify(QUrl("http://client.example.cn/x"), QString()), TFrameTopWeb::TTopLink::Outside)
        << "with the service turned off nothing is inside";
}

// Inside the client service means its scheme, host, port and path, never an
// address that merely spells the service's root somewhere.
TEST(TopPaneRules, TheRootWrittenAnywhereElseInAnAddressIsOutside)
{
    struct Case
    {
        const char* url;
        TFrameTopWeb::TTopLink link;
    };
    const QString root = QStringLiteral("http://client.example.cn/c/");
    const Case cases[] = {
        {"http://client.example.cn/c/MiniApps/Top", TFrameTopWeb::TTopLink::Inside},
        {"http://client.example.cn:80/c/MiniApps/Top", TFrameTopWeb::TTopLink::Inside},
        {"http://127.0.0.9:9/evil?http://client.example.cn/c/", TFrameTopWeb::TTopLink::Outside},
        {"http://127.0.0.9:9/http://client.example.cn/c/", TFrameTopWeb::TTopLink::Outside},
        {"http://client.example.cn:8080/c/MiniApps/Top", TFrameTopWeb::TTopLink::Outside},
        {"https://client.example.cn/c/MiniApps/Top", TFrameTopWeb::TTopLink::Outside},
        {"http://client.example.cn/cx/MiniApps/Top", TFrameTopWeb::TTopLink::Outside},
        {"http://client.example.cn/other/http://client.example.cn/c/", TFrameTopWeb::TTopLink::Outside},
        {"http://root@evil.example/", TFrameTopWeb::TTopLink::Outside},
        {"http://client.example.cn/c/@evil.example/", TFrameTopWeb::TTopLink::Inside},
        {"http://client.example.cn@evil.example/c/", TFrameTopWeb::TTopLink::Outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(TFrameTopWeb::Classify(QUrl(QString::fromLatin1(c.url)), root), c.link);
    }
    // The maker's own service, as the banner is loaded from it.
    const QString maker = TCopyright::Global().ClientRootUrl;
    EXPECT_EQ(TFrameTopWeb::Classify(QUrl(QStringLiteral("http://127.0.0.9:9/evil?") + maker), maker),
              TFrameTopWeb::TTopLink::Outside);
    // The address the pane builds for its own banner has to count as inside by the same rule.
    EXPECT_EQ(TFrameTopWeb::Classify(QUrl(TFrameTopWeb::TopUrl(maker)), maker), TFrameTopWeb::TTopLink::Inside);
}

TEST_F(WebPanes, TheTopPaneLoadsTheServicesBannerOnceTheWindowShows)
{
    server.SetAnswer("/client/MiniApps/Top", TLocalHttpServer::Answer::Page(
                                                 "<p>服务的横幅</p><a href=\"/client/MiniApps/UpdateNow\">升级</a>"));
    // The redirect leads to this same server under the name localhost. To the pane that is another
    // host, yet if it followed, the request for /x would still show up in the server's list.
    server.SetAnswer("/client/MiniApps/jump", TLocalHttpServer::Answer::Redirect(
                                                  "http://localhost:" + QByteArray::number(server.Port()) + "/x"));
    setClientRoot(server.Url("/client/").toString());
    TFrameTopWeb* frame = nullptr;
    auto window = windowWithTopPane(frame);
    EXPECT_TRUE(frame->wbTop->IsShowingBuiltIn()) << "the band is never empty";
    EXPECT_TRUE(frame->wbTop->toPlainText().contains(QStringLiteral("微信扫码寄件")));
    // Gives the event loop time to send a request that came too early; without the wait the empty
    // list would prove little.
    QTest::qWait(50);
    EXPECT_TRUE(server.Requests().isEmpty()) << "nothing is asked before the window shows";

    // The spy must exist before the window shows, since showing it is what starts the load.
    QSignalSpy done(frame->wbTop, &TWebPane::DocumentComplete);
    window->show();
    ASSERT_TRUE(done.wait(5000));
    // The second argument tells whether the page was loaded; it is false when the pane falls back
    // to its built-in banner.
    EXPECT_TRUE(done.first().at(1).toBool());
    EXPECT_TRUE(frame->wbTop->toPlainText().contains(QStringLiteral("服务的横幅")));
    // The popular list may be asked for too (once per run); the banner once.
    const auto bannerRequests = [this] { return server.Requests().filter(QStringLiteral("/client/MiniApps/Top")); };
    ASSERT_EQ(bannerRequests().size(), 1);
    const QUrl asked = server.Url(bannerRequests().first());
    EXPECT_EQ(asked.path(), QStringLiteral("/client/MiniApps/Top"));
    const QUrlQuery query(asked);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("AppIDName")), QStringLiteral("005_WxExpress"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("ver1")), TMiniAppConfigList::Current()->Version);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("ver2")), QStringLiteral("1.08"));
    // The query carries the code percent-encoded where needed, so it is decoded fully before it is
    // compared.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("hd"), QUrl::FullyDecoded), THardCodeUtils::GetHardwareCode_Mini());
    EXPECT_FALSE(query.queryItemValue(QStringLiteral("rand")).isEmpty());

    // "UpdateNow" never loads a page; it asks the update code.
    Q_EMIT frame->wbTop->anchorClicked(QUrl("/client/MiniApps/UpdateNow"));
    // Waited for, since the request for an update need not have reached the shell by the time the
    // emit returns.
    QTRY_COMPARE_WITH_TIMEOUT(shell.UpdatesAsked, 1, 5000);
    // A foreign link and a redirect to another host open outside.
    Q_EMIT frame->wbTop->anchorClicked(QUrl("https://www.example.org/news"));
    Q_EMIT frame->wbTop->anchorClicked(QUrl("/client/MiniApps/jump"));
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 2, 5000);
    // The order is certain: the foreign link needs no request, while the redirect is known only
    // after the server has answered.
    EXPECT_EQ(opened.at(0), QUrl("https://www.example.org/news"));
    EXPECT_EQ(opened.at(1).host(), QStringLiteral("localhost"));
    EXPECT_EQ(server.Requests().filter(QStringLiteral("/MiniApps/jump")).size(), 1);
    EXPECT_EQ(server.Requests().count(QStringLiteral("/x")), 0) << "the other host was not asked";
    EXPECT_EQ(server.Requests().filter(QStringLiteral("UpdateNow")).size(), 0);
    EXPECT_TRUE(frame->wbTop->toPlainText().contains(QStringLiteral("服务的横幅"))) << "the pane keeps its page";
    EXPECT_EQ(shell.UpdatesAsked, 1);
}

TEST_F(WebPanes, WithoutTheServiceTheTopPaneKeepsTheBuiltInBanner)
{
    // The server takes this request and never answers, so only the pane's own timeout ends the
    // load.
    server.SetAnswer("/client/MiniApps/Top", TLocalHttpServer::Answer::Silent());
    // A captive portal or a blocking proxy answers for the service with a
    // page of another host.
    server.SetAnswer("/portal/MiniApps/Top", TLocalHttpServer::Answer::Redirect(
                                                 "http://localhost:" + QByteArray::number(server.Port()) + "/login"));
    struct Counting : TMiniAppInterface
    {
        int TodaySendingCount() override { return 17; }
    } counting;
    // The hook will point to a local object, so the former one is kept and put back after the
    // loop. The 17 it returns must turn up in the banner's count of today's parcels.
    TMiniAppInterface* const savedHook = TAppGlobals::MiniAppHook;
    TAppGlobals::MiniAppHook = &counting;
    struct Case
    {
        const char* name;
        QString root;
        bool asks;
    };
    const Case cases[] = {
        {"nobody listens", QStringLiteral("http://127.0.0.1:1/"), true},
        {"the service hangs", server.Url("/client/").toString(), true},
        {"the service is turned off", QStringLiteral("none"), false},
        {"the service's page is sent to another host", server.Url("/portal/").toString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setClientRoot(c.root);
        TFrameTopWeb* frame = nullptr;
        auto window = windowWithTopPane(frame);
        // 300 ms keeps the hanging row short, while the wait for DocumentComplete still allows 10
        // seconds.
        frame->wbTop->SetTimeout(300);
        QSignalSpy done(frame->wbTop, &TWebPane::DocumentComplete);
        window->show();
        if (c.asks) {
            ASSERT_TRUE(done.wait(10000));
            EXPECT_FALSE(done.first().at(1).toBool());
        } else {
            // With the service off there is no load to wait for; the timer's stopping is the sign
            // that the pane has had its turn.
            QTRY_VERIFY_WITH_TIMEOUT(!frame->Timer1->isActive(), 5000);
        }
        EXPECT_TRUE(frame->wbTop->IsShowingBuiltIn());
        const QString text = frame->wbTop->toPlainText();
        EXPECT_TRUE(text.contains(TMiniAppConfigList::Current()->GetSoftwareNameWithDot())) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("今天已寄件 17 单"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("使用帮助")));
        EXPECT_TRUE(opened.isEmpty());
    }
    TAppGlobals::MiniAppHook = savedHook;
    // Only the hanging row uses the /client/ root, so a single request also means that the pane
    // did not try again after the timeout.
    EXPECT_EQ(server.Requests().filter(QStringLiteral("/client/MiniApps/Top")).size(), 1);
    EXPECT_TRUE(server.Requests().filter(QStringLiteral("/login")).isEmpty()) << "the other host was not asked";
}

TEST_F(WebPanes, ActionStringsOfTheHomePage)
{
    TFormHome home;
    int ran = 0;
    struct Case
    {
        const char* params;
        bool result;
        const char* message; // nullptr: no box
    };
    // A missing or blank ActionName does nothing, silently. A known action without code and an
    // unknown one each get their own message, with the name as it was written. Ver=99.5 is above
    // the program's version and brings the request to upgrade in place of "not found"; 1.00, no
    // Ver and the unreadable abc all pass the version check. Blanks around keys and values and the
    // case of the key don't matter.
    const Case cases[] = {
        {"", false, nullptr},
        {"Ver=9", false, nullptr},
        {"ActionName= &Ver=9", false, nullptr},
        {"ActionName=Button_Sum", false, "未编写Action执行代码：Button_Sum"},
        {"actionname = button_notepad & ver = 1", false, "未编写Action执行代码：button_notepad"},
        {"ActionName=Button_Rocket&Ver=99.5", false, "Quorvel软件版本太低，请升级Quorvel软件！"},
        {"ActionName=Button_Rocket", false, "找不到Action：Button_Rocket"},
        {"ActionName=Button_Rocket&Ver=1.00", false, "找不到Action：Button_Rocket"},
        {"ActionName=Button_Rocket&Ver=abc", false, "找不到Action：Button_Rocket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        BoxWatch box;
        EXPECT_EQ(home.DoAction_ByActionParamsString(QString::fromUtf8(c.params)), c.result);
        if (c.message) {
            EXPECT_TRUE(box.Shown());
            EXPECT_EQ(TProcedure::LastText(), QString::fromUtf8(c.message));
            EXPECT_EQ(TProcedure::LastCaption(), QStringLiteral("错误"));
        } else {
            EXPECT_FALSE(box.Shown());
        }
    }
    auto* sum = home.findChild<TPageAction*>(QStringLiteral("Action_Button_Sum"));
    ASSERT_NE(sum, nullptr);
    // Once the action has code the same call runs it and returns true. The name is matched in any
    // case, button_sum against Action_Button_Sum, and Ver=1.08 is not too new.
    sum->OnExecute = [&ran] { ++ran; };
    BoxWatch box;
    EXPECT_TRUE(home.DoAction_ByActionParamsString(QStringLiteral("ActionName=button_sum&Ver=1.08")));
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(box.Shown());
}

TEST_F(WebPanes, TheHomeTabLoadsOnlyItsOwnAddress)
{
    server.SetAnswer(
        "/client/MiniApps/Home",
        TLocalHttpServer::Answer::Page("<p>首页</p>"
                                       "<a href=\"/client/MiniApps/Other\">另一页</a>"
                                       "<a href=\"/client/MiniApps/Home#ActionName=Button_Sum\">计算器</a>"));
    // This root has no slash at its end, unlike the other tests' roots; the address checked below
    // still comes out as /client/MiniApps/Home.
    setClientRoot(server.Url("/client").toString());
    TFormHome home;
    home.wbMain->SetExternalOpener([this](const QUrl& url) { opened << url; });
    int ran = 0;
    home.findChild<TPageAction*>(QStringLiteral("Action_Button_Sum"))->OnExecute = [&ran] { ++ran; };
    QSignalSpy done(home.wbMain, &TWebPane::DocumentComplete);
    home.show();
    ASSERT_TRUE(done.wait(5000));
    EXPECT_TRUE(done.first().at(1).toBool());
    EXPECT_TRUE(home.wbMain->toPlainText().contains(QStringLiteral("首页")));
    const QUrlQuery query(QUrl(home.FHomeUrl));
    EXPECT_TRUE(home.FHomeUrl.startsWith(server.Url("/client/MiniApps/Home?").toString()));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("AppIDName")), QStringLiteral("005_WxExpress"));
    // The home page is asked for without the hardware code and the random value that the banner's
    // address carries.
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("hd")));
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("rand")));

    Q_EMIT home.wbMain->anchorClicked(QUrl("/client/MiniApps/Other"));
    Q_EMIT home.wbMain->anchorClicked(QUrl("/client/MiniApps/Home#ActionName=Button_Sum"));
    // Only the first link arrives here. The second differs from the home address in its fragment
    // alone, so it is taken as an action string and runs Button_Sum.
    EXPECT_EQ(opened, QList<QUrl>{server.Url("/client/MiniApps/Other")})
        << "another page of the service opens in the default browser";
    EXPECT_EQ(ran, 1);
    // The one request is the first load; neither of the two links fetched anything into the pane.
    EXPECT_EQ(server.Requests().size(), 1);
}

TEST_F(WebPanes, TheAboutTabsLinks)
{
    QList<QUrl> site;
    // The opener is static and the lambda refers to a local list, so it is reset below, before the
    // list goes out of scope.
    TWebSite::SetOpener([&site](const QUrl& url) { site << url; });
    TFormAbout about;
    const TCopyright& maker = TCopyright::Global();
    EXPECT_EQ(about.lblQQ->text(), maker.CompanyQQ);
    {
        BoxWatch box;
        QTest::mouseClick(about.lblQQ, Qt::LeftButton);
        EXPECT_TRUE(box.Shown());
        EXPECT_EQ(TProcedure::LastText(), QStringLiteral("QQ号已经复制到剪贴板！"));
        EXPECT_TRUE(TProcedure::LastCaption().isEmpty());
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), maker.CompanyQQ);
    QTest::mouseClick(about.lblWebSite, Qt::LeftButton);
    TWebSite::SetOpener({});
    EXPECT_EQ(site, QList<QUrl>{QUrl(maker.CompanyWebsite)});

    // The events are sent straight to the label, so the result does not hang on where the real
    // pointer is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(about.lblWebSite, &enter);
    EXPECT_TRUE(about.lblWebSite->font().underline());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(about.lblWebSite, &leave);
    EXPECT_FALSE(about.lblWebSite->font().underline());
}

TEST(WebBrowserVersion, APathIsRefusedWithAMessageAndNothingIsWrittenHere)
{
    struct Case
    {
        const char* name;
        bool box;
    };
    // The result is false in each row off Windows, so only the box tells a refused path from a
    // plain name. Both slash and backslash make a path, on this platform too.
    const Case cases[] = {{"wxexpress", false}, {"/opt/wxexpress/wxexpress", true}, {"C:\\Tools\\Mini.exe", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxWatch box;
        EXPECT_FALSE(TxWebBrowserVersion::SetWebBrowserVersion_11(QString::fromUtf8(c.name)))
            << "no registry off Windows";
        EXPECT_EQ(box.Shown(), c.box);
        if (c.box) {
            EXPECT_EQ(TProcedure::LastText(), QStringLiteral("参数错误，只传入exe文件名，不要传入路径！"));
            EXPECT_EQ(TProcedure::LastCaption(), QStringLiteral("SetWebBrowserVersion"));
        }
    }
}

TEST_F(WebPanes, TheBannersHelpLinkOpensTheBuiltInHelp)
{
    setClientRoot(QStringLiteral("none"));
    TFrameTopWeb* frame = nullptr;
    auto window = windowWithTopPane(frame);
    // The help link has a scheme of its own and needs no service. The dialog is looked up right
    // after the emit, so it must open within the signal and must not block in a modal loop of its
    // own.
    Q_EMIT frame->wbTop->anchorClicked(QUrl("wxexpress:help"));
    auto* dialog = window->findChild<QDialog*>(QStringLiteral("DlgBuiltInHelp"));
    ASSERT_NE(dialog, nullptr);
    auto* pane = dialog->findChild<TWebPane*>();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->toPlainText().contains(QStringLiteral("粘贴到微信")));
    // The scheme must be caught by the frame; handed to the opener it would end up with the
    // desktop.
    EXPECT_TRUE(opened.isEmpty());
    dialog->close();
}

TEST(WebWindows, HomeAndAboutAreModuleWindowsOfTheirTabs)
{
    // Registration has to come first, because Create() finds the window by the class that the tab
    // module names.
    TWebWindows::Register();
    TTabModuleList modules;
    modules.Init_TabModules({QStringLiteral("Home"), QStringLiteral("About")});
    ASSERT_EQ(modules.Count(), 2);
    // Created without a parent, so the returned pointer is the owner and destroys the window when
    // the test ends.
    auto home = TFormRegistry::Create(modules.Item(0)->ChildFormClass, nullptr);
    auto about = TFormRegistry::Create(modules.Item(1)->ChildFormClass, nullptr);
    EXPECT_NE(qobject_cast<TFormHome*>(home.get()), nullptr);
    EXPECT_NE(qobject_cast<TFormAbout*>(about.get()), nullptr);
    // The actions exist as soon as the window is built, before any page is loaded, so an action
    // string can find its target by name from the start.
    EXPECT_EQ(home->findChildren<TPageAction*>().size(), 8);
}
