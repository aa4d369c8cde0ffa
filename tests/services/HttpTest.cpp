/*
 * Drives the asynchronous GET client, the media type guard and the opener of site pages, with a
 * local server standing in for the service. A test registers an answer for a path, starts a GET
 * and runs the Qt event loop until the callback has stored a result; the expectations then compare
 * that result with the row of a table. Two flags and a text make up a result, and the server's own
 * records show what was sent and how the connection ended. The tests of the guard and of the site
 * pages need no server, but the page opener is shared static state and has to be put back.
 */
#include "core/Copyright.h"
#include "net/HttpAnswerGuard.h"
#include "services/WebSite.h"
#include "services/xIdHttp.h"
#include "support/LocalHttpServer.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

class HttpGet : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test waits for answers from
    // a server that never opened its port.
    void SetUp() override { ASSERT_TRUE(server.IsListening()); }
    QString url(const char* path) const { return server.Url(QString::fromLatin1(path)).toString(); }

    // One GET to its end.
    static TxIdHttp::TResult get(const QString& address, int timeoutMs = 5000, qint64 maxBytes = 64 * 1024)
    {
        // The optional tells "no answer yet" from an answer whose fields all have their default
        // values.
        std::optional<TxIdHttp::TResult> result;
        TxIdHttp::HttpGet_Async(address, timeoutMs, maxBytes, nullptr,
                                [&result](const TxIdHttp::TResult& r) { result = r; });
        // Checked before the event loop has run: a callback called from inside HttpGet_Async would
        // already have filled the result here.
        EXPECT_FALSE(result.has_value()) << "the call returns before the answer";
        // Waits ten seconds longer than the client's own timeout (5000 gives 15000 ms), so a late
        // answer shows up as the client's refusal and not as a failed wait.
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, timeoutMs + 10000));
        // After a failed wait the caller gets a default result instead of reading an empty
        // optional, which would be undefined behaviour.
        return result.value_or(TxIdHttp::TResult{});
    }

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
        // Expected text: the body, nothing, or an error message.
        enum { Body, None, Error } text;
    };
    // The Chinese characters make the comparison depend on UTF-8 decoding: each takes three bytes
    // and would turn into three characters if read as Latin-1.
    const QByteArray body = QStringLiteral("[005_WxExpress_微信扫码寄件]").toUtf8();
    const Case cases[] = {
        {"/ok", TLocalHttpServer::Answer::Text(body), true, Case::Body},
        {"/created", TLocalHttpServer::Answer::Page(body, 201), false, Case::None},
        {"/missing", TLocalHttpServer::Answer::Page("not here", 404), false, Case::Error},
        {"/broken", TLocalHttpServer::Answer::Page("oops", 500), false, Case::Error},
    };
    for (const Case& c : cases)
        server.SetAnswer(QString::fromLatin1(c.path), c.answer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const TxIdHttp::TResult result = get(url(c.path));
        EXPECT_EQ(result.ok, c.ok);
        // ok and failed are not opposites. The 201 row expects both to be false and the text to be
        // empty, so a caller has to look at both flags.
        EXPECT_EQ(result.failed, c.text == Case::Error);
        const QString& text = result.text;
        switch (c.text) {
        case Case::Body:
            EXPECT_EQ(text, QString::fromUtf8(body));
            break;
        case Case::None:
            EXPECT_TRUE(text.isEmpty());
            break;
        case Case::Error:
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
    ASSERT_TRUE(get(url("/h")).ok);
    // With exactly one head recorded, first() is the head of this GET.
    ASSERT_EQ(server.RequestHeads().size(), 1);
    const QByteArray head = server.RequestHeads().first().toLower();
    for (const QByteArray& line : {QByteArray("accept: ") + TxIdHttp::Accept, QByteArray("accept-language: zh-cn"),
                                   QByteArray("content-type: application/x-www-form-urlencoded"),
                                   QByteArray("user-agent: ") + TxIdHttp::UserAgent}) {
        // Header names ignore case, so both sides are lowered; the values are thereby compared
        // without regard to case too.
        EXPECT_TRUE(head.contains(line.toLower())) << line.constData();
    }
}

// One row of the test below. The reason and cutShort are looked at only when ok is false.
struct LimitCase
{
    const char* path;
    TLocalHttpServer::Answer answer;
    bool ok;
    // A word of the reason given for a refusal.
    QString reason;
    // The body was too large for the server to have sent it all before the
    // client gave up.
    bool cutShort;
};

TEST_F(HttpGet, AnAnswerThatIsLateTooLargeOrNotTextIsRefusedAndNotReadToItsEnd)
{
    const qint64 limit = 4096;
    // 20 MiB against a limit of 4096 bytes leaves plenty unsent even when the sockets still buffer
    // some data after the client has stopped.
    const QByteArray huge(20 * 1024 * 1024, 'x');
    // The Chinese words for "timed out", "exceeds" and "type". They tell the three refusals apart,
    // as ok and failed are the same for all of them.
    const QString late = QStringLiteral("超时");
    const QString large = QStringLiteral("超过");
    const QString kind = QStringLiteral("类型");
    // The limit is inclusive: 4096 bytes pass, 4097 do not. The body of /drip has 2000 bytes, so
    // only the time can refuse it. The body of /binary breaks both the size limit and the type
    // rule, and the expected reason is the type, so the type is judged first. An empty type is
    // refused as well.
    const LimitCase cases[] = {
        {"/hang", TLocalHttpServer::Answer::Silent(), false, late, false},
        {"/drip", TLocalHttpServer::Answer::Trickle(QByteArray(2000, 't'), 10, 50), false, late, true},
        {"/huge", TLocalHttpServer::Answer::Text(huge), false, large, true},
        {"/huge-unannounced", TLocalHttpServer::Answer::Text(huge).WithoutLength(), false, large, true},
        {"/binary",
         TLocalHttpServer::Answer::Page(QByteArray(20 * 1024 * 1024, 'b')).WithType("application/octet-stream"), false,
         kind, true},
        {"/untyped", TLocalHttpServer::Answer::Page("[1_Sum_计算器]").WithType(""), false, kind, false},
        {"/at-the-limit", TLocalHttpServer::Answer::Text(QByteArray(limit, 'a')), true, {}, false},
        {"/one-above", TLocalHttpServer::Answer::Text(QByteArray(limit + 1, 'a')), false, large, false},
        {"/html", TLocalHttpServer::Answer::Page("<p>x</p>"), true, {}, false},
    };
    for (const LimitCase& c : cases)
        server.SetAnswer(QString::fromLatin1(c.path), c.answer);
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.path);
        // A timer of the caller's event loop fires while the GET is under
        // way, not after it. The timer goes with this case's scope when the
        // GET ends before it fires.
        bool pending = true;
        bool firedWhilePending = false;
        QObject caseScope;
        QTimer::singleShot(50, &caseScope, [&] { firedWhilePending = pending; });
        const TxIdHttp::TResult result = get(url(c.path), 1000, limit);
        pending = false;
        EXPECT_EQ(result.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(result.text.toUtf8(), c.answer.body);
            continue;
        }
        EXPECT_TRUE(result.failed);
        EXPECT_TRUE(result.text.contains(c.reason)) << result.text.toStdString();
        // Only a late case is sure to last longer than the 50 ms of the timer, since it runs into
        // the timeout of 1000 ms. Other rows may end sooner, so nothing is expected of them.
        if (c.reason == late) {
            EXPECT_TRUE(firedWhilePending);
        }
        // Looks the record up afresh on each call, because it changes while the server is still
        // sending. A default Delivery stands for a path without a record yet.
        const auto delivery = [&] {
            const auto all = server.Deliveries();
            const auto it = std::find_if(all.cbegin(), all.cend(), [&](const auto& d) { return d.target == c.path; });
            return it == all.cend() ? TLocalHttpServer::Delivery{} : *it;
        };
        // The client can have its result before the server notices the closed connection, so the
        // record is read only once it is marked as ended.
        ASSERT_TRUE(QTest::qWaitFor([&] { return delivery().ended; }, 10000));
        if (c.cutShort) {
            EXPECT_TRUE(delivery().closedByClient);
            EXPECT_LT(delivery().bodyBytesSent, delivery().bodyBytes) << "the client stopped reading";
        }
    }
}

TEST(HttpAnswerGuard, TakesTheMediaTypesItIsToldWhateverTheirParameters)
{
    struct Case
    {
        const char* contentType;
        QStringList types;
        bool taken;
    };
    const QStringList json{QStringLiteral("application/json")};
    // The whole type is compared without regard to case and without its parameters:
    // "application/jsonp" does not pass for "application/json", nor "text/" for a text type. An
    // empty list of types, as in the last row, takes anything.
    const Case cases[] = {
        {"text/plain; charset=utf-8", THttpAnswerGuard::TextTypes, true},
        {"TEXT/HTML", THttpAnswerGuard::TextTypes, true},
        {"text/", THttpAnswerGuard::TextTypes, false},
        {"", THttpAnswerGuard::TextTypes, false},
        {"application/octet-stream", THttpAnswerGuard::TextTypes, false},
        {"application/json", THttpAnswerGuard::TextTypes, false},
        {"application/json; charset=utf-8", json, true},
        {"application/jsonp", json, false},
        {"image/png", THttpAnswerGuard::ImageTypes, true},
        {"text/html", THttpAnswerGuard::ImageTypes, false},
        {"application/octet-stream", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        EXPECT_EQ(THttpAnswerGuard::TypeAccepted(QString::fromLatin1(c.contentType), c.types), c.taken);
    }
}

TEST_F(HttpGet, NoServiceAtTheAddressIsAnErrorMessage)
{
    // A port that was free a moment ago: nobody listens there.
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The number has to be read before close(), as a
    // closed QTcpServer reports port 0.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const TxIdHttp::TResult result = get(QStringLiteral("http://127.0.0.1:%1/x").arg(port));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.failed);
    EXPECT_FALSE(result.text.isEmpty());
}

TEST_F(HttpGet, TheAsyncFormAnswersLaterAndNeverAfterItsContextWent)
{
    server.SetAnswer("/a", TLocalHttpServer::Answer::Text("eins"));
    QList<TxIdHttp::TResult> results;
    QObject context;
    TxIdHttp::HttpGet_Async(url("/a"), 5000, 1024, &context, [&](const TxIdHttp::TResult& r) { results << r; });
    EXPECT_TRUE(results.isEmpty()) << "the call returns before the answer";
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 5000);
    EXPECT_TRUE(results.first().ok);
    EXPECT_EQ(results.first().text, QStringLiteral("eins"));

    bool called = false;
    {
        // Destroyed at the end of this block, before the event loop has run again, so the answer
        // arrives when its context no longer exists.
        QObject gone;
        TxIdHttp::HttpGet_Async(url("/a"), 5000, 1024, &gone, [&](const TxIdHttp::TResult&) { called = true; });
    }
    // The second request must have reached the server first (the count includes the earlier GET),
    // or a missing callback would prove nothing. The 50 ms after it give the answer time to travel
    // back.
    QTRY_COMPARE_WITH_TIMEOUT(server.Requests().size(), 2, 5000);
    QTest::qWait(50);
    EXPECT_FALSE(called);
}

TEST(WebSite, PagesOfTheSiteOpenInTheDefaultBrowser)
{
    QList<QUrl> opened;
    // Replaces the real opener, so no browser starts; the addresses are collected in a local list
    // that the lambda refers to.
    TWebSite::SetOpener([&opened](const QUrl& url) { opened << url; });
    const QString site = TCopyright::Global().CompanyWebsiteWithSlash();
    TWebSite::OpenWebSite_MiniApps(QStringLiteral("007_Note"));
    TWebSite::OpenWebSite_ShortUrl(QStringLiteral("/Home/Contact"));
    // A name from the service's list stays one value of the query.
    TWebSite::OpenWebSite_MiniApps(QStringLiteral("007_Note#y&z=1"));
    // Reset before the first ASSERT, which may leave the test early and would otherwise keep a
    // static opener with a reference to a dead list.
    TWebSite::SetOpener({});
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.at(0).toString(), site + QStringLiteral("Home/MiniApps?AppIDName=007_Note"));
    EXPECT_EQ(opened.at(1).toString(), site + QStringLiteral("Home/Contact"));
    // A bare "#" would begin a fragment and a bare "&" a second item; one item that decodes to the
    // full name shows that both were encoded.
    EXPECT_FALSE(opened.at(2).hasFragment());
    const QUrlQuery query(opened.at(2));
    EXPECT_EQ(query.queryItems().size(), 1);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("AppIDName"), QUrl::FullyDecoded), QStringLiteral("007_Note#y&z=1"));
}
