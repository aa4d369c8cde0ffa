/*
 * Checks how period menu items become date ranges, then runs the list window on a temporary
 * database: first load, deletion, a damaged file, keyboard commands, scans, export and focus.
 * Tests fix the clock before they store sendings or build the window, since "today" is worked out
 * from it. Dialogs and message boxes do not wait for a user: an answer or a handler queued
 * beforehand takes the next one, so queuing has to come before the action that opens it. The
 * delete question is also run for real, with a timer pressing the keys. Window tests let the first
 * activation finish before they read the grid, because the first load happens in the event loop
 * after show().
 */
#include "TrackDatabaseFixture.h"
#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005WxExpressPeriods.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/windows/FrameGeneralMenuTree.h"
#include "miniapps/wxexpress/windows/FrameWxExpressTrackGrid.h"
#include "miniapps/wxexpress/logic/MiniAppInterface_005_WxExpress.h"
#include "miniapps/wxexpress/windows/WxExpressMainForm.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrack.h"
#include "miniapps/wxexpress/windows/LimitedTextEdit.h"
#include "miniapps/wxexpress/logic/WxExpressModule.h"
#include "settings/Clock.h"
#include "ui/BaseDialog.h"
#include "ui/DlgSelectDateTimeRange.h"
#include "ui/ModalDialog.h"
#include "ui/WebPane.h"
#include "ui/Procedure.h"
#include "support/DamagedPage.h"
#include "support/ScopedTimeZone.h"

#include <QAction>
#include <QMenu>
#include <QDialog>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <QTimer>

#include <gtest/gtest.h>

// The ending of the name decides, whatever its case: "menuTrack_30days" and "x_BEFOREYESTERDAY"
// both match. "All" alone is not a period ending, so "menuTrack_All" gives no value while
// "menuTrack_AllDays" does.
TEST(Periods, ItemNameEndings)
{
    struct Case
    {
        const char* name;
        // Empty when the name stands for no period, which is a different result from dtAllDays.
        std::optional<TDateRangeType> type;
    };
    const Case cases[] = {
        {"menuTrack_Today", dtToday},
        {"menuTrack_Yesterday", dtYesterday},
        {"menuTrack_Yesterday2", dtBeforeYesterday},
        {"x_BEFOREYESTERDAY", dtBeforeYesterday},
        {"menuTrack_10Days", dtRecent10Days},
        {"menuTrack_30days", dtRecent30Days},
        {"menuTrack_ThisMonth", dtThisMonth},
        {"menuTrack_PreMonth", dtPreMonth},
        {"menuTrack_OtherDays", dtCustom},
        {"menuTrack_AllDays", dtAllDays},
        {"menuTrack_All", std::nullopt},
        {"menuAllTrack", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(T005WxExpressPeriods::PeriodOfItemName(QString::fromLatin1(c.name)), c.type);
    }
}

// A range includes its start and excludes its end, so the end is 00:00 of the day after the last
// one.
TEST(Periods, RangesAtTheEdgeOfAMonthAndInJanuary)
{
    // Fixes the clock just for one calculation and resets it, so no case sees the time of another.
    // The check inside is an EXPECT because a fatal ASSERT cannot be used in a lambda that returns
    // a value.
    const auto range = [](const char* name, const QDateTime& now) {
        TClock::SetFixed(now);
        QAction item(QString::fromLatin1(name));
        item.setObjectName(QString::fromLatin1(name));
        QDateTime ss, ee;
        EXPECT_TRUE(TFrameGeneralMenuTree::Get_SS_EE(&item, ss, ee));
        TClock::Reset();
        return std::make_pair(ss, ee);
    };
    // One minute before the month ends, the end must already be 1 May. Ten days count today: 21 to
    // 30 April is ten days, so the start is the 21st and not the 20th.
    const QDateTime lastMinute(QDate(2026, 4, 30), QTime(23, 59));
    EXPECT_EQ(range("menuTrack_ThisMonth", lastMinute),
              std::make_pair(QDateTime(QDate(2026, 4, 1), QTime(0, 0)), QDateTime(QDate(2026, 5, 1), QTime(0, 0))));
    EXPECT_EQ(range("menuTrack_10Days", lastMinute),
              std::make_pair(QDateTime(QDate(2026, 4, 21), QTime(0, 0)), QDateTime(QDate(2026, 5, 1), QTime(0, 0))));
    // The month before January lies in the previous year: 10 January 2026 gives 1 December 2025 up
    // to 1 January 2026.
    EXPECT_EQ(range("menuTrack_PreMonth", QDateTime(QDate(2026, 1, 10), QTime(8, 0))),
              std::make_pair(QDateTime(QDate(2025, 12, 1), QTime(0, 0)), QDateTime(QDate(2026, 1, 1), QTime(0, 0))));
}

TEST(Periods, OtherDaysAsksAndCancelLoadsNothing)
{
    // The caption says nothing the period could be read from; the object name is what makes the
    // range dialog appear.
    QAction item("其它时段");
    item.setObjectName("menuTrack_OtherDays");
    QDateTime ss, ee;
    // Answers left by an earlier test would spoil the count below. After clearing, one answer is
    // queued, and zero pending afterwards proves that the dialog used it.
    TxModalDialog::ClearAnswers();
    TxModalDialog::SetNextAnswer(TBaseDialog::mrCancel);
    EXPECT_FALSE(TFrameGeneralMenuTree::Get_SS_EE(&item, ss, ee));
    EXPECT_EQ(TxModalDialog::PendingAnswers(), 0) << "the range dialog was asked";
    // An item without an object name and a null item both return false. No answer is queued for
    // them, as neither should ask anything.
    QAction none("x");
    EXPECT_FALSE(TFrameGeneralMenuTree::Get_SS_EE(&none, ss, ee));
    EXPECT_FALSE(TFrameGeneralMenuTree::Get_SS_EE(nullptr, ss, ee));
}

// The question is built from plain values, without a window or a stored record. Company number 2
// must come out as the courier's name, and the lines are parted by \r\n.
TEST(ListWindow, DeleteQuestion)
{
    TWxExpressModule::Initialise();
    EXPECT_EQ(TFrameWxExpressTrackGrid::DeleteQuestion(2, "12345678", QStringLiteral("甲")),
              QStringLiteral("真的要删除当前微信填单记录吗？\r\n\r\n德邦快递：12345678\r\n收件地址：甲\r\n\r\n"
                             "删除的记录将移到回收站，可在“回收站”中恢复（删除后立即按 Ctrl+Z 也可恢复）。"));
}

namespace {

class ListWindowOnFile : public TTrackDatabaseTest
{
protected:
    // Keeps the receiver the same, so the tests differ just in courier, number and time. Sendings
    // get their IDs in the order they are stored, starting at 1, which the CurrentTrackID() checks
    // rely on.
    int store(int company, const QString& number, const QDateTime& at)
    {
        return storeTrack(company, number, QStringLiteral("甲"), at);
    }

    // The list window on a day with one sending of today, shown and past its
    // first activation.
    std::unique_ptr<TWxExpressMainForm> showWindowWithOneSending()
    {
        // The clock comes first: the sending is dated 09:59 of the fixed day, and the window must
        // take that same day as today when it loads.
        const QDateTime now(QDate(2026, 3, 15), QTime(10, 0));
        TClock::SetFixed(now);
        store(1, "SF1", now.addSecs(-60));
        auto form = std::make_unique<TWxExpressMainForm>();
        form->show();
        // An EXPECT, since a function that returns a value cannot use ASSERT. A window that never
        // activates is therefore reported here, and the calling test still runs on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->IsFirstActive; }, 5000));
        return form;
    }
};

} // namespace

// The four sendings get IDs 1 to 4. Today runs from 15 March 00:00 up to 16 March 00:00, which
// leaves A (09:00) and B (09:59). B is the newest, so the row with ID 3 is selected and is the one
// the delete question names.
TEST_F(ListWindowOnFile, FirstShowingListsTodayWithTheNewestSelected)
{
    const QDateTime now(QDate(2026, 3, 15), QTime(10, 0));
    TClock::SetFixed(now);
    store(1, "OLD", now.addDays(-1));
    store(1, "A", now.addSecs(-3600));
    store(2, "B", now.addSecs(-60));
    store(1, "TOMORROW", QDateTime(QDate(2026, 3, 16), QTime(0, 0)));
    TWxExpressMainForm form;
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsFirstActive, 5000);
    EXPECT_EQ(form.frmTree->SelectedMenuItem(), form.menuTrack_Today);
    EXPECT_EQ(form.frmTree->NodeOf(form.menuTrack_Yesterday2), nullptr) << "the hidden item has no node";
    EXPECT_EQ(form.frmGrid->RecordCount(), 2) << "00:00 of tomorrow is not today";
    EXPECT_EQ(form.frmGrid->CurrentTrackID(), 3);
    EXPECT_EQ(form.frmGrid->VisibleColumnNames(),
              (QStringList{"Calc_CreationDateTime", "Calc_ReceiverAddress", "Calc_CompanyName", "WAYBILLNO",
                           "Calc_Freight", "REMARK"}));

    TProcedure::SetNextAnswer(TProcedure::IDNO);
    form.frmGrid->btnDeleteClick();
    EXPECT_TRUE(TProcedure::LastText().contains(QStringLiteral("德邦快递：B")));
    EXPECT_EQ(TProcedure::LastCaption(), QStringLiteral("删除确认"));
    EXPECT_EQ(form.frmGrid->RecordCount(), 2) << "No deletes nothing";
    TProcedure::SetNextAnswer(TProcedure::IDYES);
    form.frmGrid->btnDeleteClick();
    EXPECT_EQ(form.frmGrid->RecordCount(), 1);

    // Four were stored and B was deleted, so the full list holds OLD, A and TOMORROW. This count
    // of three is what the loop below expects to stay unchanged.
    form.menuTrack_All->trigger();
    EXPECT_EQ(form.frmGrid->RecordCount(), 3);

    // The real question under a scanner's closing Enter, and under Esc.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        bool asked = false;
        int ticks = 0;
        QTimer press;
        press.setInterval(10);
        // btnDeleteClick() blocks while the real box is open, so the key has to come from a timer
        // that fires inside the box's own event loop. Ticks before the box appears do nothing.
        QObject::connect(&press, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            // At 10 ms a tick this allows about three seconds. Answering Yes is deliberate: it
            // deletes the record, so a box that ignored the key shows up as a wrong count.
            if (++ticks > 300) {
                // Never hang the suite: a box the key did not close is
                // closed here, and the test fails on the record count.
                if (auto* dialog = qobject_cast<QDialog*>(box))
                    dialog->done(QMessageBox::Yes);
                return;
            }
            asked = true;
            // The key goes to the focused button, as a real key press would, or to the box itself
            // when nothing in it has the focus.
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, key);
        });
        press.start();
        form.frmGrid->btnDeleteClick();
        press.stop();
        EXPECT_TRUE(asked);
        EXPECT_EQ(form.frmGrid->RecordCount(), 3) << "key " << key << " deleted the record";
    }
}

// On this day the local clock skips 00:00, so the day starts at a later time. A range built on a
// plain midnight would rest on a time that does not exist.
TEST_F(ListWindowOnFile, TodayListsItsSendingsOnADayWithoutMidnight)
{
    // Set before the first QDateTime is built, because the times below are local ones and depend
    // on the zone.
    const ScopedTimeZone zone(kZoneWithoutMidnight);
    const QDate day(2024, 9, 8);
    TClock::SetFixed(QDateTime(day, QTime(12, 0)));
    store(1, "BEFORE", QDateTime(QDate(2024, 9, 7), QTime(23, 30)));
    // startOfDay() gives the first moment that exists on this day, so EARLY sits exactly on the
    // lower edge of today and on the upper edge of yesterday.
    store(1, "EARLY", day.startOfDay());
    store(2, "NOON", QDateTime(day, QTime(11, 0)));
    TWxExpressMainForm form;
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsFirstActive, 5000);
    EXPECT_EQ(form.frmTree->SelectedMenuItem(), form.menuTrack_Today);
    EXPECT_EQ(form.frmGrid->RecordCount(), 2);
    EXPECT_EQ(form.frmGrid->CurrentTrackID(), 3);
    form.menuTrack_Yesterday->trigger();
    EXPECT_EQ(form.frmGrid->RecordCount(), 1) << "the day before ends where this day starts";
    // A day later the short day is itself yesterday. It must again hold EARLY and NOON, while
    // BEFORE stays out.
    TClock::SetFixed(QDateTime(QDate(2024, 9, 9), QTime(12, 0)));
    form.menuTrack_Yesterday->trigger();
    EXPECT_EQ(form.frmGrid->RecordCount(), 2);
}

TEST_F(ListWindowOnFile, DamagedDatabaseIsReportedNotShownAsAnEmptyList)
{
    const QDateTime now(QDate(2026, 3, 15), QTime(10, 0));
    TClock::SetFixed(now);
    for (int i = 0; i < 3; ++i)
        store(1, QStringLiteral("SF%1").arg(i), now.addSecs(-60 * (i + 1)));
    // The table's ID is read while the file is still whole; the damage is then aimed at the data
    // pages of that table.
    const int relation = db.DoSelect_ScalarInt(
        "select rdb$relation_id from rdb$relations where rdb$relation_name='T_005_WXEXPRESS_TRACK'");
    ASSERT_GT(relation, 0);
    // The connection is closed before the file is changed and opened again afterwards, so the
    // server reads the damaged pages from disk instead of using cached ones. The page count is
    // asserted because the test would prove nothing if no page was hit.
    ASSERT_TRUE(db.CloseConnection());
    ASSERT_GT(damageDataPagesOf(temp.FdbPath(), relation), 0);
    ASSERT_TRUE(db.ReopenConnection()) << db.LastConnectionErrorText().toStdString();

    TProcedure::SetNextAnswer(TProcedure::IDOK);
    // LastText() keeps the text of the previous box, perhaps from another test. Comparing with it
    // shows that this window raised a new message.
    const QString before = TProcedure::LastText();
    TWxExpressMainForm form;
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsFirstActive, 5000);
    EXPECT_EQ(form.frmGrid->RecordCount(), 0);
    ASSERT_NE(TProcedure::LastText(), before) << "the failure was shown";
    EXPECT_TRUE(TProcedure::LastText().startsWith(QStringLiteral("读取数据失败：")))
        << TProcedure::LastText().toStdString();
    EXPECT_TRUE(TProcedure::LastText().contains("wrong page type")) << TProcedure::LastText().toStdString();
    EXPECT_EQ(TProcedure::LastFlag(), TProcedure::MB_ICONERROR);

    // Choosing the period again says so again.
    TProcedure::SetNextAnswer(TProcedure::IDOK);
    // Overwrites the remembered text, so the last check can pass only on a newly shown failure.
    // This box uses up the answer queued above it, hence another one is queued for the failure
    // message.
    TProcedure::MsgBox(nullptr, "marker", {}, 0);
    TProcedure::SetNextAnswer(TProcedure::IDOK);
    form.menuTrack_All->trigger();
    EXPECT_TRUE(TProcedure::LastText().startsWith(QStringLiteral("读取数据失败：")));
}

TEST_F(ListWindowOnFile, EveryCommandHasAKeyNamedInItsTooltip)
{
    const auto window = showWindowWithOneSending();
    TWxExpressMainForm& form = *window;
    // Shortcuts work in the active window, so it is activated before keys are sent.
    QApplication::setActiveWindow(&form);
    TFrameWxExpressTrackGrid* grid = form.frmGrid;
    grid->Grid1->setFocus();

    // Which dialog each key opens, answered by cancelling it.
    QStringList opened;
    // The handler notes the title and cancels, so nothing is stored. Clearing afterwards removes a
    // handler that no dialog used; a key that opened nothing then leaves the list one title short
    // and fails the size check, instead of answering a later dialog.
    const auto expectDialog = [&](const QKeySequence& key) {
        TxModalDialog::SetNextHandler([&](QDialog& d) {
            opened << d.windowTitle();
            return int(TBaseDialog::mrCancel);
        });
        QTest::keySequence(grid->Grid1, key);
        TxModalDialog::ClearAnswers();
    };
    expectDialog(QKeySequence(Qt::Key_F2));
    expectDialog(QKeySequence(Qt::Key_F3));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened.at(0).startsWith(QStringLiteral("顺丰微信填单")));
    EXPECT_TRUE(opened.at(1).startsWith(QStringLiteral("德邦微信填单")));

    TProcedure::SetNextAnswer(TProcedure::IDNO);
    QTest::keyClick(grid->Grid1, Qt::Key_Delete);
    EXPECT_EQ(TProcedure::LastCaption(), QStringLiteral("删除确认"));
    EXPECT_EQ(grid->RecordCount(), 1);

    for (QToolButton* button : {grid->btnAddTrack_1, grid->btnAddTrack_2, grid->btnView, grid->btnModify,
                                grid->btnAddTrack_Dup, grid->btnDelete, grid->btnExport}) {
        EXPECT_TRUE(button->toolTip().contains(QStringLiteral("（"))) << button->text().toStdString();
    }
    EXPECT_TRUE(grid->btnAddTrack_1->toolTip().contains("F2"));
}

// Choosing a node and running its action are separate calls here. The cancelled action has to put
// the selection back on the last period that was loaded.
TEST_F(ListWindowOnFile, ACancelledRangeLeavesTheTreeOnTheShownPeriod)
{
    const auto window = showWindowWithOneSending();
    TWxExpressMainForm& form = *window;
    form.frmTree->SetSelectedMenuItem(form.menuTrack_All);
    form.frmTree->DoAction_BySelecedNode();
    ASSERT_EQ(form.frmTree->SelectedMenuItem(), form.menuTrack_All);

    TxModalDialog::SetNextHandler([](QDialog&) { return int(TBaseDialog::mrCancel); });
    form.frmTree->SetSelectedMenuItem(form.menuTrack_OtherDays);
    form.frmTree->DoAction_BySelecedNode();
    EXPECT_EQ(form.frmTree->SelectedMenuItem(), form.menuTrack_All) << "the list still shows all sendings";
    EXPECT_EQ(form.frmGrid->RecordCount(), 1);
}

namespace {

// Key presses as a scanner or a person types them, each with its time stamp,
// sent to the focus widget as a keyboard sends them: a capital is Shift down,
// the letter, Shift up.
void typeKeys(const QString& text, unsigned long& clock, unsigned long gapMs)
{
    // Events are delivered at once, so the gap between keys exists just in their time stamps and
    // no real time passes. The focus widget is looked up for each event, because a key may move
    // the focus; there must be one.
    const auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& chars) {
        QKeyEvent event(type, key, modifiers, chars);
        event.setTimestamp(clock);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
    };
    for (const QChar c : text) {
        // The clock belongs to the caller and keeps rising over several calls. Starting at 100000
        // with a gap of 10, the ten characters of "DP99887766" are stamped 100010 to 100100 and
        // Enter 100110.
        clock += gapMs;
        const bool capital = c.isUpper();
        const Qt::KeyboardModifiers modifiers = capital ? Qt::ShiftModifier : Qt::NoModifier;
        if (capital)
            send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, {});
        // Qt uses the same key code for both cases of a letter, so "s" and "S" both send Key_S.
        // They differ in the text and in the Shift modifier.
        send(QEvent::KeyPress, c.toUpper().unicode(), modifiers, QString(c));
        send(QEvent::KeyRelease, c.toUpper().unicode(), modifiers, QString(c));
        if (capital)
            send(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, {});
    }
    clock += gapMs;
    send(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    send(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
}

} // namespace

TEST_F(ListWindowOnFile, AScanAnywhereInTheWindowOpensTheFillInOfItsCourier)
{
    const auto window = showWindowWithOneSending();
    TWxExpressMainForm& form = *window;
    QApplication::setActiveWindow(&form);

    // What one dialog held when it opened. For a dialog other than the fill-in, the number stays
    // empty and both flags stay false.
    struct Seen
    {
        QString title;
        QString number;
        bool receiverHasFocus = false;
        bool fillIn = false;
    };
    QList<Seen> seen;
    // A handler serves one dialog, so this is called again before each scan or Enter that should
    // open one.
    const auto answer = [&] {
        TxModalDialog::SetNextHandler([&](QDialog& d) {
            Seen s;
            s.title = d.windowTitle();
            if (auto* fillIn = qobject_cast<TDlgWxExpressTrack*>(&d)) {
                s.fillIn = true;
                s.number = fillIn->cboWaybillNo->currentText();
                // Asks the dialog for its own focus child, which is where typing after the scan
                // would go.
                s.receiverHasFocus = d.focusWidget() == static_cast<QWidget*>(fillIn->MemoReceiverAddress);
            }
            seen << s;
            return int(TBaseDialog::mrCancel);
        });
    };
    unsigned long clock = 100000;
    struct Case
    {
        const char* where;
        QWidget* focus;
        QString scanned;
        QString title;
    };
    // The number picks the courier: DP gives one, SF in either case the other, and ten bare digits
    // the same as DP. The focus varies as well, since a scan must work from the tree, a toolbar
    // button and the help pane too.
    const Case cases[] = {
        {"list", form.frmGrid->Grid1, "DP99887766", QStringLiteral("德邦微信填单")},
        {"list", form.frmGrid->Grid1, "SF1234567890123", QStringLiteral("顺丰微信填单")},
        {"list", form.frmGrid->Grid1, "sf1234567890123", QStringLiteral("顺丰微信填单")},
        {"tree", form.frmTree->tvMenu, "SF1234567890123", QStringLiteral("顺丰微信填单")},
        {"toolbar", form.frmGrid->btnView, "SF1234567890124", QStringLiteral("顺丰微信填单")},
        {"help pane", form.WebBrowser1, "1234567890", QStringLiteral("德邦微信填单")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " " + c.scanned.toStdString());
        c.focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.focus);
        const qsizetype before = seen.size();
        answer();
        typeKeys(c.scanned, clock, 10);
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), before + 1, 5000);
        EXPECT_TRUE(seen.last().title.startsWith(c.title)) << seen.last().title.toStdString();
        EXPECT_EQ(seen.last().number, c.scanned);
        EXPECT_TRUE(seen.last().receiverHasFocus);
    }

    // A person's Enter in the list views the selected sending.
    form.frmGrid->Grid1->setFocus();
    answer();
    // Empty text sends Enter alone, 400 ms after the last key, so it does not count as the end of
    // a scan.
    typeKeys("", clock, 400);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), int(std::size(cases)) + 1, 5000);
    EXPECT_FALSE(seen.last().fillIn) << seen.last().title.toStdString();
    TxModalDialog::ClearAnswers();

    // A scan into the open search box stays there and searches.
    form.frmGrid->OpenSearch();
    QLineEdit* box = form.frmGrid->cboKey->lineEdit();
    // An editable combo box takes the focus itself and passes keys on to its line edit. So the
    // focus is compared with the combo, while the text is read from the line edit.
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form.frmGrid->cboKey));
    typeKeys("SF1234567890123", clock, 10);
    EXPECT_EQ(box->text(), "SF1234567890123");
    QTRY_VERIFY_WITH_TIMEOUT(form.frmGrid->IsSearching(), 3000);
    EXPECT_EQ(seen.size(), int(std::size(cases)) + 1) << "no fill-in opened";
}

// The action is triggered directly, without popping the menu up. Rejecting the file dialog ends
// the export before a file name is chosen, and the class name shows which dialog was reached.
TEST_F(ListWindowOnFile, TheRightClickMenuExportsTheListThroughTheSaveDialog)
{
    const auto window = showWindowWithOneSending();
    TFrameWxExpressTrackGrid* grid = window->frmGrid;
    ASSERT_NE(grid->PopupMenuRight, nullptr);
    QAction* exportItem = grid->PopupMenuRight->findChild<QAction*>(QStringLiteral("popExport"));
    ASSERT_NE(exportItem, nullptr);
    EXPECT_EQ(exportItem->text(), QStringLiteral("导出"));
    EXPECT_EQ(exportItem->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    QString dialogClass;
    TxModalDialog::SetNextHandler([&](QDialog& d) {
        dialogClass = QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    });
    exportItem->trigger();
    EXPECT_EQ(dialogClass, QStringLiteral("QFileDialog"));
    TxModalDialog::ClearAnswers();
}

TEST_F(ListWindowOnFile, TheListHasTheFocusAtStartAndItsKeysWorkFromTheTreeToo)
{
    const auto window = showWindowWithOneSending();
    TWxExpressMainForm& form = *window;
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form.frmGrid->Grid1))
        << "a scan at start reaches the list";

    form.frmTree->setFocus();
    // Makes sure the keys below really start outside the list; otherwise the test would only
    // repeat the case where the list has the focus.
    ASSERT_NE(QApplication::focusWidget(), static_cast<QWidget*>(form.frmGrid->Grid1));
    QString opened;
    TxModalDialog::SetNextHandler([&](QDialog& d) {
        opened = d.windowTitle();
        return int(TBaseDialog::mrCancel);
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    EXPECT_TRUE(opened.startsWith(QStringLiteral("顺丰微信填单"))) << opened.toStdString();
    // The focus widget is looked up again, because opening and closing the dialog may have moved
    // the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(form.frmGrid->pnlSearch->isVisible());
    TxModalDialog::ClearAnswers();
}
