/*
 * Checks that receivers of earlier sendings are suggested while a new one is typed, the most used
 * first. storeSendings fills the database and suggest queries it directly, which covers matching
 * and order. The dialog tests then drive the popup with input-method commits, key clicks and a
 * simulated scanner. They either wait for the debounce timer or call SuggestNow before they use
 * the list, since typing alone does not open it at once.
 */
#include "TrackDatabaseFixture.h"
#include "miniapps/wxexpress/logic/005ReceiverRecall.h"
#include "miniapps/wxexpress/windows/DlgWxExpressTrack.h"
#include "miniapps/wxexpress/windows/LimitedTextEdit.h"
#include "miniapps/wxexpress/windows/ReceiverRecallPopup.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The first two share a name but differ in phone and address, so they count as two receivers. They
// are stored with \r\n, while a text box returns \n, which is why the dialog checks replace the
// breaks before comparing.
const QString kShenzhen = QStringLiteral("王五\r\n13800138000\r\n广东省深圳市南山区某路8号");
const QString kBeijing = QStringLiteral("王五\r\n139-0000-1111\r\n北京市朝阳区建国路88号");
const QString kZhao = QStringLiteral("赵六，13600001111，深圳市福田区福华路1号");

class ReceiverRecall : public TTrackDatabaseTest
{
protected:
    // Sendings from oldest to newest.
    void storeSendings(const QStringList& receivers)
    {
        // Every call starts again at 9:00 and moves on ten minutes per sending, so the times of
        // two calls overlap.
        QDateTime at(QDate(2024, 5, 6), QTime(9, 0));
        int n = 0;
        for (const QString& receiver : receivers) {
            ++n;
            // The courier alternates (n = 1 gives 2, n = 2 gives 1), so a receiver's sendings can
            // be spread over both couriers. The numbers DP1, DP2 and so on also serve to show that
            // a waybill number finds no receiver.
            storeTrack(1 + n % 2, QStringLiteral("DP%1").arg(n), receiver, at);
            at = at.addSecs(600);
        }
    }

    QStringList suggest(const QString& typed) { return T005ReceiverRecall::Suggest(db.Connection(), typed); }

    // Keys as a keyboard-wedge scanner types them: 5 ms apart, then Enter.
    // Chinese arrives as an input method's commit, not as keys.
    static void commit(QWidget* to, const QString& text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        // sendEvent delivers at once, so the text is in the box when commit returns.
        QApplication::sendEvent(to, &event);
    }

    static void scan(QWidget* to, const QString& text)
    {
        // Static, so the timestamps keep rising from one scan to the next and never jump back.
        static unsigned long clock = 1000000;
        for (const QChar c : text) {
            clock += 5;
            // The typed character travels in the event's text; the key code is exact for digits,
            // and Key_A stands in for anything else.
            QKeyEvent press(QEvent::KeyPress, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, Qt::NoModifier,
                            QString(c));
            // Stamped by hand, so the 5 ms gap holds however slowly the machine runs the test.
            press.setTimestamp(clock);
            QApplication::sendEvent(to, &press);
        }
        clock += 5;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        enter.setTimestamp(clock);
        QApplication::sendEvent(to, &enter);
    }
};

} // namespace

TEST_F(ReceiverRecall, MostFrequentThenMostRecentFirst)
{
    // kShenzhen is sent to three times, the others once. The last sending has no receiver and must
    // not turn up as an empty suggestion.
    storeSendings({kShenzhen, kZhao, kShenzhen, kBeijing, kShenzhen, QString()});
    struct Case
    {
        QString typed;
        QStringList expected;
    };
    // Words parted by a blank must all match, so 王五 北京 leaves out kShenzhen. Digits match across
    // blanks and dashes: 13900001111 finds the stored 139-0000-1111. A single character such as 王
    // gives nothing.
    const Case cases[] = {
        {QStringLiteral("王五"), {kShenzhen, kBeijing}},
        {QStringLiteral("王五 北京"), {kBeijing}},
        {QStringLiteral("深圳"), {kShenzhen, kZhao}},
        {QStringLiteral("8000"), {kShenzhen}},
        {QStringLiteral("138 0013 8000"), {kShenzhen}},
        {QStringLiteral("13900001111"), {kBeijing}},
        {QStringLiteral("福田区"), {kZhao}},
        {QStringLiteral("王"), {}},
        {QStringLiteral("钱七"), {}},
        {QStringLiteral("DP1"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(suggest(c.typed), c.expected) << c.typed.toStdString();

    // Sent to as often (three times each): the one sent to last comes first.
    storeSendings({kBeijing, kBeijing});
    // Both now stand at three. By time kShenzhen is still later (9:40 against 9:30), so kBeijing
    // coming first shows that a tie goes by the order of storing.
    EXPECT_EQ(suggest(QStringLiteral("王五")), (QStringList{kBeijing, kShenzhen}));
    storeSendings({kShenzhen});
    // Now four against three, so frequency decides again.
    EXPECT_EQ(suggest(QStringLiteral("王五")), (QStringList{kShenzhen, kBeijing}));
}

TEST_F(ReceiverRecall, AtMostTenReceivers)
{
    QStringList receivers;
    // Twelve different receivers with one sending apiece: frequency cannot order them, and two
    // have to fall off the end.
    for (int i = 0; i < 12; ++i)
        receivers << QStringLiteral("客户%1\r\n深圳市南山区某路%2号").arg(QChar(0x7532 + i)).arg(i);
    storeSendings(receivers);
    const QStringList found = suggest(QStringLiteral("南山区"));
    // An ASSERT, because first() must not be called on an empty list.
    ASSERT_EQ(found.size(), T005ReceiverRecall::MostSuggestions);
    EXPECT_EQ(found.first(), receivers.last()) << "the newest first";
}

TEST_F(ReceiverRecall, DownAndEnterOrAClickTakeOneInTheDialog)
{
    // Two sendings against one fix the rows: kShenzhen is row 0 and kBeijing row 1.
    storeSendings({kShenzhen, kBeijing, kShenzhen});
    TDlgWxExpressTrack dialog(nullptr);
    dialog.Init_ForAdd(1);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.cboWaybillNo->setEditText("SF1234567890123");
    dialog.MemoReceiverAddress->setFocus();
    QListWidget* list = dialog.ReceiverRecall->List();

    commit(dialog.MemoReceiverAddress, QStringLiteral("王五"));
    EXPECT_TRUE(dialog.ReceiverRecall->Debounce().isActive()) << "looked up once the typing pauses";
    // Runs the event loop until the debounce timer has fired and the list is up.
    QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), 3000);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("王五，13800138000，广东省深圳市南山区某路8号"));
    EXPECT_EQ(list->currentRow(), -1) << "nothing chosen until Down";
    // From no row (-1), the first Down goes to row 0 and the second to row 1.
    QTest::keyClick(dialog.MemoReceiverAddress, Qt::Key_Down);
    QTest::keyClick(dialog.MemoReceiverAddress, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    QTest::keyClick(dialog.MemoReceiverAddress, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    // The taken receiver replaces the typed 王五 rather than being added to it.
    EXPECT_EQ(dialog.MemoReceiverAddress->toPlainText(), QString(kBeijing).replace("\r\n", "\n"));
    EXPECT_TRUE(
        dialog.MemoWxCode->toPlainText().contains(QStringLiteral("王五，139-0000-1111，北京市朝阳区建国路88号")));
    // Taking a receiver changes the text, which must not count as typing; a pending lookup would
    // open the list again over the finished receiver.
    EXPECT_FALSE(dialog.ReceiverRecall->Debounce().isActive()) << "a taken receiver is not looked up again";

    dialog.MemoReceiverAddress->clear();
    commit(dialog.MemoReceiverAddress, QStringLiteral("深圳"));
    dialog.ReceiverRecall->SuggestNow();
    ASSERT_TRUE(list->isVisible());
    // Item views take mouse clicks on their viewport, and visualItemRect gives its coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(dialog.MemoReceiverAddress->toPlainText(), QString(kShenzhen).replace("\r\n", "\n"));

    dialog.MemoReceiverAddress->clear();
    commit(dialog.MemoReceiverAddress, QStringLiteral("王五"));
    dialog.ReceiverRecall->SuggestNow();
    QGuiApplication::clipboard()->setText(QStringLiteral("赵六 13600001111 北京市朝阳区建国路88号"));
    // Parsing replaces the text that the open suggestions were made for.
    dialog.btnParseAddress->click();
    EXPECT_FALSE(list->isVisible()) << "suggestions for a text that is gone";
    dialog.MemoReceiverAddress->clear();
    commit(dialog.MemoReceiverAddress, QStringLiteral("王五"));
    dialog.ReceiverRecall->SuggestNow();
    ASSERT_TRUE(list->isVisible());
    // Esc would by default close a QDialog, so the popup has to keep the key for itself while its
    // list is open.
    QTest::keyClick(dialog.MemoReceiverAddress, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible()) << "Esc closes the list";
    EXPECT_TRUE(dialog.isVisible()) << "and only the list";
    QTest::keyClick(dialog.MemoReceiverAddress, Qt::Key_Return);
    EXPECT_EQ(dialog.MemoReceiverAddress->toPlainText(), QStringLiteral("王五\n"))
        << "Enter without a list is a line break";
}

// A scanner ends with the same Enter that takes a suggestion, so the two have to be told apart,
// both in the receiver box and in the number box.
TEST_F(ReceiverRecall, AScannersEnterNeverTakesASuggestion)
{
    storeSendings({kShenzhen, kBeijing});
    TDlgWxExpressTrack dialog(nullptr);
    dialog.Init_ForAdd(2);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QListWidget* list = dialog.ReceiverRecall->List();

    // A scan into the receiver while a suggestion is chosen.
    dialog.MemoReceiverAddress->setFocus();
    commit(dialog.MemoReceiverAddress, QStringLiteral("王五"));
    dialog.ReceiverRecall->SuggestNow();
    ASSERT_TRUE(list->isVisible());
    QTest::keyClick(dialog.MemoReceiverAddress, Qt::Key_Down);
    // With a row chosen, an Enter pressed by hand would take kBeijing or kShenzhen; that makes the
    // unchanged text below meaningful.
    ASSERT_EQ(list->currentRow(), 0);
    scan(dialog.MemoReceiverAddress, "DP12345678");
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(dialog.MemoReceiverAddress->toPlainText(), QStringLiteral("王五"))
        << "no receiver was taken, and the scanned number is no part of the receiver";
    // A lookup left pending by the scanned characters would bring the list back.
    EXPECT_FALSE(dialog.ReceiverRecall->Debounce().isActive());

    // A scan into the number box while the list is open: on to the
    // receiver, and the list is gone with the receiver's focus.
    dialog.MemoReceiverAddress->setPlainText(QStringLiteral("王五"));
    // setPlainText leaves the cursor at the start, and the blank has to follow 王五, as the text
    // compared below expects.
    dialog.MemoReceiverAddress->moveCursor(QTextCursor::End);
    QTest::keyClicks(dialog.MemoReceiverAddress, QStringLiteral(" "));
    dialog.ReceiverRecall->SuggestNow();
    ASSERT_TRUE(list->isVisible());
    // Losing the focus closes the list, before the scan begins.
    dialog.cboWaybillNo->setFocus();
    EXPECT_FALSE(list->isVisible());
    scan(dialog.cboWaybillNo->lineEdit(), "DP87654321");
    // The scan's Enter moves the focus back to the receiver, whose text still matches stored
    // sendings; the list must stay closed all the same.
    EXPECT_EQ(QApplication::focusWidget(), dialog.MemoReceiverAddress);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(dialog.MemoReceiverAddress->toPlainText(), QStringLiteral("王五 "));
    EXPECT_EQ(dialog.WaybillNo(), "DP87654321");
}
