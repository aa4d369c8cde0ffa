/*
 * Checks how the data grid frame picks and orders its columns, moves or holds the current row over
 * reloads, guards its row commands and counts ticked rows. The fixture tests get a frame from
 * MakeFrame, mostly fill the track table with AddTracks and load it with OpenQuery, then compare
 * what the frame and its model report. A list that is already open is reloaded through a refresh
 * call after rows are added, so the order of adding and loading matters. The debounce test stands
 * apart and uses neither database nor frame.
 */
#include "GridTestDatabase.h"

#include "settings/IniFile.h"
#include "ui/HintPanel.h"
#include "ui/RowChangeDebounce.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Expected titles from left to right; they are compared as a whole list, so a changed order fails
// as well as a changed text.
const QStringList kTrackCaptions{QStringLiteral("寄件时间"), QStringLiteral("收件人地址"), QStringLiteral("快递公司"),
                                 QStringLiteral("快递单号"), QStringLiteral("运费"),       QStringLiteral("备注")};

// Walks the columns in the frame's own order and reads each title from the model through the
// column's Tag, which serves as the model's section number. The place in the list and the section
// number therefore need not agree.
QStringList captions(const TBaseFrameDataGrid& frame)
{
    QStringList result;
    for (const TGridColumn& column : frame.GridColumns()) {
        if (column.Visible)
            result << frame.DataSource1->headerData(column.Tag, Qt::Horizontal).toString();
    }
    return result;
}

using GridFrame = GridTestDatabase;

} // namespace

TEST_F(GridFrame, ColumnsAreTheTranslatorsListedFieldsInOrderWithCaptionsWidthsAndAlignment)
{
    auto frame = MakeFrame();
    EXPECT_EQ(captions(*frame), kTrackCaptions);
    EXPECT_EQ(frame->VisibleColumnNames(),
              (QStringList{QStringLiteral("Calc_CreationDateTime"), QStringLiteral("Calc_ReceiverAddress"),
                           QStringLiteral("Calc_CompanyName"), QStringLiteral("WAYBILLNO"),
                           QStringLiteral("Calc_Freight"), QStringLiteral("REMARK")}));
    // Bare lines make no column; the freight shows through its calculated
    // column.
    for (const char* hidden : {"TRACKID", "COMPANYID", "FREIGHT", "RECEIVERADDRESS", "CREATIONDATETIME"})
        EXPECT_EQ(frame->DataSource1->ColumnOfField(QString::fromLatin1(hidden)), -1) << hidden;

    TDataGridModel& model = *frame->DataSource1;
    const int charWidth = frame->Grid1->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // The column list spells this field WAYBILLNO, so the lookup has to match names without regard
    // to case.
    const int waybill = model.ColumnOfField(QStringLiteral("WaybillNo"));
    const int company = model.ColumnOfField(QStringLiteral("Calc_CompanyName"));
    const int address = model.ColumnOfField(QStringLiteral("Calc_ReceiverAddress"));
    // Widths are configured in characters and turned into pixels as characters times the width of
    // a zero, plus 4. With a zero 8 pixels wide, 20 characters give 164 and 38 give 308.
    EXPECT_EQ(frame->Grid1->horizontalHeader()->sectionSize(waybill), 20 * charWidth + 4);
    EXPECT_EQ(frame->Grid1->horizontalHeader()->sectionSize(address), 38 * charWidth + 4);
    // Titles of narrow columns are centred; cells keep the field's alignment.
    const auto titleAlignment = [&](int c) {
        // The mask drops the vertical flags, so that only left, centre or right is compared.
        return model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(titleAlignment(company), Qt::AlignHCenter);
    EXPECT_EQ(titleAlignment(address), Qt::AlignLeft);

    AddTracks(3);
    ASSERT_TRUE(frame->OpenQuery(TrackQuery()));
    // Model rows count from 0 while IDs and the row indicator count from 1: row 2 holds SF3 and
    // shows 3.
    const QModelIndex cell = model.index(2, waybill);
    EXPECT_EQ(model.data(cell).toString(), QStringLiteral("SF3"));
    EXPECT_EQ(model.data(model.index(2, company), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_EQ(model.data(model.index(0, address)).toString(), QStringLiteral("收件人1"));
    EXPECT_EQ(model.headerData(2, Qt::Vertical).toInt(), 3) << "the indicator shows row numbers";
}

TEST_F(GridFrame, SavedColumnOrderNamingUnlistedFieldsNeverShowsThem)
{
    const QString key = QStringLiteral("WxExpressMainForm.FrameWxExpressTrackGrid.Grid1");
    TIniFile ini(TApp::OptionsIniFilePath());
    // The order has to be in the ini file before MakeFrame, because the columns are compared right
    // after the frame is made.
    ini.WriteString(QStringLiteral("DBGridOrders"), key, QStringLiteral("FREIGHT,TRACKID,REMARK,WAYBILLNO"));
    auto frame = MakeFrame({}, key);
    // The position in the saved list is the target position. FREIGHT and TRACKID use up 0 and 1
    // without a column to place, so REMARK lands on 2 and WAYBILLNO on 3. The other four columns
    // fill the free places 0, 1, 4 and 5 in their designed order.
    EXPECT_EQ(frame->VisibleColumnNames(),
              (QStringList{QStringLiteral("Calc_CreationDateTime"), QStringLiteral("Calc_ReceiverAddress"),
                           QStringLiteral("REMARK"), QStringLiteral("WAYBILLNO"), QStringLiteral("Calc_CompanyName"),
                           QStringLiteral("Calc_Freight")}))
        << "two unknown names keep their places in the counting; a column the saved order does not name comes last";
    EXPECT_EQ(frame->DataSource1->ColumnCount(), 6);
}

TEST_F(GridFrame, LocateNewFindsTheRowOrStaysOnTheLastOne)
{
    AddTracks(350);
    auto frame = MakeFrame();
    ASSERT_TRUE(frame->OpenQuery(TrackQuery()));
    struct Case
    {
        int newID;
        int expectedTrackID;
    };
    // The first three IDs exist and are found; 99999 and 0 match nothing, which leaves the frame
    // on the last row, 350.
    for (const Case& c : {Case{120, 120}, Case{350, 350}, Case{1, 1}, Case{99999, 350}, Case{0, 350}}) {
        SCOPED_TRACE(c.newID);
        frame->RefreshAllRecords_LocateNew(c.newID);
        EXPECT_EQ(frame->CurrentTrackID(), c.expectedTrackID);
        EXPECT_EQ(frame->CurrentKeyID(), c.expectedTrackID);
    }
    // Company 2 has the odd IDs only: an even one is not listed.
    ASSERT_TRUE(frame->OpenQuery(TrackQuery(2)));
    // The odd IDs from 1 to 349 make 175 rows, so the last one has index 174 and ID 349.
    frame->RefreshAllRecords_LocateNew(122);
    EXPECT_EQ(frame->CurrentRow(), 174);
    EXPECT_EQ(frame->CurrentTrackID(), 349);
    frame->RefreshAllRecords_LocateNew(121);
    // With odd IDs only, the row index is (ID - 1) / 2, here (121 - 1) / 2 = 60.
    EXPECT_EQ(frame->CurrentRow(), 60);

    // Holding the old row over a reload that brings a new one.
    QSqlQuery insert(db.Connection());
    // 352 is even but is stored with company 2, so it joins the open list at the next reload and
    // makes 175 + 1 = 176 rows.
    ASSERT_TRUE(insert.exec(QStringLiteral("insert into t_005_WxExpress_Track (TrackID, CompanyID) values (352, 2)")));
    frame->RefreshAllRecords_HoldOld();
    EXPECT_EQ(frame->CurrentTrackID(), 121);
    EXPECT_EQ(frame->RecordCount(), 176);
    // Unlike the holding refresh, this one leaves row 121 and ends on the new row.
    frame->RefreshAllRecords_Manual();
    EXPECT_EQ(frame->CurrentTrackID(), 352);
}

TEST_F(GridFrame, CurrentKeyIsZeroOnClosedOrEmptyListsAndRowCommandsStopWithTheHint)
{
    auto frame = MakeFrame();
    QToolButton view;
    int clicks = 0;
    QObject::connect(&view, &QToolButton::clicked, [&] { ++clicks; });
    // A double click on a row is passed on as a click of this button, which the counter makes
    // visible.
    frame->F_DoubleClickButton = &view;
    frame->resize(800, 400);
    frame->show();

    // Viewport coordinates start below the header, so this point falls into the first row when
    // there is one and into blank space when the list is empty.
    const auto doubleClick = [&] { QTest::mouseDClick(frame->Grid1->viewport(), Qt::LeftButton, {}, QPoint(20, 5)); };
    EXPECT_EQ(frame->CurrentTrackID(), 0) << "closed";
    EXPECT_TRUE(frame->Check_IsNoRecords());
    // The check on a closed list both answers true and puts up the hint over the grid; the panel
    // is looked up by the grid it belongs to.
    THintPanel* hint = TxHintPanel::FindHintPanel(frame->Grid1);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Text(), QStringLiteral("一条记录也没有！"));
    EXPECT_EQ(hint->IconIndex(), THintPanel::IconError);
    EXPECT_FALSE(frame->Sub_ExportToFile_ByModuleName({}));

    ASSERT_TRUE(frame->OpenQuery(TrackQuery()));
    EXPECT_EQ(frame->CurrentTrackID(), 0) << "empty";
    EXPECT_TRUE(frame->Check_IsNoRecords());
    doubleClick();
    // On an empty list the double click must not reach the button, as there is no row for its
    // command.
    EXPECT_EQ(clicks, 0);

    AddTracks(4);
    // The query was opened while the table was empty; this call reloads it and goes to the last of
    // the four new rows.
    frame->RefreshAllRecords_Last();
    EXPECT_EQ(frame->CurrentTrackID(), 4);
    EXPECT_FALSE(frame->Check_IsNoRecords());
    EXPECT_EQ(frame->CurrentString(QStringLiteral("WAYBILLNO")), QStringLiteral("SF4"));
    // ID 4 is even and so belongs to company 1.
    EXPECT_EQ(frame->CurrentInteger(QStringLiteral("CompanyID")), 1);
    EXPECT_DOUBLE_EQ(frame->CurrentFloat(QStringLiteral("Freight")), 12.5);
    doubleClick();
    EXPECT_EQ(clicks, 1);

    frame->CloseDataSetAndDelay100ms();
    EXPECT_FALSE(frame->IsQueryOpen());
    EXPECT_EQ(frame->CurrentTrackID(), 0) << "closed again";
}

TEST_F(GridFrame, CtrlDeleteIsSwallowedByTheGrid)
{
    auto frame = MakeFrame();
    AddTracks(2);
    ASSERT_TRUE(frame->OpenQuery(TrackQuery()));
    frame->show();
    frame->activateWindow();
    // Shortcuts fire only in the active window, so the keys must wait for the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    frame->Grid1->setFocus();
    int deletes = 0;
    int plainDeletes = 0;
    QAction ctrlDelete(frame.get());
    ctrlDelete.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // The actions belong to the frame while the keys go to the grid, its child; this context lets
    // them fire from there.
    ctrlDelete.setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QAction plainDelete(frame.get());
    plainDelete.setShortcut(QKeySequence(Qt::Key_Delete));
    plainDelete.setShortcutContext(Qt::WidgetWithChildrenShortcut);
    frame->addAction(&ctrlDelete);
    frame->addAction(&plainDelete);
    QObject::connect(&ctrlDelete, &QAction::triggered, [&] { ++deletes; });
    QObject::connect(&plainDelete, &QAction::triggered, [&] { ++plainDeletes; });

    // The plain key goes first as a control: without a proof that shortcuts get through, a count
    // of 0 for Ctrl+Delete would mean nothing.
    QTest::keyClick(frame->Grid1, Qt::Key_Delete);
    QTest::keyClick(frame->Grid1, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(plainDeletes, 1) << "shortcuts reach the frame otherwise";
    EXPECT_EQ(deletes, 0);
    EXPECT_EQ(frame->RecordCount(), 2);
}

TEST(RowChangeDebounce, BurstOfRestartsRunsTheActionOnceAfterTheLast)
{
    // Only lower bounds on time are checked: a slow machine makes the waits
    // longer, never the outcome different. An action that ran without the
    // wait starting again at each restart runs sooner than one interval
    // after the last restart.
    const int interval = 100;
    TRowChangeDebounce debounce(nullptr, interval);
    QElapsedTimer sinceRestart;
    QList<qint64> ranAfter;
    // Storing the time since the latest restart, and not just a count, is what exposes a run that
    // came too early.
    debounce.SetAction([&] { ranAfter << sinceRestart.elapsed(); });
    bool gapsShort = true;
    for (int i = 0; i < 5; ++i) {
        // The first pass is left out because the timer has not been started yet and has no elapsed
        // time to give.
        if (i > 0)
            gapsShort = gapsShort && sinceRestart.elapsed() < interval;
        debounce.Restart();
        sinceRestart.start();
        QTest::qWait(10);
    }
    QElapsedTimer waited;
    waited.start();
    // The limit of ten seconds turns an action that does not come into a failed assertion instead
    // of an endless loop.
    while (debounce.IsPending() && waited.elapsed() < 10000)
        QTest::qWait(10);
    ASSERT_FALSE(ranAfter.isEmpty());
    // The timer starts just after the restart it measures, so a reading may fall slightly short of
    // 100 ms; 90 ms is accepted.
    for (const qint64 ms : ranAfter)
        EXPECT_GE(ms, interval * 9 / 10) << "the action ran before the wait after a restart was over";
    // If the machine stalled for a whole interval between two restarts, a run in that gap is
    // correct, so the single run is demanded only when the gaps were short.
    if (gapsShort) {
        EXPECT_EQ(ranAfter.size(), 1) << "one run for one burst";
    }
}

TEST_F(GridFrame, SeveralRowChangesWithin100msRunTheAfterScrollActionOnce)
{
    AddTracks(20);
    auto frame = MakeFrame();
    ASSERT_TRUE(frame->OpenQuery(TrackQuery()));
    // The wait comes before the action is set, so that the run caused by opening cannot end up in
    // the list.
    QTest::qWait(250); // the open's own run
    QList<int> seen;
    frame->FAction_AfterScroll = [&](TBaseFrameDataGrid& sender) { seen << sender.CurrentTrackID(); };
    for (int row : {3, 7, 11, 15})
        frame->LocateRow(row);
    // No events are processed between the row changes, so an entry here would mean that the action
    // runs directly and not after the delay.
    EXPECT_TRUE(seen.isEmpty());
    QTest::qWait(300);
    // The action reads the current row when it runs, so it sees the last change only: row 15
    // counted from 0 is ID 16.
    EXPECT_EQ(seen, QList<int>{16});
}

TEST_F(GridFrame, CheckBoxRowsAndCountingListsWalkEveryRow)
{
    AddTracks(1200); // more than one batch of a walk
    // The extra line adds the tick column; its parts are field, title, width in characters and
    // alignment.
    auto frame = MakeFrame({QStringLiteral("Calc_Checked,选,4,center")});
    ASSERT_TRUE(frame->OpenQuery(TrackQuery()));
    EXPECT_EQ(frame->Chk_GetCheckedRecordCount(), 0);
    EXPECT_TRUE(frame->Chk_SetAllChecked(true));
    EXPECT_EQ(frame->Chk_GetCheckedRecordCount(), 1200);
    // Ticking by value replaces the earlier ticks: 1200 rows were ticked, and only the 600 of
    // company 2 remain.
    EXPECT_TRUE(frame->Chk_SetCheckedByFieldName(QStringLiteral("CompanyID"), 2));
    EXPECT_EQ(frame->Chk_GetCheckedRecordCount(), 600);
    EXPECT_DOUBLE_EQ(frame->Chk_SumOfChecked(QStringLiteral("FREIGHT")), 600 * 12.5);
    // The text is compared without regard to case and as a whole, so sf7 finds SF7 but not SF70 or
    // SF700.
    EXPECT_TRUE(frame->Chk_SetCheckedByFieldName(QStringLiteral("WAYBILLNO"), QStringLiteral("sf7")));
    EXPECT_EQ(frame->Chk_GetCheckedRecordCount(), 1);
    EXPECT_TRUE(frame->Chk_ReverseChecked());
    EXPECT_EQ(frame->Chk_GetCheckedRecordCount(), 1199);
    frame->LocateKey(7);
    EXPECT_FALSE(frame->CurrentIsChecked());
    const int checkColumn = frame->DataSource1->ColumnOfField(TDataGridModel::CheckedFieldName);
    ASSERT_GE(checkColumn, 0);
    // Row 7 is ID 8, the neighbour of the one unticked row, and must show as ticked in the model
    // too.
    EXPECT_EQ(frame->DataSource1->data(frame->DataSource1->index(7, checkColumn), Qt::CheckStateRole).toInt(),
              Qt::Checked);

    const TIntegerWithCountList companies = frame->PickIntegerWithCountList_ReturnList(QStringLiteral("COMPANYID"));
    ASSERT_EQ(companies.Count(), 2);
    // Company 1 has the even IDs, half of the 1200 rows.
    EXPECT_EQ(companies.Find_ByKey(1)->FCount, 600);
    const TStringWithCountList names = frame->PickStringWithCountList_ReturnList(QStringLiteral("Calc_CompanyName"));
    EXPECT_EQ(names.Count(), 2);

    ASSERT_TRUE(frame->OpenQuery(TrackQuery()));
    EXPECT_EQ(frame->Chk_GetCheckedRecordCount(), 0) << "a load starts without ticks";
}

TEST_F(GridFrame, SearchStripIsHiddenUntilTheFrameShowsItsButton)
{
    auto frame = MakeFrame();
    frame->show();
    EXPECT_TRUE(frame->pnlSearch->isHidden());
    // isHidden tells the control's own flag, so it holds whatever the state of the parents.
    EXPECT_TRUE(frame->btnBaseSearch->isHidden());
    frame->btnBaseSearch->show();
    frame->btnBaseSearch->click();
    EXPECT_TRUE(frame->pnlSearch->isVisible());
    QString asked;
    QObject::connect(frame.get(), &TBaseFrameDataGrid::SearchRequested, [&](const QString& k) { asked = k; });
    // The text is typed into the edit field and is no list entry; the signal must carry it as it
    // stands.
    frame->cboKey->setEditText(QStringLiteral("SF12"));
    frame->btnSearchOK->click();
    EXPECT_EQ(asked, QStringLiteral("SF12"));
    frame->btnSearchCancel->click();
    EXPECT_TRUE(frame->pnlSearch->isHidden());
}
