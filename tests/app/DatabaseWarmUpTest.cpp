#include "core/App.h"
#include "core/AppDatabase.h"
#include "core/MiniAppConfigList.h"
#include "data/AnyDB.h"
#include "data/EngineWarmUp.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSchema.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSharing.h"
#include "miniapps/wxexpress/logic/WxExpressModule.h"
#include "support/TempDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

// The window's start: its database opened beside the window's building
// (TAppDatabase::StartEngineWarmUp) and taken over by the open.
class DatabaseWarmUp : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        TTempDatabase::PrepareEnvironment();
        TMiniAppConfigList::LoadGlobalAndSelectCurrent();
        TWxExpressModule::Initialise();
    }

    void SetUp() override
    {
        ASSERT_TRUE(temp.IsReady()) << temp.ErrorText().toStdString();
        TApp::SetHomeDir(temp.Dir());
        // The schema as a start before this one left it.
        TAppDatabase first;
        ASSERT_EQ(first.OpenDatabase(), TAppDatabase::OpenResult::Ok) << first.ErrorText().toStdString();
    }

    void TearDown() override
    {
        TEngineWarmUp::Finish();
        TApp::SetHomeDir({});
    }

    // Runs the statement on a connection of another program.
    void otherProgram(const QString& sql)
    {
        QSqlDatabase db = temp.Open("other-program");
        ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        query = QSqlQuery();
        db = {};
        temp.Close("other-program");
    }

    // The window's open after a warm-up; checks that the warm-up's
    // connection was the one taken.
    void openAsTheWindow(TAppDatabase& database)
    {
        const int handed = TEngineWarmUp::HandedOver();
        TAppDatabase::StartEngineWarmUp();
        ASSERT_EQ(database.OpenDatabaseWaiting(nullptr, 0), TAppDatabase::OpenResult::Ok)
            << database.ErrorText().toStdString();
        EXPECT_EQ(TEngineWarmUp::HandedOver(), handed + 1) << "the window opened a connection of its own";
        ASSERT_TRUE(database.DB().IsConnected());
    }

    TTempDatabase temp;
};

TEST_F(DatabaseWarmUp, TheKeySequenceIsRaisedAboveWhatAnotherProgramStored)
{
    otherProgram(QStringLiteral("insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, ReceiverAddress, "
                                "CreationDateTime) values (5000, 1, 'SF5000', '', current_timestamp)"));
    TAppDatabase database;
    openAsTheWindow(database);
    EXPECT_GE(T005WxExpressTrackSharing::CurrentValue(database.DB().Connection()), 5000);
}

TEST_F(DatabaseWarmUp, AnIncompleteSchemaIsCompletedByTheWindowsOpen)
{
    otherProgram(QStringLiteral("drop index IX_005_TRACK_CREATIONDATETIME"));
    TAppDatabase database;
    openAsTheWindow(database);
    EXPECT_TRUE(T005WxExpressTrackSchema::IsComplete(database.DB().Connection()));
}

TEST_F(DatabaseWarmUp, AnOpenWithoutWarmUpOrWhileAnotherHoldsTheFileStillWorks)
{
    // No warm-up: the open makes its own connection.
    {
        TAppDatabase database;
        const int handed = TEngineWarmUp::HandedOver();
        ASSERT_EQ(database.OpenDatabaseWaiting(nullptr, 0), TAppDatabase::OpenResult::Ok);
        EXPECT_EQ(TEngineWarmUp::HandedOver(), handed);
        EXPECT_TRUE(database.DB().IsConnected());
    }
    // A connection of this process open during the warm-up and the open.
    QSqlDatabase held = temp.Open("held");
    ASSERT_TRUE(held.isOpen());
    {
        TAppDatabase database;
        openAsTheWindow(database);
    }
    held = {};
    temp.Close("held");
}
