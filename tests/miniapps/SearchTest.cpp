// Finding sendings of every period by number, receiver words, phone numbers
// and their last four digits, through the key table the program keeps.
#include "TrackDatabaseFixture.h"

#include "data/PagedRowSource.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "miniapps/wxexpress/windows/FrameWxExpressTrackGrid.h"
#include "miniapps/wxexpress/windows/WxExpressMainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <set>

TEST(TrackKeys, WordsOfAReceiverAsPeopleWriteIt)
{
    struct Case
    {
        const char* number;
        const char* receiver;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"SF1357924680135",
         "王五\r\n广东省深圳市南山区某路8号\r\n138 0013 8000",
         {"W:SF1357924680135", "V:0135", "P:13800138000", "T:8000", "N:王五", "N:广东省", "N:深圳市", "N:深圳",
          "N:南山区", "N:某路"},
         {"P:138", "P:813800138000"}},
        // Full-width digits and a dash-written mobile; a house number just
        // before the phone is not part of it.
        {"dp12345678",
         "李四，１３９-1234-5678，北京市朝阳区某街8号 13700008000",
         {"W:DP12345678", "P:13912345678", "T:5678", "P:13700008000", "T:8000", "N:李四", "N:朝阳区"},
         {"P:813700008000"}},
        // A landline with its area code; Latin names in lower case.
        {"", "Tom Lee 010-87654321", {"W:", "P:01087654321", "T:4321", "N:tom", "N:lee"}, {"V:", "N:to"}},
        // A name by its beginnings, never by its end; a long run of
        // characters is no name and gets no beginnings.
        {"SF1",
         "罗琳十女士 某某某某花园大厦",
         {"N:罗琳十女士", "N:罗琳十", "N:罗琳", "N:某某某某花园大厦"},
         {"N:琳十", "N:十女士", "N:某某"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.receiver);
        const QStringList words =
            T005WxExpressTrackKeys::WordsOf(QString::fromUtf8(c.number), QString::fromUtf8(c.receiver));
        for (const char* w : c.present)
            EXPECT_TRUE(words.contains(QString::fromUtf8(w))) << w << " in " << words.join(' ').toStdString();
        for (const char* w : c.absent)
            EXPECT_FALSE(words.contains(QString::fromUtf8(w))) << w;
    }
}

TEST(TrackKeys, TextWithNothingToFindMakesNoQuery)
{
    for (const char* typed : {"", "   ", "王", "7", "，，"})
        EXPECT_TRUE(T005WxExpressTrackKeys::SearchQuery(QString::fromUtf8(typed)).SelectText.isEmpty()) << typed;
    EXPECT_FALSE(T005WxExpressTrackKeys::SearchQuery(QStringLiteral("王五")).SelectText.isEmpty());
}

namespace {

class SearchOnFile : public TTrackDatabaseTest
{
protected:
    void SetUp() override
    {
        TTrackDatabaseTest::SetUp();
        wang = storeTrack(1, "SF1111222233", QStringLiteral("王五\r\n广东省深圳市南山区某路8号\r\n138 0013 8000"),
                          QDateTime(QDate(2025, 5, 1), QTime(9, 30)));
        li = storeTrack(2, "DP55556666", QStringLiteral("李四 13912345678 北京市朝阳区"),
                        QDateTime(QDate(2026, 3, 14), QTime(15, 0)));
        zhang = storeTrack(1, "SF1111999900", QStringLiteral("张三\r\n上海市浦东新区\r\n13700008000"),
                           QDateTime(QDate(2026, 3, 15), QTime(9, 0)));
    }

    std::set<int> found(const QString& typed)
    {
        const TRowSourceQuery query = T005WxExpressTrackKeys::SearchQuery(typed);
        std::set<int> ids;
        if (query.SelectText.isEmpty())
            return ids;
        TPagedRowSource source(&db);
        EXPECT_TRUE(source.Open(query)) << source.LastError().toStdString();
        for (int row = 0; row < source.RowCount(); ++row)
            ids.insert(source.Key(row).toInt());
        return ids;
    }

    int wang = 0;
    int li = 0;
    int zhang = 0;
};

} // namespace

TEST_F(SearchOnFile, FindsByNumberNameAddressPhoneAndItsLastFourDigits)
{
    const std::vector<std::pair<QString, std::set<int>>> cases = {
        {QStringLiteral("8000"), {wang, zhang}},
        {QStringLiteral("８０００"), {wang, zhang}},
        {QStringLiteral("13800138000"), {wang}},
        {QStringLiteral("138-0013-8000"), {wang}},
        {QStringLiteral("王五"), {wang}},
        {QStringLiteral("SF1111"), {wang, zhang}},
        {QStringLiteral("sf1111"), {wang, zhang}},
        {QStringLiteral("SF1111222233"), {wang}},
        {QStringLiteral("0135"), {}},
        {QStringLiteral("9900"), {zhang}},
        {QStringLiteral("深圳"), {wang}},
        {QStringLiteral("朝阳区"), {li}},
        {QStringLiteral("李四 朝阳"), {li}},
        {QStringLiteral("王五 朝阳"), {}},
        {QStringLiteral("上海 8000"), {zhang}},
        {QStringLiteral("赵六"), {}},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(found(typed), expected) << typed.toStdString();
}

TEST_F(SearchOnFile, ANameIsFoundByItsBeginning)
{
    const int luo = storeTrack(2, "DP77778888", QStringLiteral("罗琳十 13600001111 浙江省杭州市"),
                               QDateTime(QDate(2026, 3, 15), QTime(11, 0)));
    const std::vector<std::pair<QString, std::set<int>>> cases = {
        {QStringLiteral("罗琳"), {luo}}, {QStringLiteral("罗琳十"), {luo}}, {QStringLiteral("罗琳 1111"), {luo}},
        {QStringLiteral("琳十"), {}},    {QStringLiteral("罗琳十一"), {}},  {QStringLiteral("王五"), {wang}},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(found(typed), expected) << typed.toStdString();
}

TEST_F(SearchOnFile, KeysFollowDeletesChangesAndTracksStoredWithoutThem)
{
    // A track written by an older version: no keys until the catch-up.
    QSqlQuery insert(db.Connection());
    ASSERT_TRUE(insert.exec(QStringLiteral(
        "insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, ReceiverAddress, CreationDateTime) "
        "values (100, 2, 'DP0001', '赵六 15000001234', timestamp '2024-01-02 10:00:00')")));
    EXPECT_EQ(found(QStringLiteral("赵六")), std::set<int>{});
    EXPECT_FALSE(T005WxExpressTrackKeys::IsCaughtUp(db.Connection()));
    EXPECT_EQ(T005WxExpressTrackKeys::CatchUp(db.Connection()), 4);
    EXPECT_TRUE(T005WxExpressTrackKeys::IsCaughtUp(db.Connection()));
    EXPECT_EQ(found(QStringLiteral("赵六")), std::set<int>{100});
    EXPECT_EQ(found(QStringLiteral("1234")), std::set<int>{100});
    // Tracks keyed as they were stored are keyed once, not twice.
    QSqlQuery count(db.Connection());
    ASSERT_TRUE(
        count.exec(QStringLiteral("select count(*) from T_005_WxExpress_TrackKey where TrackID = %1").arg(wang)));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(),
              T005WxExpressTrackKeys::KeysOf("SF1111222233",
                                             QStringLiteral("王五\r\n广东省深圳市南山区某路8号\r\n138 0013 8000"))
                  .size());
    count.finish();

    // A deleted track takes its keys with it, whoever deletes it.
    QSqlQuery remove(db.Connection());
    ASSERT_TRUE(remove.exec(QStringLiteral("delete from t_005_WxExpress_Track where TrackID = %1").arg(wang)));
    EXPECT_EQ(found(QStringLiteral("8000")), std::set<int>{zhang});

    // A corrected receiver is found by its new words only.
    ASSERT_TRUE(
        T005WxExpressTrackKeys::Store(db.Connection(), zhang, "SF1111999900", QStringLiteral("孙七 18611112222")));
    EXPECT_EQ(found(QStringLiteral("张三")), std::set<int>{});
    EXPECT_EQ(found(QStringLiteral("孙七")), std::set<int>{zhang});
}

TEST_F(SearchOnFile, TheListSearchesAllPeriodsAndEscReturnsToThePeriod)
{
    const QDateTime now(QDate(2026, 3, 15), QTime(10, 0));
    TClock::SetFixed(now);
    // Stored by an older version, without keys: keyed while the window idles.
    QSqlQuery insert(db.Connection());
    ASSERT_TRUE(insert.exec(QStringLiteral(
        "insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, ReceiverAddress, CreationDateTime) "
        "values (100, 2, 'DP0001', '赵六 15000001234', timestamp '2024-01-02 10:00:00')")));
    insert.finish();
    ASSERT_FALSE(T005WxExpressTrackKeys::IsCaughtUp(db.Connection()));
    TWxExpressMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.IsFirstActive; }, 5000));
    QTRY_VERIFY_WITH_TIMEOUT(T005WxExpressTrackKeys::IsCaughtUp(db.Connection()), 5000);
    QApplication::setActiveWindow(&form);
    TFrameWxExpressTrackGrid* grid = form.frmGrid;
    ASSERT_EQ(grid->RecordCount(), 1) << "today lists Zhang's sending";
    // The period shown before the search is another one than today.
    grid->LoadRecords_ByDateRange(QDateTime(QDate(2026, 3, 14), QTime(0, 0)),
                                  QDateTime(QDate(2026, 3, 16), QTime(0, 0)));
    ASSERT_EQ(grid->RecordCount(), 2);

    EXPECT_TRUE(grid->btnBaseSearch->isVisible());
    EXPECT_TRUE(grid->btnBaseSearch->toolTip().contains(QStringLiteral("Ctrl+F")));
    grid->Grid1->setFocus();
    QTest::keyClick(grid->Grid1, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(grid->pnlSearch->isVisible());
    ASSERT_TRUE(QApplication::focusWidget() == grid->cboKey || QApplication::focusWidget() == grid->cboKey->lineEdit());

    // As typed, after the pause: last year's sending by the phone's tail.
    // Keys go where the focus is, as the window system sends them.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("8000"));
    QTRY_VERIFY_WITH_TIMEOUT(grid->IsSearching(), 3000);
    EXPECT_EQ(grid->RecordCount(), 2);
    EXPECT_EQ(grid->lblSearchCount->text(), QStringLiteral("找到 2 条"));
    EXPECT_EQ(grid->CurrentTrackID(), zhang) << "the newest match is selected";

    grid->cboKey->lineEdit()->clear();
    // Chinese comes through the input method as a whole word.
    grid->cboKey->lineEdit()->insert(QStringLiteral("王五"));
    QTRY_COMPARE_WITH_TIMEOUT(grid->RecordCount(), 1, 3000);
    EXPECT_EQ(grid->CurrentTrackID(), wang);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(grid->pnlSearch->isVisible());
    EXPECT_FALSE(grid->IsSearching());
    EXPECT_EQ(grid->RecordCount(), 2) << "the period shown before the search";
    EXPECT_EQ(QApplication::focusWidget(), grid->Grid1);

    // Again, with Esc sent to the line edit itself.
    QTest::keyClick(grid->Grid1, Qt::Key_F, Qt::ControlModifier);
    grid->cboKey->lineEdit()->insert(QStringLiteral("王五"));
    QTRY_COMPARE_WITH_TIMEOUT(grid->RecordCount(), 1, 3000);
    QTest::keyClick(grid->cboKey->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(grid->IsSearching());
    EXPECT_EQ(grid->RecordCount(), 2);
}
