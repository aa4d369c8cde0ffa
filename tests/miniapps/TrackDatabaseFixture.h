#pragma once

#include "support/TempDatabase.h"
#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/MiniAppInterface_005_WxExpress.h"
#include "miniapps/wxexpress/logic/WxExpressModule.h"
#include "settings/Clock.h"
#include "ui/ModalDialog.h"

#include <gtest/gtest.h>

// A program folder whose database is open as the process-wide one, with the
// track table made by the mini-app's hook; no answers left over from other
// tests, the clock running.
class TTrackDatabaseTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TWxExpressModule::Initialise(); }

    void SetUp() override
    {
        ASSERT_TRUE(temp.IsReady()) << temp.ErrorText().toStdString();
        db.SetConnectionParams_Local_UTF8(temp.FdbPath());
        ASSERT_TRUE(db.OpenConnection()) << db.LastConnectionErrorText().toStdString();
        TAnyDB::SetGlobal(&db);
        ASSERT_TRUE(TMiniAppInterface_005_WxExpress().AlterDatabaseStruct());
        db.ReopenConnection();
        TxModalDialog::ClearAnswers();
    }
    void TearDown() override
    {
        TxModalDialog::ClearAnswers();
        TClock::Reset();
        TAnyDB::SetGlobal(nullptr);
    }

    // Stores a track as the fill-in dialog does; its new ID.
    int storeTrack(int company, const QString& number, const QString& receiver, const QDateTime& at,
                   const QString& remark = {}, double freight = 0)
    {
        T005WxExpressTrack t;
        t.CompanyID = company;
        t.WayBillNo = number;
        t.ReceiverAddress = receiver;
        t.CreationDateTime = at;
        t.Remark = remark;
        t.Freight = freight;
        EXPECT_TRUE(t.DB_Insert()) << db.LastExceptionMessage.toStdString();
        return t.TrackID;
    }

    TTempDatabase temp;
    TAnyDB_QtSql_Firebird db;
};
