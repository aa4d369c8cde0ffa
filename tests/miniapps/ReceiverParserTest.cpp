/*
 * Feeds pasted receiver text to the parser and compares the name, phone and address it splits out
 * with exact expected values. The tables of cases go through expectParsed, which parses a text and
 * checks the three parts. The remaining tests check how a parsed receiver is written back as
 * lines, and how the dialog's parse button and paste shortcut take text from the clipboard. The
 * dialog test runs on the database fixture, because it also confirms that parsing stores no
 * record.
 */
#include "TrackDatabaseFixture.h"
#include "miniapps/wxexpress/logic/005ReceiverParser.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrack.h"
#include "miniapps/wxexpress/windows/LimitedTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ParseCase
{
    // Goes to SCOPED_TRACE, so a failure names its case; the three checks are shared and their
    // line tells nothing about the input.
    const char* what;
    // An expected QString() means the part must stay blank; Qt compares a null and an empty string
    // as equal, so either result passes.
    QString pasted, name, phone, address;
};

void expectParsed(const std::vector<ParseCase>& cases)
{
    // The checks are EXPECT, not ASSERT, so one failing case does not hide the ones after it.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const T005ReceiverParser::Receiver r = T005ReceiverParser::Parse(c.pasted);
        EXPECT_EQ(r.Name, c.name);
        EXPECT_EQ(r.Phone, c.phone);
        EXPECT_EQ(r.Address, c.address);
    }
}

} // namespace

TEST(ReceiverParser, PastedBlocks)
{
    // Shared by the cases that differ only in order, separators and digit width: full-width "８号"
    // and an address split by blanks must both end up as exactly this string.
    const QString shenzhen = QStringLiteral("广东省深圳市南山区某路8号");
    // A mobile number loses its dashes, blanks and +86 ("138-0013-8000" gives 13800138000), while
    // a landline keeps the dash after its area code (0755-86001234). Text that fits no part is
    // appended to the address without a blank, as 放门卫 is. The seven digits in 某路1380013号 stay in
    // the address and leave the phone empty.
    expectParsed({
        {"name phone address", QStringLiteral("王五 13800138000 广东省深圳市南山区某路8号"), QStringLiteral("王五"),
         "13800138000", shenzhen},
        {"address first, commas, dashes", QStringLiteral("广东省深圳市南山区某路8号，王五，138-0013-8000"),
         QStringLiteral("王五"), "13800138000", shenzhen},
        {"phone first, line break", QStringLiteral("13800138000 王五\n广东省深圳市南山区某路8号"),
         QStringLiteral("王五"), "13800138000", shenzhen},
        {"labels, full-width digits and colons, spaced address",
         QStringLiteral("收件人：王五\r\n电话：１３８ ００１３ ８０００\r\n地址：广东省 深圳市 南山区 某路８号"),
         QStringLiteral("王五"), "13800138000", shenzhen},
        {"labels on one line, address first",
         QStringLiteral("地址:北京市朝阳区建国路88号 收件人:赵六 手机:13600001111"), QStringLiteral("赵六"),
         "13600001111", QStringLiteral("北京市朝阳区建国路88号")},
        {"greetings and +86",
         QStringLiteral("你好，麻烦寄到：浙江省杭州市西湖区文三路100号3栋201室 李小明 +86 139-1234-5678 谢谢"),
         QStringLiteral("李小明"), "13912345678", QStringLiteral("浙江省杭州市西湖区文三路100号3栋201室")},
        {"nothing between the parts", QStringLiteral("王五广东省深圳市南山区某路8号13800138000"),
         QStringLiteral("王五"), "13800138000", shenzhen},
        {"landline with area code", QStringLiteral("张三 0755-86001234 深圳市福田区福华路1号"), QStringLiteral("张三"),
         "0755-86001234", QStringLiteral("深圳市福田区福华路1号")},
        {"what is not placed stays in the address", QStringLiteral("王五 13800138000 广东省深圳市南山区某路8号 放门卫"),
         QStringLiteral("王五"), "13800138000", QStringLiteral("广东省深圳市南山区某路8号放门卫")},
        {"no name", QStringLiteral("13800138000 上海市浦东新区世纪大道100号"), QString(), "13800138000",
         QStringLiteral("上海市浦东新区世纪大道100号")},
        {"a district word is no name", QStringLiteral("南山区 王五 13800138000"), QStringLiteral("王五"), "13800138000",
         QStringLiteral("南山区")},
        {"a house number is no phone", QStringLiteral("王五 广东省深圳市南山区某路1380013号"), QStringLiteral("王五"),
         QString(), QStringLiteral("广东省深圳市南山区某路1380013号")},
    });
    // Input made of nothing but separators leaves no part filled.
    EXPECT_TRUE(T005ReceiverParser::Parse(QStringLiteral(" \n，")).IsEmpty());
}

// Messages as customers write them in WeChat: a greeting, a lead-in before
// the receiver, labels without colons, the name after the address.
TEST(ReceiverParser, ChattyMessages)
{
    const QString chengdu = QStringLiteral("四川省成都市武侯区人民南路四段1号");
    // Where two words could be the name, the one beside the phone wins: 严二十 is taken and 放门卫 goes
    // to the address. In the last case the comma and the colon around 备注 are dropped but the words
    // are kept, giving 发展路1号备注放门卫.
    expectParsed({
        {"lead-in pointing at the address, the name next to the phone",
         QStringLiteral("老板你好，麻烦寄到这里：四川省成都市武侯区人民南路四段1号 严二十 17712345678"),
         QStringLiteral("严二十"), "17712345678", chengdu},
        {"lead-in on its own line, the name after the phone",
         QStringLiteral(
             "你好老板，帮我把这个寄一下，地址如下：\n四川省成都市武侯区人民南路四段1号\n17712345678 严二十"),
         QStringLiteral("严二十"), "17712345678", chengdu},
        {"labels without colons",
         QStringLiteral("收件人严二十，电话17712345678，地址是四川省成都市武侯区人民南路四段1号"),
         QStringLiteral("严二十"), "17712345678", chengdu},
        {"a name-like word far from the phone loses",
         QStringLiteral("四川省成都市武侯区人民南路四段1号 放门卫 严二十 177 1234 5678 谢谢"), QStringLiteral("严二十"),
         "17712345678", QStringLiteral("四川省成都市武侯区人民南路四段1号放门卫")},
        {"the name marked with 收",
         QStringLiteral("发到这个地址：四川省成都市武侯区人民南路四段1号，严二十收，17712345678"),
         QStringLiteral("严二十"), "17712345678", chengdu},
        {"a greeting line, then the labelled receiver",
         QStringLiteral(
             "亲，寄件信息：\n收件人：严二十\n手机号：17712345678\n收货地址：四川省成都市武侯区人民南路四段1号"),
         QStringLiteral("严二十"), "17712345678", chengdu},
        {"a name before the lead-in stays",
         QStringLiteral("严二十，寄到：四川省成都市武侯区人民南路四段1号，17712345678"), QStringLiteral("严二十"),
         "17712345678", chengdu},
        {"a colon that is no lead-in keeps what is before it",
         QStringLiteral("严二十 17712345678 四川省成都市发展路1号，备注：放门卫"), QStringLiteral("严二十"),
         "17712345678", QStringLiteral("四川省成都市发展路1号备注放门卫")},
    });
}

TEST(ReceiverParser, TheLinesReadAsTheMessagesOneLineReceiver)
{
    const T005ReceiverParser::Receiver r =
        T005ReceiverParser::Parse(QStringLiteral("王五 13800138000 广东省深圳市南山区某路8号"));
    EXPECT_EQ(r.Text(), QStringLiteral("王五\n13800138000\n广东省深圳市南山区某路8号"));
    // The two forms must fit together: GetLine_ReceiverAddress turns the line breaks written by
    // Text() into full-width commas.
    EXPECT_EQ(TMyUtil::GetLine_ReceiverAddress(r.Text()),
              QStringLiteral("王五，13800138000，广东省深圳市南山区某路8号"));
    // Works on a copy, so r keeps its name. A missing part must not leave an empty line at the
    // top.
    T005ReceiverParser::Receiver noName = r;
    noName.Name.clear();
    EXPECT_EQ(noName.Text(), QStringLiteral("13800138000\n广东省深圳市南山区某路8号"));
}

namespace {
class ParseAddressButton : public TTrackDatabaseTest
{
};
} // namespace

// Follows one clipboard text through the button into the receiver box and the message, then a
// second one through the keyboard shortcut.
TEST_F(ParseAddressButton, LaysOutTheClipboardAndStoresNothing)
{
    TDlgWxExpressTrack dialog(nullptr);
    dialog.Init_ForAdd(1);
    dialog.show();
    // Keyboard focus needs an active window; without this the setFocus further down may have no
    // effect.
    QApplication::setActiveWindow(&dialog);
    dialog.cboWaybillNo->setEditText("SF1234567890123");
    QGuiApplication::clipboard()->setText(QStringLiteral("王五 13800138000 广东省深圳市南山区某路8号"));
    dialog.btnParseAddress->click();
    EXPECT_EQ(dialog.MemoReceiverAddress->toPlainText(),
              QStringLiteral("王五\n13800138000\n广东省深圳市南山区某路8号"));
    // The line feeds on both sides are part of the check: the receiver has to stand on a line of
    // its own in the message.
    EXPECT_TRUE(
        dialog.MemoWxCode->toPlainText().contains(QStringLiteral("\n王五，13800138000，广东省深圳市南山区某路8号\n")));
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 0) << "nothing stored before OK";

    QGuiApplication::clipboard()->setText(QStringLiteral("赵六，13600001111，北京市朝阳区建国路88号"));
    dialog.MemoReceiverAddress->setFocus();
    // Ctrl+Shift+V parses as the button does and replaces the whole receiver; a plain paste would
    // have left 王五 in the box beside the new text.
    QTest::keyClick(dialog.MemoReceiverAddress, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialog.MemoReceiverAddress->toPlainText(), QStringLiteral("赵六\n13600001111\n北京市朝阳区建国路88号"));
}
