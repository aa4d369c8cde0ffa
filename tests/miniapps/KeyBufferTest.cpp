// Keys typed while a dialog is being opened, or while a wait runs, reach the
// dialog whole and in order: a scan that starts as the button is clicked is
// stored whole, never cut.
#include "TrackDatabaseFixture.h"

#include "miniapps/wxexpress/windows/DlgWxExpressTrack.h"
#include "miniapps/wxexpress/windows/FrameWxExpressTrackGrid.h"
#include "miniapps/wxexpress/windows/LimitedTextEdit.h"
#include "miniapps/wxexpress/windows/WxExpressMainForm.h"
#include "ui/KeyBuffer.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Queues key presses and releases as a scanner types them (10 ms apart by
// their time stamps) for the widget that has the focus now: they wait in the
// queue while the program is busy, as the window system's keys do.
void queueTyping(QWidget* to, const QString& text, unsigned long& clock)
{
    for (const QChar c : text) {
        clock += 10;
        const int key = c == QLatin1Char('\r') ? int(Qt::Key_Return) : int(c.toUpper().unicode());
        auto* press = new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        press->setTimestamp(clock);
        QCoreApplication::postEvent(to, press);
        auto* release = new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        release->setTimestamp(clock + 3);
        QCoreApplication::postEvent(to, release);
    }
}

struct FillInSeen
{
    bool seen = false;
    QString number;
    QString receiver;
    QString title;
};

// Waits for the fill-in dialog to run and to have taken the keys, notes what
// it holds and closes it without storing anything.
void closeFillInWhenItHas(const QString& expectedReceiver, FillInSeen& seen)
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, expectedReceiver, &seen] {
        auto* dialog = qobject_cast<TDlgWxExpressTrack*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->MemoReceiverAddress->toPlainText().contains(expectedReceiver))
            return;
        seen.seen = true;
        seen.number = dialog->cboWaybillNo->currentText();
        seen.receiver = dialog->MemoReceiverAddress->toPlainText();
        seen.title = dialog->windowTitle();
        poll->stop();
        poll->deleteLater();
        dialog->reject();
    });
    poll->start();
    // Gives up after a while so that a failing test ends.
    QTimer::singleShot(8000, poll, [poll] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
        poll->stop();
    });
}

class KeysWhileOpening : public TTrackDatabaseTest
{
protected:
    void SetUp() override
    {
        TTrackDatabaseTest::SetUp();
        const QDateTime now(QDate(2026, 3, 15), QTime(10, 0));
        TClock::SetFixed(now);
        storeTrack(2, "DP1", QStringLiteral("甲"), now.addSecs(-60));
        form = std::make_unique<TWxExpressMainForm>();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->IsFirstActive; }, 5000));
        QApplication::setActiveWindow(form.get());
        form->frmGrid->Grid1->setFocus();
    }
    void TearDown() override
    {
        form.reset();
        TTrackDatabaseTest::TearDown();
    }

    std::unique_ptr<TWxExpressMainForm> form;
    unsigned long clock = 500000;
};

} // namespace

TEST_F(KeysWhileOpening, AScanTypedAsTheButtonIsClickedFillsTheNumberWhole)
{
    TFrameWxExpressTrackGrid* grid = form->frmGrid;
    // The scan and the first characters of the receiver are already typed
    // when the click is handled; they wait while the dialog is made.
    queueTyping(grid->Grid1, QStringLiteral("SF1357924680135\r王五"), clock);
    FillInSeen seen;
    closeFillInWhenItHas(QStringLiteral("王五"), seen);
    grid->btnAddTrack_1->click();

    ASSERT_TRUE(seen.seen);
    EXPECT_TRUE(seen.title.startsWith(QStringLiteral("顺丰微信填单")));
    EXPECT_EQ(seen.number, QStringLiteral("SF1357924680135"));
    EXPECT_EQ(seen.receiver, QStringLiteral("王五"));
    // Keys typed while the dialog closes are kept for the list until it is
    // active again, or handed on after a while.
    QTRY_VERIFY_WITH_TIMEOUT(!TKeyBuffer::Global().IsHolding(), 5000);
    EXPECT_EQ(grid->RecordCount(), 1) << "no key reached the list";
}

TEST_F(KeysWhileOpening, KeysTypedDuringTheWaitOfASecondSendingReachTheDialogAfterIt)
{
    TFrameWxExpressTrackGrid* grid = form->frmGrid;
    // Typed while the 0.8 s waiting dialog shows.
    QTimer::singleShot(300, [this] {
        QWidget* wait = QApplication::activeModalWidget();
        ASSERT_NE(wait, nullptr);
        ASSERT_EQ(qobject_cast<TDlgWxExpressTrack*>(wait), nullptr) << "the wait comes first";
        queueTyping(wait, QStringLiteral("DP24681357\r乙"), clock);
    });
    FillInSeen seen;
    closeFillInWhenItHas(QStringLiteral("乙"), seen);
    grid->btnAddTrack_Dup->click();

    ASSERT_TRUE(seen.seen);
    EXPECT_TRUE(seen.title.startsWith(QStringLiteral("德邦微信填单")));
    EXPECT_EQ(seen.number, QStringLiteral("DP24681357"));
    // The earlier receiver is in the box already; the typed text joins it.
    EXPECT_TRUE(seen.receiver == QStringLiteral("甲乙") || seen.receiver == QStringLiteral("乙甲"))
        << seen.receiver.toStdString();
}

TEST_F(KeysWhileOpening, KeysGoBackToTheWindowWhenTheDialogNeverTakesThem)
{
    // A hold for a window that never shows hands its keys on to the focus
    // widget instead of keeping them.
    QLineEdit edit;
    edit.show();
    QApplication::setActiveWindow(&edit);
    edit.setFocus();
    QWidget never;
    TKeyBuffer::Global().HoldFor(&never);
    queueTyping(&edit, QStringLiteral("12345"), clock);
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.text(), QString()) << "held while the dialog may still come";
    EXPECT_EQ(TKeyBuffer::Global().HeldCount(), 10);
    // After the buffer's patience of 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(edit.text(), QStringLiteral("12345"), 15000);
    EXPECT_FALSE(TKeyBuffer::Global().IsHolding());
}
