/*
 * Checks how web addresses are put together and how an address is tested for lying inside a root.
 * The joining functions work on strings: one puts a single slash between base and path, another
 * adds a query key unless it is there already, and the page builders rest on rules of the same
 * kind. Their results are parsed again with QUrl and QUrlQuery, so a wrongly encoded character
 * shows up as an extra item or a fragment. The scope check compares parsed addresses part by part,
 * not as text.
 */
#include "services/MakerWebService.h"
#include "net/UrlScope.h"
#include "services/xUrl.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

TEST(Url, CatUrlPutsExactlyOneSlashBetween)
{
    struct Case
    {
        const char* base;
        const char* path;
        const char* joined;
    };
    // The four ways in which base and path can bring a slash: neither, one of them or both.
    const Case cases[] = {
        {"http://h/c", "MiniApps/Top", "http://h/c/MiniApps/Top"},
        {"http://h/c/", "MiniApps/Top", "http://h/c/MiniApps/Top"},
        {"http://h/c", "/MiniApps/Top", "http://h/c/MiniApps/Top"},
        {"http://h/c/", "/MiniApps/Top", "http://h/c/MiniApps/Top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.path);
        EXPECT_EQ(TxUrl::CatUrl(QString::fromLatin1(c.base), QString::fromLatin1(c.path)),
                  QString::fromLatin1(c.joined));
    }
}

TEST(Url, AKeyIsAddedOnlyWhenItsNameWithEqualsIsAbsent)
{
    struct Case
    {
        const char* address;
        const char* key;
        const char* value;
        const char* result;
    };
    // The first key is joined with "?", a further one with "&". A key that is present keeps its
    // value, even if another was asked for, and is found without regard to case, as VER1 shows.
    const Case cases[] = {
        {"http://h/Top", "ver1", "1.0.8", "http://h/Top?ver1=1.0.8"},
        {"http://h/Top?a=1", "ver1", "1.0.8", "http://h/Top?a=1&ver1=1.0.8"},
        {"http://h/Top?ver1=1.0.7", "ver1", "1.0.8", "http://h/Top?ver1=1.0.7"},
        {"http://h/Top?VER1=x", "ver1", "1.0.8", "http://h/Top?VER1=x"},
        // "ver=" does not occur in "ver1=…", so "ver" is still added.
        {"http://h/Top?ver1=1.0.8", "ver", "2", "http://h/Top?ver1=1.0.8&ver=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // With false as the third argument the value is taken as it is; with true, as in the next
        // test, it is percent-encoded.
        EXPECT_EQ(TxUrl::AddValue(QString::fromLatin1(c.address), QString::fromLatin1(c.key), false,
                                  QString::fromLatin1(c.value)),
                  QString::fromLatin1(c.result));
    }
}

TEST(Url, EncodedValuesAndNumbers)
{
    // Encoding goes over the UTF-8 bytes: "{" becomes %7B, the space %20 and 主 the three bytes
    // %E4%B8%BB.
    EXPECT_EQ(TxUrl::AddValue(QStringLiteral("http://h/Top"), QStringLiteral("hd"), true,
                              QStringLiteral("{Mini}{AB}{主机 1}")),
              QStringLiteral("http://h/Top?hd=%7BMini%7D%7BAB%7D%7B%E4%B8%BB%E6%9C%BA%201%7D"));
    EXPECT_EQ(TxUrl::AddValue(QStringLiteral("http://h/Top"), QStringLiteral("ver2"), 1.08),
              QStringLiteral("http://h/Top?ver2=1.08"));
    // A version has at least two decimals, so 1.1 is written as 1.10, but a third one is not cut
    // off: 1.085 stays.
    EXPECT_EQ(TxUrl::AddVersion(QStringLiteral("http://h/B"), 1.1), QStringLiteral("http://h/B?version=1.10"));
    EXPECT_EQ(TxUrl::AddVersion(QStringLiteral("http://h/B"), 1.085), QStringLiteral("http://h/B?version=1.085"));
}

TEST(Url, TheTopAddressCarriesEachKeyOnce)
{
    // A base that already carries "ver1" keeps its own value.
    const QString url =
        TMakerWebService::ClientTopUrl(QStringLiteral("http://h/c/?ver1=9"), QStringLiteral("005_WxExpress"),
                                       QStringLiteral("1.0.8"), 1.08, QStringLiteral("{Mini}{X}{pc}"));
    const QUrlQuery query(QUrl(url).query());
    for (const char* key : {"AppIDName", "ver1", "ver2", "hd", "rand"}) {
        SCOPED_TRACE(key);
        // The count of one rules out both a missing key and one that was added a second time.
        EXPECT_EQ(query.allQueryItemValues(QString::fromLatin1(key)).size(), 1);
    }
    EXPECT_TRUE(query.queryItemValue(QStringLiteral("ver1")).startsWith(QLatin1Char('9')))
        << "the base's own value stays";
    EXPECT_EQ(query.queryItemValue(QStringLiteral("hd"), QUrl::FullyDecoded), QStringLiteral("{Mini}{X}{pc}"));
}

TEST(UrlScope, AnAddressIsInsideOnlyWithTheRootsSchemeHostPortAndPath)
{
    struct Case
    {
        const char* url;
        bool inside;
    };
    const QUrl root(QStringLiteral("http://client.example.cn/c/"));
    // Scheme, host, port and path must agree, without regard to case. Port 80 is the default of
    // http and equals no port. The path is resolved first and compared by whole segments:
    // "/c/a/../b" stays inside as "/c/b", while "/c/../evil" becomes "/evil", and "/cx" is no part
    // of "/c". Encoded dots and an encoded backslash count like plain ones. A user name is refused
    // even before the right host.
    const Case cases[] = {
        {"http://client.example.cn/c/MiniApps/Top?x=1", true},
        {"http://client.example.cn/c", true},
        {"HTTP://CLIENT.EXAMPLE.CN/C/MiniApps/Top", true},
        {"http://client.example.cn:80/c/x", true},
        {"http://client.example.cn/c/a/../b", true},
        // The same host on another port, another scheme.
        {"http://client.example.cn:8080/c/x", false},
        {"https://client.example.cn/c/x", false},
        {"ftp://client.example.cn/c/x", false},
        // A path that only begins with the root's, or leaves it.
        {"http://client.example.cn/cx/y", false},
        {"http://client.example.cn/other", false},
        {"http://client.example.cn/", false},
        {"http://client.example.cn/c/../evil", false},
        {"http://client.example.cn/c/%2e%2e/evil", false},
        {"http://client.example.cn/c/..%5Cevil", false},
        // The root in the query, the fragment, the user information or a
        // longer host name.
        {"http://127.0.0.9:9/evil?http://client.example.cn/c/", false},
        {"http://127.0.0.9:9/evil#http://client.example.cn/c/", false},
        {"http://client.example.cn@evil.example/c/", false},
        {"http://client.example.cn:80@evil.example/c/", false},
        {"http://root@client.example.cn/c/x", false},
        {"http://client.example.cn.evil.example/c/x", false},
        {"/c/x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(TUrlScope::Contains(root, QUrl(QString::fromLatin1(c.url))), c.inside);
    }
    // A root without a path holds the whole site, and only it.
    EXPECT_TRUE(TUrlScope::Contains(QUrl("https://client.example.cn"), QUrl("https://client.example.cn/any/page")));
    // 443 is the default port of https, so naming it changes nothing.
    EXPECT_TRUE(TUrlScope::Contains(QUrl("https://client.example.cn:443/"), QUrl("https://client.example.cn/x")));
    EXPECT_FALSE(TUrlScope::Contains(QUrl("https://client.example.cn"), QUrl("https://evil.example/")));
    // An empty root holds nothing; were it to match everything, a missing setting would open the
    // scope to any address.
    EXPECT_FALSE(TUrlScope::Contains(QUrl(), QUrl("https://client.example.cn/")));
}

TEST(Url, TheMiniAppPageCarriesTheNameAsOneEncodedValue)
{
    // Each name has characters with a meaning in an address. "%41" has to go out as "%2541", since
    // it would come back as "A" if it were left alone.
    const QString names[] = {QStringLiteral("005_WxExpress"), QStringLiteral("007_Note#y&z=1"),
                             QStringLiteral("008_a b?c=d/e%41"), QStringLiteral("009_记事本")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QUrl url(TMakerWebService::MiniAppPageUrl(QStringLiteral("https://www.example.cn"), name));
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(url.host(), QStringLiteral("www.example.cn"));
        EXPECT_EQ(url.path(), QStringLiteral("/Home/MiniApps"));
        EXPECT_FALSE(url.hasFragment());
        const QUrlQuery query(url);
        // An "&" left bare in the second name would split the query into two items here.
        EXPECT_EQ(query.queryItems().size(), 1) << url.toString().toStdString();
        EXPECT_EQ(query.queryItemValue(QStringLiteral("AppIDName"), QUrl::FullyDecoded), name);
    }
    // This base ends with a slash and the one above does not, yet both give a single slash. A
    // plain name stays readable in the address.
    EXPECT_EQ(
        TMakerWebService::MiniAppPageUrl(QStringLiteral("https://www.example.cn/"), QStringLiteral("005_WxExpress")),
        QStringLiteral("https://www.example.cn/Home/MiniApps?AppIDName=005_WxExpress"));
}
