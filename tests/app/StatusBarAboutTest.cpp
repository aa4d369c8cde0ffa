/*
 * Checks the status bar, its link label and the about dialog on real widgets, comparing the texts
 * and geometry they end up with. The bar's middle text is fed through static setters that name no
 * bar, and the tests read the result back from the bar they have just built. Widths mean something
 * only after resize, show and a run of the event loop, so the layout tests go through these in
 * that order. The clock and the answer to a modal dialog are set by hand and put back after each
 * test.
 */
#include "shell/DlgAbout.h"
#include "shell/FrameStatusBar.h"
#include "core/MiniAppConfigList.h"
#include "shell/VorlLinkLabel.h"
#include "settings/Clock.h"
#include "ui/ModalDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class StatusBar : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TMiniAppConfigList::LoadGlobalAndSelectCurrent(); }
    void TearDown() override
    {
        // The fixed time and a queued dialog answer are static and would outlive the test: a later
        // bar would show a frozen clock, and a later dialog would be answered by a leftover.
        TClock::Reset();
        TxModalDialog::ClearAnswers();
    }
};

} // namespace

TEST_F(StatusBar, TheClockShowsTheWeekdayAndTurnsToMondayAtSundayMidnight)
{
    // The first two rows lie 100 ms apart, from 23:59:59.900 to 00:00:00.000, so minute, date and
    // weekday all turn together. The last row shows that 9:05 is padded to 09:05.
    const struct
    {
        QDateTime at;
        const char* text;
    } cases[] = {
        {QDateTime(QDate(2024, 5, 5), QTime(23, 59, 59, 900)), "2024-05-05 23:59 星期天"},
        {QDateTime(QDate(2024, 5, 6), QTime(0, 0, 0)), "2024-05-06 00:00 星期一"},
        {QDateTime(QDate(2024, 5, 11), QTime(9, 5)), "2024-05-11 09:05 星期六"},
    };
    TFrameStatusBar bar;
    // At one tick in 300 ms, the 10 second wait below leaves room for some 33 ticks, enough for a
    // slow machine.
    EXPECT_EQ(bar.TimerClock->interval(), 300);
    EXPECT_TRUE(bar.TimerClock->isActive());
    for (const auto& c : cases) {
        TClock::SetFixed(c.at);
        // The clock's own ticks bring the new time.
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar.DateTimeText() == QString::fromUtf8(c.text); }, 10000))
            << bar.DateTimeText().toStdString();
        EXPECT_EQ(TFrameStatusBar::ClockText(c.at), QString::fromUtf8(c.text));
    }
}

TEST_F(StatusBar, ExtraPanelsComeBeforeTheClockAndTheMiddleTakesTheRest)
{
    // An empty string and NONE, even with blanks around it, ask for no panels. In the long row the
    // question marks and blanks around 120 are dropped, and x, 0, -5 and the empty entry are
    // skipped, which leaves 80, 120 and 60 in their order.
    const struct
    {
        const char* text;
        QList<int> widths;
    } cases[] = {
        {"", {}},
        {" NONE ", {}},
        {"80, ?120? ,x,0,-5,,60", {80, 120, 60}},
        {"100", {100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFrameStatusBar::ParseStatusBarWidths(c.text), c.widths) << c.text;

    TFrameStatusBar bar;
    bar.resize(1200, 24);
    // Without extras the panels are the link at 0, the middle at 1 and the clock at 2. Two extra
    // panels take 2 and 3 and push the clock to 4, so code must not rely on a fixed index for the
    // clock.
    EXPECT_EQ(bar.PanelCount(), 3);
    EXPECT_EQ(bar.MainPanelIndex(), 1);
    bar.AddStatusPanels("80,120");
    ASSERT_EQ(bar.PanelCount(), 5);
    EXPECT_EQ(bar.Panel(2)->maximumWidth(), 80);
    EXPECT_EQ(bar.Panel(3)->maximumWidth(), 120);
    EXPECT_EQ(bar.Panel(4)->objectName(), "pnlDateTime");
    bar.show();
    QApplication::processEvents();
    int others = 0;
    for (int i = 0; i < bar.PanelCount(); ++i) {
        if (i != bar.MainPanelIndex())
            others += bar.Panel(i)->width();
    }
    // Fewer than 40 of the 1200 pixels may belong to no panel; all that the other panels leave
    // goes to the middle one.
    EXPECT_GT(bar.Panel(1)->width(), 1200 - others - 40) << "the middle panel takes what is left";

    // The middle panel: the tracks listed and the database file.
    TFrameStatusBar::SetDatabaseFile("/data/mini005.fdb");
    // Only the file has been set in this test so far, so the text has no count and no separator
    // before it.
    EXPECT_EQ(bar.MiddleText(), QStringLiteral("数据文件：/data/mini005.fdb"));
    TFrameStatusBar::SetListedCount(42);
    EXPECT_EQ(bar.MiddleText(), QStringLiteral("列表中共 42 条寄件记录    数据文件：/data/mini005.fdb"));
    // Work beside the window comes first, the backup's before the others'.
    TFrameStatusBar::SetWorkText(QStringLiteral("keys"), QStringLiteral("正在建立查找索引 40%"));
    // Set after the work text and still shown before it: the order of the parts is fixed and does
    // not follow the order of the calls.
    TFrameStatusBar::SetBusyText(QStringLiteral("正在定时备份数据库..."));
    const QStringList parts{QStringLiteral("正在定时备份数据库..."), QStringLiteral("正在建立查找索引 40%"),
                            QStringLiteral("列表中共 42 条寄件记录"), QStringLiteral("数据文件：/data/mini005.fdb")};
    EXPECT_EQ(bar.MiddleText(), parts.join(QStringLiteral("    ")));
    // An empty text takes a part out together with its separator. Work texts are kept under a key,
    // so the one set as "keys" is cleared with the same key.
    TFrameStatusBar::SetBusyText({});
    TFrameStatusBar::SetWorkText(QStringLiteral("keys"), {});
    EXPECT_EQ(bar.MiddleText(), QStringLiteral("列表中共 42 条寄件记录    数据文件：/data/mini005.fdb"));
    bar.Display_Middle("x");
    EXPECT_EQ(bar.MiddleText(), "x");
    EXPECT_EQ(TFrameStatusBar::Global(), &bar);
}

TEST_F(StatusBar, InANarrowWindowTheLinkGivesWayAndNoTextsOverlap)
{
    TFrameStatusBar bar;
    TFrameStatusBar::SetDatabaseFile("/data/mini005.fdb");
    TFrameStatusBar::SetListedCount(1);
    QWidget* website = bar.Panel(0);
    QWidget* middle = bar.Panel(bar.MainPanelIndex());
    struct Case
    {
        int width;
        bool linkShown;
    };
    // The width goes down and up again, because the link must also come back once there is room,
    // not merely disappear.
    for (const Case& c : {Case{1200, true}, Case{600, false}, Case{1024, true}}) {
        SCOPED_TRACE(c.width);
        bar.resize(c.width, 24);
        bar.show();
        QApplication::processEvents();
        EXPECT_EQ(website->isVisible(), c.linkShown);
        // Each panel's texts stay inside the panel, and the panels side by side.
        for (int i = 0; i < bar.PanelCount(); ++i) {
            QWidget* panel = bar.Panel(i);
            // A hidden widget keeps the geometry it last had, which the layout no longer updates,
            // so comparing it would prove nothing.
            if (!panel->isVisible())
                continue;
            EXPECT_LE(panel->geometry().right(), bar.width()) << i;
            for (QLabel* label : panel->findChildren<QLabel*>())
                EXPECT_LE(label->geometry().right(), panel->width()) << i;
        }
        if (c.linkShown) {
            EXPECT_LE(website->geometry().right(), middle->geometry().left());
        }
    }
}

// At the main window's smallest width, with the extra panels a mini-app
// asks for, the middle text is cut in its middle and shown whole as its
// tooltip; the panels stay side by side inside the bar.
TEST_F(StatusBar, AtTheSmallestWidthTheMiddleTextIsCutInItsMiddle)
{
    const QString path = QStringLiteral("/home/li/程序/微信扫码寄件/数据/mini005.fdb");
    const struct
    {
        int width;
        const char* extraPanels;
        bool cut;
    } cases[] = {
        {1200, "", false},
        {500, "", true},
        {500, "80,120", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + c.extraPanels);
        // A new bar for each row, or the extra panels of one row would add to those of the next.
        TFrameStatusBar bar;
        bar.AddStatusPanels(c.extraPanels);
        TFrameStatusBar::SetDatabaseFile(path);
        TFrameStatusBar::SetListedCount(12345);
        bar.resize(c.width, 24);
        bar.show();
        QApplication::processEvents();
        auto* middle = bar.findChild<QLabel*>("lblMiddle");
        ASSERT_NE(middle, nullptr);
        const QString full = QStringLiteral("列表中共 12345 条寄件记录    数据文件：") + path;
        // MiddleText() gives the whole text even when the label shows a cut one; what is really
        // painted must be read from the label.
        EXPECT_EQ(bar.MiddleText(), full);
        EXPECT_LE(middle->fontMetrics().horizontalAdvance(middle->text()), middle->contentsRect().width());
        EXPECT_EQ(middle->text() != full, c.cut) << middle->text().toStdString();
        if (c.cut) {
            EXPECT_TRUE(middle->text().contains(QChar(0x2026))) << middle->text().toStdString();
            EXPECT_TRUE(middle->text().endsWith("mini005.fdb")) << middle->text().toStdString();
            EXPECT_EQ(middle->toolTip(), full);
        }
        // Starting at -1 lets the first panel begin at 0. After that each panel must begin beyond
        // the last pixel of the one before, so a single shared pixel fails.
        int right = -1;
        for (int i = 0; i < bar.PanelCount(); ++i) {
            QWidget* panel = bar.Panel(i);
            if (!panel->isVisible())
                continue;
            EXPECT_GT(panel->geometry().left(), right) << i;
            right = panel->geometry().right();
        }
        // QRect::right() is the last pixel inside, so a panel flush with a 500 pixel bar ends at
        // 499.
        EXPECT_LT(right, bar.width());
    }
}

TEST_F(StatusBar, LinkLabelsUnderlineUnderTheMouseAndReportClicks)
{
    TVorlLinkLabel label;
    label.setText("https://www.quorvel.cn");
    label.resize(200, 20);
    label.show();
    QSignalSpy clicks(&label, &TVorlLinkLabel::Clicked);
    // With automatic opening off a click only emits the signal, so the test starts no browser.
    EXPECT_FALSE(label.UrlAutoOpen());
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&label, &enter);
    EXPECT_TRUE(label.font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    EXPECT_FALSE(label.font().underline());
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(StatusBar, AboutDialogShowsTheMakerAndHidesTheDatabaseLineWithoutOne)
{
    TMiniAppConfig* config = TMiniAppConfigList::Current();
    ASSERT_NE(config, nullptr);
    {
        TDlgAbout about(nullptr);
        EXPECT_EQ(about.windowTitle(), QStringLiteral("关于软件"));
        // The dialog is never shown, so isVisible() would be false for every child. isVisibleTo()
        // tells whether the child would appear if the dialog did.
        EXPECT_FALSE(about.btnCancel->isVisibleTo(&about));
        EXPECT_EQ(about.lblSoftwareNameAndVersion->text(), QStringLiteral("Quorvel·微信扫码寄件 V1.0.8"));
        EXPECT_EQ(about.lblVersion->text(), QStringLiteral("软件版本：1.0.8"));
        EXPECT_TRUE(about.lblAddress->text().startsWith(QStringLiteral("联系地址：")));
        EXPECT_TRUE(about.lblTel->text().startsWith(QStringLiteral("联系电话：")));
        EXPECT_TRUE(about.lblDatabase1->isVisibleTo(&about));
        EXPECT_TRUE(about.lblDatabase2->text().endsWith("mini005.fdb"));
        EXPECT_EQ(about.imgQrcode->size(), QSize(129, 129));
    }
    // The configuration is shared by the whole process, so the flag is changed just while the
    // dialog is built and restored before anything is checked. The labels stay hidden afterwards,
    // which shows that the constructor is where the flag counts.
    const bool saved = config->UseFdb;
    config->UseFdb = false;
    TDlgAbout about(nullptr);
    config->UseFdb = saved;
    EXPECT_FALSE(about.lblDatabase1->isVisibleTo(&about));
    EXPECT_FALSE(about.lblDatabase2->isVisibleTo(&about));

    // The answer is queued before the call, so the modal dialog ends without a user.
    TxModalDialog::SetNextAnswer(QDialog::Accepted);
    TDlgAbout_UI::Show(nullptr);
    EXPECT_EQ(TxModalDialog::LastTitle(), QStringLiteral("关于软件"));
}
