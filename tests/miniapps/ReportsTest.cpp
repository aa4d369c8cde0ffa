/*
 * Tests the recycle bin, typed freight amounts, the statistics and the courier handover list
 * against a test database. The fixtures store tracks with chosen couriers, times and amounts, then
 * the tests act either on the logic classes directly or through the real form and dialogs, and
 * read the outcome back over the same connection. Modal dialogs and questions get their answer
 * queued before the call that opens them, because that call returns after the dialog has closed.
 * Where a result depends on today's date, the clock is fixed before the form or dialog is made.
 */
#include "TrackDatabaseFixture.h"

#include "miniapps/wxexpress/logic/005WxExpressFreight.h"
#include "miniapps/wxexpress/logic/005WxExpressHandover.h"
#include "miniapps/wxexpress/logic/005WxExpressStats.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackBin.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackList.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSchema.h"
#include "miniapps/wxexpress/windows/DlgWxExpressHandover.h"
#include "miniapps/wxexpress/windows/DlgWxExpressStats.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrack.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrackModify.h"
#include "miniapps/wxexpress/windows/FrameGeneralMenuTree.h"
#include "miniapps/wxexpress/windows/LimitedTextEdit.h"
#include "miniapps/wxexpress/windows/FrameWxExpressTrackGrid.h"
#include "miniapps/wxexpress/print/WxExpressHandoverPrint.h"
#include "miniapps/wxexpress/windows/WxExpressMainForm.h"
#include "ui/HintPanel.h"
#include "ui/Procedure.h"
#include "ui/RowChangeDebounce.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Text as pdftotext gives it back, compared without blanks: the CJK font
// maps some characters to their Kangxi radicals ("人" comes back as "⼈"),
// which compatibility normalisation undoes.
QString plain(QString text)
{
    // The same step turns full-width punctuation into its plain form, "：" into ":", so an expected
    // text with such characters has to go through this function as well.
    text = text.normalized(QString::NormalizationForm_KC);
    // Line breaks go too, which puts neighbouring cells of a printed row directly side by side.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// Returns the first column of the first row. A failed statement or an empty result is reported as
// a test failure and gives 0, since an invalid value converts to 0. EXPECT is used because ASSERT
// cannot stand in a function that returns a value.
qint64 scalar(QSqlDatabase db, const QString& sql)
{
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(sql) && query.next()) << sql.toStdString();
    return query.value(0).toLongLong();
}

// Also the fixture of the dialog and handover tests below, which need the database but not always
// the bin.
class RecycleBin : public TTrackDatabaseTest
{
protected:
    // Counts the search keys straight in their table, so a key left behind is seen even if the
    // list would hide its track.
    qint64 keysOf(int trackID)
    {
        return scalar(db.Connection(), QStringLiteral("select count(*) from %1 where TrackID = %2")
                                           .arg(T005WxExpressTrackKeys::TableName())
                                           .arg(trackID));
    }
    // Number of rows the list opens for a period, read the way the list itself reads them.
    int listed(const QDateTime& s, const QDateTime& e)
    {
        const auto ds = T005WxExpressTrackList::OpenPeriod(db, s, e);
        return ds->RecordCount();
    }
};

} // namespace

// Takes one track through the whole round: stored, deleted, restored. A second track is then
// deleted for good, so both ways out of the bin are covered.
TEST_F(RecycleBin, ADeletedTrackLeavesListKeysAndCountsAndComesBackWithItsIDAndValues)
{
    const QDateTime at(QDate(2026, 5, 6), QTime(9, 30, 15));
    storeTrack(1, "SF1000000000001", QStringLiteral("甲 13800001111"), at);
    // The track under test lies between two others, so a wrong row removed would show. Its line
    // break, remark and fractional freight are there to be compared after the restore.
    const int id = storeTrack(2, "DPK2000", QStringLiteral("王五 13912345678\r\n某路8号"), at.addSecs(60),
                              QStringLiteral("易碎"), 12.5);
    storeTrack(1, "SF1000000000003", QStringLiteral("丙"), at.addSecs(120));
    const QDateTime s = at.addDays(-1);
    const QDateTime e = at.addDays(1);
    // Without keys at the start, the zero expected after the deletion would prove nothing.
    ASSERT_GT(keysOf(id), 0);

    QString error;
    ASSERT_TRUE(T005WxExpressTrackBin::MoveIn(db.Connection(), id, at.addDays(1), &error)) << error.toStdString();
    EXPECT_EQ(listed(s, e), 2);
    EXPECT_EQ(keysOf(id), 0) << "the search leaves it out";
    // The statistics are asked separately because they run their own count and must leave the
    // deleted track out too.
    EXPECT_EQ(T005WxExpressStats::Count(db.Connection(), s, e, T005WxExpressStats::By::Day).Count, 2);
    T005WxExpressTrack gone;
    EXPECT_FALSE(gone.Load_ByID(id));
    const auto entries = T005WxExpressTrackBin::Entries(db.Connection());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().TrackID, id);
    // The bin keeps the time handed to MoveIn, here one day after the sending, not the sending's
    // own time.
    EXPECT_EQ(entries.first().DeletedDateTime, at.addDays(1));
    EXPECT_FALSE(T005WxExpressTrackBin::MoveIn(db.Connection(), id, at, &error)) << "not there any more";

    // A new track never takes the ID of one in the bin.
    const int next = storeTrack(1, "SF1000000000004", QStringLiteral("丁"), at.addSecs(180));
    EXPECT_GT(next, id);
    // A second entry in the bin shows later that restoring one track leaves the other where it is.
    ASSERT_TRUE(T005WxExpressTrackBin::MoveIn(db.Connection(), next, at.addDays(1), &error));

    ASSERT_TRUE(T005WxExpressTrackBin::Restore(db.Connection(), id, &error)) << error.toStdString();
    T005WxExpressTrack back;
    ASSERT_TRUE(back.Load_ByID(id));
    EXPECT_EQ(back.CompanyID, 2);
    EXPECT_EQ(back.WayBillNo, "DPK2000");
    EXPECT_EQ(back.ReceiverAddress, QStringLiteral("王五 13912345678\r\n某路8号"));
    EXPECT_DOUBLE_EQ(back.Freight, 12.5);
    // The restored track has its first creation time, one minute after the base time, so it
    // returns to its old place in a period.
    EXPECT_EQ(back.CreationDateTime, at.addSecs(60));
    EXPECT_EQ(back.Remark, QStringLiteral("易碎"));
    // Three are the two untouched tracks and the restored one; the fourth is still in the bin.
    EXPECT_EQ(listed(s, e), 3);
    EXPECT_GT(keysOf(id), 0) << "found by the search again";
    // The entry left is the later track. The refused second MoveIn above therefore added no
    // duplicate of the first.
    EXPECT_EQ(T005WxExpressTrackBin::Entries(db.Connection()).size(), 1);
    EXPECT_FALSE(T005WxExpressTrackBin::Restore(db.Connection(), id, &error)) << "restored once";

    // After this the track is neither in the list nor in the bin, so the restore that follows must
    // fail.
    ASSERT_TRUE(T005WxExpressTrackBin::DeleteForGood(db.Connection(), next, &error));
    EXPECT_TRUE(T005WxExpressTrackBin::Entries(db.Connection()).isEmpty());
    EXPECT_FALSE(T005WxExpressTrackBin::Restore(db.Connection(), next, &error));
}

// The limit is tested on both sides: 91 days goes, exactly 90 days stays.
TEST_F(RecycleBin, TracksDeletedMoreThan90DaysAgoGoForGoodAtClosing)
{
    const QDateTime now(QDate(2026, 6, 30), QTime(18, 0));
    // The three are equally old as sendings, 200 days, so what decides between them can only be
    // the day of deletion.
    const int older = storeTrack(1, "SF1", QStringLiteral("甲"), now.addDays(-200));
    const int edge = storeTrack(1, "SF2", QStringLiteral("乙"), now.addDays(-200));
    const int recent = storeTrack(1, "SF3", QStringLiteral("丙"), now.addDays(-200));
    ASSERT_TRUE(T005WxExpressTrackBin::MoveIn(db.Connection(), older, now.addDays(-91)));
    ASSERT_TRUE(T005WxExpressTrackBin::MoveIn(db.Connection(), edge, now.addDays(-90)));
    ASSERT_TRUE(T005WxExpressTrackBin::MoveIn(db.Connection(), recent, now.addDays(-3)));

    // The list's closing purge (the window's closing closes it before the
    // closing backup), on the clock the test sets.
    TClock::SetFixed(now);
    // The form is opened and closed for its closing work alone; no row is touched.
    TWxExpressMainForm form;
    form.show();
    form.close();
    QList<int> left;
    for (const auto& entry : T005WxExpressTrackBin::Entries(db.Connection()))
        left << entry.TrackID;
    // The order matters in this comparison: the entry deleted 3 days ago comes before the one
    // deleted 90 days ago.
    EXPECT_EQ(left, (QList<int>{recent, edge})) << "exactly 90 days stays until it is older";
}

// Dropping the table gives a database as it was before there was a bin. Complete must notice the
// gap, fill it and report that it did.
TEST_F(RecycleBin, AnExistingDatabaseGetsTheBinAtOpen)
{
    QSqlQuery drop(db.Connection());
    ASSERT_TRUE(drop.exec("drop table T_005_WxExpress_TrackBin"));
    EXPECT_FALSE(T005WxExpressTrackSchema::IsComplete(db.Connection()));
    EXPECT_TRUE(T005WxExpressTrackSchema::Complete(db.Connection()));
    EXPECT_TRUE(T005WxExpressTrackSchema::IsComplete(db.Connection()));
    EXPECT_TRUE(T005WxExpressTrackBin::IsComplete(db.Connection()));
    // False here means that there was nothing to add, not that something failed.
    EXPECT_FALSE(T005WxExpressTrackBin::Complete(db.Connection())) << "a complete bin is left alone";
}

// Runs deletion and undo through the window, with the confirmation answered in advance and the
// undo sent as a real key press to the grid.
TEST_F(RecycleBin, DeleteInTheListThenCtrlZBringsTheRowBack)
{
    const QDateTime now(QDate(2026, 3, 15), QTime(10, 0));
    TClock::SetFixed(now);
    storeTrack(1, "SF1", QStringLiteral("甲"), now.addSecs(-120));
    const int id = storeTrack(2, "DP2", QStringLiteral("乙"), now.addSecs(-60));
    TWxExpressMainForm form;
    form.show();
    // The first activation happens in the event loop, so the test lets it run before it reads the
    // list or the current row.
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsFirstActive, 5000);
    // The later of the two sendings is the current row at the start, so the delete below acts on
    // it.
    ASSERT_EQ(form.frmGrid->CurrentTrackID(), id);

    // Has to come before the click, because the question is asked inside that call.
    TProcedure::SetNextAnswer(TProcedure::IDYES);
    form.frmGrid->btnDeleteClick();
    EXPECT_TRUE(TProcedure::LastText().contains(QStringLiteral("回收站")));
    EXPECT_EQ(form.frmGrid->RecordCount(), 1);
    QTest::keyClick(form.frmGrid->Grid1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form.frmGrid->RecordCount(), 2);
    EXPECT_EQ(form.frmGrid->CurrentTrackID(), id) << "the restored row is selected";
    QTest::keyClick(form.frmGrid->Grid1, Qt::Key_Z, Qt::ControlModifier);
    // The undo is used up by the first key press; the second must neither add a row nor fail on a
    // track that is no longer in the bin.
    EXPECT_EQ(form.frmGrid->RecordCount(), 2) << "a second Ctrl+Z has nothing to undo";
    EXPECT_TRUE(T005WxExpressTrackBin::Entries(db.Connection()).isEmpty());
}

TEST(Freight, TypedAmounts)
{
    // The cents count for accepted input; in the refused rows the 0 is a filler that is not
    // compared.
    struct Case
    {
        const char* typed;
        qint64 cents;
        bool accepted;
    };
    // Empty or blank input is accepted as 0. Full-width digits and a leading ¥ are understood,
    // while a trailing unit, a comma, an exponent or a third decimal is refused instead of being
    // cut or rounded. The largest accepted amount, 9999999999999.99, gives 999999999999999 cents;
    // one cent more, 10000000000000, is refused.
    const Case cases[] = {
        {"", 0, true},        {"  ", 0, true},          {"12", 1200, true},
        {"12.5", 1250, true}, {"12.50", 1250, true},    {"0.05", 5, true},
        {".5", 50, true},     {"12.", 1200, true},      {" 8 ", 800, true},
        {"¥15", 1500, true},  {"１２．５", 1250, true}, {"9999999999999.99", 999999999999999, true},
        {"-1", 0, false},     {"-0.01", 0, false},      {"abc", 0, false},
        {"12元", 0, false},   {"1.234", 0, false},      {"1,5", 0, false},
        {".", 0, false},      {"1e3", 0, false},        {"10000000000000", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The literals hold multi-byte characters, so they are decoded as UTF-8 explicitly.
        const T005WxExpressFreight::Parsed parsed = T005WxExpressFreight::Parse(QString::fromUtf8(c.typed));
        EXPECT_EQ(parsed.Problem.isEmpty(), c.accepted) << parsed.Problem.toStdString();
        if (c.accepted) {
            EXPECT_EQ(parsed.Cents, c.cents);
        }
    }
    // Text goes the other way, from an amount to two decimals. Zero becomes an empty text, and the
    // binary remainder of 0.1 + 0.2 (0.30000000000000004) is rounded away.
    EXPECT_EQ(T005WxExpressFreight::Text(12.5), "12.50");
    EXPECT_EQ(T005WxExpressFreight::Text(0), "");
    EXPECT_EQ(T005WxExpressFreight::Text(0.1 + 0.2), "0.30");
}

TEST_F(RecycleBin, FreightTypedInTheDialogsIsStoredShownAndRefused)
{
    // Fills in the dialog with the given freight and clicks OK. Returns the new track's ID, or 0
    // when the amount was refused; the refusal's text then goes to hint.
    const auto fillIn = [&](const QString& freight, QString* hint) {
        // The captured references stay valid because the handler runs inside Show_ForAdd below,
        // before this lambda returns.
        TxModalDialog::SetNextHandler([&](QDialog& d) {
            auto& dialog = static_cast<TDlgWxExpressTrack&>(d);
            dialog.cboWaybillNo->setEditText("SF1234567890123");
            dialog.MemoReceiverAddress->setPlainText(QStringLiteral("王五"));
            dialog.edtFreight->setText(freight);
            dialog.btnOK->click();
            // A result still at mrNone after the click means the dialog refused and stays open.
            // The hint is read and closed, then the dialog is cancelled so that the call can end.
            if (dialog.ModalResult() == TBaseDialog::mrNone) {
                THintPanel* panel = TxHintPanel::FindHintPanel(dialog.edtFreight);
                *hint = panel ? panel->Text() : QString();
                TxHintPanel::CloseHintPanel(dialog.edtFreight);
                return static_cast<int>(TBaseDialog::mrCancel);
            }
            return dialog.ModalResult();
        });
        return TDlgWxExpressTrack_UI::Show_ForAdd(nullptr, 1);
    };
    QString hint;
    const int id = fillIn(QStringLiteral("12.5"), &hint);
    ASSERT_GT(id, 0);
    T005WxExpressTrack stored;
    ASSERT_TRUE(stored.Load_ByID(id));
    EXPECT_DOUBLE_EQ(stored.Freight, 12.5);
    EXPECT_EQ(fillIn(QStringLiteral("-3"), &hint), 0) << "a negative amount stores nothing";
    // The text shows that the amount was the reason, not some other field of the dialog.
    EXPECT_EQ(hint, QStringLiteral("运费不能为负数"));
    EXPECT_EQ(fillIn(QStringLiteral("abc"), &hint), 0);

    // The modify dialog shows it and takes a new amount, refusing text.
    TDlgWxExpressTrackModify modify(nullptr);
    // This dialog is not run modally: it is loaded, its fields are set and its button clicked
    // directly, and ModalResult tells whether it would have closed.
    ASSERT_TRUE(modify.Init_ByTrackID(id));
    EXPECT_EQ(modify.edtFreight->text(), "12.50");
    modify.edtFreight->setText(QStringLiteral("元"));
    modify.btnOK->click();
    // After the refusal the same dialog must still accept a corrected amount, which the next lines
    // try.
    EXPECT_EQ(modify.ModalResult(), TBaseDialog::mrNone);
    TxHintPanel::CloseHintPanel(modify.edtFreight);
    modify.edtFreight->setText(QStringLiteral("8"));
    modify.btnOK->click();
    EXPECT_EQ(modify.ModalResult(), TBaseDialog::mrOK);
    // Loads the track anew, since the object still holds the values read before the change.
    ASSERT_TRUE(stored.Load_ByID(id));
    EXPECT_DOUBLE_EQ(stored.Freight, 8);
}

namespace {

// Eight sendings placed at the edges of days, months and a year, so that one counted on the wrong
// side of midnight changes a row.
class Stats : public TTrackDatabaseTest
{
protected:
    // Sendings around a year's end and a month's end, both couriers.
    void SetUp() override
    {
        // Must run first: the database that storeTrack writes to belongs to the base fixture.
        TTrackDatabaseTest::SetUp();
        const auto at = [](int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); };
        // The six sendings in the range add up to 10 + 0 + 12.30 + 0.01 + 20 + 5.55 = 47.86. The
        // two outside carry 99 each, so one slipping in would be plain in the sums.
        storeTrack(1, "SF1", "a", at(2025, 12, 31, 23, 59), {}, 10);
        storeTrack(2, "DP1", "b", at(2025, 12, 31, 8, 0), {}, 0);
        storeTrack(1, "SF2", "c", at(2026, 1, 1, 0, 0), {}, 12.3);
        storeTrack(1, "SF3", "d", at(2026, 1, 31, 23, 59), {}, 0.01);
        storeTrack(2, "DP2", "e", at(2026, 2, 1, 0, 0), {}, 20);
        storeTrack(2, "DP3", "f", at(2026, 2, 1, 9, 0), {}, 5.55);
        // Outside the counted range.
        storeTrack(1, "SF0", "g", at(2025, 11, 30, 23, 59), {}, 99);
        // Lies exactly on the end passed to Count in rows(), which makes it the check that the end
        // itself is not counted.
        storeTrack(1, "SF9", "h", at(2026, 2, 2, 0, 0), {}, 99);
    }
    // Counts from 2025-12-01 to 2026-02-02, both at midnight, and returns the table as shown to
    // the user, with the total as its last row.
    QList<QStringList> rows(T005WxExpressStats::By by)
    {
        const auto result = T005WxExpressStats::Count(db.Connection(), QDateTime(QDate(2025, 12, 1), QTime(0, 0)),
                                                      QDateTime(QDate(2026, 2, 2), QTime(0, 0)), by);
        EXPECT_TRUE(result.Ok) << result.Error.toStdString();
        QList<QStringList> list;
        for (const QStringList& row : T005WxExpressStats::Table(result, by).Rows)
            list << row;
        return list;
    }
};

} // namespace

TEST_F(Stats, CountsAndFreightPerDayMonthAndCourierAcrossMonthAndYearEnds)
{
    using L = QList<QStringList>;
    // Days without a sending get no row. The sending at 23:59 on 31 December and the one at 00:00
    // on 1 January fall on different days.
    EXPECT_EQ(rows(T005WxExpressStats::By::Day), (L{{"2025-12-31", "2", "10.00"},
                                                    {"2026-01-01", "1", "12.30"},
                                                    {"2026-01-31", "1", "0.01"},
                                                    {"2026-02-01", "2", "25.55"},
                                                    {QStringLiteral("合计"), "6", "47.86"}}));
    // January joins 12.30 and 0.01 to 12.31, which would be lost if the amounts were rounded
    // before adding.
    EXPECT_EQ(rows(T005WxExpressStats::By::Month), (L{{"2025-12", "2", "10.00"},
                                                      {"2026-01", "2", "12.31"},
                                                      {"2026-02", "2", "25.55"},
                                                      {QStringLiteral("合计"), "6", "47.86"}}));
    // Split by courier the sums are 10 + 12.30 + 0.01 = 22.31 and 0 + 20 + 5.55 = 25.55, again
    // 47.86 together.
    EXPECT_EQ(rows(T005WxExpressStats::By::Courier), (L{{QStringLiteral("顺丰快递"), "3", "22.31"},
                                                        {QStringLiteral("德邦快递"), "3", "25.55"},
                                                        {QStringLiteral("合计"), "6", "47.86"}}));
    EXPECT_EQ(T005WxExpressStats::ByOfName("courier"), T005WxExpressStats::By::Courier);
    // An unknown name gives no value instead of falling back to some grouping.
    EXPECT_FALSE(T005WxExpressStats::ByOfName("week"));
}

TEST_F(Stats, ThisYearAndAllPeriodsAndASteppedDateCountsOnceAfterTheStepping)
{
    TClock::SetFixed(QDateTime(QDate(2026, 2, 15), QTime(10, 0)));
    TDlgWxExpressStats dialog(nullptr);
    // Picks a period by its caption, so the test does not depend on the order of the entries.
    const auto choose = [&](const QString& caption) {
        const int index = dialog.cboPeriod->findText(caption);
        ASSERT_GE(index, 0) << caption.toStdString();
        dialog.cboPeriod->setCurrentIndex(index);
    };
    struct Case
    {
        QString period;
        QDate from;
        QDate to;
        qint64 count;
    };
    // This year and this month run to their last day, past the fixed today of 15 February, while
    // the period for everything ends today. The sending of 2 February counts in each of them,
    // which makes 5 for the year and 3 for the month.
    const Case cases[] = {
        {QStringLiteral("今年"), QDate(2026, 1, 1), QDate(2026, 12, 31), 5},
        // From the first sending to today.
        {QStringLiteral("全部"), QDate(2025, 11, 30), QDate(2026, 2, 15), 8},
        {QStringLiteral("本月"), QDate(2026, 2, 1), QDate(2026, 2, 28), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period.toStdString());
        choose(c.period);
        EXPECT_EQ(dialog.dtFrom->date(), c.from);
        EXPECT_EQ(dialog.dtTo->date(), c.to);
        // Read without waiting: choosing a period counts at once, unlike stepping a date.
        EXPECT_EQ(dialog.LastResult().Count, c.count);
    }

    // Ten steps of the first day, as a held arrow key makes them: no count
    // while stepping, one after it stops, for the day stepped to.
    const int before = dialog.Recounts();
    // The last case left the date at 2026-02-01. One month back gives 2026-01-01, and nine days on
    // give 2026-01-10.
    dialog.dtFrom->setCurrentSection(QDateTimeEdit::MonthSection);
    dialog.dtFrom->stepBy(-1);
    dialog.dtFrom->setCurrentSection(QDateTimeEdit::DaySection);
    for (int step = 0; step < 9; ++step)
        dialog.dtFrom->stepBy(1);
    EXPECT_EQ(dialog.dtFrom->date(), QDate(2026, 1, 10));
    // A date changed by hand no longer fits a named period, so the choice moves to the custom one.
    EXPECT_EQ(dialog.cboPeriod->currentText(), QStringLiteral("自定义"));
    EXPECT_EQ(dialog.Recounts(), before);
    EXPECT_EQ(dialog.LastResult().Count, 3) << "still the month's count";
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.RecountLater->IsPending(), 5000);
    // Exactly one more, so the ten steps were gathered into a single count.
    EXPECT_EQ(dialog.Recounts(), before + 1);
    // From 10 January the sending of 31 January is added to the three of February; the one of 1
    // January stays out.
    EXPECT_EQ(dialog.LastResult().Count, 4) << "2026-01-31 joins the count";
    EXPECT_EQ(dialog.LastResult().Rows.size(), 2) << "both couriers";
    TClock::Reset();
}

TEST(Handover, ReceiverNameAndPhoneTail)
{
    struct Case
    {
        const char* receiver;
        const char* name;
        const char* tail;
    };
    // The name may stand before or after the address, behind a label or on its own line. The phone
    // may have dashes or be a landline, and its last four digits are used. A house number alone
    // gives neither a name nor a tail.
    const Case cases[] = {
        {"王五 13812345678 广东省深圳市南山区某路8号", "王五", "尾号5678"},
        {"广东省深圳市南山区科技园 李四 138-1234-0001", "李四", "尾号0001"},
        {"收件人：赵六，电话：0755-12345678，地址：某市某区", "赵六", "尾号5678"},
        {"张三\r\n13900000002\r\n北京市朝阳区", "张三", "尾号0002"},
        {"某路8号", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.receiver);
        EXPECT_EQ(T005WxExpressHandover::ReceiverNameOf(QString::fromUtf8(c.receiver)), QString::fromUtf8(c.name));
        EXPECT_EQ(T005WxExpressHandover::PhoneTailOf(QString::fromUtf8(c.receiver)), QString::fromUtf8(c.tail));
    }
}

// Of five sendings two belong on the list; the others differ by courier, by day or by being
// deleted. The finished PDF is turned back into text, so the check covers what is printed and not
// just what was loaded.
TEST_F(RecycleBin, HandoverPdfListsTheDaysSendingsOfOneCourierWithMaskedPhones)
{
    const QDate day(2026, 4, 2);
    storeTrack(1, "SF1111111111111", QStringLiteral("王五 13812345678 某路8号"), QDateTime(day, QTime(9, 0)));
    storeTrack(2, "DPK0000000001", QStringLiteral("其他 13800000000"), QDateTime(day, QTime(9, 5)));
    storeTrack(1, "SF2222222222222", QStringLiteral("李四 13987654321"), QDateTime(day, QTime(17, 0)));
    storeTrack(1, "SF3333333333333", QStringLiteral("昨天 13711112222"), QDateTime(day.addDays(-1), QTime(17, 0)));
    const int deleted =
        storeTrack(1, "SF4444444444444", QStringLiteral("删掉 13733334444"), QDateTime(day, QTime(18, 0)));
    ASSERT_TRUE(T005WxExpressTrackBin::MoveIn(db.Connection(), deleted, QDateTime(day, QTime(19, 0))));

    T005WxExpressHandover list;
    ASSERT_TRUE(list.LoadDay(db.Connection(), day, 1));
    list.ShopName = QStringLiteral("街角便利店");
    ASSERT_EQ(list.Lines.size(), 2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("x.pdf");
    QString error;
    ASSERT_TRUE(TWxExpressHandoverPrint::WritePdf(list, pdf, &error)) << error.toStdString();
    QProcess text;
    // The final "-" sends the text to standard output, and -layout keeps the cells of a row on one
    // line. If the tool cannot be started, the wait below fails and ends the test.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString content = plain(QString::fromUtf8(text.readAllStandardOutput()));
    for (const QString& expected :
         {QStringLiteral("街角便利店"), QStringLiteral("顺丰快递 交接单"), QStringLiteral("2026-04-02"),
          QStringLiteral("共 2 件"), QStringLiteral("SF1111111111111"), QStringLiteral("SF2222222222222"),
          QStringLiteral("王五"), QStringLiteral("尾号5678"), QStringLiteral("尾号4321"), QStringLiteral("合计：2 件"),
          QStringLiteral("快递员签字")}) {
        EXPECT_TRUE(content.contains(plain(expected))) << expected.toStdString() << "\n" << content.toStdString();
    }
    // The full phone number must not be printed, just its tail. These texts are plain letters and
    // digits, so they need no normalising.
    for (const QString& absent : {QStringLiteral("13812345678"), QStringLiteral("DPK0000000001"),
                                  QStringLiteral("SF3333333333333"), QStringLiteral("SF4444444444444")})
        EXPECT_FALSE(content.contains(absent)) << absent.toStdString();
    // With the blanks removed, the row number stands right before the waybill number, so this
    // checks the numbering together with the order.
    EXPECT_LT(content.indexOf("1SF1111111111111"), content.indexOf("2SF2222222222222")) << "numbered in order";

    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+1\\n")));

    // The selected rows must share one courier.
    T005WxExpressHandover mixed;
    // Relies on the IDs starting at 1: tracks 1 and 2 are then the first two stored above, one
    // from each courier.
    EXPECT_FALSE(mixed.LoadTracks(db.Connection(), {1, 2}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("不同的快递公司")));
}

TEST_F(RecycleBin, TheHandoverListOfTheRowsSelectedInTheList)
{
    const QDateTime now(QDate(2026, 3, 15), QTime(10, 0));
    TClock::SetFixed(now);
    // Three sendings of one courier on one day: the selection of two and the whole day's list of
    // three are told apart by their size.
    const int first = storeTrack(1, "SF1", QStringLiteral("甲 13800001111"), now.addSecs(-300));
    storeTrack(1, "SF2", QStringLiteral("乙"), now.addSecs(-200));
    const int third = storeTrack(1, "SF3", QStringLiteral("丙 13900002222"), now.addSecs(-100));
    TWxExpressMainForm form;
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsFirstActive, 5000);
    QAbstractItemModel* model = form.frmGrid->Grid1->model();
    QItemSelectionModel* selection = form.frmGrid->Grid1->selectionModel();
    selection->select(model->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Ctrl+click adds a row, as a user picks them.
    QTableView* grid = form.frmGrid->Grid1;
    // The click goes to the viewport, since visualRect gives its position in viewport coordinates.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      grid->visualRect(model->index(2, 1)).center());
    ASSERT_EQ(selection->selectedRows().size(), 2);

    // Opens 交接单 and reads which choice it starts with and what it lists.
    QList<int> listed;
    bool selectedChoice = false;
    // Opens the dialog, notes its starting state and rejects it, so nothing is printed. The
    // handler is set anew for each opening.
    const auto openHandover = [&] {
        listed.clear();
        TxModalDialog::SetNextHandler([&](QDialog& d) {
            auto& dialog = static_cast<TDlgWxExpressHandover&>(d);
            selectedChoice = dialog.rbSelected->isChecked();
            for (const auto& line : dialog.List().Lines)
                listed << line.TrackID;
            return static_cast<int>(QDialog::Rejected);
        });
        form.frmGrid->btnHandoverClick();
    };
    openHandover();
    EXPECT_TRUE(selectedChoice);
    // The unselected middle row is left out, and the two picked ones are listed in the order they
    // were sent.
    EXPECT_EQ(listed, (QList<int>{first, third}));

    // One row: the current row's day and courier.
    selection->select(model->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    openHandover();
    EXPECT_FALSE(selectedChoice);
    // With a single row selected the dialog starts with the day's list, so the two unselected
    // sendings are in it as well.
    EXPECT_EQ(listed.size(), 3);
}
