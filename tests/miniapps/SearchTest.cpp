// Finding sendings of every period by number, receiver words, phone numbers
// and their last four digits, through the key table the program keeps.
#include "TrackDatabaseFixture.h"

#include "data/PagedRowSource.h"
#include "miniapps/wxexpress/logic/005WxExpressKeyCatchUp.h"
#include "miniapps/wxexpress/logic/005WxExpressKeyRowWriter.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackBin.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSchema.h"
#include "miniapps/wxexpress/windows/FrameWxExpressTrackGrid.h"
#include "miniapps/wxexpress/windows/WxExpressMainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <cstdio>
#include <cstdlib>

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
        // An address part is keyed without its ending, once; the number's
        // end and the phone's end are keys of one kind.
        {"SF1357924680135",
         "王五\r\n广东省深圳市南山区某路8号\r\n138 0013 8000",
         {"E:0135", "P:13800138000", "E:8000", "N:王五", "N:广东", "N:深圳", "N:南山", "N:某路"},
         {"P:138", "P:813800138000", "N:广东省", "N:深圳市", "N:南山区", "W:SF1357924680135", "V:0135", "T:8000"}},
        // Full-width digits and a dash-written mobile; a house number just
        // before the phone is not part of it.
        {"dp12345678",
         "李四，１３９-1234-5678，北京市朝阳区某街8号 13700008000",
         {"E:5678", "P:13912345678", "P:13700008000", "E:8000", "N:李四", "N:北京", "N:朝阳", "N:某街"},
         {"P:813700008000", "N:朝阳区"}},
        // A landline with its area code; Latin names in lower case.
        {"", "Tom Lee 010-87654321", {"P:01087654321", "E:4321", "N:tom", "N:lee"}, {"E:", "N:to"}},
        // A name by its beginnings, never by its end; a long run of
        // characters is no name and gets no beginnings, nor does an address
        // part.
        {"SF1",
         "罗琳十女士 某某某某花园大厦 西湖区",
         {"N:罗琳十女士", "N:罗琳十", "N:罗琳", "N:某某某某花园大厦", "N:西湖"},
         {"N:琳十", "N:十女士", "N:某某", "N:西湖区", "E:SF1"}},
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

TEST(TrackKeys, AReceiverOfManyWordsKeepsItsFirstKeysInOneRow)
{
    QString receiver = QStringLiteral("王五 13800138000");
    for (int i = 0; i < 30; ++i)
        receiver += QStringLiteral(" 词") + QChar(0x4E00 + i) + QChar(0x4E80 + i);
    const QList<qint32> keys = T005WxExpressTrackKeys::KeysOf(QStringLiteral("SF1234"), receiver);
    ASSERT_EQ(keys.size(), T005WxExpressTrackKeys::KeyColumns);
    // The most useful come first: the number's end, the phone, the name.
    EXPECT_EQ(keys.at(0), T005WxExpressTrackKeys::Hash(QStringLiteral("E:1234")));
    EXPECT_EQ(keys.at(1), T005WxExpressTrackKeys::Hash(QStringLiteral("P:13800138000")));
    EXPECT_TRUE(keys.contains(T005WxExpressTrackKeys::Hash(QStringLiteral("N:王五"))));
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
        ASSERT_TRUE(insert.exec(
            QStringLiteral(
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
    // Tracks keyed as they were stored are keyed once: one row, their keys.
    QSqlQuery count(db.Connection());
    ASSERT_TRUE(count.exec(QStringLiteral("select * from T_005_WxExpress_SearchKey where TrackID = %1").arg(wang)));
    ASSERT_TRUE(count.next());
    QList<qint32> stored;
    for (int c = 1; c <= T005WxExpressTrackKeys::KeyColumns; ++c) {
        if (!count.value(QStringLiteral("K%1").arg(c)).isNull())
            stored << count.value(QStringLiteral("K%1").arg(c)).toInt();
    }
    EXPECT_EQ(stored, T005WxExpressTrackKeys::KeysOf(
                          "SF1111222233", QStringLiteral("王五\r\n广东省深圳市南山区某路8号\r\n138 0013 8000")));
    EXPECT_FALSE(count.next());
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
    // Every track has its one row of keys, and no row is left of a deleted one.
    QSqlQuery rows(db.Connection());
    ASSERT_TRUE(rows.exec(QStringLiteral("select (select count(*) from t_005_WxExpress_Track), "
                                         "(select count(*) from T_005_WxExpress_SearchKey k where exists "
                                         "(select 1 from t_005_WxExpress_Track t where t.TrackID = k.TrackID)) "
                                         "from rdb$database")));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), rows.value(1).toInt());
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

TEST_F(SearchOnFile, TheWindowsWritesBetweenTheStepsOfABatchDoNotWaitForIt)
{
    // One batch of three steps on a connection of its own, its transaction
    // open. After its first step the window (a thread with its connection)
    // corrects a track the batch has keyed, one of the next step and one it
    // has not reached, and deletes one it has keyed; after the second step
    // it corrects again the one of the second step (whose keys the batch
    // found stored). None of them waits for the batch to commit, and
    // afterwards each is found by its words of now.
    constexpr int first = 1000;
    constexpr int step = T005WxExpressTrackKeys::TracksPerStep;
    constexpr int count = 3 * step;
    storeUnkeyedTracks(first, count);
    // Newest first: the first step keys the highest IDs.
    const int keyedByTheBatch = first + count - 10;
    const int nextStep = first + count - step - 10;
    const int notReached = first + 10;
    const int deleted = first + count - 20;
    std::map<int, QString> receivers;
    TAnyDB_QtSql_Firebird keying;
    keying.SetConnectionParams(db.ConnectionParams());
    ASSERT_TRUE(keying.OpenConnection()) << keying.LastConnectionErrorText().toStdString();

    QString windowError;
    const auto correct = [&](QSqlDatabase own, int id, const QString& receiver) {
        QSqlQuery update(own);
        const bool updated =
            update.exec(QStringLiteral("update t_005_WxExpress_Track set ReceiverAddress = '%1' where TrackID = %2")
                            .arg(receiver)
                            .arg(id));
        update.finish();
        receivers[id] = receiver;
        return updated &&
               T005WxExpressTrackKeys::Store(own, id, QStringLiteral("DP%1").arg(id), receiver, &windowError);
    };
    // The window's writes on a thread of their own. Only a deadline that ends
    // a hang: a store that waited for the batch would hold what the batch
    // waits for, and nothing ends that.
    const auto inTheWindow = [&](const std::function<bool(QSqlDatabase)>& writes) {
        std::atomic<bool> written{false};
        std::thread window([&] {
            TAnyDB_QtSql_Firebird own;
            own.SetConnectionParams(db.ConnectionParams());
            if (!(own.OpenConnection() && writes(own.Connection())) && windowError.isEmpty())
                windowError = QStringLiteral("a write failed");
            own.CloseConnection();
            written = true;
        });
        QElapsedTimer waited;
        waited.start();
        while (!written && waited.elapsed() < 20000)
            QThread::msleep(5);
        if (!written) {
            ADD_FAILURE() << "the window's writes waited for the batch";
            std::fflush(nullptr);
            std::_Exit(1);
        }
        window.join();
    };
    int steps = 0;
    QString error;
    const int passed = T005WxExpressTrackKeys::CatchUp(keying.Connection(), 0, &error, nullptr, [&](int) {
        ++steps;
        if (steps == 1) {
            inTheWindow([&](QSqlDatabase own) {
                return correct(own, keyedByTheBatch, QStringLiteral("改后 18800000001")) &&
                       correct(own, nextStep, QStringLiteral("改后 18800000002")) &&
                       correct(own, notReached, QStringLiteral("改后 18800000003")) &&
                       T005WxExpressTrackBin::MoveIn(own, deleted, QDateTime::currentDateTime(), &windowError);
            });
        } else if (steps == 2) {
            inTheWindow([&](QSqlDatabase own) { return correct(own, nextStep, QStringLiteral("再改 18800000004")); });
        }
    });
    ASSERT_EQ(passed, count + 3) << error.toStdString();
    EXPECT_EQ(steps, 3) << "three full steps, then the three tracks of the fixture";
    EXPECT_TRUE(windowError.isEmpty()) << windowError.toStdString();
    keying.CloseConnection();

    EXPECT_TRUE(T005WxExpressTrackKeys::IsCaughtUp(db.Connection()));
    for (const auto& [id, receiver] : receivers) {
        EXPECT_EQ(found(phoneOf(id)), std::set<int>{}) << "old words of " << id;
        EXPECT_EQ(found(receiver.mid(3)), std::set<int>{id}) << id;
    }
    EXPECT_EQ(found(QStringLiteral("18800000002")), std::set<int>{}) << "the first correction's words";
    EXPECT_EQ(found(phoneOf(deleted)), std::set<int>{});
    EXPECT_EQ(found(phoneOf(deleted + 1)), std::set<int>{deleted + 1});
    QSqlQuery rows(db.Connection());
    ASSERT_TRUE(rows.exec(QStringLiteral("select count(*), count(distinct TrackID) from T_005_WxExpress_SearchKey k "
                                         "where exists (select 1 from t_005_WxExpress_Track t "
                                         "where t.TrackID = k.TrackID)")));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), count + 3 - 1);
    EXPECT_EQ(rows.value(1).toInt(), count + 3 - 1);
}

TEST_F(SearchOnFile, KeyRowsGoInByBlocksAndARowStoredMeanwhileStays)
{
    // Two blocks and six rows one by one, of no key up to more than the row
    // holds; a row of the second block was stored meanwhile.
    constexpr int first = 50000;
    constexpr int count = 2 * T005WxExpressKeyRowWriter::RowsPerBlock + 6;
    constexpr int storedMeanwhile = first + T005WxExpressKeyRowWriter::RowsPerBlock + 5;
    std::vector<T005WxExpressKeyRowWriter::Row> rows;
    for (int i = 0; i < count; ++i) {
        T005WxExpressKeyRowWriter::Row row{first + i, {}};
        for (int c = 0; c < i % (T005WxExpressTrackKeys::KeyColumns + 2); ++c)
            row.Keys << (i * 100 + c) * (c % 2 == 0 ? 1 : -1);
        rows.push_back(row);
    }
    QSqlQuery query(db.Connection());
    ASSERT_TRUE(query.exec(
        QStringLiteral("insert into T_005_WxExpress_SearchKey (TrackID, K1) values (%1, 7)").arg(storedMeanwhile)));
    const auto keysOf = [this](int trackID) {
        QSqlQuery row(db.Connection());
        EXPECT_TRUE(
            row.exec(QStringLiteral("select * from T_005_WxExpress_SearchKey where TrackID = %1").arg(trackID)));
        QList<QVariant> keys;
        if (row.next()) {
            for (int c = 1; c <= T005WxExpressTrackKeys::KeyColumns; ++c)
                keys << row.value(QStringLiteral("K%1").arg(c));
        }
        return keys;
    };
    const auto rowCount = [this] {
        QSqlQuery all(db.Connection());
        EXPECT_TRUE(
            all.exec(QStringLiteral("select count(*) from T_005_WxExpress_SearchKey where TrackID >= %1").arg(first)));
        return all.next() ? all.value(0).toInt() : -1;
    };

    // Without keepExisting the stored row is an error.
    QString error;
    db.Connection().transaction();
    EXPECT_FALSE(T005WxExpressKeyRowWriter(db.Connection()).Insert(rows, false, &error));
    EXPECT_TRUE(error.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive)) << error.toStdString();
    db.Connection().rollback();
    EXPECT_EQ(rowCount(), 1);

    db.Connection().transaction();
    std::vector<int> passedOver;
    ASSERT_TRUE(T005WxExpressKeyRowWriter(db.Connection()).Insert(rows, true, &error, &passedOver))
        << error.toStdString();
    ASSERT_TRUE(db.Connection().commit());
    EXPECT_EQ(passedOver, std::vector<int>{storedMeanwhile});
    EXPECT_EQ(rowCount(), count);
    for (const auto& row : rows) {
        const QList<QVariant> stored = keysOf(row.TrackID);
        ASSERT_EQ(stored.size(), T005WxExpressTrackKeys::KeyColumns) << row.TrackID;
        for (int c = 0; c < T005WxExpressTrackKeys::KeyColumns; ++c) {
            if (row.TrackID == storedMeanwhile)
                EXPECT_TRUE(c == 0 ? stored[c].toInt() == 7 : stored[c].isNull()) << "stays as it was, K" << c + 1;
            else if (c < row.Keys.size())
                EXPECT_EQ(stored[c].toInt(), row.Keys[c]) << row.TrackID << " K" << c + 1;
            else
                EXPECT_TRUE(stored[c].isNull()) << row.TrackID << " K" << c + 1;
        }
    }
}

namespace {

std::vector<int> keysInOrder(TPagedRowSource& source)
{
    std::vector<int> keys;
    for (int row = 0; row < source.RowCount(); ++row)
        keys.push_back(source.Key(row).toInt());
    return keys;
}

} // namespace

TEST_F(SearchOnFile, TheFirstPageIsTheNewestAndTheCountComesAfterIt)
{
    // Tracks found through their keys and through their numbers, one of
    // them through both: each once, newest first, over pages of two.
    const QDateTime at(QDate(2026, 3, 16), QTime(8, 0));
    const int both = storeTrack(2, "1234000001", QStringLiteral("甲一 13800001234"), at);
    const int numberEnd = storeTrack(1, "SF99991234", QStringLiteral("乙二"), at);
    const int numberStart = storeTrack(2, "1234777777", QStringLiteral("丙三"), at);
    const int phoneEnd = storeTrack(1, "SF55550000", QStringLiteral("丁四 13900001234"), at);
    storeTrack(1, "SF00000000", QStringLiteral("戊五 12345"), at);

    const TRowSourceQuery query = T005WxExpressTrackKeys::SearchQuery(QStringLiteral("1234"));
    EXPECT_EQ(query.Order, Qt::DescendingOrder);
    TPagedRowSource source(&db);
    source.SetPageSize(2);
    ASSERT_TRUE(source.Open(query)) << source.LastError().toStdString();
    EXPECT_FALSE(source.IsCountKnown()) << "a full first page: the count comes later";
    EXPECT_EQ(keysInOrder(source), (std::vector<int>{phoneEnd, numberStart}));
    EXPECT_EQ(source.CountNow(), 4);
    source.SetCount(source.CountNow());
    EXPECT_TRUE(source.IsCountKnown());
    EXPECT_FALSE(source.IsCountCapped());
    EXPECT_EQ(keysInOrder(source), (std::vector<int>{phoneEnd, numberStart, numberEnd, both}));
    EXPECT_EQ(source.IndexOfKey(numberEnd), 2);
    EXPECT_EQ(source.IndexOfKey(zhang), -1);
    // Read again after the cache let the pages go: by the keys of the pages
    // before, whichever page is asked for first.
    source.ClearCache();
    EXPECT_EQ(source.Key(3).toInt(), both);
    EXPECT_EQ(source.Key(1).toInt(), numberStart);
    // An export walks all of them.
    std::vector<int> walked;
    ASSERT_TRUE(source.ForEachRow([&](const QSqlRecord& row) {
        walked.push_back(row.value(QStringLiteral("TrackID")).toInt());
        return true;
    }));
    EXPECT_EQ(walked, (std::vector<int>{phoneEnd, numberStart, numberEnd, both}));

    // Fewer than a page: counted as it opens.
    ASSERT_TRUE(source.Open(T005WxExpressTrackKeys::SearchQuery(QStringLiteral("甲一 1234"))));
    EXPECT_TRUE(source.IsCountKnown());
    EXPECT_EQ(keysInOrder(source), std::vector<int>{both});
    EXPECT_EQ(found(QStringLiteral("丙三 1234")), std::set<int>{numberStart});
    EXPECT_EQ(found(QStringLiteral("1234 丁四")), std::set<int>{phoneEnd});
}

TEST_F(SearchOnFile, ACountPastTheCapSaysMoreAndListsTheNewest)
{
    storeUnkeyedTracks(1000, 120);
    ASSERT_EQ(T005WxExpressTrackKeys::CatchUp(db.Connection()), 123);
    TPagedRowSource source(&db);
    ASSERT_TRUE(source.Open(T005WxExpressTrackKeys::SearchQuery(QStringLiteral("客户"), 50)));
    EXPECT_EQ(source.RowCount(), source.PageSize());
    const int counted = source.CountNow();
    EXPECT_EQ(counted, 51) << "the count stops past the cap";
    source.SetCount(counted);
    EXPECT_TRUE(source.IsCountCapped());
    EXPECT_EQ(source.RowCount(), 50);
    EXPECT_EQ(source.Key(0).toInt(), 1119);
    EXPECT_EQ(source.Key(49).toInt(), 1070);
    EXPECT_EQ(TFrameWxExpressTrackGrid::SearchCountText(50, false, true, false),
              QStringLiteral("超过 50 条，列出最新的 50 条"));
    // Under the cap: the count itself.
    ASSERT_TRUE(source.Open(T005WxExpressTrackKeys::SearchQuery(QStringLiteral("客户"), 500)));
    source.SetCount(source.CountNow());
    EXPECT_FALSE(source.IsCountCapped());
    EXPECT_EQ(source.RowCount(), 120);
}

TEST_F(SearchOnFile, TracksWithoutKeysAreKeyedNewestFirstAndASearchFindsThoseKeyed)
{
    storeUnkeyedTracks(1000, 300);
    EXPECT_EQ(T005WxExpressTrackKeys::TracksLeft(db.Connection()), 303);
    EXPECT_EQ(T005WxExpressTrackKeys::CatchUp(db.Connection(), 100), 100);
    EXPECT_FALSE(T005WxExpressTrackKeys::IsCaughtUp(db.Connection()));
    EXPECT_EQ(T005WxExpressTrackKeys::TracksLeft(db.Connection()), 203);
    EXPECT_EQ(found(phoneOf(1299)), std::set<int>{1299}) << "the newest are keyed first";
    EXPECT_EQ(found(phoneOf(1200)), std::set<int>{1200});
    EXPECT_EQ(found(phoneOf(1199)), std::set<int>{}) << "older ones are still to be keyed";
    // A track stored meanwhile by a version without keys comes next.
    storeUnkeyedTracks(5000, 1);
    EXPECT_EQ(T005WxExpressTrackKeys::CatchUp(db.Connection(), 100), 1);
    EXPECT_EQ(found(phoneOf(5000)), std::set<int>{5000});
    EXPECT_EQ(T005WxExpressTrackKeys::CatchUp(db.Connection()), 203);
    EXPECT_EQ(T005WxExpressTrackKeys::CatchUp(db.Connection()), 0);
    EXPECT_TRUE(T005WxExpressTrackKeys::IsCaughtUp(db.Connection()));
    EXPECT_EQ(T005WxExpressTrackKeys::TracksLeft(db.Connection()), 0);
    EXPECT_EQ(found(phoneOf(1000)), std::set<int>{1000});
    EXPECT_EQ(found(QStringLiteral("王五")), std::set<int>{wang}) << "keyed as stored, left as it was";
    EXPECT_EQ(TFrameWxExpressTrackGrid::SearchCountText(1, false, false, true),
              QStringLiteral("找到 1 条（较早的寄件还在建立查找索引，完成后自动更新）"));
}

TEST_F(SearchOnFile, TheListShowsTheNewestPageAtOnceAndCountsBesideTheWindow)
{
    storeUnkeyedTracks(1000, 250);
    ASSERT_EQ(T005WxExpressTrackKeys::CatchUp(db.Connection()), 253);
    TWxExpressMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.IsFirstActive; }, 5000));
    TFrameWxExpressTrackGrid* grid = form.frmGrid;
    grid->OpenSearch();
    grid->cboKey->lineEdit()->setText(QStringLiteral("客户"));
    grid->Search(grid->cboKey->currentText());
    // Before the window turns again: the first page, the newest selected.
    EXPECT_EQ(grid->RecordCount(), 100);
    EXPECT_EQ(grid->CurrentTrackID(), 1249);
    EXPECT_TRUE(grid->lblSearchCount->text().startsWith(QStringLiteral("已列出最新的 100 条，正在计数...")))
        << grid->lblSearchCount->text().toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(grid->lblSearchCount->text().startsWith(QStringLiteral("找到 250 条")), 10000);
    EXPECT_EQ(grid->RecordCount(), 250);
    EXPECT_EQ(grid->CurrentTrackID(), 1249);
    EXPECT_EQ(grid->DataSource1->Key(249).toInt(), 1000);
}

// Batches of a few steps: a handful of them makes a small database.
constexpr int kTracksPerTestBatch = 2 * T005WxExpressTrackKeys::TracksPerStep;

// Run as a child of the test below (its environment names the database):
// keys the database beside an event loop and says so after every batch,
// until it is killed.
TEST(SearchKeyingChild, KeysUntilKilled)
{
    const QString path = qEnvironmentVariable("WXEXPRESS_TEST_KEYING_DB");
    if (path.isEmpty())
        GTEST_SKIP() << "run by KeyingCutShortKeepsTheBatchesItCommitted";
    TTempDatabase::PrepareEnvironment();
    TAnyDB_QtSql_Firebird db;
    db.SetConnectionParams_Local_UTF8(path);
    ASSERT_TRUE(db.OpenConnection()) << db.LastConnectionErrorText().toStdString();
    T005WxExpressKeyCatchUp catchUp;
    QObject::connect(&catchUp, &T005WxExpressKeyCatchUp::Progress, [](int passed, int) {
        std::printf("keyed %d\n", passed);
        std::fflush(stdout);
    });
    bool finished = false;
    QObject::connect(&catchUp, &T005WxExpressKeyCatchUp::Finished, [&] { finished = true; });
    ASSERT_TRUE(catchUp.Start(db.ConnectionParams(), kTracksPerTestBatch));
    QTRY_VERIFY_WITH_TIMEOUT(finished, 120000);
}

TEST_F(SearchOnFile, KeyingCutShortKeepsTheBatchesItCommitted)
{
    constexpr int count = 5 * kTracksPerTestBatch;
    storeUnkeyedTracks(1000, count);
    const int total = T005WxExpressTrackKeys::TracksLeft(db.Connection());
    ASSERT_EQ(total, count + 3);
    // The file is the child's alone while it keys.
    TAnyDB::SetGlobal(nullptr);
    db.CloseConnection();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WXEXPRESS_TEST_KEYING_DB"), temp.FdbPath());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SearchKeyingChild.KeysUntilKilled")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    while (said.count("keyed ") < 2 && child.state() == QProcess::Running) {
        child.waitForReadyRead(1000);
        said += child.readAllStandardOutput();
    }
    child.kill();
    child.waitForFinished();
    ASSERT_GE(said.count("keyed "), 2) << said.toStdString();

    ASSERT_TRUE(db.OpenConnection()) << db.LastConnectionErrorText().toStdString();
    TAnyDB::SetGlobal(&db);
    const int left = T005WxExpressTrackKeys::TracksLeft(db.Connection());
    EXPECT_LE(left, total - 2 * kTracksPerTestBatch) << "the batches committed stay";
    EXPECT_GT(left, 0) << "killed before the end";
    EXPECT_EQ(found(phoneOf(1000 + count - 1)), std::set<int>{1000 + count - 1});
    // The next run goes on from there and keys each track once.
    EXPECT_EQ(T005WxExpressTrackKeys::CatchUp(db.Connection()), left);
    EXPECT_TRUE(T005WxExpressTrackKeys::IsCaughtUp(db.Connection()));
    QSqlQuery rows(db.Connection());
    ASSERT_TRUE(rows.exec(QStringLiteral("select count(*), count(distinct TrackID) from T_005_WxExpress_SearchKey")));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), count + 3);
    EXPECT_EQ(rows.value(1).toInt(), count + 3);
    EXPECT_EQ(found(phoneOf(1000)), std::set<int>{1000});
}

TEST_F(SearchOnFile, AnOlderVersionsKeysGiveWayToTheNewOnes)
{
    // A database as the version with a row per key left it: its table,
    // trigger and mark, and none of the new key objects.
    const auto run = [this](const QString& sql) {
        ASSERT_TRUE(T005WxExpressTrackSchema::RunStep(db.Connection(), sql, nullptr)) << sql.toStdString();
    };
    run(QStringLiteral("DROP TRIGGER TR_005_TRACK_DELETE_SEARCHKEY"));
    run(QStringLiteral("DROP TABLE T_005_WxExpress_SearchKey"));
    run(QStringLiteral("DROP SEQUENCE G_005_SEARCHKEY_V3_UPTO"));
    run(QStringLiteral("DROP SEQUENCE G_005_SEARCHKEY_V3_DOWNTO"));
    run(QStringLiteral("CREATE TABLE T_005_WxExpress_TrackKey (KeyHash BIGINT NOT NULL, TrackID INTEGER NOT NULL)"));
    run(QStringLiteral("CREATE INDEX IX_005_TRACKKEY_HASH ON T_005_WxExpress_TrackKey (KeyHash)"));
    run(QStringLiteral("CREATE SEQUENCE G_005_TRACKKEY_V2_UPTO"));
    run(QStringLiteral("CREATE TRIGGER TR_005_TRACK_DELETE_KEYS FOR t_005_WxExpress_Track AFTER DELETE POSITION 0 "
                       "AS BEGIN DELETE FROM T_005_WxExpress_TrackKey WHERE TrackID = OLD.TrackID; END"));
    run(QStringLiteral("execute block as declare i integer = 0; begin while (i < 5000) do begin "
                       "insert into T_005_WxExpress_TrackKey values (:i * 7919, mod(:i, 3) + 1); i = i + 1; "
                       "end end"));
    const auto has = [this](const char* systemTable, const char* column, const char* name) {
        return T005WxExpressTrackSchema::HasObject(db.Connection(), {name, systemTable, column, ""});
    };
    ASSERT_TRUE(has("RDB$RELATIONS", "RDB$RELATION_NAME", "T_005_WXEXPRESS_TRACKKEY"));
    EXPECT_FALSE(T005WxExpressTrackSchema::IsComplete(db.Connection()));

    QString error;
    EXPECT_TRUE(T005WxExpressTrackSchema::Complete(db.Connection(), &error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    db.ReopenConnection();
    EXPECT_TRUE(T005WxExpressTrackSchema::IsComplete(db.Connection()));
    EXPECT_FALSE(T005WxExpressTrackSchema::Complete(db.Connection())) << "done once";
    EXPECT_FALSE(has("RDB$RELATIONS", "RDB$RELATION_NAME", "T_005_WXEXPRESS_TRACKKEY"));
    EXPECT_FALSE(has("RDB$TRIGGERS", "RDB$TRIGGER_NAME", "TR_005_TRACK_DELETE_KEYS"));
    EXPECT_FALSE(has("RDB$GENERATORS", "RDB$GENERATOR_NAME", "G_005_TRACKKEY_V2_UPTO"));
    EXPECT_TRUE(has("RDB$RELATIONS", "RDB$RELATION_NAME", "T_005_WXEXPRESS_SEARCHKEY"));

    // Every track is keyed anew, and deletes take the new keys with them.
    EXPECT_FALSE(T005WxExpressTrackKeys::IsCaughtUp(db.Connection()));
    EXPECT_EQ(found(QStringLiteral("王五")), std::set<int>{});
    EXPECT_EQ(T005WxExpressTrackKeys::CatchUp(db.Connection()), 3);
    EXPECT_EQ(found(QStringLiteral("8000")), (std::set<int>{wang, zhang}));
    QSqlQuery remove(db.Connection());
    ASSERT_TRUE(remove.exec(QStringLiteral("delete from t_005_WxExpress_Track where TrackID = %1").arg(wang)))
        << remove.lastError().text().toStdString();
    QSqlQuery keys(db.Connection());
    ASSERT_TRUE(keys.exec(QStringLiteral("select count(*) from T_005_WxExpress_SearchKey")));
    ASSERT_TRUE(keys.next());
    EXPECT_EQ(keys.value(0).toInt(), 2);
}

TEST(TrackKeys, TheStatusBarTellsHowFarTheKeyingHasCome)
{
    EXPECT_EQ(TFrameWxExpressTrackGrid::KeyingText(0, 0), QStringLiteral("正在建立查找索引..."));
    EXPECT_EQ(TFrameWxExpressTrackGrid::KeyingText(400000, 1000000),
              QStringLiteral("正在建立查找索引 40%（400000/1000000）"));
    // Never 100% while it goes on.
    EXPECT_EQ(TFrameWxExpressTrackGrid::KeyingText(1000000, 1000000),
              QStringLiteral("正在建立查找索引 99%（1000000/1000000）"));
}
