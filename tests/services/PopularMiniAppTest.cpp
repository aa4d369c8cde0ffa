/*
 * Checks how a list of mini-apps gets from the text of a web service into menu items, and how the
 * address of that service is chosen. The text consists of INI section names of the form
 * ID_Latin_Chinese, which the list parses, trims, frees of repeats and cuts at a limit. The loader
 * fetches the text from the resolved address, signals Loaded whether or not that worked, and then
 * offers the items as pairs. The address comes from the global options, which a scoped helper sets
 * for the length of a test and clears again, so a test without it sees no options.
 */
#include "core/AppGlobals.h"
#include "core/Copyright.h"
#include "services/PopularMiniApp.h"
#include "services/PopularMiniAppsLoader.h"
#include "services/WebServiceRoot.h"
#include "settings/Options.h"
#include "support/LocalHttpServer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Flattens the list into lines such as "007_Note|记事本|7", so that one comparison covers names,
// numbers, order and count, and a failure prints the difference.
QStringList entries(const TPopularMiniAppList& list)
{
    QStringList result;
    for (int i = 0; i < list.Count(); ++i)
        result << QStringLiteral("%1|%2|%3")
                      .arg(list.Item(i)->AppIDName(), list.Item(i)->ChsName)
                      .arg(list.Item(i)->AppID);
    return result;
}

// The options of a running window, pointing the client service where a test
// wants it.
class ScopedClientRoot
{
public:
    explicit ScopedClientRoot(const QString& setting) : m_options(5)
    {
        m_options.WebService->ClientRootUrl = setting;
        // The global pointer refers to the member of this object. It is set last, when the address
        // is already in place.
        TAppGlobals::Options = &m_options;
    }
    // Without this the global would point to a destroyed object. It goes back to null, not to an
    // earlier value, so two of these must not overlap.
    ~ScopedClientRoot() { TAppGlobals::Options = nullptr; }

private:
    TOptions m_options;
};

} // namespace

TEST(PopularMiniAppList, SectionNamesOfTheListText)
{
    struct Case
    {
        const char* name;
        const char* text;
        QStringList expected;
    };
    // A section name is split at "_" into ID, Latin name and Chinese name, and each piece is
    // trimmed. "[7_Note_记事_本]" gives 7, Note and 记事, and the fourth piece is dropped; the ID is
    // shown with three digits, as 007. ID and Latin name, without regard to case, decide what is a
    // repeat, and the first one stays. A section with a blank piece or an ID that is not positive
    // is skipped.
    const Case cases[] = {
        {"one entry, keys ignored",
         "[005_WxExpress_微信扫码寄件]\r\nA=1\r\n",
         {QStringLiteral("005_WxExpress|微信扫码寄件|5")}},
        {"the same mini-app again, by another spelling",
         "[005_WxExpress_微信扫码寄件]\n[5_wxexpress_X]\n[005_WxExpress_微信扫码寄件]\n",
         {QStringLiteral("005_WxExpress|微信扫码寄件|5")}},
        {"an ID that is no positive number", "[000_Test_测试]\n[abc_Test_测试]\n[-3_Test_测试]\n", {}},
        {"pieces after the third are ignored", "[7_Note_记事_本]", {QStringLiteral("007_Note|记事|7")}},
        {"missing or empty pieces",
         "[8_Calc]\n[9__计算]\n[10_Calc_ ]\n[ 11 _ Calc _ 计算 ]",
         {QStringLiteral("011_Calc|计算|11")}},
        {"same ID, another Latin name",
         "[1_Sum_求和]\n[1_Money_大写]",
         {QStringLiteral("001_Sum|求和|1"), QStringLiteral("001_Money|大写|1")}},
        {"nothing", "  \r\n ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new list for each case, because ReadFromText adds to what the list already holds.
        TPopularMiniAppList list;
        list.ReadFromText(QString::fromUtf8(c.text));
        EXPECT_EQ(entries(list), c.expected);
    }
}

TEST(PopularMiniAppList, AListOfManySectionsGivesTheFirstEntriesOnly)
{
    // Thousands of sections, each of them new, some repeated in another
    // spelling: read in linear time, the list stops at its limit.
    QString text;
    // Two sections per number, 40,000 in all, of which the second repeats the first in capitals.
    for (int i = 1; i <= 20000; ++i)
        text += QStringLiteral("[%1_App%1_软件%1]\n[%1_APP%1_again]\n").arg(i);
    TPopularMiniAppList list;
    list.ReadFromText(text);
    ASSERT_EQ(list.Count(), TPopularMiniAppList::MaxEntries);
    EXPECT_EQ(list.Item(0)->AppIDName(), QStringLiteral("001_App1"));
    // Entry and number still agree at the limit, so the repeats took no places. Had they counted,
    // a list of 100 would end with number 50.
    EXPECT_EQ(list.Item(TPopularMiniAppList::MaxEntries - 1)->ChsName,
              QStringLiteral("软件%1").arg(TPopularMiniAppList::MaxEntries));

    // Entries already listed count, and are not repeated.
    TPopularMiniAppList more;
    more.AddOne(1, QStringLiteral("App1"), QStringLiteral("软件1"));
    more.ReadFromText(QStringLiteral("[1_app1_X]\n[2_App2_软件2]\n"));
    EXPECT_EQ(entries(more), (QStringList{QStringLiteral("001_App1|软件1|1"), QStringLiteral("002_App2|软件2|2")}));
}

TEST(PopularMiniAppList, AddingTrimsAndFindsWithoutRegardToCase)
{
    TPopularMiniAppList list;
    TPopularMiniApp* first = list.AddOne(5, QStringLiteral(" WxExpress "), QStringLiteral(" 微信扫码寄件 "));
    EXPECT_EQ(first->AppName, QStringLiteral("WxExpress"));
    EXPECT_EQ(first->ChsName, QStringLiteral("微信扫码寄件"));
    // The name to look for is trimmed as well, and the result is the very object that AddOne
    // returned. The ID has to match too, as the next line shows.
    EXPECT_EQ(list.Find_ByAppID(5, QStringLiteral("wxexpress ")), first);
    EXPECT_EQ(list.Find_ByAppID(6, QStringLiteral("WxExpress")), nullptr);
    // Null means that the entry was there already and nothing was added, so the count below is
    // two.
    EXPECT_EQ(list.AddOne_NoRepeat(5, QStringLiteral("WXEXPRESS"), QStringLiteral("另一个")), nullptr);
    EXPECT_NE(list.AddOne_NoRepeat(6, QStringLiteral("WxExpress"), QStringLiteral("另一个")), nullptr);
    EXPECT_EQ(list.Count(), 2);
}

TEST(PopularMiniAppsLoader, AsksTheConfiguredServiceAndFailsQuietly)
{
    TLocalHttpServer server;
    ASSERT_TRUE(server.IsListening());
    // Runs one loader to its end and copies its entries into strings before the loader is
    // destroyed.
    auto load = [] {
        TPopularMiniAppsLoader loader;
        QSignalSpy loaded(&loader, &TPopularMiniAppsLoader::Loaded);
        loader.Start();
        // With the service turned off Loaded comes from inside Start(), before wait() could see
        // it. The spy is therefore connected first, and its count is looked at before waiting.
        EXPECT_TRUE(loaded.size() == 1 || loaded.wait(10000));
        return entries(loader.List());
    };
    {
        // This root has no slash at its end, while the next test uses one that has; both must lead
        // to the same form of path.
        ScopedClientRoot root(server.Url("/client").toString());
        server.SetAnswer("/client/MiniApps/GetPopularMiniAppsString",
                         TLocalHttpServer::Answer::Text(QStringLiteral("[7_Note_记事本]").toUtf8()));
        EXPECT_EQ(load(), QStringList{QStringLiteral("007_Note|记事本|7")});
        ASSERT_EQ(server.Requests().size(), 1);
        // The value of rand is left open, so only the beginning of the request is compared.
        EXPECT_TRUE(
            server.Requests().first().startsWith(QStringLiteral("/client/MiniApps/GetPopularMiniAppsString?rand=")));

        // A service answering 404 gives an empty list (its page never reads
        // as a list).
        server.SetAnswer("/client/MiniApps/GetPopularMiniAppsString",
                         TLocalHttpServer::Answer::Page("[404_Not_Found]", 404));
        // Read as a list, this page would give the entry "404_Not|Found|404", so an empty result
        // shows that the status is respected.
        EXPECT_TRUE(load().isEmpty());
    }
    // Created after the first root has gone out of scope, whose destructor would otherwise clear
    // the pointer set here.
    ScopedClientRoot off(QStringLiteral("none"));
    EXPECT_TRUE(load().isEmpty());
    // The two requests are those of the two loads above.
    EXPECT_EQ(server.Requests().size(), 2) << "a service turned off is not asked";
}

TEST(PopularMiniAppsLoader, FillsTheItemsWhenTheAnswerComesWithoutMakingTheCallerWait)
{
    TLocalHttpServer server;
    server.SetAnswer("/c/MiniApps/GetPopularMiniAppsString",
                     TLocalHttpServer::Answer::Text(QStringLiteral("[1_Sum_计算器]\n[7_Note_记事本]\n").toUtf8()));
    ScopedClientRoot root(server.Url("/c/").toString());
    TPopularMiniAppsLoader loader;
    QSignalSpy loaded(&loader, &TPopularMiniAppsLoader::Loaded);
    // The first look (a menu opened at once) starts the fetch and finds
    // nothing yet.
    EXPECT_TRUE(loader.Items().isEmpty());
    EXPECT_TRUE(loader.IsStarted());
    EXPECT_FALSE(loader.IsDone());
    ASSERT_TRUE(loaded.wait(5000));
    // The name shown in the menu comes first in each pair, the name for the address second.
    const QList<QPair<QString, QString>> expected{{QStringLiteral("计算器"), QStringLiteral("001_Sum")},
                                                  {QStringLiteral("记事本"), QStringLiteral("007_Note")}};
    EXPECT_EQ(loader.Items(), expected);
    // Items() was called twice, before and after the answer, and only the first call fetched.
    EXPECT_EQ(server.Requests().size(), 1) << "one fetch per run";
}

TEST(PopularMiniAppsLoader, AnAnswerThatIsNoListLeavesTheItemsEmpty)
{
    TLocalHttpServer server;
    const QByteArray list = QStringLiteral("[1_Sum_计算器]\n").toUtf8();
    // The list padded past the limit with empty lines: read, it would give
    // its entry.
    const QByteArray tooLong = list + QByteArray(TPopularMiniAppsLoader::MaxListBytes, '\n');
    // Each row carries a list that could be read, so empty items can only come from the refusal of
    // the answer.
    const QList<QPair<const char*, TLocalHttpServer::Answer>> cases{
        {"an error status", TLocalHttpServer::Answer::Page(list, 500)},
        {"too large", TLocalHttpServer::Answer::Text(tooLong)},
        {"not text", TLocalHttpServer::Answer::Page(list).WithType("application/octet-stream")},
    };
    for (const auto& [name, answer] : cases) {
        SCOPED_TRACE(name);
        server.SetAnswer("/c/MiniApps/GetPopularMiniAppsString", answer);
        TPopularMiniAppsLoader loader;
        QSignalSpy loaded(&loader, &TPopularMiniAppsLoader::Loaded);
        loader.StartFrom(server.Url("/c/MiniApps/GetPopularMiniAppsString").toString());
        // Loaded is signalled after a failure as well, and IsDone() is true then; a caller learns
        // of the failure only from the empty items.
        ASSERT_TRUE(loaded.wait(10000));
        EXPECT_TRUE(loader.IsDone());
        EXPECT_TRUE(loader.Items().isEmpty());
    }
    // The same list, served as a small text, is read.
    server.SetAnswer("/c/MiniApps/GetPopularMiniAppsString", TLocalHttpServer::Answer::Text(list));
    TPopularMiniAppsLoader loader;
    QSignalSpy loaded(&loader, &TPopularMiniAppsLoader::Loaded);
    loader.StartFrom(server.Url("/c/MiniApps/GetPopularMiniAppsString").toString());
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(loader.Items().size(), 1);

    TPopularMiniAppsLoader off;
    QSignalSpy offLoaded(&off, &TPopularMiniAppsLoader::Loaded);
    off.StartFrom(QString());
    // An empty address is settled inside StartFrom, so the signal is already counted without the
    // event loop having run.
    EXPECT_EQ(offLoaded.size(), 1);
    EXPECT_TRUE(off.Items().isEmpty());
}

TEST(PopularMiniAppsLoader, AServiceListingThousandsOfMiniAppsFillsTheMenuWithTheFirstOnes)
{
    TLocalHttpServer server;
    // As many short sections as the answer's limit holds.
    QByteArray list;
    int sections = 0;
    // Ends when one more section would pass the limit, which keeps the answer acceptable. The
    // sections grow with the number, from 9 bytes for "[1_A1_B]" with its line end to 13 for
    // number 100.
    for (int i = 1;; ++i) {
        const QByteArray section = QStringLiteral("[%1_A%1_B]\n").arg(i).toUtf8();
        if (list.size() + section.size() > TPopularMiniAppsLoader::MaxListBytes)
            break;
        list += section;
        ++sections;
    }
    // Makes sure that the limit on entries cuts the list, and not the limit on bytes.
    ASSERT_GT(sections, 10 * TPopularMiniAppList::MaxEntries);
    server.SetAnswer("/c/MiniApps/GetPopularMiniAppsString", TLocalHttpServer::Answer::Text(list));
    TPopularMiniAppsLoader loader;
    QSignalSpy loaded(&loader, &TPopularMiniAppsLoader::Loaded);
    loader.StartFrom(server.Url("/c/MiniApps/GetPopularMiniAppsString").toString());
    ASSERT_TRUE(loaded.wait(10000));
    const QList<QPair<QString, QString>> items = loader.Items();
    ASSERT_EQ(items.size(), TPopularMiniAppList::MaxEntries);
    EXPECT_EQ(items.first(), qMakePair(QStringLiteral("B"), QStringLiteral("001_A1")));
    EXPECT_EQ(items.last().second, QStringLiteral("100_A100"));
}

TEST(WebServiceRoot, TheSettingReplacesOrTurnsOffTheMakersAddress)
{
    const QString maker = QStringLiteral("https://client.example.cn/");
    // An empty or blank setting means the maker's address, and any other address is trimmed and
    // used. The word "none" in any case gives an empty address, which the loader takes as turned
    // off.
    EXPECT_EQ(TWebServiceRoot::Resolve(QString(), maker), maker);
    EXPECT_EQ(TWebServiceRoot::Resolve(QStringLiteral("  "), maker), maker);
    EXPECT_EQ(TWebServiceRoot::Resolve(QStringLiteral(" http://127.0.0.1:8765/ "), maker),
              QStringLiteral("http://127.0.0.1:8765/"));
    EXPECT_EQ(TWebServiceRoot::Resolve(QStringLiteral("None"), maker), QString());
    // Relies on the global options being null, which is how the tests above leave them.
    EXPECT_EQ(TWebServiceRoot::ClientRootUrl(), TCopyright::Global().ClientRootUrl) << "no options: the maker's";
}

TEST(WebServiceRoot, OptionsIniKeepsTheAddressOnlyWhenSet)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Options.ini"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The blanks around the address have to be gone after loading, or the comparison below
        // fails.
        file.write("[WebService]\r\nClientRootUrl= http://127.0.0.1:8765/ \r\n");
    }
    TOptions options(5);
    options.LoadFromIni(path);
    EXPECT_EQ(options.WebService->ClientRootUrl, QStringLiteral("http://127.0.0.1:8765/"));
    ASSERT_TRUE(options.SaveToIni(path));
    // A second object reads the file back, so the value can only have come from what was saved.
    TOptions again(5);
    again.LoadFromIni(path);
    EXPECT_EQ(again.WebService->ClientRootUrl, QStringLiteral("http://127.0.0.1:8765/"));

    // The key is in the file by now, so saving the cleared setting has to remove its line; leaving
    // it unwritten would not be enough.
    again.WebService->ClientRootUrl.clear();
    ASSERT_TRUE(again.SaveToIni(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("ClientRootUrl")) << "the default stays out of the file";
}
