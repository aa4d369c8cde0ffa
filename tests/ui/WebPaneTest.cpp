#include "support/LocalHttpServer.h"
#include "ui/WebPane.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class WebPaneRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.IsListening());
        pane.SetHomeBase(server.Url("/client/"));
        pane.SetExternalOpener([this](const QUrl& url) { opened << url; });
    }

    bool navigateAndWait(const QUrl& url)
    {
        QSignalSpy done(&pane, &TWebPane::DocumentComplete);
        pane.Navigate(url);
        return done.wait(5000);
    }

    TLocalHttpServer server;
    TWebPane pane;
    QList<QUrl> opened;
};

} // namespace

TEST_F(WebPaneRules, InsideTheBaseStaysElsewhereOpensOutside)
{
    struct Case
    {
        const char* url;
        bool inside;
    };
    const QString base = server.Url("/client/").toString();
    const Case cases[] = {
        {"/client/MiniApps/App005WxExpress_Bottom?version=1.08", true},
        {"/client", true},
        {"/CLIENT/x", true},
        {"/clientx/y", false},
        {"/other/page", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(pane.IsInsideHome(server.Url(QString::fromLatin1(c.url))), c.inside);
    }
    EXPECT_FALSE(pane.IsInsideHome(QUrl("https://www.example.org/client/x")));
    EXPECT_FALSE(pane.IsInsideHome(QUrl(base).adjusted(QUrl::RemovePort).resolved(QUrl("/client/x"))));
}

TEST_F(WebPaneRules, LinksAndNewWindowsAndRedirects)
{
    const QByteArray page = "<html><body><p>帮助</p>"
                            "<a href=\"next\">inside</a> "
                            "<a href=\"https://www.example.org/far\">outside</a> "
                            "<a href=\"popup\" target=\"_blank\">new window</a></body></html>";
    server.SetAnswer("/client/help", TLocalHttpServer::Answer::Page(page));
    server.SetAnswer("/client/next", TLocalHttpServer::Answer::Page("<p>第二页</p>"));
    server.SetAnswer("/client/jump", TLocalHttpServer::Answer::Redirect(server.Url("/elsewhere").toEncoded()));
    ASSERT_TRUE(navigateAndWait(server.Url("/client/help")));
    EXPECT_TRUE(pane.toPlainText().contains(QStringLiteral("帮助")));

    QSignalSpy done(&pane, &TWebPane::DocumentComplete);
    Q_EMIT pane.anchorClicked(QUrl("next"));
    ASSERT_TRUE(done.wait(5000));
    EXPECT_TRUE(pane.toPlainText().contains(QStringLiteral("第二页")));
    EXPECT_TRUE(opened.isEmpty());

    ASSERT_TRUE(navigateAndWait(server.Url("/client/help")));
    Q_EMIT pane.anchorClicked(QUrl("https://www.example.org/far"));
    Q_EMIT pane.anchorClicked(QUrl("popup"));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("https://www.example.org/far"), server.Url("/client/popup")}))
        << "another host and a new-window link open in the default browser";

    opened.clear();
    pane.Navigate(server.Url("/client/jump"));
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 5000);
    EXPECT_EQ(opened.first(), server.Url("/elsewhere")) << "a redirect out of the base leaves the pane";
}

TEST_F(WebPaneRules, UnreachablePageLeavesThePaneEmptySilently)
{
    ASSERT_TRUE(navigateAndWait(server.Url("/client/missing")));
    EXPECT_TRUE(pane.toPlainText().isEmpty());
    pane.SetHomeBase(QUrl("http://127.0.0.1:1/client/"));
    QSignalSpy done(&pane, &TWebPane::DocumentComplete);
    pane.Navigate(QUrl("http://127.0.0.1:1/client/x"));
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(done.first().at(1).toBool());
    EXPECT_TRUE(pane.toPlainText().isEmpty());
    EXPECT_TRUE(opened.isEmpty()) << "nothing opens outside for a service that does not answer";
}
