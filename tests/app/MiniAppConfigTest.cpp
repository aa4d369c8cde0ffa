#include "core/Copyright.h"
#include "core/MiniAppConfigList.h"
#include "core/MiniAppInterface.h"
#include "core/MiniAppUtils.h"
#include "settings/MemIniFile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Parses INI text held in memory, so no file is needed. The text is decoded as UTF-8 because
// section names and tab lines contain Chinese.
TMiniAppConfigList loadList(const char* ini)
{
    TMiniAppConfigList list;
    list.LoadFromIni(TMemIniFile(QString::fromUtf8(ini)));
    return list;
}

} // namespace

TEST(MiniAppConfigList, SectionNamesThatAreMiniApps)
{
    // A name needs a positive number, an app name and a Chinese name, separated by underscores.
    // Default and "12_Two" lack parts, 0 and -3 are not positive, x is no number, and 7 has an
    // empty app name. That leaves 9 and 21.
    const TMiniAppConfigList list = loadList("[Default]\nVersion=0.0.0\n"
                                             "[12_Two]\n"
                                             "[0_Zero_零]\n"
                                             "[x_Bad_坏]\n"
                                             "[-3_Neg_负]\n"
                                             "[7__空]\n"
                                             "[ 9 _ Nine _ 九 _ extra]\n"
                                             "[21_TwentyOne_二十一]\n");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(0)->AppID, 9);
    EXPECT_EQ(list.Item(0)->AppName, "Nine");
    EXPECT_EQ(list.Item(0)->ChsName, QStringLiteral("九"));
    // The parts are trimmed one by one and a fourth is ignored, but the section name keeps its
    // inner blanks and the extra part.
    EXPECT_EQ(list.Item(0)->SectionName, QStringLiteral("9 _ Nine _ 九 _ extra"));
    EXPECT_EQ(list.Item(1)->AppID, 21);
    EXPECT_EQ(list.Find_ByAppID(21), list.Item(1));
    EXPECT_EQ(list.Find_ByAppID(12), nullptr);
}

TEST(MiniAppConfigList, InheritsTextAndBooleansFromDefaultButNotLists)
{
    // App 1 overrides MinSize and takes Version and TabColor from Default. Its "abc" leaves UseFdb
    // at True, while 0x1 turns IsSingleMode from False to True.
    const TMiniAppConfigList list = loadList("[Default]\nVersion=0.0.0\nMinSize=500x500\nUseFdb=True\n"
                                             "IsSingleMode=False\nTabs=9,默认,DefaultForm,\nTabColor=clRed\n"
                                             "[1_A_甲]\nMinSize=600x500\nUseFdb=abc\nIsSingleMode=0x1\n"
                                             "Tabs=1,一,FormOne,\n;Tabs=2,二,FormTwo,\nTabs=3,三,FormThree,\n"
                                             "[2_B_乙]\nVersion=2.1\nUseFdb=0\n");
    ASSERT_EQ(list.Count(), 2);
    const TMiniAppConfig* a = list.Item(0);
    EXPECT_EQ(a->Version, "0.0.0");
    EXPECT_EQ(a->MinSize, "600x500");
    EXPECT_TRUE(a->UseFdb) << "a value that is no boolean keeps the inherited one";
    EXPECT_TRUE(a->IsSingleMode);
    EXPECT_EQ(a->TabColor, "clRed");
    // Repeated Tabs keys are collected in file order. The line starting with a semicolon is a
    // comment and drops out, as does the tab of Default.
    EXPECT_EQ(a->FTabStrings, (QStringList{QStringLiteral("1,一,FormOne,"), QStringLiteral("3,三,FormThree,")}));
    const TMiniAppConfig* b = list.Item(1);
    EXPECT_EQ(b->Version, "2.1");
    EXPECT_FALSE(b->UseFdb);
    EXPECT_TRUE(b->FTabStrings.isEmpty()) << "tab lines are never inherited";
}

TEST(MiniAppConfig, BooleanValues)
{
    struct Case
    {
        const char* text;
        std::optional<bool> expected;
    };
    // Words are matched without regard to letter case and blanks around the text are ignored. Any
    // whole number counts, with 0x or $ as prefix too, and everything but zero is true. Other
    // words, even "yes", give no value, so the caller can keep the inherited one.
    const Case cases[] = {
        {"True", true},        {"tRUE", true},     {"FALSE", false},      {"1", true},  {"0", false},
        {"0x1", true},         {"0X0", false},     {"$10", true},         {"-1", true}, {" 7 ", true},
        {"abc", std::nullopt}, {"", std::nullopt}, {"yes", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TMiniAppConfig::ParseBoolText(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(MiniAppConfig, VersionRule)
{
    struct Case
    {
        const char* text;
        double expected;
    };
    // The first dot becomes the decimal point; later dots and all other characters that are no
    // digits are dropped. So "1.0.8" is read as 1.08 and "v1.2.3beta" as 1.23, and a text without
    // digits gives 0.
    const Case cases[] = {{"1.0.8", 1.08}, {"0.0.0", 0}, {"2.3", 2.3}, {"10", 10}, {"v1.2.3beta", 1.23},
                          {"", 0},         {"abc", 0},   {".5", 0.5},  {"3.", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(TMiniAppConfig::VersionToFloat(QString::fromLatin1(c.text)), c.expected, 1e-12);
    }
}

TEST(MiniAppConfig, SizeTexts)
{
    struct Case
    {
        const char* text;
        std::optional<QSize> expected;
    };
    // An x in either case, an asterisk or a comma separates width and height, and without a
    // separator there is no size. A part that is no number counts as 0: "100x20,5" is divided at
    // the x, and "20,5" then fails as a height.
    const Case cases[] = {
        {"1200x680", QSize(1200, 680)}, {"600X500", QSize(600, 500)}, {" 800 * 600 ", QSize(800, 600)},
        {"640,480", QSize(640, 480)},   {"axb", QSize(0, 0)},         {"Tiled", std::nullopt},
        {"1200", std::nullopt},         {"", std::nullopt},           {"100x20,5", QSize(100, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TMiniAppConfig::ParseSizeText(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(MiniAppConfig, ShippedConfigurationOfThisBuild)
{
    TMiniAppConfigList list;
    ASSERT_TRUE(list.LoadFromRes());
    EXPECT_EQ(list.Count(), 8);
    // These seven and the app of this build, looked up below by its own ID, make up the eight.
    for (int id : {1, 2, 3, 4, 6, 7, 8})
        EXPECT_NE(list.Find_ByAppID(id), nullptr) << id;
    const TMiniAppConfig* c = list.Find_ByAppID(TMiniAppUtils::GetAppID_ByComplier());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->SectionName, QStringLiteral("005_WxExpress_微信扫码寄件"));
    EXPECT_EQ(c->GetAppID_AppName(), "005_WxExpress");
    EXPECT_EQ(c->Version, "1.0.8");
    EXPECT_DOUBLE_EQ(c->GetVersionAsFloat(), 1.08);
    EXPECT_EQ(c->MinSize, "600x500");
    EXPECT_EQ(c->DefaultSize, "1200x680");
    EXPECT_TRUE(c->UseFdb);
    EXPECT_TRUE(c->IsSingleMode);
    // The tab line is kept whole, with its additional setting and the trailing comma.
    EXPECT_EQ(c->FTabStrings, QStringList{QStringLiteral("1,收发红包,WxExpressMainForm,LeftPanelVisible=0,")});
    EXPECT_TRUE(c->FGroupCategoryStrings.isEmpty());
    EXPECT_EQ(c->GetSoftwareNameWithDot(), QStringLiteral("Quorvel·微信扫码寄件"));
    EXPECT_EQ(c->GetSoftwareNameNoDot(), QStringLiteral("Quorvel微信扫码寄件"));
}

TEST(MiniAppUtils, PaddedIDs)
{
    EXPECT_EQ(TMiniAppUtils::MakeAppID00N(5), "005");
    EXPECT_EQ(TMiniAppUtils::MakeAppID00N(42), "042");
    EXPECT_EQ(TMiniAppUtils::MakeAppID00N(123), "123");
    // Three digits are the minimum width, and longer IDs are not cut.
    EXPECT_EQ(TMiniAppUtils::MakeAppID00N(1234), "1234");
    EXPECT_EQ(TMiniAppUtils::MakeAppIDName(5, "WxExpress"), "005_WxExpress");
}

TEST(Copyright, RecordVerifiesAndOnlyUnchanged)
{
    TCopyright record;
    EXPECT_TRUE(record.Verify());
    EXPECT_EQ(record.Quorvel, "Quorvel");
    EXPECT_TRUE(record.CompanyWebsite.startsWith("https://"));
    EXPECT_TRUE(record.CompanyWebsiteWithSlash().endsWith('/'));
    EXPECT_FALSE(record.CompanyWebsiteWithSlash().endsWith("//"));
    EXPECT_TRUE(record.ClientRootUrlWithSlash().endsWith('/'));
    EXPECT_FALSE(record.ClientRootUrlWithSlash().endsWith("//"));
    // Scrambling must be reversible for text outside Latin-1 as well.
    EXPECT_EQ(TCopyright::Unscramble(TCopyright::Scramble(QStringLiteral("某路8号"))), QStringLiteral("某路8号"));

    // One character added to a single field is enough to make the check fail.
    record.CompanyTel += '0';
    EXPECT_FALSE(record.Verify());
}

namespace {

// Its login answers false where the fallback class answers true, so the result also tells which of
// the two was created.
class TMiniAppInterface_999_Probe : public TMiniAppInterface
{
public:
    bool Sub_Login() override { return false; }
};

} // namespace

TEST(MiniAppInterfaceFactory, RegisteredClassOrNone)
{
    // The key is the fixed class prefix followed by the ID with name, from which the factory
    // builds it again. The entry stays in the registry after the test, so the ID must not be one
    // of a real app.
    TMiniAppInterfaceRegistry::Register<TMiniAppInterface_999_Probe>("TMiniAppInterface_999_Probe");
    auto probe = TMiniAppInterfaceFactory::CreateForAppIDName("999_Probe");
    ASSERT_NE(dynamic_cast<TMiniAppInterface_999_Probe*>(probe.get()), nullptr);
    EXPECT_FALSE(probe->Sub_Login());

    // The lower-case p makes this a different name. The factory then returns the fallback object
    // and not null, so callers can use the result directly.
    auto fallback = TMiniAppInterfaceFactory::CreateForAppIDName("999_probe");
    ASSERT_NE(dynamic_cast<TMiniAppInterface_None*>(fallback.get()), nullptr) << "names are exact";
    EXPECT_FALSE(fallback->AlterDatabaseStruct());
    EXPECT_TRUE(fallback->Sub_Login());
}
