// Finding sendings of every period by number, receiver words, phone numbers
// and their last four digits, through the key table the program keeps.
#include "TrackDatabaseFixture.h"

#include "data/PagedRowSource.h"
#include "miniapps/wxexpress/logic/005WxExpressKeyCatchUp.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackBin.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "miniapps/wxexpress/windows/FrameWxExpressTrackGrid.h"
#include "miniapps/wxexpress/windows/WxExpressMainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <map>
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

    // Tracks as an older version stored them, without keys: IDs from
    // `firstID`, each with its own phone number (phoneOf).
    void storeUnkeyedTracks(int firstID, int count)
    {
        QSqlQuery insert(db.Connection());
        ASSERT_TRUE(insert.exec(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < %1) do begin "
            "insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, ReceiverAddress, CreationDateTime) "
            "values (%2 + :i, 2, 'DP' || (%2 + :i), '客户 ' || (13900000000 + %2 + :i), "
            "timestamp '2024-01-02 10:00:00'); i = i + 1; end end")
                                    .arg(count)
                                    .arg(firstID)))
            << insert.lastError().text().toStdString();
    }
    static QString phoneOf(int trackID) { return QString::number(13900000000LL + trackID); }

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

TEST_F(SearchOnFile, KeysMadeBesideTheWindowLetItsDeletesAndCorrectionsThrough)
{
    // The window deletes and corrects tracks of the very batches the
    // catch-up is keying on its own connection: each of its writes goes
    // through, and afterwards every track is found by its words of now.
    constexpr int first = 1000;
    constexpr int count = 6000;
    storeUnkeyedTracks(first, count);
    T005WxExpressKeyCatchUp catchUp;
    bool finished = false;
    bool finishedOk = false;
    QObject::connect(&catchUp, &T005WxExpressKeyCatchUp::Finished, [&](bool ok, const QString& error) {
        finished = true;
        finishedOk = ok;
        EXPECT_TRUE(ok) << error.toStdString();
    });
    ASSERT_TRUE(catchUp.Start(db.ConnectionParams()));
    std::set<int> deleted;
    std::map<int, QString> corrected;
    int next = first;
    while (!finished && next < first + count - 2) {
        // Just ahead of the catch-up: in the batch it reads or the next one.
        next = std::max(next, first + catchUp.TracksPassed() + 3);
        if (next >= first + count - 2)
            break;
        QString error;
        ASSERT_TRUE(T005WxExpressTrackBin::MoveIn(db.Connection(), next, QDateTime::currentDateTime(), &error))
            << next << ": " << error.toStdString();
        deleted.insert(next);
        const int changed = next + 1;
        const QString receiver = QStringLiteral("改后 %1").arg(18800000000LL + changed);
        QSqlQuery update(db.Connection());
        ASSERT_TRUE(update.exec(QStringLiteral("update t_005_WxExpress_Track set ReceiverAddress = '%1' "
                                               "where TrackID = %2")
                                    .arg(receiver)
                                    .arg(changed)))
            << update.lastError().text().toStdString();
        update.finish();
        ASSERT_TRUE(T005WxExpressTrackKeys::Store(db.Connection(), changed, QStringLiteral("DP%1").arg(changed),
                                                  receiver, &error))
            << changed << ": " << error.toStdString();
        corrected[changed] = receiver;
        next += 2;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QTRY_VERIFY_WITH_TIMEOUT(finished, 120000);
    ASSERT_TRUE(finishedOk);
    ASSERT_GT(deleted.size(), 3u) << "the window wrote while the catch-up ran";
    EXPECT_TRUE(T005WxExpressTrackKeys::IsCaughtUp(db.Connection()));

    for (const int id : deleted)
        EXPECT_EQ(found(phoneOf(id)), std::set<int>{}) << id;
    for (const auto& [id, receiver] : corrected) {
        EXPECT_EQ(found(phoneOf(id)), std::set<int>{}) << "old words of " << id;
        EXPECT_EQ(found(receiver.mid(3)), std::set<int>{id}) << id;
    }
    for (const int id : {first, first + 1, first + count / 2, first + count - 1}) {
        if (!deleted.count(id) && !corrected.count(id)) {
            EXPECT_EQ(found(phoneOf(id)), std::set<int>{id}) << id;
        }
    }
    // Keys are made once: no track has more keys than its words.
    QSqlQuery doubled(db.Connection());
    ASSERT_TRUE(doubled.exec(QStringLiteral("select first 1 k.TrackID from T_005_WxExpress_TrackKey k "
                                            "group by k.TrackID, k.KeyHash having count(*) > 1")));
    EXPECT_FALSE(doubled.next()) << "track " << doubled.value(0).toInt() << " keyed twice";
}

TEST_F(SearchOnFile, ASearchBeforeTheKeysAreMadeShowsMoreOnceTheyAre)
{
    // The list opens at once on a database of unkeyed tracks; a search
    // typed while they are keyed finds the newest of them when done.
    constexpr int first = 1000;
    constexpr int count = 20000;
    storeUnkeyedTracks(first, count);
    TWxExpressMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.IsFirstActive; }, 5000));
    TFrameWxExpressTrackGrid* grid = form.frmGrid;
    grid->OpenSearch();
    grid->cboKey->lineEdit()->setText(phoneOf(first + count - 1));
    QTRY_VERIFY_WITH_TIMEOUT(grid->IsSearching(), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(grid->RecordCount(), 1, 120000);
    EXPECT_EQ(grid->CurrentTrackID(), first + count - 1);
    QTRY_COMPARE_WITH_TIMEOUT(grid->lblSearchCount->text(), QStringLiteral("找到 1 条"), 120000);
    EXPECT_TRUE(T005WxExpressTrackKeys::IsCaughtUp(db.Connection()));
}
