#include "TrackDatabaseFixture.h"
#include "miniapps/wxexpress/005ReceiverParser.h"
#include "miniapps/wxexpress/005WxExpressUtils.h"
#include "miniapps/wxexpress/DlgWxExpressTrack.h"
#include "miniapps/wxexpress/LimitedTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(ReceiverParser, PastedBlocks)
{
    const QString shenzhen = QStringLiteral("广东省深圳市南山区某路8号");
    struct Case
    {
        const char* what;
        QString pasted, name, phone, address;
    };
    const Case cases[] = {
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
    };
    for (const Case& c : cases) {
        const T005ReceiverParser::Receiver r = T005ReceiverParser::Parse(c.pasted);
        EXPECT_EQ(r.Name, c.name) << c.what;
        EXPECT_EQ(r.Phone, c.phone) << c.what;
        EXPECT_EQ(r.Address, c.address) << c.what;
    }
    EXPECT_TRUE(T005ReceiverParser::Parse(QStringLiteral(" \n，")).IsEmpty());
}

TEST(ReceiverParser, TheLinesReadAsTheMessagesOneLineReceiver)
{
    const T005ReceiverParser::Receiver r =
        T005ReceiverParser::Parse(QStringLiteral("王五 13800138000 广东省深圳市南山区某路8号"));
    EXPECT_EQ(r.Text(), QStringLiteral("王五\n13800138000\n广东省深圳市南山区某路8号"));
    EXPECT_EQ(TMyUtil::GetLine_ReceiverAddress(r.Text()),
              QStringLiteral("王五，13800138000，广东省深圳市南山区某路8号"));
    T005ReceiverParser::Receiver noName = r;
    noName.Name.clear();
    EXPECT_EQ(noName.Text(), QStringLiteral("13800138000\n广东省深圳市南山区某路8号"));
}

namespace {
class ParseAddressButton : public TTrackDatabaseTest
{
};
} // namespace

TEST_F(ParseAddressButton, LaysOutTheClipboardAndStoresNothing)
{
    TDlgWxExpressTrack dialog(nullptr);
    dialog.Init_ForAdd(1);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.cboWaybillNo->setEditText("SF1234567890123");
    QGuiApplication::clipboard()->setText(QStringLiteral("王五 13800138000 广东省深圳市南山区某路8号"));
    dialog.btnParseAddress->click();
    EXPECT_EQ(dialog.MemoReceiverAddress->toPlainText(),
              QStringLiteral("王五\n13800138000\n广东省深圳市南山区某路8号"));
    EXPECT_TRUE(
        dialog.MemoWxCode->toPlainText().contains(QStringLiteral("\n王五，13800138000，广东省深圳市南山区某路8号\n")));
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 0) << "nothing stored before OK";

    QGuiApplication::clipboard()->setText(QStringLiteral("赵六，13600001111，北京市朝阳区建国路88号"));
    dialog.MemoReceiverAddress->setFocus();
    QTest::keyClick(dialog.MemoReceiverAddress, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialog.MemoReceiverAddress->toPlainText(), QStringLiteral("赵六\n13600001111\n北京市朝阳区建国路88号"));
}
