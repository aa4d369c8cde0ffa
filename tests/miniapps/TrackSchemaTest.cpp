/*
 * Checks that a half-made track table is repaired when opened, and that a restore accepts only
 * layouts the schema step can finish. Both suites run hand-written DDL in a temporary database to
 * build the faulty state, then question T005WxExpressTrackSchema about it. The first goes from
 * IsComplete through Complete to a second connection, so the result is read from what was stored.
 * The second compares the message of RestoreProblem with an expected one.
 */
#include "miniapps/wxexpress/logic/005WxExpressTrackSchema.h"
#include "support/TempDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

// A failed statement counts as a fatal failure, but ASSERT_TRUE returns from this function only,
// so the calling test carries on with its next line.
void exec(QSqlDatabase db, const QString& sql)
{
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
}

// What a first start cut short by a kill left behind in older versions.
struct Broken
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    // Empty means that no statement is run. It must not be null, because the test reads its first
    // character.
    const char* ddl;
};

// Runs as Cases/TrackSchema with a Broken per test; the plain TEST below shares only the suite's
// base name and takes no parameter.
class TrackSchema : public ::testing::TestWithParam<Broken>
{
};

} // namespace

TEST_P(TrackSchema, OpenCompletesWhatAKilledFirstStartLeft)
{
    TTempDatabase temp;
    ASSERT_TRUE(temp.IsReady()) << temp.ErrorText().toStdString();
    {
        // The handle stays inside this block so that none is left in use when the connection is
        // closed.
        QSqlDatabase db = temp.Open("broken");
        ASSERT_TRUE(db.isOpen());
        if (*GetParam().ddl)
            exec(db, QString::fromLatin1(GetParam().ddl));
        EXPECT_FALSE(T005WxExpressTrackSchema::IsComplete(db));

        QString error;
        // True says that something was changed: the later call on the finished table returns
        // false. The error text is therefore checked separately.
        EXPECT_TRUE(T005WxExpressTrackSchema::Complete(db, &error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
    temp.Close("broken");
    QSqlDatabase db = temp.Open("reopened");
    EXPECT_TRUE(T005WxExpressTrackSchema::IsComplete(db));
    EXPECT_FALSE(T005WxExpressTrackSchema::Complete(db)) << "a complete table is left alone";
    exec(db, "insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, ReceiverAddress, Freight,"
             " CreationDateTime, Remark) values (1, 1, 'SF1', 'R', 0, current_timestamp, '')");
    // Two of the cases create the table without a primary key, so this refusal shows that Complete
    // added one.
    QSqlQuery duplicate(db);
    EXPECT_FALSE(duplicate.exec("insert into t_005_WxExpress_Track (TrackID) values (1)")) << "the key is there";
    // A kept sending's key is taken once; rows without one are any number.
    exec(db, "insert into t_005_WxExpress_Track (TrackID, KeptKey) values (2, 'kept-1')");
    // TrackID 3 is still free, so only the repeated KeptKey can be the reason for the refusal.
    QSqlQuery keptTwice(db);
    EXPECT_FALSE(keptTwice.exec("insert into t_005_WxExpress_Track (TrackID, KeptKey) values (3, 'kept-1')"));
    // Row 1 has no KeptKey either, so this second null shows that uniqueness leaves nulls out.
    exec(db, "insert into t_005_WxExpress_Track (TrackID) values (4)");
}

// The quoted types, such as "_INTEGER", are domains which the temporary database must already
// hold, or the DDL fails.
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

// A restore takes a database whose layout opening it completes, such as a
// backup of an older version, and no other: a track table without a column
// of its first version, or a table added later without its columns, which
// the schema step knows by name only.
TEST(TrackSchema, ARestoreTakesWhatTheSchemaStepCanCompleteAndNothingElse)
{
    // The first version's columns, without KeptKey. The cases with a later table build on it, so
    // that only the added table can cause the problem.
    const char* const tracks = "create table t_005_WxExpress_Track (TrackID \"_INTEGER\" not null primary key,"
                               " CompanyID \"_INTEGER\", WayBillNo \"_VARCHAR_30\", ReceiverAddress \"_VARCHAR_200\","
                               " Freight \"_NUM_15_2\", CreationDateTime \"_TIMESTAMP\", Remark \"_VARCHAR_500\")";
    const struct
    {
        const char* what;
        QStringList ddl;
        QString problem; // empty: restored
    } cases[] = {
        {"no track table", {}, QStringLiteral("数据库中没有寄件记录表（T_005_WXEXPRESS_TRACK）")},
        {"a version before the kept sendings' keys and the later tables", {tracks}, {}},
        {"a track table without its waybill numbers",
         {"create table t_005_WxExpress_Track (TrackID \"_INTEGER\" not null, CompanyID \"_INTEGER\","
          " ReceiverAddress \"_VARCHAR_200\", Freight \"_NUM_15_2\", CreationDateTime \"_TIMESTAMP\","
          " Remark \"_VARCHAR_500\")"},
         QStringLiteral("寄件记录表（T_005_WXEXPRESS_TRACK）缺少列 WAYBILLNO")},
        {"a receiver queue without its receivers",
         {tracks, "create table T_005_WxExpress_ReceiverQueue (QueueID integer not null, Remark varchar(500))"},
         QStringLiteral("待寄收件人表（T_005_WXEXPRESS_RECEIVERQUEUE）缺少列 RECEIVERADDRESS、ADDEDAT")},
        {"search keys without their hashes",
         {tracks, "create table T_005_WxExpress_TrackKey (TrackID integer)"},
         QStringLiteral("搜索关键字表（T_005_WXEXPRESS_TRACKKEY）缺少列 KEYHASH")},
        {"a recycle bin without the deletion times",
         {tracks, "create table T_005_WxExpress_TrackBin (TrackID integer not null, CompanyID integer,"
                  " WayBillNo varchar(30), ReceiverAddress varchar(200), Freight numeric(15,2),"
                  " CreationDateTime timestamp, Remark varchar(500))"},
         QStringLiteral("回收站表（T_005_WXEXPRESS_TRACKBIN）缺少列 DELETEDDATETIME")},
    };
    for (const auto& c : cases) {
        // A new database for each case keeps the tables of one case out of the next.
        TTempDatabase temp;
        ASSERT_TRUE(temp.IsReady()) << temp.ErrorText().toStdString();
        QSqlDatabase db = temp.Open("candidate");
        ASSERT_TRUE(db.isOpen());
        for (const QString& ddl : c.ddl)
            exec(db, ddl);
        const QString problem = T005WxExpressTrackSchema::RestoreProblem(db);
        // Every string contains the empty one, so a case that expects no problem needs the isEmpty
        // check; contains alone would pass with any message.
        EXPECT_TRUE(c.problem.isEmpty() ? problem.isEmpty() : problem.contains(c.problem))
            << c.what << ": " << problem.toStdString();
        if (c.problem.isEmpty()) {
            // What the schema step makes of it, it takes as well.
            T005WxExpressTrackSchema::Complete(db);
            EXPECT_TRUE(T005WxExpressTrackSchema::IsComplete(db)) << c.what;
            EXPECT_EQ(T005WxExpressTrackSchema::RestoreProblem(db), QString()) << c.what;
        }
    }
}
