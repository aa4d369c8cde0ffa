/*
 * Checks how web addresses are put together, first with the single steps of TxUrl and then with
 * the complete address of the maker's top page. The steps work on plain text: they join paths,
 * append keys behind "?" or "&" and encode values on request. A key that is already in the address
 * keeps its value, and the last test relies on that rule when its base brings its own "ver1".
 */
#include "services/MakerWebService.h"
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
    // Covers the four combinations of a slash present or absent on either side of the join.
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
    // The first key is put behind "?" and a later one behind "&". A key that is present wins over
    // the new value, whatever its case: with "VER1=x" in the address, "ver1" is not added.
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
        EXPECT_EQ(TxUrl::AddValue(QString::fromLatin1(c.address), QString::fromLatin1(c.key), false,
                                  QString::fromLatin1(c.value)),
                  QString::fromLatin1(c.result));
    }
}

TEST(Url, EncodedValuesAndNumbers)
{
    // Encoding works on the UTF-8 bytes, so 主 becomes %E4%B8%BB, and a space becomes %20 and not
    // "+".
    EXPECT_EQ(TxUrl::AddValue(QStringLiteral("http://h/Top"), QStringLiteral("hd"), true,
                              QStringLiteral("{Mini}{AB}{主机 1}")),
              QStringLiteral("http://h/Top?hd=%7BMini%7D%7BAB%7D%7B%E4%B8%BB%E6%9C%BA%201%7D"));
    EXPECT_EQ(TxUrl::AddValue(QStringLiteral("http://h/Top"), QStringLiteral("ver2"), 1.08),
              QStringLiteral("http://h/Top?ver2=1.08"));
    // A version has at least two decimals, so 1.1 becomes "1.10", but a third is not rounded away:
    // 1.085 stays "1.085".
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
        // A count of 1 catches a key that is missing as well as one added twice.
        EXPECT_EQ(query.allQueryItemValues(QString::fromLatin1(key)).size(), 1);
    }
    // Only the start is compared, which leaves room for text joined on behind the base's value.
    EXPECT_TRUE(query.queryItemValue(QStringLiteral("ver1")).startsWith(QLatin1Char('9')))
        << "the base's own value stays";
    EXPECT_EQ(query.queryItemValue(QStringLiteral("hd"), QUrl::FullyDecoded), QStringLiteral("{Mini}{X}{pc}"));
}
