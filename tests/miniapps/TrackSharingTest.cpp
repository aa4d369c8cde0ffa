/*
 * Checks that track IDs come from a database sequence which stays ahead of the stored rows.
 * Databases of older versions are imitated by dropping the trigger and the sequence and inserting
 * rows with fixed IDs. AlterDatabaseStruct then rebuilds both, and the next ID that store returns
 * shows where the sequence stands.
 */
#include "TrackDatabaseFixture.h"

#include "miniapps/wxexpress/logic/005WxExpressTrackBin.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSchema.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSharing.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// The key sequence of the track table, on the embedded file (the server
// tests use the same code on a server).
class TrackKeySequence : public TTrackDatabaseTest
{
protected:
    void exec(const QString& sql)
    {
        QSqlQuery query(db.Connection());
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }
    void insertRow(int trackID)
    {
        // The ID is given outright, so the row does not draw a key from the sequence. One arg call
        // fills both places: 7 gives TrackID 7 and number SF7.
        exec(QStringLiteral("insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, ReceiverAddress,"
                            " Freight, CreationDateTime, Remark) values (%1, 1, 'SF%1', 'R', 0, current_timestamp, '')")
                 .arg(trackID));
    }
    int store(const QString& number) { return storeTrack(1, number, QStringLiteral("王五"), TClock::Now()); }
};

TEST_F(TrackKeySequence, AnOldDatabaseGetsTheSequenceAboveItsHighestID)
{
    // A database of an older version: the table with its rows, no sequence.
    exec(QStringLiteral("drop trigger %1").arg(T005WxExpressTrackSharing::TriggerName));
    // The trigger has to go first, because Firebird refuses to drop a sequence that a trigger
    // still uses.
    exec(QStringLiteral("drop sequence %1").arg(T005WxExpressTrackSharing::SequenceName));
    // The highest ID is neither the first nor the last inserted, so taking the latest row instead
    // of the maximum would be noticed.
    insertRow(7);
    insertRow(300);
    insertRow(42);
    db.ReopenConnection();
    EXPECT_FALSE(T005WxExpressTrackSchema::IsComplete(db.Connection()));

    EXPECT_TRUE(TMiniAppInterface_005_WxExpress().AlterDatabaseStruct()) << "the open completes the schema";
    db.ReopenConnection();
    EXPECT_TRUE(T005WxExpressTrackSchema::IsComplete(db.Connection()));
    // CurrentValue is the last key given, not the next one: at 300 the following store gets 301.
    EXPECT_EQ(T005WxExpressTrackSharing::CurrentValue(db.Connection()), 300);
    EXPECT_EQ(store("SF1"), 301);
    EXPECT_EQ(store("SF2"), 302);

    EXPECT_FALSE(TMiniAppInterface_005_WxExpress().AlterDatabaseStruct()) << "a second open changes nothing";
    EXPECT_EQ(T005WxExpressTrackSharing::CurrentValue(db.Connection()), 302) << "and never lowers the sequence";
}

TEST_F(TrackKeySequence, TheSequenceStartsAboveTheRecycleBinToo)
{
    // An older database whose newest track was deleted into the recycle bin.
    exec(QStringLiteral("drop trigger %1").arg(T005WxExpressTrackSharing::TriggerName));
    exec(QStringLiteral("drop sequence %1").arg(T005WxExpressTrackSharing::SequenceName));
    insertRow(7);
    insertRow(300);
    QString error;
    // MoveIn takes track 300 out of the table, where 7 is then the highest. A sequence started
    // from the table alone would give 8 and could later reach 300, blocking the restore below.
    ASSERT_TRUE(T005WxExpressTrackBin::MoveIn(db.Connection(), 300, TClock::Now(), &error)) << error.toStdString();
    db.ReopenConnection();

    EXPECT_TRUE(TMiniAppInterface_005_WxExpress().AlterDatabaseStruct());
    db.ReopenConnection();
    EXPECT_EQ(store("SF1"), 301) << "a new track never takes the ID of a deleted one";
    EXPECT_TRUE(T005WxExpressTrackBin::Restore(db.Connection(), 300, &error)) << error.toStdString();
    // The three rows are 7, the new 301 and the restored 300.
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 3);
}

TEST_F(TrackKeySequence, RowsStoredBehindTheSequenceRaiseItInsteadOfFailing)
{
    EXPECT_EQ(store("SF1"), 1);
    // An older version (highest ID + 1) stores rows after this one started.
    insertRow(2);
    insertRow(3);
    // The sequence stands at 1 and would give 2, which is taken. The retry goes above the highest
    // stored ID, 3, and so returns 4; the next store continues with 5 without a collision.
    EXPECT_EQ(store("SF4"), 4) << "the duplicate key is retried with a key above the highest";
    EXPECT_EQ(store("SF5"), 5);
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 5);
}

TEST_F(TrackKeySequence, OtherErrorsAreNotRetriedAndDeletedKeysAreNotGivenAgain)
{
    const int first = store("SF1");
    const int second = store("SF2");
    EXPECT_EQ(second, first + 1);
    exec(QStringLiteral("delete from t_005_WxExpress_Track where TrackID = %1").arg(second));
    // The highest remaining ID is 1, so counting from the table would give 2 again; the sequence
    // gives 3.
    EXPECT_EQ(store("SF3"), second + 1) << "a deleted sending's key stays its own";

    T005WxExpressTrack tooLong;
    tooLong.CompanyID = 1;
    // One character over the limit makes the insert fail for a reason other than its key, so a new
    // key would not help.
    tooLong.WayBillNo = QString(T005WxExpressTrack::MaxWayBillNoLength + 1, QLatin1Char('1'));
    tooLong.CreationDateTime = TClock::Now();
    EXPECT_FALSE(tooLong.DB_Insert());
    // DB_Insert works on the process-wide database, which is this db, so its error text is found
    // here.
    EXPECT_FALSE(TAnyDB::IsDuplicateKeyError(db.LastExceptionMessage));
    // The two rows are SF1 and SF3; the failed insert left none.
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 2);
}

} // namespace
