/*
 * Drives the sending dialogs through their real widgets and compares what lands in the database,
 * on the clipboard and in the hint panels. A dialog opened by a Show function runs modally, so its
 * handler or answer is queued with TxModalDialog before the call and plays the user; other tests
 * construct the dialog, call its Init function, show it and click. Message boxes take their answer
 * from TProcedure in the same way, queued before the click that raises them. The queues, the
 * clipboard and the active window are shared by the whole process, so what one step leaves there
 * the next one meets.
 */
#include "TrackDatabaseFixture.h"
#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005WxExpressFillIn.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "miniapps/wxexpress/windows/DlgWaitingForDup.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrack.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrackModify.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrackView.h"
#include "miniapps/wxexpress/windows/LimitedTextEdit.h"
#include "miniapps/wxexpress/logic/MiniAppInterface_005_WxExpress.h"
#include "miniapps/wxexpress/logic/WxExpressModule.h"
#include "ui/HintPanel.h"
#include "ui/ModalDialog.h"
#include "ui/Procedure.h"
#include "settings/TextUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(FillIn, CaptionLabelListAndChecks)
{
    // A plain TEST has no fixture behind it, so the module is initialised here before captions and
    // labels are asked for.
    TWxExpressModule::Initialise();
    EXPECT_EQ(T005WxExpressFillIn::Caption(1), QStringLiteral("顺丰微信填单 （微信PC电脑版）"));
    EXPECT_EQ(T005WxExpressFillIn::WaybillLabel(2), QStringLiteral("德邦快递单号"));
    // The masks keep the number's length: of 15 characters, 11 stay before four stars and 12
    // before three. A blank item comes first and another parts the two masks, so the masks sit at
    // indexes 1 and 3.
    EXPECT_EQ(T005WxExpressFillIn::WaybillListItems("SF1234567890123"),
              (QStringList{"", "SF123456789****", "", "SF1234567890***"}));
    // A number of six characters yields no masks, just the blank item, the same as no number at
    // all.
    EXPECT_EQ(T005WxExpressFillIn::WaybillListItems("123456"), QStringList{""});
    EXPECT_EQ(T005WxExpressFillIn::WaybillListItems(""), QStringList{""});

    // The time is passed in, so the composed text does not depend on when the test runs.
    const QDateTime now(QDate(2024, 5, 6), QTime(9, 0));
    // Blanks lie around and inside the number and its last three digits are full-width; the
    // message must show it as SF123456.
    const QString typed = QStringLiteral("  SF 123 ４５６ ");
    EXPECT_TRUE(
        T005WxExpressFillIn::MakeText_FromInputs(1, typed, "", now).contains(QStringLiteral("单号：SF123456\r\n")));
    EXPECT_EQ(T005WxExpressFillIn::MakeText_FromInputs(1, " ", QStringLiteral("王五"), now), "")
        << "a receiver alone composes nothing";

    using Check = T005WxExpressFillIn::OkCheck;
    // A message is given here, so the result can come from the number alone. The next lines go
    // through the other refusals: stars still in the number, then a message of nothing but white
    // space, which counts as empty.
    EXPECT_EQ(T005WxExpressFillIn::CheckOk("", "x"), Check::EmptyNumber);
    EXPECT_EQ(T005WxExpressFillIn::CheckOk("SF123456789***", "x"), Check::HasStars);
    EXPECT_EQ(T005WxExpressFillIn::CheckOk("SF1", " \r\n"), Check::EmptyMessage);
    EXPECT_EQ(T005WxExpressFillIn::CheckOk("SF1", "x"), Check::Ok);
    // The result is the count of trailing stars the user still has to overtype. Only the lengths
    // the list offers, four and three, are recognised; two stars give 0, so nothing is selected.
    EXPECT_EQ(T005WxExpressFillIn::StarsToSelect("SF1****"), 4);
    EXPECT_EQ(T005WxExpressFillIn::StarsToSelect("SF1***"), 3);
    EXPECT_EQ(T005WxExpressFillIn::StarsToSelect("SF1**"), 0);
}

namespace {

// Adds two helpers to the database fixture: one puts a row behind a dialog's back, the other reads
// the hint a dialog shows over one of its controls.
class TrackDialogs : public TTrackDatabaseTest
{
protected:
    int store(int company, const QString& number, const QString& receiver = {}, const QString& remark = {})
    {
        // The sending time is fixed so that tests can look for it as text: 14:05:30 is shown as
        // "2024-05-06 14:05", without the seconds.
        return storeTrack(company, number, receiver, QDateTime(QDate(2024, 5, 6), QTime(14, 5, 30)), remark);
    }

    static QString hintOver(QWidget* w)
    {
        // No panel gives an empty string, so a test for isEmpty() means that no hint text is shown
        // over the control.
        THintPanel* panel = TxHintPanel::FindHintPanel(w);
        return panel ? panel->Text() : QString();
    }
};

} // namespace

TEST_F(TrackDialogs, OkCopiesTheMessageAndStoresTheInputs)
{
    // Blanks at both ends and two line breaks tell the two uses apart: the message joins the
    // trimmed text into one line with commas, the row keeps it untouched.
    const QString receiver = QStringLiteral(" 王五\n某路8号\n电话一二三 ");
    QString message;
    // Queued before Show_ForAdd, which returns only after the dialog has ended. The cast holds
    // because the fill-in dialog is the next modal dialog to open.
    TxModalDialog::SetNextHandler([&](QDialog& d) {
        auto& dialog = static_cast<TDlgWxExpressTrack&>(d);
        dialog.cboWaybillNo->setEditText("SF1234567890123");
        dialog.MemoReceiverAddress->setPlainText(receiver);
        // Read before the click and kept outside the handler, because the comparison with the
        // clipboard is made after Show_ForAdd has returned.
        message = dialog.MemoWxCode->toPlainText();
        dialog.btnOK->click();
        return dialog.ModalResult();
    });
    const int id = TDlgWxExpressTrack_UI::Show_ForAdd(nullptr, 1);
    // Expecting exactly 1 relies on the fixture starting the test with an empty table and a fresh
    // key sequence.
    ASSERT_EQ(id, 1);
    const QString clip = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(clip.startsWith(QStringLiteral("【Quorvel - 顺丰微信填单】\r\n\r\n王五，某路8号，电话一二三\r\n")));
    EXPECT_TRUE(clip.endsWith("\r\n"));
    EXPECT_EQ(clip, QString(message).replace("\n", "\r\n")) << "exactly the message edit's text, with CR LF";

    T005WxExpressTrack stored;
    ASSERT_TRUE(stored.Load_ByID(id));
    EXPECT_EQ(stored.WayBillNo, "SF1234567890123");
    EXPECT_EQ(stored.ReceiverAddress, QStringLiteral(" 王五\r\n某路8号\r\n电话一二三 "))
        << "untrimmed, line breaks kept";
}

TEST_F(TrackDialogs, OkRefusals)
{
    // This row gives the number list its masks, and it is the one record that must still be the
    // only one at the end.
    store(1, "SF1234567890123");
    TDlgWxExpressTrack dialog(nullptr);
    dialog.Init_ForAdd(1);
    dialog.show();

    // Blank, four-star mask, blank, three-star mask, made from the number stored above.
    EXPECT_EQ(dialog.cboWaybillNo->count(), 4);
    EXPECT_EQ(dialog.cboWaybillNo->itemText(1), "SF123456789****");

    dialog.btnOK->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(hintOver(dialog.MemoWxCode), T005WxExpressFillIn::HintEmptyNumber);

    dialog.cboWaybillNo->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand.
    Q_EMIT dialog.cboWaybillNo->activated(1);
    // Polled for up to two seconds, since the selection need not be in place when the signal
    // returns. With the stars selected, the next keys typed replace just them.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.cboWaybillNo->lineEdit()->selectedText(), QString("****"), 2000);

    dialog.btnOK->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(hintOver(dialog.MemoWxCode), T005WxExpressFillIn::HintStars);

    dialog.cboWaybillNo->setEditText("SF1234567890999");
    // Cleared after the number is set, because a change of the number composes the message anew
    // and would fill the edit again.
    dialog.MemoWxCode->clear();
    TxHintPanel::CloseHintPanel(dialog.MemoWxCode);
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.isVisible()) << "an emptied message keeps the dialog open";
    EXPECT_EQ(dialog.Result_TrackID(), 0);
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 1) << "nothing stored";
}

TEST_F(TrackDialogs, ScannerEnterMovesOnWithoutClosing)
{
    TDlgWxExpressTrack dialog(nullptr);
    dialog.Init_ForAdd(2);
    dialog.show();
    // QApplication::focusWidget() reports a widget of the active window, so the focus checks below
    // need the dialog to be active.
    QApplication::setActiveWindow(&dialog);
    dialog.cboWaybillNo->setFocus();
    QTest::keyClicks(dialog.cboWaybillNo->lineEdit(), "DP12345678");
    QTest::keyClick(dialog.cboWaybillNo->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    // The one item is the blank, as no number is stored yet. An editable QComboBox by default
    // appends its text as an item on Enter, which would make the count 2 here.
    EXPECT_EQ(dialog.cboWaybillNo->count(), 1) << "Enter adds no list item";
    EXPECT_EQ(QApplication::focusWidget(), dialog.MemoReceiverAddress);
    dialog.cboWaybillNo->setFocus();
    // The keypad's Enter this time, sent to the combo box and not to its line edit: both keys and
    // both targets must lead to the receiver.
    QTest::keyClick(dialog.cboWaybillNo, Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), dialog.MemoReceiverAddress) << "also when the key reaches the combo box";
    EXPECT_TRUE(dialog.isVisible());
    // With this attribute off, no input method composes the keys, so a scanner's letters arrive as
    // they are.
    EXPECT_FALSE(dialog.cboWaybillNo->lineEdit()->testAttribute(Qt::WA_InputMethodEnabled));

    // The ten characters typed above and these forty make 50, well past the 30 that OK accepts.
    QTest::keyClicks(dialog.cboWaybillNo->lineEdit(), QString(40, 'A'));
    EXPECT_EQ(dialog.WaybillNo().size(), 50) << "a number too long is kept whole, to be refused at OK";
    // One character over the limit: the last one goes. The character is not ASCII, so the limit of
    // 200 is seen to count characters and not bytes.
    dialog.MemoReceiverAddress->setPlainText(QString(201, QChar(0x738B)));
    EXPECT_EQ(dialog.MemoReceiverAddress->toPlainText(), QString(200, QChar(0x738B)));
    // Exactly full, 199 and 1, with a different last character: were typing at the front to push
    // the end out, the "z" would be missing.
    dialog.MemoReceiverAddress->setPlainText(QString(199, 'a') + "z");
    QTextCursor cursor = dialog.MemoReceiverAddress->textCursor();
    // Near the start, so that the keys go into the middle of the text and not to its end.
    cursor.setPosition(1);
    dialog.MemoReceiverAddress->setTextCursor(cursor);
    QTest::keyClicks(dialog.MemoReceiverAddress, "XY");
    EXPECT_EQ(dialog.MemoReceiverAddress->toPlainText(), QString(199, 'a') + "z") << "typing past the limit is refused";
    EXPECT_FALSE(hintOver(dialog.MemoReceiverAddress).isEmpty()) << "and the refusal is shown";
}

TEST_F(TrackDialogs, Duplication)
{
    // Stored with CR LF; the edit hands the same text back with LF alone, as the check in the
    // handler expects.
    const int id = store(2, "DP1", QStringLiteral("甲\r\n乙\r\n丙"));
    TxModalDialog::SetNextHandler([](QDialog& d) {
        auto& dialog = static_cast<TDlgWxExpressTrack&>(d);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("德邦微信填单 （微信PC电脑版）"));
        EXPECT_EQ(dialog.MemoReceiverAddress->toPlainText(), QStringLiteral("甲\n乙\n丙"));
        // Only the receiver is taken over. A second parcel needs its own number, and without a
        // number no message is composed.
        EXPECT_EQ(dialog.cboWaybillNo->currentText(), "");
        EXPECT_EQ(dialog.MemoWxCode->toPlainText(), "");
        return int(TBaseDialog::mrCancel);
    });
    EXPECT_EQ(TDlgWxExpressTrack_UI::Show_ForDuplication(nullptr, id), 0);
    // Shows that the handler was used, so its checks did run; the 0 returned above would look the
    // same if no dialog had opened.
    EXPECT_EQ(TxModalDialog::PendingAnswers(), 0);

    TxModalDialog::SetNextAnswer(TBaseDialog::mrOK);
    EXPECT_EQ(TDlgWxExpressTrack_UI::Show_ForDuplication(nullptr, 99), 0);
    EXPECT_EQ(TxModalDialog::PendingAnswers(), 1) << "a missing track shows no dialog";
}

TEST_F(TrackDialogs, ViewCopyAndModify)
{
    const int id = store(1, "SF1234567890123", QStringLiteral("王五"));
    TDlgWxExpressTrackView view(nullptr);
    view.Init_ByTrackID(id);
    const QString shown = view.Memo1->toPlainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("\n【Quorvel")));
    // The row was stored without a remark, so the view leaves the remark line out altogether.
    // After the change below the line is there.
    EXPECT_FALSE(shown.contains(QStringLiteral("备注")));
    view.btnCopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString(shown).replace("\n", "\r\n"));

    // Queued before btnModifyClick(), which opens the modify dialog on top of the view and returns
    // when that one is done.
    TxModalDialog::SetNextHandler([](QDialog& d) {
        auto& modify = static_cast<TDlgWxExpressTrackModify&>(d);
        EXPECT_EQ(modify.EditCompanyName->text(), QStringLiteral("顺丰快递"));
        EXPECT_EQ(modify.DBEdit2->text(), "2024-05-06 14:05");
        EXPECT_TRUE(modify.DBEdit2->isReadOnly());
        modify.DBMemo2->setPlainText(QStringLiteral("甲"));
        modify.btnOK->click();
        return modify.ModalResult();
    });
    view.btnModifyClick();
    EXPECT_TRUE(view.Result_IsModified());
    // The view has read the row again after the change; the text it was opened with had no remark.
    EXPECT_TRUE(view.Memo1->toPlainText().endsWith(QStringLiteral("\n备注：甲\n")));

    TxModalDialog::SetNextAnswer(TBaseDialog::mrCancel);
    // The row was changed earlier through another view, which does not count: the result tells of
    // changes made while this view was open.
    EXPECT_TRUE(TDlgWxExpressTrackView_UI::Show(nullptr, id) == false) << "closing without a change reports none";
    TxModalDialog::SetNextAnswer(TBaseDialog::mrOK);
    EXPECT_FALSE(TDlgWxExpressTrackModify_UI::Show(nullptr, 99));
    EXPECT_EQ(TxModalDialog::PendingAnswers(), 1) << "no modify dialog for a missing track";
}

TEST_F(TrackDialogs, ModifyCancelKeepsTheRow)
{
    const int id = store(2, "DP1", QStringLiteral("甲"));
    TxModalDialog::SetNextHandler([](QDialog& d) {
        auto& modify = static_cast<TDlgWxExpressTrackModify&>(d);
        modify.DBEdit1->setText("DP2");
        // Cancelled with a changed number in the edit, so the row read below shows whether the
        // edit writes to the database before OK.
        modify.btnCancel->click();
        return modify.result();
    });
    EXPECT_FALSE(TDlgWxExpressTrackModify_UI::Show(nullptr, id));
    T005WxExpressTrack t;
    ASSERT_TRUE(t.Load_ByID(id));
    EXPECT_EQ(t.WayBillNo, "DP1");
}

namespace {

// A text of `lines` lines (joined by LF, as an edit gives them) whose stored
// form, with CR LF line breaks, is `storedLength` characters long.
QString textStoredAs(int storedLength, int lines)
{
    const int breaks = lines - 1;
    // Each break is one LF here but two characters when stored. For a stored length of 200 in 3
    // lines there are 2 breaks, which leaves 200 - 4 = 196 characters for the lines.
    const int characters = storedLength - 2 * breaks;
    QStringList parts;
    for (int i = 0; i < lines; ++i) {
        // The remainder goes to the first lines one by one: 196 characters in 3 lines become 66,
        // 65 and 65.
        const int n = characters / lines + (i < characters % lines ? 1 : 0);
        // Each line has a character of its own, so a lost or swapped line shows up in the
        // comparison. Each is a single QChar, so string size and character count agree.
        parts << QString(n, QChar(0x4E00 + i));
    }
    return parts.join('\n');
}

// What the user types or pastes into an empty edit, at the caret.
void typeInto(TLimitedTextEdit* edit, const QString& text)
{
    // The modify dialog opens with the stored text; emptied first, the edit has its whole limit
    // free for the insertion.
    edit->clear();
    edit->insertPlainText(text);
}

struct LengthCase
{
    int storedLength; // of the typed text with CR LF line breaks
    int lines;
};

// Stored lengths around the columns' lengths with 0 to 3 line breaks.
QList<LengthCase> lengthCases(int columnLength)
{
    QList<LengthCase> cases;
    // For a column of 200 these are 199, 200, 201 and 203, each in 1 to 4 lines: 16 cases, of
    // which the first 8 fit. A limit that counted a line break as one character would pass those
    // of one line and fail on the others.
    for (int stored : {columnLength - 1, columnLength, columnLength + 1, columnLength + 3})
        for (int lines = 1; lines <= 4; ++lines)
            cases.append({stored, lines});
    return cases;
}

} // namespace

TEST_F(TrackDialogs, FillInStoresTheReceiverAsTypedOrRefusesItInTheEdit)
{
    for (const LengthCase& c : lengthCases(T005WxExpressTrack::MaxReceiverAddressLength)) {
        SCOPED_TRACE(testing::Message() << "stored " << c.storedLength << ", lines " << c.lines);
        const QString typed = textStoredAs(c.storedLength, c.lines);
        const bool fits = c.storedLength <= T005WxExpressTrack::MaxReceiverAddressLength;
        QString kept;
        QString hint;
        TxModalDialog::SetNextHandler([&](QDialog& d) {
            auto& dialog = static_cast<TDlgWxExpressTrack&>(d);
            // The same number is sent in each pass. A number sent before does not hold OK back, so
            // each pass still gets a row of its own.
            dialog.cboWaybillNo->setEditText("SF1234567890123");
            typeInto(dialog.MemoReceiverAddress, typed);
            // Taken before OK, as is the hint: this is what the user saw, and the row is compared
            // with it and not with the text typed.
            kept = dialog.MemoReceiverAddress->toPlainText();
            hint = hintOver(dialog.MemoReceiverAddress);
            TxHintPanel::CloseHintPanel(dialog.MemoReceiverAddress);
            dialog.btnOK->click();
            return dialog.ModalResult();
        });
        const int id = TDlgWxExpressTrack_UI::Show_ForAdd(nullptr, 1);
        ASSERT_GT(id, 0);
        if (fits) {
            EXPECT_EQ(kept, typed) << "what fits is kept whole";
            EXPECT_TRUE(hint.isEmpty());
        } else {
            EXPECT_TRUE(typed.startsWith(kept)) << "the end that does not fit is refused in the edit";
            EXPECT_LE(wx::crLfLength(kept), T005WxExpressTrack::MaxReceiverAddressLength);
            // The edit may stop one character short of the limit and no more. With 199 of 200
            // used, a line break would need two and is refused, so 199 stay.
            EXPECT_GT(wx::crLfLength(kept), T005WxExpressTrack::MaxReceiverAddressLength - 2);
            EXPECT_FALSE(hint.isEmpty()) << "and the refusal is shown";
        }
        T005WxExpressTrack stored;
        ASSERT_TRUE(stored.Load_ByID(id));
        EXPECT_EQ(stored.ReceiverAddress, wx::toCrLf(kept)) << "stored as the edit holds it, nothing cut";
        // The message carries the receiver as one line, so the stored text goes through the same
        // joining before it is looked for.
        EXPECT_TRUE(
            QGuiApplication::clipboard()->text().contains(TMyUtil::GetLine_ReceiverAddress(stored.ReceiverAddress)))
            << "the message holds the receiver that was stored";
    }
}

TEST_F(TrackDialogs, ModifyStoresReceiverAndRemarkAsTypedOrRefusesThemInTheEdit)
{
    // One row serves the whole loop; each pass overwrites what the pass before it stored.
    const int id = store(1, "SF1234567890123", QStringLiteral("王五"));
    struct Field
    {
        int columnLength;
        // Pointers to members pair an edit of the dialog with the field it is stored in, so the
        // same loop body checks receiver and remark, each against its own column length.
        TLimitedTextEdit* TDlgWxExpressTrackModify::*edit;
        QString T005WxExpressTrack::*member;
    };
    const Field fields[] = {
        {T005WxExpressTrack::MaxReceiverAddressLength, &TDlgWxExpressTrackModify::DBMemo1,
         &T005WxExpressTrack::ReceiverAddress},
        {T005WxExpressTrack::MaxRemarkLength, &TDlgWxExpressTrackModify::DBMemo2, &T005WxExpressTrack::Remark},
    };
    for (const Field& field : fields) {
        for (const LengthCase& c : lengthCases(field.columnLength)) {
            SCOPED_TRACE(testing::Message()
                         << "column " << field.columnLength << ", stored " << c.storedLength << ", lines " << c.lines);
            const QString typed = textStoredAs(c.storedLength, c.lines);
            QString kept;
            TxModalDialog::SetNextHandler([&](QDialog& d) {
                auto& modify = static_cast<TDlgWxExpressTrackModify&>(d);
                typeInto(modify.*field.edit, typed);
                kept = (modify.*field.edit)->toPlainText();
                modify.btnOK->click();
                return modify.ModalResult();
            });
            ASSERT_TRUE(TDlgWxExpressTrackModify_UI::Show(nullptr, id));
            if (c.storedLength <= field.columnLength) {
                EXPECT_EQ(kept, typed);
            } else {
                // Both halves are needed: a text kept whole would also start with itself.
                EXPECT_TRUE(typed.startsWith(kept) && kept != typed);
            }
            T005WxExpressTrack stored;
            ASSERT_TRUE(stored.Load_ByID(id));
            EXPECT_EQ(stored.*field.member, wx::toCrLf(kept)) << "stored as the edit holds it, nothing cut";
        }
    }
}

TEST_F(TrackDialogs, ASendingThatIsNotStoredIsReportedAndCanBeSavedAgain)
{
    // Every insert fails, as on a full disk or with a broken table.
    QSqlQuery ddl(db.Connection());
    // The table is still empty, so no row stands in the way of the constraint. New keys are
    // positive, so each insert then breaks it, and its name is what the error text is searched for
    // further down.
    ASSERT_TRUE(ddl.exec("alter table t_005_WxExpress_Track add constraint CK_REFUSE check (TrackID < 0)"))
        << ddl.lastError().text().toStdString();
    db.ClearColumnLengthCache();

    TDlgWxExpressTrack dialog(nullptr);
    dialog.Init_ForAdd(1);
    dialog.show();
    dialog.cboWaybillNo->setEditText("SF1234567890123");
    dialog.MemoReceiverAddress->setPlainText(QStringLiteral("王五"));
    TProcedure::SetNextAnswer(TProcedure::IDOK);
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.isVisible()) << "the inputs stay for another try";
    EXPECT_EQ(dialog.Result_TrackID(), 0);
    EXPECT_EQ(TProcedure::LastCaption(), T005WxExpressFillIn::NotStoredCaption);
    EXPECT_EQ(TProcedure::LastFlag(), TProcedure::MB_ICONERROR);
    EXPECT_TRUE(TProcedure::LastText().contains(QStringLiteral("已复制到剪贴板")));
    EXPECT_TRUE(TProcedure::LastText().contains(QStringLiteral("没有记录")));
    EXPECT_TRUE(TProcedure::LastText().contains("CK_REFUSE")) << "the engine's reason is given";
    // The message reaches the clipboard even though the row was refused, which is why the box
    // tells the user both things: copied, and not recorded.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), wx::toCrLf(dialog.MemoWxCode->toPlainText()));
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 0);

    // Only the database changes here. The same dialog is confirmed again without typing, which
    // shows that the failed try left the inputs usable.
    ASSERT_TRUE(ddl.exec("alter table t_005_WxExpress_Track drop constraint CK_REFUSE"))
        << ddl.lastError().text().toStdString();
    dialog.btnOK->click();
    // Keys come from a sequence: the refused try used one up.
    EXPECT_GT(dialog.Result_TrackID(), 0) << "stored once the cause is gone";
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 1);
}

TEST(WaitingDialog, ClosesByItself)
{
    TDlgWaitingForDup dialog(nullptr);
    dialog.Init_(QStringLiteral("正在读取旧数据..."), 300);
    EXPECT_FALSE(dialog.btnOK->isVisible());
    // exec() returns only once the dialog has ended, and nothing here clicks. If the dialog did
    // not close by itself, the test run would hang at this line.
    EXPECT_EQ(dialog.exec(), int(TBaseDialog::mrCancel)) << "the dialog ends itself";
    EXPECT_EQ(dialog.lblWaiting->text(), QStringLiteral("正在读取旧数据..."));
}

TEST_F(TrackDialogs, NumbersAreCheckedWhereTheyAreTyped)
{
    struct Case
    {
        const char* typed;
        const char* stored; // empty: refused, the dialog stays open with the text whole
    };
    // Blanks, tabs and full-width forms are folded away, other characters are refused, and 30
    // characters is the most that passes. A number read twice needs a rule of its own: 15
    // characters twice make exactly 30, which the length alone would accept.
    const Case cases[] = {
        {"ＳＦ１２３ ４５６ 7890123", "SF1234567890123"},
        {"SF\t1234567890123", "SF1234567890123"},
        {"SF顺丰123", ""},
        {"SF123\xF0\x9F\x98\x80", ""},
        {"SF12345678901234567890123456789", ""},                              // 31
        {"SF1234567890123SF1234567890123SF123456789", ""},                    // a double scan of 41
        {"SF1000000000026SF1000000000026", ""},                               // read twice, 30
        {"SF1234567890123456789012345678", "SF1234567890123456789012345678"}, // 30
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromUtf8(c.typed);
        TDlgWxExpressTrack dialog(nullptr);
        dialog.Init_ForAdd(1);
        dialog.show();
        dialog.cboWaybillNo->setEditText(typed);
        dialog.MemoReceiverAddress->setPlainText(QStringLiteral("王五"));
        // Text set in the box stays as typed, full-width forms and blanks included; the folding
        // shows only in the stored number.
        EXPECT_EQ(dialog.cboWaybillNo->currentText(), typed) << "never cut";
        dialog.btnOK->click();
        if (*c.stored) {
            ASSERT_GT(dialog.Result_TrackID(), 0);
            T005WxExpressTrack stored;
            ASSERT_TRUE(stored.Load_ByID(dialog.Result_TrackID()));
            EXPECT_EQ(stored.WayBillNo, QString::fromUtf8(c.stored));
        } else {
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.Result_TrackID(), 0);
            EXPECT_EQ(dialog.cboWaybillNo->currentText(), typed);
            // Selected as a whole, not just the faulty part, since a scanner sends the complete
            // number again.
            EXPECT_EQ(dialog.cboWaybillNo->lineEdit()->selectedText(), typed) << "the next scan replaces it whole";
            EXPECT_FALSE(hintOver(dialog.MemoWxCode).isEmpty());
        }
        TxHintPanel::CloseHintPanel(dialog.MemoWxCode);
    }
}

TEST_F(TrackDialogs, ACutNumberIsShownForCorrectionAndNeverStoredSilently)
{
    // A scan that lost its first keys: shown in its box, selected, with why.
    TDlgWxExpressTrack dialog(nullptr);
    dialog.Init_ForAdd(1);
    // Handed over after Init_ForAdd and before show(), so the dialog can decide on opening where
    // the focus goes: a cut number keeps it in the number box, a complete one sends it on to the
    // receiver.
    dialog.SetScannedNumber("SF1234567");
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // The combo box holds the focus for its line edit (its focus proxy).
    const auto inNumberBox = [&dialog] {
        return QApplication::focusWidget() == dialog.cboWaybillNo ||
               QApplication::focusWidget() == dialog.cboWaybillNo->lineEdit();
    };
    // Polled, because the focus may settle only once events have run after show().
    QTRY_VERIFY_WITH_TIMEOUT(inNumberBox(), 2000);
    EXPECT_EQ(dialog.cboWaybillNo->lineEdit()->selectedText(), "SF1234567") << "a new scan replaces it whole";
    EXPECT_TRUE(hintOver(dialog.MemoWxCode).contains(QStringLiteral("只有9位")))
        << hintOver(dialog.MemoWxCode).toStdString();

    // The user corrects it: the whole number goes on to the receiver.
    QTest::keyClicks(dialog.cboWaybillNo->lineEdit(), "SF1234567890123");
    QTest::keyClick(dialog.cboWaybillNo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialog.MemoReceiverAddress);
    EXPECT_EQ(dialog.WaybillNo(), "SF1234567890123");

    // Typed cut and Enter: shown once; Enter again on it goes on.
    dialog.cboWaybillNo->setFocus();
    // The box holds a complete number from the step before; without the selection the new keys
    // would be appended to it.
    dialog.cboWaybillNo->lineEdit()->selectAll();
    QTest::keyClicks(dialog.cboWaybillNo->lineEdit(), "SF12345");
    QTest::keyClick(dialog.cboWaybillNo->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(inNumberBox());
    QTest::keyClick(dialog.cboWaybillNo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialog.MemoReceiverAddress);

    // At OK a cut number is stored only on an explicit yes; No is the default.
    TProcedure::SetNextAnswer(TProcedure::IDNO);
    dialog.btnOK->click();
    // A single bit is tested, as the flag also carries the buttons and the icon.
    EXPECT_TRUE(TProcedure::LastFlag() & TProcedure::MB_DEFBUTTON2);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Result_TrackID(), 0);
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 0);
    TProcedure::SetNextAnswer(TProcedure::IDYES);
    dialog.btnOK->click();
    ASSERT_GT(dialog.Result_TrackID(), 0);
    T005WxExpressTrack stored;
    ASSERT_TRUE(stored.Load_ByID(dialog.Result_TrackID()));
    EXPECT_EQ(stored.WayBillNo, "SF12345");
    // "SF12345" is too short to be complete but still belongs to courier 1, so the courier is left
    // as the dialog was opened.
    EXPECT_EQ(stored.CompanyID, 1);
}

TEST_F(TrackDialogs, ANumberOfTheOtherCourierOffersToSwitch)
{
    TDlgWxExpressTrack dialog(nullptr);
    dialog.Init_ForAdd(1);
    dialog.show();
    dialog.cboWaybillNo->setEditText("DP99887766");

    TProcedure::SetNextAnswer(TProcedure::IDYES);
    // The first OK with Yes only switches the courier: the dialog stays open, keeps the number and
    // stores nothing. It takes the second OK to store.
    dialog.btnOK->click();
    EXPECT_TRUE(TProcedure::LastText().contains(QStringLiteral("德邦快递"))) << TProcedure::LastText().toStdString();
    EXPECT_TRUE(TProcedure::LastFlag() & TProcedure::MB_DEFBUTTON2) << "a scanner's Enter keeps the courier";
    EXPECT_TRUE(dialog.isVisible()) << "switched, to be checked before OK";
    EXPECT_EQ(dialog.CompanyID(), 2);
    EXPECT_EQ(dialog.cboWaybillNo->currentText(), "DP99887766");

    dialog.btnOK->click();
    ASSERT_GT(dialog.Result_TrackID(), 0) << "no question once the courier fits";
    T005WxExpressTrack stored;
    ASSERT_TRUE(stored.Load_ByID(dialog.Result_TrackID()));
    EXPECT_EQ(stored.CompanyID, 2);

    // The reverse case with the other answer: No needs no second click, the row is stored at once
    // under the courier the dialog was opened for.
    TDlgWxExpressTrack deppon(nullptr);
    deppon.Init_ForAdd(2);
    deppon.show();
    deppon.cboWaybillNo->setEditText("SF1234567890123");
    TProcedure::SetNextAnswer(TProcedure::IDNO);
    deppon.btnOK->click();
    ASSERT_GT(deppon.Result_TrackID(), 0) << "No keeps the dialog's courier and stores";
    ASSERT_TRUE(stored.Load_ByID(deppon.Result_TrackID()));
    EXPECT_EQ(stored.CompanyID, 2);
}

TEST_F(TrackDialogs, TheCourierIsSettledWhenTheNumberIsComplete)
{
    struct Case
    {
        const char* name;
        int company;
        const char* number;
        int answer;
        // Yes is preset where the shape of the number is clear, No where it is doubtful, as a
        // scanner's Enter may press the preset button before the user has read the question.
        bool defaultIsYes;
        int companyAfter;
        bool receiverHasFocus;
    };
    const Case cases[] = {
        {"a Deppon number in the SF window", 1, "5301234567", TProcedure::IDYES, true, 2, true},
        {"an SF number in the Deppon window", 2, "SF1234567890123", TProcedure::IDYES, true, 1, true},
        {"a doubtful shape keeps the courier by default", 1, "DP99887766", TProcedure::IDNO, false, 1, true},
        {"Esc chooses nothing", 2, "SF1234567890123", TProcedure::IDCANCEL, true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDlgWxExpressTrack dialog(nullptr);
        dialog.Init_ForAdd(c.company);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dialog.cboWaybillNo->setFocus();
        QTest::keyClicks(dialog.cboWaybillNo->lineEdit(), c.number);
        // Queued before Enter, since the question is raised while that key is handled.
        TProcedure::SetNextAnswer(c.answer);
        QTest::keyClick(dialog.cboWaybillNo->lineEdit(), Qt::Key_Return);
        EXPECT_TRUE(TProcedure::LastCaption() == QStringLiteral("快递公司")) << "asked at Enter, not at OK";
        // Yes is the first button; without MB_DEFBUTTON2 it is the preset one.
        EXPECT_EQ((TProcedure::LastFlag() & TProcedure::MB_DEFBUTTON2) == 0, c.defaultIsYes);
        EXPECT_EQ(dialog.CompanyID(), c.companyAfter);
        // After Yes or No the courier is settled and the receiver is next. After Esc it is still
        // open, so the focus must not have moved on.
        EXPECT_EQ(QApplication::focusWidget() == dialog.MemoReceiverAddress, c.receiverHasFocus);
        // The next case's caption must come from its own question.
        TProcedure::SetNextAnswer(TProcedure::IDOK);
        TProcedure::MsgBox(nullptr, QString(), QString(), TProcedure::MB_OK);
    }

    // Kept once, not asked again at OK; Esc at OK stores nothing.
    TDlgWxExpressTrack dialog(nullptr);
    dialog.Init_ForAdd(1);
    dialog.show();
    // Set without an Enter key, so the question has not been asked yet when OK is clicked.
    dialog.cboWaybillNo->setEditText("5301234567");
    TProcedure::SetNextAnswer(TProcedure::IDCANCEL);
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(db.GetRecordCount_ByTableName("t_005_WxExpress_Track", -1), 0) << "Esc stores nothing";
    TProcedure::SetNextAnswer(TProcedure::IDNO);
    dialog.btnOK->click();
    ASSERT_GT(dialog.Result_TrackID(), 0) << "an explicit No keeps the courier";
    T005WxExpressTrack stored;
    ASSERT_TRUE(stored.Load_ByID(dialog.Result_TrackID()));
    EXPECT_EQ(stored.CompanyID, 1);
}

TEST_F(TrackDialogs, AScanIntoTheReceiverIsTakenOutWithAHint)
{
    TDlgWxExpressTrack dialog(nullptr);
    dialog.Init_ForAdd(1);
    // A complete number, so the dialog opens with the focus in the receiver, just where a second
    // scan would land by mistake.
    dialog.SetScannedNumber("SF1000000000026");
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(dialog.MemoReceiverAddress), 2000);
    QWidget* edit = dialog.MemoReceiverAddress;
    // Runs on through the calls below, so the timestamps keep rising and the pause before a first
    // key is also gapMs long.
    unsigned long clock = 50000;
    // Sends key events with timestamps of its own, so the typing speed is set by gapMs and depends
    // on neither waiting nor the load of the machine.
    const auto type = [&](const QString& text, unsigned long gapMs, bool enter) {
        for (const QChar ch : text) {
            clock += gapMs;
            // For digits and Latin letters the Qt key code equals the upper-case character's code;
            // the text carries the character as typed.
            QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier,
                            QString(ch));
            press.setTimestamp(clock);
            QApplication::sendEvent(edit, &press);
        }
        if (enter) {
            clock += gapMs;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
            press.setTimestamp(clock);
            QApplication::sendEvent(edit, &press);
        }
    };
    // 200 ms between keys is a person typing. The scan that follows takes 16 keys of 10 ms, 160 ms
    // in all with its Enter, and must leave neither the number nor a line break behind.
    type("Wang", 200, true);
    type("SF1000000000027", 10, true);
    EXPECT_EQ(dialog.MemoReceiverAddress->toPlainText(), "Wang\n") << "the second scan is no receiver line";
    EXPECT_TRUE(hintOver(dialog.MemoReceiverAddress).contains("SF1000000000027"));
    // A phone number typed as fast stays: it is the receiver's.
    type("13800001234", 10, true);
    EXPECT_EQ(dialog.MemoReceiverAddress->toPlainText(), "Wang\n13800001234\n");
}

TEST_F(TrackDialogs, ANumberSentBeforeIsNoticedNotRefused)
{
    // The receiver has two lines, so the notice can be seen to name just the first.
    store(1, "SF1234567890123", QStringLiteral("王五\r\n某路8号"));
    TDlgWxExpressTrack dialog(nullptr);
    dialog.Init_ForAdd(1);
    dialog.show();
    dialog.cboWaybillNo->setFocus();
    dialog.cboWaybillNo->setEditText("SF1234567890123");
    QTest::keyClick(dialog.cboWaybillNo->lineEdit(), Qt::Key_Return);
    const QString notice = dialog.lblEarlierSending->toolTip();
    EXPECT_TRUE(notice.contains("2024-05-06 14:05")) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("王五"))) << notice.toStdString();
    EXPECT_FALSE(notice.contains(QStringLiteral("某路"))) << "the receiver's first line only";
    EXPECT_EQ(dialog.lblEarlierSending->text(), notice) << "shown whole, the name included";
    // Each widget's geometry is relative to its own parent; mapped to the dialog, the two
    // rectangles can be compared.
    const auto inDialog = [&](QWidget* w) { return QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()); };
    EXPECT_FALSE(inDialog(dialog.lblEarlierSending).intersects(inDialog(dialog.edtFreight)))
        << "the notice runs into nothing";
    EXPECT_GE(dialog.lblEarlierSending->width(), dialog.fontMetrics().horizontalAdvance(notice));

    dialog.cboWaybillNo->setEditText("SF1234567890999");
    // The notice belongs to the number in the box and must go when another number is entered.
    QTest::keyClick(dialog.cboWaybillNo->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog.lblEarlierSending->text().isEmpty());

    dialog.cboWaybillNo->setEditText("SF1234567890123");
    dialog.btnOK->click();
    EXPECT_GT(dialog.Result_TrackID(), 0) << "a resend may be intended";
}

TEST_F(TrackDialogs, ModifyAppliesTheNumberRules)
{
    const int id = store(1, "SF1");
    // No number, blanks only, foreign characters, and 31 characters, one more than the limit.
    for (const char* bad : {"", "  ", "SF顺丰", "SF12345678901234567890123456789"}) {
        SCOPED_TRACE(bad);
        TDlgWxExpressTrackModify dialog(nullptr);
        ASSERT_TRUE(dialog.Init_ByTrackID(id));
        dialog.show();
        dialog.DBEdit1->setText(QString::fromUtf8(bad));
        dialog.btnOK->click();
        EXPECT_TRUE(dialog.isVisible());
        // Read from the database and not from the dialog, which still shows the refused text.
        T005WxExpressTrack stored;
        ASSERT_TRUE(stored.Load_ByID(id));
        EXPECT_EQ(stored.WayBillNo, "SF1");
        TxHintPanel::CloseHintPanel(dialog.DBEdit1);
    }
    TDlgWxExpressTrackModify dialog(nullptr);
    ASSERT_TRUE(dialog.Init_ByTrackID(id));
    dialog.show();
    // Full-width characters and a blank are folded just as in the fill-in dialog: "SF99" is
    // stored.
    dialog.DBEdit1->setText(QStringLiteral("ＳＦ ９９"));
    dialog.btnOK->click();
    T005WxExpressTrack stored;
    ASSERT_TRUE(stored.Load_ByID(id));
    EXPECT_EQ(stored.WayBillNo, "SF99");
}

TEST_F(TrackDialogs, CtrlEnterConfirmsAndEscAsksBeforeDiscarding)
{
    TDlgWxExpressTrack dialog(nullptr);
    dialog.Init_ForAdd(1);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.cboWaybillNo->setEditText("SF1234567890123");
    dialog.MemoReceiverAddress->setFocus();
    dialog.MemoReceiverAddress->setPlainText(QStringLiteral("王五"));

    TProcedure::SetNextAnswer(TProcedure::IDNO);
    // With a number and a receiver typed, Esc asks before it discards them. No is the preset
    // answer, so a hasty Enter loses nothing.
    QTest::keyClick(dialog.MemoReceiverAddress, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible()) << "No keeps the input";
    EXPECT_TRUE(TProcedure::LastFlag() & TProcedure::MB_DEFBUTTON2);

    // Enter alone is a line break in this edit; with Ctrl it must confirm the dialog and must not
    // reach the text.
    QTest::keyClick(dialog.MemoReceiverAddress, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_GT(dialog.Result_TrackID(), 0) << "Ctrl+Enter in the receiver confirms";
    EXPECT_EQ(dialog.MemoReceiverAddress->toPlainText(), QStringLiteral("王五")) << "and adds no line break";

    // A second dialog with nothing in it: there is nothing to lose, so Esc must not ask.
    TDlgWxExpressTrack empty(nullptr);
    empty.Init_ForAdd(1);
    empty.show();
    QApplication::setActiveWindow(&empty);
    TProcedure::SetNextAnswer(TProcedure::IDNO); // kept the dialog open had it asked
    QTest::keyClick(&empty, Qt::Key_Escape);
    EXPECT_FALSE(empty.isVisible()) << "nothing typed: Esc closes at once";
    // Without this call the answer would stay queued for the next message box.
    TProcedure::MsgBox(nullptr, "-", "-", 0); // takes the unused answer
}
