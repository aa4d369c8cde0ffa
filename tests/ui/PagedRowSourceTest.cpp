/*
 * Checks that a row source which reads a query page by page gives the right rows, keys and totals
 * while it fetches and keeps only a few pages. The first test goes through a frame on screen, the
 * others use a source directly on the fixture's database. AddTracks numbers the tracks from 1
 * without gaps, so the expected key of a row can be worked out from its position. A source can be
 * opened again, and each Open replaces the query before it.
 */
#include "GridTestDatabase.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

namespace {

using Paging = GridTestDatabase;

} // namespace

TEST_F(Paging, LastRowOfALongListNeedsOnlyAFewPages)
{
    AddTracks(5000);
    auto frame = MakeFrame();
    TPagedRowSource& source = frame->DataSource1->Source();
    frame->resize(900, 500);
    frame->show();
    // The frame has to be on screen, because painting its rows is part of what asks for pages.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));

    // The counter keeps running, so the test compares it with its value before the query.
    const int before = source.PagesFetched();
    ASSERT_TRUE(frame->OpenQuery(TrackQuery()));
    frame->MoveToLast();
    QApplication::processEvents(); // paint the rows on screen
    EXPECT_EQ(frame->RecordCount(), 5000);
    EXPECT_EQ(frame->CurrentTrackID(), 5000);
    EXPECT_LE(source.PagesFetched() - before, 3) << "the first page, the last page and at most one before it";
    EXPECT_LE(source.CachedRowCount(), 3 * source.PageSize());
    EXPECT_EQ(frame->DataSource1->data(frame->DataSource1->index(4999, 3)).toString(), QStringLiteral("SF5000"));
}

TEST_F(Paging, EveryRowIsReachedInOrderAndTheCacheStaysBounded)
{
    AddTracks(1234);
    TPagedRowSource source(&db);
    // 1234 rows make 25 pages, the last with 34 rows. Four cached pages hold at most 200 rows, so
    // a full walk must drop pages and fetch others.
    source.SetPageSize(50);
    source.SetMaxCachedPages(4);
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        SCOPED_TRACE(order == Qt::AscendingOrder ? "ascending" : "descending");
        TRowSourceQuery query = TrackQuery();
        query.Order = order;
        ASSERT_TRUE(source.Open(query)) << source.LastError().toStdString();
        ASSERT_EQ(source.RowCount(), 1234);
        // Row 0 has key 1 when ascending and 1234 when descending.
        const auto expectedKey = [&](int row) { return order == Qt::AscendingOrder ? row + 1 : 1234 - row; };
        // Jumps to both ends and the middle, then a walk down and back up.
        for (int row : {1233, 0, 617, 1183, 49, 50}) {
            // Rows 49 and 50 lie on either side of the first page boundary.
            ASSERT_EQ(source.Key(row).toInt(), expectedKey(row)) << row;
        }
        for (int row = 0; row < 1234; ++row)
            ASSERT_EQ(source.Key(row).toInt(), expectedKey(row)) << row;
        for (int row = 1233; row >= 0; --row)
            ASSERT_EQ(source.Key(row).toInt(), expectedKey(row)) << row;
        EXPECT_LE(source.CachedPageCount(), 4);
        // Descending, key 700 stands at 1234 - 700 = 534. A key that is not in the result gives
        // -1, and a row just past the end gives an empty record.
        EXPECT_EQ(source.IndexOfKey(700), order == Qt::AscendingOrder ? 699 : 534);
        EXPECT_EQ(source.IndexOfKey(5000), -1);
        EXPECT_TRUE(source.Row(1234).isEmpty());
    }
}

TEST_F(Paging, WhereParametersAreBoundAndCountedAlike)
{
    AddTracks(300);
    TPagedRowSource source(&db);
    source.SetPageSize(40);
    ASSERT_TRUE(source.Open(TrackQuery(2)));
    EXPECT_EQ(source.RowCount(), 150);
    // Odd IDs ascending put 2 * 149 + 1 = 299 in the last row.
    EXPECT_EQ(source.Key(149).toInt(), 299) << "company 2 has the odd IDs";
    EXPECT_EQ(source.AggregateOf(TPagedRowSource::Aggregate::Sum, QStringLiteral("FREIGHT")).toDouble(), 150 * 12.5);
    // The callback returns true to go on. The limit of 1000 lies above the 150 rows, so it ends
    // only a walk that fails to stop by itself.
    int walked = 0;
    EXPECT_TRUE(source.ForEachRow(
        [&](const QSqlRecord& row) {
            EXPECT_EQ(row.value(QStringLiteral("COMPANYID")).toInt(), 2);
            return ++walked < 1000;
        },
        64));
    EXPECT_EQ(walked, 150);

    // A text that would end the statement if it were pasted in stays a value.
    TRowSourceQuery hostile = TrackQuery();
    hostile.SelectText += QStringLiteral(" where WayBillNo=:WayBillNo");
    hostile.AddWhereParam(QStringLiteral("WayBillNo"), QStringLiteral("WayBillNo"), QStringLiteral("x' or 1=1 --"));
    // Pasted into the statement, the text would match all 300 tracks; as a bound value it matches
    // no waybill.
    ASSERT_TRUE(source.Open(hostile)) << source.LastError().toStdString();
    EXPECT_EQ(source.RowCount(), 0);

    // The buffer form: conditions added as parameters without "where".
    db.ClearSqlTextAndParams();
    db.AddSqlText(QStringLiteral("select * from t_005_WxExpress_Track"));
    db.AddWhereParam(QStringLiteral("CompanyID"), 1);
    ASSERT_TRUE(source.Open(TRowSourceQuery::FromBuffer(db, QStringLiteral("TrackID"))));
    EXPECT_EQ(source.RowCount(), 150);
    // Company 1 has the even IDs, so the first is 2.
    EXPECT_EQ(source.Key(0).toInt(), 2);
}
