/*
 * Pins down the text rules of the express form: which courier companies are loaded and from what
 * section names, how a company's lines are worded, and how waybill numbers and receiver texts are
 * cleaned, masked and checked. Most tests walk a table of inputs and expected results, with a
 * scoped trace that puts the failing row's input into the report. The list tests read either the
 * shipped resource or an ini text built in memory.
 */
#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "settings/MemIniFile.h"

#include <gtest/gtest.h>

TEST(ExpressCompanyList, ShippedResource)
{
    T005ExpressCompanyList list;
    list.ReadFromRes();
    // Stops the test on a wrong count, because the lines below index items 0 and 1.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(0)->CompanyID, 1);
    EXPECT_EQ(list.Item(0)->CompanyName, QStringLiteral("顺丰快递"));
    EXPECT_EQ(list.Item(1)->CompanyID, 2);
    EXPECT_EQ(list.Item(1)->CompanyName, QStringLiteral("德邦快递"));
    for (int i = 0; i < 2; ++i) {
        const QString url = list.Item(i)->LinkUrlTemplate;
        EXPECT_TRUE(url.startsWith("https://")) << url.toStdString();
        // The single placeholder is where GetLine_LinkUrl puts the waybill number; without it
        // every sending would get the same link.
        EXPECT_EQ(url.count("%s"), 1);
    }
    EXPECT_TRUE(list.Item(0)->LinkUrlTemplate.endsWith("/service/weixin/activity/wx_b2sf_order?p1=%s"));
    EXPECT_TRUE(list.Item(1)->LinkUrlTemplate.endsWith("/otherlogin/autnQrCodeWeixin.action?waybillNumber=%s"));
}

TEST(ExpressCompanyList, SectionNames)
{
    T005ExpressCompanyList list;
    // Of the eight sections three become companies: 3 with the spaces around its ID and name
    // trimmed, 4 split at its first hyphen only so that the name keeps the second, and the
    // repeated 3. Dropped are an ID of 0, an ID that is no number, an empty name, a section with
    // no hyphen and an empty ID.
    list.ReadFromIni(TMemIniFile(QStringLiteral("[ 3 - 某某速运 ]\nURL=https://a/%s\n"
                                                "[4-甲-乙]\n[0-甲]\n[x-甲]\n[5-]\n[甲]\n[-6]\n[3-重复]\n")));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Item(0)->CompanyID, 3);
    EXPECT_EQ(list.Item(0)->CompanyName, QStringLiteral("某某速运"));
    EXPECT_EQ(list.Item(0)->LinkUrlTemplate, "https://a/%s") << "keys ignore case";
    EXPECT_EQ(list.Item(1)->CompanyID, 4);
    EXPECT_EQ(list.Item(1)->CompanyName, QStringLiteral("甲-乙"));
    EXPECT_EQ(list.Item(1)->LinkUrlTemplate, "");
    EXPECT_EQ(list.Find_ByCompanyID(3), list.Item(0)) << "the earlier of two equal IDs";
    EXPECT_EQ(list.GetCompanyName_ByCompanyID(4), QStringLiteral("甲-乙"));
    EXPECT_EQ(list.GetCompanyName_ByCompanyID(7), "");
}

TEST(ExpressCompany, ShortNames)
{
    struct Case
    {
        const char* name;
        const char* shortName;
    };
    // 快递 comes off the end first, then 速运, each at most once. So 某某速运快递 loses both, while 速运快递速运
    // loses just its last 速运 and keeps the 快递 this exposes. A suffix word at the start or in the
    // middle stays, and a name that is nothing but the suffix becomes empty.
    const Case cases[] = {
        {"顺丰快递", "顺丰"},
        {"德邦快递", "德邦"},
        {"顺丰速运", "顺丰"},
        {"某某速运快递", "某某"},
        {"快递之家", "快递之家"},
        {"快递顺丰", "快递顺丰"},
        {"快递", ""},
        {"速运快递速运", "速运快递"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(T005WxExpressUtils::RemoveRightChars_ForCompanyName(QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.shortName));
    }
}

TEST(ExpressCompany, CompanyLines)
{
    T005ExpressCompany company;
    company.CompanyID = 1;
    company.CompanyName = QStringLiteral("顺丰快递");
    company.LinkUrlTemplate = "https://h/x?p1=%s";
    EXPECT_EQ(company.GetLine_Header(), QStringLiteral("【Quorvel - 顺丰微信填单】"));
    EXPECT_EQ(company.GetLine_WaybillNo("SF1"), QStringLiteral("顺丰快递单号：SF1"));
    EXPECT_EQ(company.GetLine_LinkUrl("SF%d%s"), QStringLiteral("微信填单网址：https://h/x?p1=SF%d%s"))
        << "the number goes in as entered, never read as a format";
    // A template without a placeholder is used as it stands, and an empty one leaves the label
    // alone.
    company.LinkUrlTemplate = "https://h/fixed";
    EXPECT_EQ(company.GetLine_LinkUrl("1"), QStringLiteral("微信填单网址：https://h/fixed"));
    company.LinkUrlTemplate.clear();
    EXPECT_EQ(company.GetLine_LinkUrl("1"), QStringLiteral("微信填单网址："));
}

TEST(WxExpressUtils, MaskedNumbers)
{
    struct Case
    {
        const char* number;
        const char* xxx;
        const char* xxxx;
    };
    // The last three or four characters become stars and the length stays the same. Seven
    // characters is the shortest number that is masked: 1234567 gives 1234*** or 123****, while
    // six give an empty text.
    const Case cases[] = {
        {"SF1234567890123", "SF1234567890***", "SF123456789****"},
        {"123456", "", ""},
        {"1234567", "1234***", "123****"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(T005WxExpressUtils::WaybillNoToxxx(QString::fromUtf8(c.number)), QString::fromUtf8(c.xxx));
        EXPECT_EQ(T005WxExpressUtils::WaybillNoToxxxx(QString::fromUtf8(c.number)), QString::fromUtf8(c.xxxx));
    }
}

TEST(WxExpressUtils, ReceiverOnOneLine)
{
    struct Case
    {
        const char* text;
        const char* line;
    };
    // A line break of either kind becomes one full-width comma, with \r\n counted as a single
    // break, and breaks at the ends are trimmed away with the blanks. A blank line therefore
    // leaves two commas, four typed commas shrink to two, and ideographic spaces at the ends
    // survive.
    const Case cases[] = {
        {"甲\r\n乙", "甲，乙"},       {"甲\r\n\r\n乙", "甲，，乙"},
        {"甲\n乙\r丙", "甲，乙，丙"}, {" \r\n甲 \t\r\n", "甲"},
        {"甲，\r\n乙", "甲，，乙"},   {"甲，，，，乙", "甲，，乙"},
        {"　甲　", "　甲　"},         {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TMyUtil::GetLine_ReceiverAddress(QString::fromUtf8(c.text)), QString::fromUtf8(c.line));
    }
}

TEST(WxExpressUtils, NormalisedWaybillNumber)
{
    struct Case
    {
        const char* typed;
        const char* number;
    };
    // Blanks of every width tried here, control characters and zero-width marks vanish even inside
    // the number, and full-width letters, digits and hyphens become ASCII. Letter case and Chinese
    // characters stay. The literal is split after \x01 because the hex escape would otherwise
    // swallow the digit 3.
    const Case cases[] = {
        {"  SF 1234　5678\r\n", "SF12345678"},
        {"ＳＦ１２３ ４５６", "SF123456"},
        {"sf12", "sf12"},
        {" \t ", ""},
        {"SF\t12\x01"
         "3\u200b4\ufeff5\u00a06",
         "SF123456"},
        {"ＤＰ－１２", "DP-12"},
        {"顺丰SF1", "顺丰SF1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(T005WaybillNo::Normalise(QString::fromUtf8(c.typed)), QString::fromUtf8(c.number));
    }
}

TEST(WxExpressUtils, WaybillNumberProblemsAndShape)
{
    struct Case
    {
        const char* number;
        bool fine;
        int company;
    };
    // The shape gives company 1 for a leading SF in either case, 2 for other non-empty text and 0
    // for empty text, even when the number has a problem. Thirty characters still pass and
    // thirty-one do not; a masked number with stars is accepted.
    const Case cases[] = {
        {"SF1234567890123", true, 1},
        {"sf12", true, 1},
        {"DP99", true, 2},
        {"1234567890", true, 2},
        {"SF1234567890***", true, 1},
        {"顺丰SF1", false, 2},
        {"SF1\U0001F600", false, 1},
        {"123456789012345678901234567890", true, 2},
        {"1234567890123456789012345678901", false, 2},
        {"SF1234567890123SF1234567890123SF12", false, 1},
        {"", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const QString number = QString::fromUtf8(c.number);
        EXPECT_EQ(T005WaybillNo::Problem(number).isEmpty(), c.fine) << T005WaybillNo::Problem(number).toStdString();
        EXPECT_EQ(T005WaybillNo::CompanyOfShape(number), c.company);
    }
    // This character takes two UTF-16 units in a QString, so a hint built from a single QChar
    // would show half of it.
    EXPECT_TRUE(T005WaybillNo::Problem(QString::fromUtf8("SF1\U0001F600")).contains(QString::fromUtf8("\U0001F600")))
        << "the hint shows the whole character";
}
