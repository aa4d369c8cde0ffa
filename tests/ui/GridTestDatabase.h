/*
 * Gives each grid test a database of its own and the means to fill it, query it and show it in a
 * frame. SetUp builds the tables and registers the database as the global one; a test then calls
 * AddTracks and either opens a frame from MakeFrame or reads a row source directly, with
 * TrackQuery as the query. Frames keep working on the fixture's one connection, so they must go
 * before the fixture does, which a local variable in the test body ensures.
 */
#pragma once

#include "support/TempDatabase.h"
#include "core/App.h"
#include "core/MiniAppInterface.h"
#include "data/AnyDB.h"
#include "data/DataSetTranslator.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackDataSet.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackList.h"
#include "miniapps/wxexpress/logic/MiniAppInterface_005_WxExpress.h"
#include "miniapps/wxexpress/logic/WxExpressModule.h"
#include "ui/BaseFrameDataGrid.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

// A program folder whose database holds the track table, open as the
// database object of the test, and a track list frame built as the list
// window builds it (translator lines, calculated columns, key "TrackID").
class GridTestDatabase : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TWxExpressModule::Initialise(); }

    void SetUp() override
    {
        ASSERT_TRUE(temp.IsReady()) << temp.ErrorText().toStdString();
        TApp::SetHomeDir(temp.Dir());
        db.SetConnectionParams_Local_UTF8(temp.FdbPath());
        ASSERT_TRUE(db.OpenConnection()) << db.LastConnectionErrorText().toStdString();
        // AlterDatabaseStruct takes no database argument, so the global one is set before it runs.
        // The reopening afterwards means that tests start on a connection opened when the tables
        // already exist.
        TAnyDB::SetGlobal(&db);
        ASSERT_TRUE(TMiniAppInterface_005_WxExpress().AlterDatabaseStruct());
        db.ReopenConnection();
    }

    void TearDown() override
    {
        // db dies with the fixture, so the global pointer to it is withdrawn first. GoogleTest
        // runs TearDown even when an ASSERT in SetUp has failed.
        TAnyDB::SetGlobal(nullptr);
        TApp::SetHomeDir({});
    }

    // Tracks 1..count: companies 1 and 2 alternating, waybill "SF<i>",
    // receiver "收件人<i>", freight 12.5, one second apart from 2026-03-01 08:00.
    void AddTracks(int count)
    {
        // The loop runs on the server as one statement. It goes through exec() with its text,
        // because prepare() would take :i for a placeholder of Qt. Track 1 gets company mod(1, 2)
        // + 1 = 2, waybill SF1 and the time 08:00:01. Numbering starts at 1 in each call, so a
        // second call would insert the same IDs again.
        QSqlQuery query(db.Connection());
        const QString block =
            QStringLiteral("execute block as declare variable i integer = 1; begin "
                           "while (i <= %1) do begin "
                           "insert into t_005_WxExpress_Track (TrackID, CompanyID, WayBillNo, ReceiverAddress, "
                           "Freight, CreationDateTime, Remark) values (:i, mod(:i, 2) + 1, 'SF' || :i, "
                           "'收件人' || :i, 12.5, dateadd(:i second to timestamp '2026-03-01 08:00:00'), "
                           "'备注' || :i); i = i + 1; end end")
                .arg(count);
        ASSERT_TRUE(query.exec(block)) << query.lastError().text().toStdString();
    }

    // The track list's frame; extraLines go after the list's translator lines.
    std::unique_ptr<TBaseFrameDataGrid> MakeFrame(const QStringList& extraLines = {}, const QString& layoutKey = {})
    {
        auto frame = std::make_unique<TBaseFrameDataGrid>(nullptr, &db);
        frame->DataSetTranslator1 = new TDataSetTranslator(frame.get());
        frame->DataSetTranslator1->LangStrings1 = T005WxExpressTrackList::TranslatorLines() + extraLines;
        QList<QPair<QString, QMetaType>> calc;
        for (const QString& name : T005WxExpressTrackDataSet::CalcFieldNames())
            calc.append({name, QMetaType(QMetaType::QString)});
        calc.append({TDataGridModel::CheckedFieldName, QMetaType(QMetaType::Bool)});
        frame->SetCalcFields(calc, [](const QString& field, const QSqlRecord& row) {
            return T005WxExpressTrackDataSet::CalcValue(field, row);
        });
        frame->SetDesignSelect(QStringLiteral("select * from T_005_WxExpress_Track"));
        frame->F_KeyFieldName = QStringLiteral("TrackID");
        frame->GridLayoutKey = layoutKey;
        // Comes last, once translator, calculated fields, select and key are in place.
        frame->AfterConstruction();
        return frame;
    }

    // All tracks, or those of one company.
    static TRowSourceQuery TrackQuery(int companyID = 0)
    {
        TRowSourceQuery query;
        query.SelectText = QStringLiteral("select * from t_005_WxExpress_Track");
        if (companyID > 0) {
            query.SelectText += QStringLiteral(" where CompanyID=:CompanyID");
            query.AddWhereParam(QStringLiteral("CompanyID"), QStringLiteral("CompanyID"), companyID);
        }
        query.KeyFieldName = QStringLiteral("TrackID");
        return query;
    }

    // Members are destroyed in reverse order, so db goes before the folder that holds its file.
    TTempDatabase temp;
    TAnyDB_QtSql_Firebird db;
};
