/*
 * Checks that a track table left half made is brought to its full form. Each Broken case runs its
 * DDL in a temporary database, and the test then expects IsComplete to be false and one call of
 * Complete to repair it. The result is read through a second connection, where inserts show that
 * the primary key and the unique KeptKey are enforced.
 */
#include "miniapps/wxexpress/logic/005WxExpressTrackSchema.h"
#include "support/TempDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE needs a function returning void and leaves just this helper: a failed statement
// marks the test as failed, but the caller goes on.
void exec(QSqlDatabase db, const QString& sql)
{
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
}

// What a first start cut short by a kill left behind in older versions.
struct Broken
{
    // Becomes the last part of the test's name, so it may hold letters, digits and underscores but
    // no spaces.
    const char* name;
    // Empty means that no table exists. The quoted types such as "_INTEGER" are domains that the
    // temporary database must already have.
    const char* ddl;
};

class TrackSchema : public ::testing::TestWithParam<Broken>
{
};

} // namespace

TEST_P(TrackSchema, OpenCompletesWhatAKilledFirstStartLeft)
{
    TTempDatabase temp;
    ASSERT_TRUE(temp.IsReady()) << temp.ErrorText().toStdString();
    {
        // The block ends the life of this connection handle before the connection is closed by
        // name.
        QSqlDatabase db = temp.Open("broken");
        ASSERT_TRUE(db.isOpen());
        if (*GetParam().ddl)
            exec(db, QString::fromLatin1(GetParam().ddl));
        EXPECT_FALSE(T005WxExpressTrackSchema::IsComplete(db));

        QString error;
        EXPECT_TRUE(T005WxExpressTrackSchema::Complete(db, &error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
    temp.Close("broken");
    // A new connection sees what was committed, so this shows that the repair outlives the one
    // that made it.
    QSqlDatabase db = temp.Open("reopened");
    EXPECT_TRUE(T005WxExpressTrackSchema::IsComplete(db));
    // False means that nothing had to be changed, not that the call failed.
    EXPECT_FALSE(T005WxExpressTrackSchema::Complete(db)) << "a complete table is left alone";
    exec(db, "insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, ReceiverAddress, Freight,"
             " CreationDateTime, Remark) values (1, 1, 'SF1', 'R', 0, current_timestamp, '')");
    // Run directly rather than through exec, which would report the expected refusal as a failure.
    QSqlQuery duplicate(db);
    EXPECT_FALSE(duplicate.exec("insert into t_005_WxExpress_Track (TrackID) values (1)")) << "the key is there";
    // A kept sending's key is taken once; rows without one are any number.
    exec(db, "insert into t_005_WxExpress_Track (TrackID, KeptKey) values (2, 'kept-1')");
    // TrackID 3 is unused, so the repeated KeptKey is what refuses this row.
    QSqlQuery keptTwice(db);
    EXPECT_FALSE(keptTwice.exec("insert into t_005_WxExpress_Track (TrackID, KeptKey) values (3, 'kept-1')"));
    exec(db, "insert into t_005_WxExpress_Track (TrackID) values (4)");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrackSchema,
    ::testing::Values(Broken{"NoTable", ""},
                      Broken{"OnlyTheKeyColumn", "create table t_005_WxExpress_Track (TrackID \"_INTEGER\" not null)"},
                      Broken{"NoPrimaryKey", "create table t_005_WxExpress_Track (TrackID \"_INTEGER\" not null,"
                                             " CompanyID \"_INTEGER\", WayBillNo \"_VARCHAR_30\","
                                             " ReceiverAddress \"_VARCHAR_200\", Freight \"_NUM_15_2\","
                                             " CreationDateTime \"_TIMESTAMP\", Remark \"_VARCHAR_500\")"},
                      // As versions before the kept sendings' keys made it.
                      Broken{"NoKeptKey", "create table t_005_WxExpress_Track (TrackID \"_INTEGER\" not null"
                                          " constraint PK_T_005_WXEXPRESS_TRACK primary key,"
                                          " CompanyID \"_INTEGER\", WayBillNo \"_VARCHAR_30\","
                                          " ReceiverAddress \"_VARCHAR_200\", Freight \"_NUM_15_2\","
                                          " CreationDateTime \"_TIMESTAMP\", Remark \"_VARCHAR_500\")"}),
    [](const ::testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });
