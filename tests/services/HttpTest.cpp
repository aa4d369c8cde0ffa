#include "core/Copyright.h"
#include "services/WebSite.h"
#include "services/xIdHttp.h"
#include "support/LocalHttpServer.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class HttpGet : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.IsListening()); }
    QString url(const char* path) const { return server.Url(QString::fromLatin1(path)).toString(); }

    TLocalHttpServer server;
};

} // namespace

TEST_F(HttpGet, StatusDecidesTheResultAndTheText)
{
    struct Case
    {
        const char* path;
        TLocalHttpServer::Answer answer;
        bool ok;
        // Expected text: the body, the caller's text kept, or an error message.
        enum { Body, Kept, Error } text;
    };
    const QByteArray body = QStringLiteral("[005_WxExpress_微信扫码寄件]").toUtf8();
    const Case cases[] = {
        {"/ok", TLocalHttpServer::Answer::Text(body), true, Case::Body},
        {"/created", TLocalHttpServer::Answer::Page(body, 201), false, Case::Kept},
        {"/missing", TLocalHttpServer::Answer::Page("not here", 404), false, Case::Error},
        {"/broken", TLocalHttpServer::Answer::Page("oops", 500), false, Case::Error},
    };
    for (const Case& c : cases)
        server.SetAnswer(QString::fromLatin1(c.path), c.answer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QString text = QStringLiteral("before");
        EXPECT_EQ(TxIdHttp::HttpGet_GetResponseText(url(c.path), text, 5000), c.ok);
        switch (c.text) {
        case Case::Body:
            EXPECT_EQ(text, QString::fromUtf8(body));
            break;
        case Case::Kept:
            EXPECT_EQ(text, QStringLiteral("before"));
            break;
        case Case::Error:
            EXPECT_NE(text, QStringLiteral("before"));
            EXPECT_FALSE(text.isEmpty());
            EXPECT_FALSE(text.contains(QStringLiteral("not here")) || text.contains(QStringLiteral("oops")))
                << "an error status gives the client's message, not the body";
            break;
        }
    }
}

TEST_F(HttpGet, SendsTheServiceHeaders)
{
    server.SetAnswer("/h", TLocalHttpServer::Answer::Text("x"));
    QString text;
    ASSERT_TRUE(TxIdHttp::HttpGet_GetResponseText(url("/h"), text, 5000));
    ASSERT_EQ(server.RequestHeads().size(), 1);
    const QByteArray head = server.RequestHeads().first().toLower();
    for (const QByteArray& line : {QByteArray("accept: ") + TxIdHttp::Accept, QByteArray("accept-language: zh-cn"),
                                   QByteArray("content-type: application/x-www-form-urlencoded"),
                                   QByteArray("user-agent: ") + TxIdHttp::UserAgent}) {
        EXPECT_TRUE(head.contains(line.toLower())) << line.constData();
    }
}

TEST_F(HttpGet, AServerThatNeverAnswersEndsAtTheTimeOutWhileTheLoopRuns)
{
    server.SetAnswer("/hang", TLocalHttpServer::Answer::Silent());
    // A timer of the caller's event loop: it must keep firing during the wait.
    int ticks = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&ticks] { ++ticks; });
    beat.start(10);
    QString text = QStringLiteral("before");
    EXPECT_FALSE(TxIdHttp::HttpGet_GetResponseText(url("/hang"), text, 300));
    EXPECT_TRUE(text.contains(QStringLiteral("超时"))) << text.toStdString();
    EXPECT_GT(ticks, 0) << "the window's event loop ran while the GET waited";
    EXPECT_EQ(server.Requests(), QStringList{QStringLiteral("/hang")});
}

TEST_F(HttpGet, NoServiceAtTheAddressIsAnErrorMessage)
{
    // A port that was free a moment ago: nobody listens there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    QString text;
    EXPECT_FALSE(TxIdHttp::HttpGet_GetResponseText(QStringLiteral("http://127.0.0.1:%1/x").arg(port), text, 5000));
    EXPECT_FALSE(text.isEmpty());
}

TEST_F(HttpGet, TheAsyncFormAnswersLaterAndNeverAfterItsContextWent)
{
    server.SetAnswer("/a", TLocalHttpServer::Answer::Text("eins"));
    QList<TxIdHttp::TResult> results;
    QObject context;
    TxIdHttp::HttpGet_Async(url("/a"), 5000, &context, [&](const TxIdHttp::TResult& r) { results << r; });
    EXPECT_TRUE(results.isEmpty()) << "the call returns before the answer";
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 5000);
    EXPECT_TRUE(results.first().ok);
    EXPECT_EQ(results.first().text, QStringLiteral("eins"));

    bool called = false;
    {
        QObject gone;
        TxIdHttp::HttpGet_Async(url("/a"), 5000, &gone, [&](const TxIdHttp::TResult&) { called = true; });
    }
    QTRY_COMPARE_WITH_TIMEOUT(server.Requests().size(), 2, 5000);
    QTest::qWait(50);
    EXPECT_FALSE(called);
}

TEST(WebSite, PagesOfTheSiteOpenInTheDefaultBrowser)
{
    QList<QUrl> opened;
    TWebSite::SetOpener([&opened](const QUrl& url) { opened << url; });
    const QString site = TCopyright::Global().CompanyWebsiteWithSlash();
    TWebSite::OpenWebSite_MiniApps(QStringLiteral("007_Note"));
    TWebSite::OpenWebSite_ShortUrl(QStringLiteral("/Home/Contact"));
    TWebSite::SetOpener({});
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(0).toString(), site + QStringLiteral("Home/MiniApps?AppIDName=007_Note"));
    EXPECT_EQ(opened.at(1).toString(), site + QStringLiteral("Home/Contact"));
}
