/*
 * Runs a text pane against a local HTTP server and checks where each navigation ends: in the pane,
 * handed to an outside opener, or with the pane's own fallback page. The fixture makes the
 * server's /client/ folder the pane's home and records outside openings in a list. Tests set the
 * server's answers first, then navigate or emit a click, and spin the event loop until a signal or
 * a polled condition shows the result. The signal's second argument tells whether the page was
 * had. Images arrive separately after the page, and the last test checks the rules of their cache
 * directly, without a server.
 */
#include "support/LocalHttpServer.h"
#include "ui/WebImageCache.h"
#include "ui/WebPane.h"

#include <QBuffer>
#include <QImage>
#include <QMap>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Googletest builds a new fixture for each test, so answers, home base and recorded openings don't
// carry over from one test to the next.
class WebPaneRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, so no test runs against
        // addresses of a server that isn't listening.
        ASSERT_TRUE(server.IsListening());
        pane.SetHomeBase(server.Url("/client/"));
        // Recording the address keeps a test from starting a real browser or mail program, and the
        // list keeps the order of the openings.
        pane.SetExternalOpener([this](const QUrl& url) { opened << url; });
    }

    // Returns true when the load completes within five seconds, even if the page was not had; a
    // missing page also gives true. QSignalSpy::wait counts only signals that arrive while it
    // waits, so a completion emitted inside Navigate itself would end in false.
    bool navigateAndWait(const QUrl& url)
    {
        QSignalSpy done(&pane, &TWebPane::DocumentComplete);
        pane.Navigate(url);
        return done.wait(5000);
    }

    // Declared before the pane so that it is destroyed after it: the pane never outlives the
    // server it talks to.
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
    // The home path is matched by whole segments and without regard to case. "/client" counts as
    // inside although it lacks the base's final slash, while "/clientx/y" is outside although it
    // begins with the same characters.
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
    // Same host and a path under /client/, but without the server's port: the port is part of what
    // makes an address inside.
    EXPECT_FALSE(pane.IsInsideHome(QUrl(base).adjusted(QUrl::RemovePort).resolved(QUrl("/client/x"))));
}

TEST_F(WebPaneRules, LinksAndNewWindowsAndRedirects)
{
    const QByteArray page = "<html><body><p>帮助</p>"
                            "<a href=\"next\">inside</a> "
                            "<a href=\"https://www.example.org/far\">outside</a> "
                            "<a href=\"popup\" target=\"_blank\">new window</a> "
                            "<a href=\"named\" target=\"helpwindow\">named window</a> "
                            "<a href=\"same\" target=\"_self\">this window</a> "
                            "<a href=\"mailto:kefu@example.org\">mail</a></body></html>";
    server.SetAnswer("/client/help", TLocalHttpServer::Answer::Page(page));
    server.SetAnswer("/client/next", TLocalHttpServer::Answer::Page("<p>第二页</p>"));
    server.SetAnswer("/client/same", TLocalHttpServer::Answer::Page("<p>同一个窗口</p>"));
    server.SetAnswer("/client/jump", TLocalHttpServer::Answer::Redirect(server.Url("/elsewhere").toEncoded()));
    // The clicks below are emitted by hand and carry only the href. Whether a link names another
    // window can be told only from the page on show, so this page has to be loaded before its
    // links are clicked.
    ASSERT_TRUE(navigateAndWait(server.Url("/client/help")));
    EXPECT_TRUE(pane.toPlainText().contains(QStringLiteral("帮助")));

    // A new spy, made after the first load, so that it sees only the completion the click causes.
    QSignalSpy done(&pane, &TWebPane::DocumentComplete);
    Q_EMIT pane.anchorClicked(QUrl("next"));
    ASSERT_TRUE(done.wait(5000));
    EXPECT_TRUE(pane.toPlainText().contains(QStringLiteral("第二页")));
    EXPECT_TRUE(opened.isEmpty());

    // The click on "next" replaced the page, so the help page is loaded again before its other
    // links are used.
    ASSERT_TRUE(navigateAndWait(server.Url("/client/help")));
    Q_EMIT pane.anchorClicked(QUrl("https://www.example.org/far"));
    Q_EMIT pane.anchorClicked(QUrl("popup"));
    Q_EMIT pane.anchorClicked(QUrl("named"));
    Q_EMIT pane.anchorClicked(QUrl("mailto:kefu@example.org"));
    // Compared without running the event loop, so each click must reach the opener at once. The
    // relative "popup" lies inside the base and still goes out because of its target, and it is
    // passed on as a full address.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("https://www.example.org/far"), server.Url("/client/popup"),
                                   server.Url("/client/named"), QUrl("mailto:kefu@example.org")}))
        << "another host and a link naming any other window open in the default browser, a mail address in the "
           "mail program";
    opened.clear();
    QSignalSpy same(&pane, &TWebPane::DocumentComplete);
    Q_EMIT pane.anchorClicked(QUrl("same"));
    ASSERT_TRUE(same.wait(5000));
    EXPECT_TRUE(pane.toPlainText().contains(QStringLiteral("同一个窗口")));
    EXPECT_TRUE(opened.isEmpty()) << "a link naming this window stays";

    // A redirect out of the base leaves the pane only for a click.
    ASSERT_TRUE(navigateAndWait(server.Url("/client/help")));
    QSignalSpy automatic(&pane, &TWebPane::DocumentComplete);
    pane.Navigate(server.Url("/client/jump"));
    ASSERT_TRUE(automatic.wait(5000));
    // The load still has to complete, with false as its second argument, so that a caller waiting
    // for the signal isn't left hanging.
    EXPECT_FALSE(automatic.first().at(1).toBool()) << "an automatic load sent elsewhere is not had";
    EXPECT_TRUE(opened.isEmpty()) << "nothing opens without a click";
    pane.Navigate(QUrl("https://www.example.org/far"));
    EXPECT_TRUE(opened.isEmpty());
    // The same address as the automatic load above; only the click differs. The redirect is known
    // once the server has answered, so the opening is polled for instead of being checked at once.
    Q_EMIT pane.anchorClicked(QUrl("jump"));
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 5000);
    EXPECT_EQ(opened.first(), server.Url("/elsewhere")) << "a clicked redirect out of the base leaves the pane";
}

TEST_F(WebPaneRules, UnreachablePageLeavesThePaneEmptySilently)
{
    ASSERT_TRUE(navigateAndWait(server.Url("/client/missing")));
    EXPECT_TRUE(pane.toPlainText().isEmpty());
    // The base moves along with the address. Otherwise the page would lie outside the home, and
    // the test would check that rule instead of a failed connection.
    pane.SetHomeBase(QUrl("http://127.0.0.1:1/client/"));
    QSignalSpy done(&pane, &TWebPane::DocumentComplete);
    pane.Navigate(QUrl("http://127.0.0.1:1/client/x"));
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(done.first().at(1).toBool());
    EXPECT_TRUE(pane.toPlainText().isEmpty());
    EXPECT_TRUE(opened.isEmpty()) << "nothing opens outside for a service that does not answer";
}

namespace {

// A picture as a PNG file; one bit a pixel makes a large picture a small file.
QByteArray pngOf(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    // For a one-bit image the fill value is a colour index, 0 or 1, not a colour; for RGB32 it is
    // the pixel value itself.
    image.fill(format == QImage::Format_Mono ? 0 : QColor(Qt::red).rgb());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST_F(WebPaneRules, TheBuiltInPageShowsAtOnceAndWheneverTheServiceFails)
{
    pane.SetBuiltInPage([] { return QStringLiteral("<p>内置页面</p>"); });
    const QByteArray page = "<p>" + QByteArray(4096, 'p') + "</p>";
    const QByteArray huge = "<p>" + QByteArray(20 * 1024 * 1024, 'h') + "</p>";
    server.SetAnswer("/client/hang", TLocalHttpServer::Answer::Silent());
    server.SetAnswer("/client/drip", TLocalHttpServer::Answer::Trickle(page, 10, 50));
    server.SetAnswer("/client/huge", TLocalHttpServer::Answer::Page(huge));
    server.SetAnswer("/client/huge-unannounced", TLocalHttpServer::Answer::Page(huge).WithoutLength());
    server.SetAnswer(
        "/client/binary",
        TLocalHttpServer::Answer::Page(QByteArray(20 * 1024 * 1024, 'b')).WithType("application/octet-stream"));
    server.SetAnswer("/client/small-binary",
                     TLocalHttpServer::Answer::Page("<p>二进制</p>").WithType("application/octet-stream"));
    server.SetAnswer("/client/empty", TLocalHttpServer::Answer::Page(""));
    server.SetAnswer("/client/top", TLocalHttpServer::Answer::Page("<p>服务的页面</p>"));
    struct Case
    {
        const char* name;
        QUrl url;
        // The answer takes its time: the pane waits for a while.
        bool holds;
        // The body was too large for the server to have sent it all before
        // the pane gave up.
        bool cutShort;
    };
    const Case cases[] = {
        {"no service at the address", QUrl("http://127.0.0.1:1/client/top"), false, false},
        {"a service that never answers", server.Url("/client/hang"), true, false},
        {"a missing page", server.Url("/client/missing"), false, false},
        {"a page trickling past the time-out", server.Url("/client/drip"), true, true},
        {"a page of 20 MB", server.Url("/client/huge"), false, true},
        {"a page of 20 MB without its length", server.Url("/client/huge-unannounced"), false, true},
        {"a binary answer", server.Url("/client/small-binary"), false, false},
        {"a large binary answer", server.Url("/client/binary"), false, true},
        {"an empty page", server.Url("/client/empty"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWebPane fresh;
        // Resolving against the case's own address keeps its host and port, so every case,
        // including the one on port 1, is inside its pane's home.
        fresh.SetHomeBase(c.url.resolved(QUrl("/client/")));
        fresh.SetBuiltInPage([] { return QStringLiteral("<p>内置页面</p>"); });
        // Cases marked as holding last until this time-out, so it must stay well below the ten
        // seconds the spy waits.
        fresh.SetTimeout(1000);
        QSignalSpy done(&fresh, &TWebPane::DocumentComplete);
        // The number of deliveries so far is the index of the next one: with three recorded, this
        // case's delivery is at(3). This relies on the case's page being the first thing delivered
        // after this point.
        const qsizetype asked = server.Deliveries().size();
        fresh.Navigate(c.url);
        // Checked before the event loop runs again, so the built-in page must be put up inside
        // Navigate.
        EXPECT_TRUE(fresh.IsShowingBuiltIn()) << "shown before any answer";
        EXPECT_TRUE(fresh.toPlainText().contains(QStringLiteral("内置页面")));
        // The window's timers keep firing while the pane waits. The timer
        // goes with this case's scope when the answer comes before it fires.
        bool firedWhilePending = false;
        QObject caseScope;
        QTimer::singleShot(50, &caseScope, [&] { firedWhilePending = done.isEmpty(); });
        ASSERT_TRUE(done.wait(10000));
        EXPECT_FALSE(done.first().at(1).toBool());
        EXPECT_TRUE(fresh.IsShowingBuiltIn());
        EXPECT_TRUE(fresh.toPlainText().contains(QStringLiteral("内置页面")));
        // Quick cases may complete before the 50 ms timer fires, so the flag says something only
        // where the answer is slow.
        if (c.holds) {
            EXPECT_TRUE(firedWhilePending);
        }
        if (c.cutShort) {
            // The pane can report completion before the server has noticed the closed connection,
            // so the record is waited for. The size is tested first to keep at() within range.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return server.Deliveries().size() > asked && server.Deliveries().at(asked).ended; }, 10000));
            const TLocalHttpServer::Delivery delivery = server.Deliveries().at(asked);
            EXPECT_TRUE(delivery.closedByClient);
            EXPECT_LT(delivery.bodyBytesSent, delivery.bodyBytes) << "the pane stopped reading";
        }
    }
    // The service's page replaces the built-in one when it comes.
    ASSERT_TRUE(navigateAndWait(server.Url("/client/top")));
    EXPECT_FALSE(pane.IsShowingBuiltIn());
    EXPECT_TRUE(pane.toPlainText().contains(QStringLiteral("服务的页面")));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(WebPaneRules, TheRuleDecidesForLinksRedirectsAndFrames)
{
    QList<QUrl> handled;
    pane.SetNavigationRule([&handled](const QUrl& url) {
        // Tested before the prefix below, because /client/act also starts with /client/ and would
        // otherwise be allowed as a page.
        if (url.path().endsWith(QLatin1String("/act"))) {
            handled << url;
            return TWebPane::TNavigation::Handled;
        }
        if (url.path().startsWith(QLatin1String("/client/")))
            return TWebPane::TNavigation::Allow;
        return TWebPane::TNavigation::OpenOutside;
    });
    server.SetAnswer("/client/page",
                     TLocalHttpServer::Answer::Page("<p>首页</p><iframe src=\"https://ads.example.org/frame\"></iframe>"
                                                    "<iframe src=\"/client/inner\"></iframe>"));
    server.SetAnswer("/client/jump-act", TLocalHttpServer::Answer::Redirect(server.Url("/client/act").toEncoded()));
    ASSERT_TRUE(navigateAndWait(server.Url("/client/page")));
    EXPECT_TRUE(opened.isEmpty()) << "a foreign frame opens nothing: nobody clicked for it";

    opened.clear();
    // Taken after the page load so that only requests caused by the two clicks count. "act" goes
    // to the rule without a fetch; "jump-act" costs one request, and its target goes to the rule
    // instead of being fetched.
    const int requests = server.Requests().size();
    Q_EMIT pane.anchorClicked(QUrl("act"));
    EXPECT_EQ(handled, QList<QUrl>{server.Url("/client/act")});
    Q_EMIT pane.anchorClicked(QUrl("jump-act"));
    QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 2, 5000);
    EXPECT_EQ(server.Requests().size(), requests + 1) << "only the redirect itself was fetched";
    EXPECT_TRUE(pane.toPlainText().contains(QStringLiteral("首页"))) << "the pane keeps its page";
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(WebPaneRules, ImagesArriveAfterThePageAndAreKeptForTheRun)
{
    server.SetAnswer("/client/pic.png", TLocalHttpServer::Answer::Page(pngOf(7, 5)).WithType("image/png"));
    server.SetAnswer("/client/with-image", TLocalHttpServer::Answer::Page("<p>图</p><img src=\"pic.png\">"));
    const QUrl image = server.Url("/client/pic.png");
    ASSERT_TRUE(navigateAndWait(server.Url("/client/with-image")));
    // DocumentComplete doesn't wait for images, so the resource is polled until it holds a
    // picture.
    QTRY_VERIFY_WITH_TIMEOUT(!pane.document()->resource(QTextDocument::ImageResource, image).value<QImage>().isNull(),
                             5000);
    EXPECT_EQ(pane.document()->resource(QTextDocument::ImageResource, image).value<QImage>().size(), QSize(7, 5));

    TWebPane other;
    other.SetHomeBase(server.Url("/client/"));
    QSignalSpy done(&other, &TWebPane::DocumentComplete);
    other.Navigate(server.Url("/client/with-image"));
    ASSERT_TRUE(done.wait(5000));
    // Gives a second request, if the pane made one, time to reach the server before the count is
    // read.
    QTest::qWait(50);
    EXPECT_EQ(server.Requests().count(QStringLiteral("/client/pic.png")), 1) << "the second pane used the kept image";
}

TEST_F(WebPaneRules, AnImageOfTooManyPixelsIsRefusedBeforeItIsDecoded)
{
    // 5000 x 5000 is 25,000,000 pixels, while the 2048 x 2048 picture below has 4,194,304 and must
    // pass, so the pixel limit lies between the two.
    const QByteArray huge = pngOf(5000, 5000, QImage::Format_Mono);
    // If the file were over the byte limit, it could be refused for that, and the test would say
    // nothing about pixels.
    ASSERT_LT(huge.size(), TWebPane::MaxImageBytes) << "small enough to be fetched";
    server.SetAnswer("/client/huge.png", TLocalHttpServer::Answer::Page(huge).WithType("image/png"));
    server.SetAnswer("/client/fits.png",
                     TLocalHttpServer::Answer::Page(pngOf(2048, 2048, QImage::Format_Mono)).WithType("image/png"));
    server.SetAnswer("/client/small.png", TLocalHttpServer::Answer::Page(pngOf(3, 4)).WithType("image/png"));
    server.SetAnswer(
        "/client/images",
        TLocalHttpServer::Answer::Page("<p>图</p><img src=\"huge.png\"><img src=\"fits.png\"><img src=\"small.png\">"));
    // Made before the navigation, since an image may be reported while the page is still being
    // waited for.
    QSignalSpy images(&pane, &TWebPane::ImageLoaded);
    ASSERT_TRUE(navigateAndWait(server.Url("/client/images")));
    // The document asks for its images as it lays the page out.
    for (const char* name : {"/client/huge.png", "/client/fits.png", "/client/small.png"})
        pane.document()->resource(QTextDocument::ImageResource, server.Url(QString::fromLatin1(name)));
    QTRY_COMPARE_WITH_TIMEOUT(images.size(), 3, 10000);
    // Keyed by file name because the images may finish in any order.
    QMap<QString, bool> shown;
    for (const QList<QVariant>& image : images)
        shown.insert(image.at(0).toUrl().fileName(), image.at(1).toBool());
    EXPECT_EQ(shown, (QMap<QString, bool>{{"huge.png", false}, {"fits.png", true}, {"small.png", true}}));
    QTest::qWait(50);
    EXPECT_TRUE(pane.document()
                    ->resource(QTextDocument::ImageResource, server.Url("/client/huge.png"))
                    .value<QImage>()
                    .isNull());
    EXPECT_EQ(
        pane.document()->resource(QTextDocument::ImageResource, server.Url("/client/small.png")).value<QImage>().size(),
        QSize(3, 4));
    EXPECT_LE(TWebPane::ImageCacheBytes(), TWebPane::MaxImageCacheBytes);

    // The header is read first: a lie about the size is never decoded, and
    // bytes that are no image give none.
    EXPECT_TRUE(TWebPane::DecodeImage(huge).isNull());
    // With the limit raised to exactly the picture's pixel count it decodes, so the limit is
    // inclusive and the refusal above was due to size, not to a damaged file.
    EXPECT_EQ(TWebPane::DecodeImage(huge, 5000LL * 5000).size(), QSize(5000, 5000));
    EXPECT_TRUE(TWebPane::DecodeImage("not an image").isNull());
}

TEST(WebImageCache, KeepsTheNewestWithinItsBytesAndAddresses)
{
    const QImage image(10, 10, QImage::Format_ARGB32); // 400 bytes
    ASSERT_EQ(image.sizeInBytes(), 400);
    // At most 1000 bytes and three addresses. Two 400-byte images fit and a third would make 1200,
    // so the bytes run out first for real images and the addresses first for empty ones.
    TWebImageCache cache(1000, 3);
    const auto url = [](int i) { return QUrl(QStringLiteral("http://h/%1.png").arg(i)); };
    cache.Insert(url(1), image);
    cache.Insert(url(2), image);
    EXPECT_EQ(cache.TotalBytes(), 800);
    // A third image would pass the bytes: the oldest goes.
    cache.Insert(url(3), image);
    EXPECT_FALSE(cache.Find(url(1)).has_value());
    EXPECT_TRUE(cache.Find(url(2)).has_value());
    EXPECT_EQ(cache.TotalBytes(), 800);
    // Addresses not had cost no bytes but count as addresses.
    cache.Insert(url(4), QImage());
    cache.Insert(url(5), QImage());
    EXPECT_EQ(cache.Count(), 3);
    // Addresses 2, 3, 4 and 5 would be four, so 2 went. It had been looked up after 3 was
    // inserted, so age counts from insertion and Find doesn't renew an entry.
    EXPECT_FALSE(cache.Find(url(2)).has_value());
    // Find tells two things apart: no value means the address is unknown, a null image means it
    // was tried and not had.
    ASSERT_TRUE(cache.Find(url(4)).has_value());
    EXPECT_TRUE(cache.Find(url(4))->isNull());
    EXPECT_EQ(cache.TotalBytes(), 400);
    // An image larger than the whole cache is kept as not had.
    cache.Insert(url(6), QImage(20, 20, QImage::Format_ARGB32));
    // 20 x 20 pixels of four bytes are 1600 bytes, over the limit of 1000, so only the address is
    // kept, with a null image.
    ASSERT_TRUE(cache.Find(url(6)).has_value());
    EXPECT_TRUE(cache.Find(url(6))->isNull());
    EXPECT_LE(cache.TotalBytes(), 1000);
    // The same address again replaces its image.
    cache.Insert(url(6), image);
    EXPECT_FALSE(cache.Find(url(6))->isNull());
    // Replacing adds no address, so the count stays at three and nothing else has to go.
    EXPECT_EQ(cache.Count(), 3);
}
