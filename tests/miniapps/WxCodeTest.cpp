/*
 * Checks the exact text a sending composes for filling in a courier's order page, with and without
 * its remark. The records exist in memory only, and their company ID picks the courier's name and
 * web address. The tests vary ID, number, receiver and remark, and compare whole messages or whole
 * blocks, so a changed line end or empty line fails them too.
 */
#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/WxExpressModule.h"

#include <gtest/gtest.h>

namespace {

const QString kSfUrl = QStringLiteral("https://www.sf-express.com/service/weixin/activity/wx_b2sf_order?p1=");
// One line of 72 stars, expected both above and below the warning.
const QString kStars(72, '*');
const QString kWarning = QStringLiteral("***** 您填写的顺丰快递单号为14位，正确的快递单号为15位，请检查修正 *****");

class WxCode : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TWxExpressModule::Initialise(); }

    static T005WxExpressTrack track(int company, const QString& number, const QString& receiver = {})
    {
        T005WxExpressTrack t;
        t.CompanyID = company;
        t.WayBillNo = number;
        t.ReceiverAddress = receiver;
        t.CreationDateTime = QDateTime(QDate(2024, 5, 6), QTime(9, 30));
        return t;
    }
};

} // namespace

TEST_F(WxCode, WorkedExampleByteForByte)
{
    // The receiver's three lines come out as one, each line break turned into a full-width comma.
    const T005WxExpressTrack t = track(1, "SF1234567890123", QStringLiteral("王五\r\n某路8号\r\n电话一二三"));
    const QString expected = QStringLiteral("【Quorvel - 顺丰微信填单】\r\n"
                                            "\r\n"
                                            "王五，某路8号，电话一二三\r\n"
                                            "\r\n"
                                            "顺丰快递单号：SF1234567890123\r\n"
                                            "\r\n"
                                            "微信填单网址：") +
                             kSfUrl +
                             QStringLiteral("SF1234567890123\r\n"
                                            "\r\n"
                                            "寄件日期：2024-05-06\r\n");
    EXPECT_EQ(t.MakeText_WxCode().toUtf8(), expected.toUtf8());
}

TEST_F(WxCode, ShortSfNumberWarning)
{
    struct Case
    {
        int company;
        const char* number;
        bool warned;
    };
    // A warning needs company 1, the letters SF in upper, lower or mixed case, and 12 digits, 14
    // characters in all. 13 or 15 characters, the prefix XX, or company 2 give none.
    const Case cases[] = {
        {1, "SF123456789012", true},  {1, "sf123456789012", true},   {1, "Sf123456789012", true},
        {1, "SF12345678901", false},  {1, "SF1234567890123", false}, {1, "XX123456789012", false},
        {2, "SF123456789012", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number + std::string(" company ") + std::to_string(c.company));
        const QString text = track(c.company, c.number).MakeText_WxCode();
        const QString block = kStars + "\r\n" + kWarning + "\r\n" + kStars + "\r\n\r\n";
        EXPECT_EQ(text.contains(block), c.warned);
        if (c.warned) {
            // The leading line ends close the web address line and add the empty line; the block
            // brings its own empty line before the date.
            EXPECT_TRUE(text.contains(QStringLiteral("\r\n\r\n") + block + QStringLiteral("寄件日期：2024-05-06\r\n")))
                << "the warning stands between the empty line and the date";
        }
        // The block search would miss a warning sentence that had lost its star lines, so the bare
        // sentence is looked for as well.
        EXPECT_FALSE(text.contains(kWarning) && !c.warned);
    }
}

TEST_F(WxCode, EmptyOrBlankReceiverLeavesOutItsLines)
{
    // A receiver of nothing but white space counts as empty: its line and the empty line after it
    // both go, and the number follows the title directly.
    for (const char* receiver : {"", " \r\n\t "}) {
        SCOPED_TRACE(receiver);
        const QString text = track(2, "DP1", QString::fromUtf8(receiver)).MakeText_WxCode();
        EXPECT_EQ(text, QStringLiteral("【Quorvel - 德邦微信填单】\r\n\r\n德邦快递单号：DP1\r\n\r\n"
                                       "微信填单网址：https://www.deppon.com/otherlogin/autnQrCodeWeixin.action?"
                                       "waybillNumber=DP1\r\n\r\n寄件日期：2024-05-06\r\n"));
    }
}

TEST_F(WxCode, Remarks)
{
    T005WxExpressTrack t = track(1, "SF1234567890123");
    // Composed while the remark is still empty, so the comparisons below also show that the remark
    // leaves the message itself unchanged.
    const QString message = t.MakeText_WxCode();
    struct Case
    {
        const char* remark;
        QString tail;
    };
    // A remark containing \r\n starts on a line of its own below the label. A lone \n does not
    // count as a break, so that remark stays behind the label. An empty one adds nothing, not even
    // the label.
    const Case cases[] = {
        {"", ""},
        {"甲", QStringLiteral("\r\n备注：甲\r\n")},
        {"甲\r\n乙", QStringLiteral("\r\n备注：\r\n甲\r\n乙\r\n")},
        {"甲\n乙", QStringLiteral("\r\n备注：甲\n乙\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remark);
        t.Remark = QString::fromUtf8(c.remark);
        EXPECT_EQ(t.MakeText_WxCodeWithRemark(), QStringLiteral("\r\n") + message + QStringLiteral("\r\n") + c.tail);
    }
}

TEST_F(WxCode, UnknownCompanyComposesNothing)
{
    // Receiver, number and remark are all filled in, so the empty results come from company 9
    // alone; the remark version must not add its surrounding line ends either.
    T005WxExpressTrack t = track(9, "SF1234567890123", QStringLiteral("王五"));
    t.Remark = QStringLiteral("甲");
    EXPECT_EQ(t.MakeText_WxCode(), "");
    EXPECT_EQ(t.MakeText_WxCodeWithRemark(), "");
    EXPECT_TRUE(track(1, "1").MakeText_WxCode().endsWith("\r\n"));
}
