/*
 * Checks where hint panels appear, how large they are, which icon and text they carry and when
 * they go. A hint is asked for over a control, but the panel becomes a child of the control's
 * parent, or of the control itself when that is a dialog window; tests then find it again through
 * the control. Showing a second hint reuses a panel that is still up, while a closed one is
 * deleted. The plain windows are not shown, since the geometry can be read without that.
 */
#include "ui/BaseDlgOKCancel.h"
#include "ui/HintPanel.h"
#include "ui/Procedure.h"
#include "ui/ResourceImage.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Looks at direct children only, so panels deeper in the window do not count. A panel that was
// merely hidden and not deleted would still be counted.
int panelCount(QWidget* container)
{
    return static_cast<int>(container->findChildren<THintPanel*>(Qt::FindDirectChildrenOnly).size());
}

} // namespace

TEST(HintPanel, SecondHintOverSameControlReusesThePanelAndRestartsItsTimer)
{
    QWidget window;
    window.resize(700, 500);
    QWidget control(&window);
    control.setGeometry(50, 30, 500, 200);

    TProcedure::ShowHintText(&control, QStringLiteral("第一条"), THintPanel::IconInformation, 60000);
    // The QPointer turns null when the panel is deleted, which is how the test later sees that it
    // has closed.
    QPointer<THintPanel> first = TxHintPanel::FindHintPanel(&control);
    ASSERT_TRUE(first);
    const QRect firstGeometry = first->geometry();

    // The second call comes long before the first panel's time is up, and
    // gives a short one: the same panel shows the new text and icon and
    // closes after the new time.
    TProcedure::ShowHintText(&control, QStringLiteral("成功复制到剪贴板！"), THintPanel::IconError, 30);
    EXPECT_EQ(TxHintPanel::FindHintPanel(&control), first.data());
    EXPECT_EQ(panelCount(&window), 1);
    EXPECT_EQ(first->Text(), QStringLiteral("成功复制到剪贴板！"));
    EXPECT_EQ(first->IconIndex(), int(THintPanel::IconError));
    EXPECT_EQ(first->geometry(), firstGeometry);
    // isVisible() would be false here because the window itself is not shown; isHidden() asks
    // about the panel alone.
    EXPECT_FALSE(first->isHidden());

    // If the first call's 60000 ms were still running, this wait of 5000 ms would run out.
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 5000);
    EXPECT_EQ(TxHintPanel::FindHintPanel(&control), nullptr);
    EXPECT_EQ(panelCount(&window), 0);

    // After it closed, the next hint makes a new panel.
    TProcedure::ShowHintText(&control, QStringLiteral("再来"), THintPanel::IconWarning, 1500);
    EXPECT_EQ(panelCount(&window), 1);
}

TEST(HintPanel, PanelIsClampedAndCentredOverTheControl)
{
    struct Case
    {
        const char* name;
        QRect control;
        QSize requested;
        QRect expected;
    };
    // The panel is at most 40 narrower and 20 lower than the control, is centred, and then moves 5
    // to the left. Wide control: x = 50 + (500 - 400) / 2 - 5 = 95, y = 30 + (200 - 70) / 2 = 95.
    // Narrow one: width 300 - 40 = 260, x = 10 + 20 - 5 = 25. Low one: height 60 - 20 = 40, y = 40
    // + 10 = 50. Odd one: 101 / 2 gives 50 and 31 / 2 gives 15.
    const Case cases[] = {
        {"wide control", QRect(50, 30, 500, 200), QSize(400, 70), QRect(95, 95, 400, 70)},
        {"narrower than 440", QRect(10, 10, 300, 200), QSize(400, 70), QRect(25, 75, 260, 70)},
        {"odd free space halves toward zero", QRect(0, 0, 301, 101), QSize(200, 70), QRect(45, 15, 200, 70)},
        {"low control", QRect(20, 40, 500, 60), QSize(400, 70), QRect(65, 50, 400, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(800, 600);
        QWidget control(&window);
        control.setGeometry(c.control);
        THintPanel* panel =
            TxHintPanel::ShowHintPanel_Center(&control, c.requested.width(), c.requested.height(), "x", 64, 1500);
        ASSERT_NE(panel, nullptr);
        // The panel is a sibling of the control, so the expected rectangles are in the window's
        // coordinates.
        EXPECT_EQ(panel->parentWidget(), &window);
        EXPECT_EQ(panel->geometry(), c.expected);
    }
}

TEST(HintPanel, AHintOverANarrowBoxTakesTheWidthItsTextNeeds)
{
    // An amount box of 80 pixels near the right edge of its panel.
    QWidget window;
    window.resize(700, 200);
    QWidget box(&window);
    box.setGeometry(600, 20, 80, 22);
    const QString text = QStringLiteral("运费最多两位小数，例如 12.50");
    // The usual limit would leave 80 - 40 = 40 pixels, far too few for this text. The box ends
    // only 20 pixels from the window's right edge, so a much wider panel centred on it would stick
    // out unless it is moved.
    THintPanel* panel = TxHintPanel::ShowHintPanel_Center(&box, 400, 70, text, THintPanel::IconError, 1500);
    ASSERT_NE(panel, nullptr);
    EXPECT_GE(panel->width(), panel->TextLabel()->fontMetrics().horizontalAdvance(text)) << "one line, not a column";
    // The requested width remains the upper limit when the text widens the panel.
    EXPECT_LE(panel->width(), 400);
    EXPECT_TRUE(window.rect().contains(panel->geometry())) << "inside the window";

    // A short text over such a box keeps the narrow panel.
    QWidget otherWindow;
    otherWindow.resize(700, 200);
    QWidget other(&otherWindow);
    other.setGeometry(10, 100, 80, 22);
    THintPanel* small = TxHintPanel::ShowHintPanel_Center(&other, 400, 70, "OK", 0, 1500);
    // The limit of 60 leaves some room above the 40 pixels that the box allows.
    EXPECT_LE(small->width(), 60);
}

TEST(HintPanel, ListInReportStyleCentresOverItsColumns)
{
    QWidget window;
    window.resize(800, 600);
    QTreeView view(&window);
    view.setGeometry(0, 0, 600, 300);
    QStandardItemModel model(1, 2);
    view.setModel(&model);
    // A stretched last column would fill the view, and the columns would no longer add up to 120 +
    // 130 = 250.
    view.header()->setStretchLastSection(false);
    view.header()->resizeSection(0, 120);
    view.header()->resizeSection(1, 130);
    ASSERT_EQ(view.header()->length(), 250);

    // Only the width follows the columns, less the usual 40. The height is still the view's 300,
    // which gives y = (300 - 70) / 2 = 115.
    THintPanel* panel = TxHintPanel::ShowHintPanel_Center(&view, 400, 70, "x", 64, 1500);
    // Area 250 wide: panel 210 wide at (250 - 210) / 2 - 5.
    EXPECT_EQ(panel->geometry(), QRect(15, 115, 210, 70));
}

TEST(HintPanel, HintOverDialogIsCentredAboveVisibleOKCancelStrip)
{
    struct Case
    {
        const char* name;
        bool stripVisible;
        // Width is 420 - 40 = 380 and x = 20 - 5 = 15. Over a dialog the panel sits 10 above the
        // centre of the free area: with the strip (232 - 48 - 70) / 2 - 10 = 47, without it (232 -
        // 70) / 2 - 10 = 71.
        QRect expected;
    };
    // The dialog's client area is 420 x 232, the strip 48 high.
    const Case cases[] = {
        {"strip visible", true, QRect(15, 47, 380, 70)},
        {"strip hidden", false, QRect(15, 71, 380, 70)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBaseDlgOKCancel dialog(nullptr);
        // The expected rectangles hold only for this resolution and dialog size, so a different
        // setup stops the test here instead of failing on the geometry.
        ASSERT_EQ(dialog.PixelsPerInch(), 96);
        ASSERT_EQ(dialog.size(), QSize(420, 232));
        dialog.pnlOKCancel->setVisible(c.stripVisible);
        TProcedure::ShowHintText(&dialog, QStringLiteral("请输入快递单号！"), THintPanel::IconError, 1500);
        THintPanel* panel = TxHintPanel::FindHintPanel(&dialog);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->parentWidget(), &dialog);
        EXPECT_EQ(panel->geometry(), c.expected);
    }
}

TEST(HintPanel, HelperHintSitsOverTheControlsParent)
{
    QWidget window;
    window.resize(800, 600);
    QFrame box(&window);
    box.setGeometry(100, 100, 500, 300);
    QWidget control(&box);
    control.setGeometry(10, 10, 50, 20);

    // The hint is centred over the box, not over the small control, which at 50 x 20 would have no
    // room for it. No time is passed, so the 1500 ms checked below is the default.
    TClassHelperProcedure::ShowHintText(&control, QStringLiteral("已保存"), THintPanel::IconInformation);
    THintPanel* panel = TxHintPanel::FindHintPanel(&box);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), &window);
    // The panel is 300 wide, within the box's 500 - 40. Its offsets in the box are (500 - 300) / 2
    // - 5 and (300 - 70) / 2 = 115, to which the box's own position is added.
    EXPECT_EQ(panel->geometry(), QRect(100 + 100 - 5, 100 + 115, 300, 70));
    EXPECT_EQ(panel->TimerInterval(), 1500);
    EXPECT_TRUE(panel->TimerActive());
}

TEST(HintPanel, IconsComeFromTheirResources)
{
    struct Case
    {
        int index;
        const char* resource;
    };
    const Case cases[] = {
        {16, "HintPanel_Stop_BMP"},
        {48, "HintPanel_Warning_BMP"},
        {64, "HintPanel_Information_BMP"},
        {900, "HintPanel_Waiting_BMP"},
        {0, ""},
        {32, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        QWidget window;
        THintPanel panel(&window);
        panel.SetIconIndex(c.index);
        const QString resource = QLatin1String(c.resource);
        EXPECT_EQ(THintPanel::IconResourceName(c.index), resource);
        // An index without a resource leaves the image empty, and the text is centred instead of
        // standing left beside an icon.
        if (resource.isEmpty()) {
            EXPECT_TRUE(panel.ImageLabel()->pixmap().isNull());
            EXPECT_EQ(panel.TextLabel()->alignment(), Qt::AlignCenter);
            continue;
        }
        // Both pixmaps are compared as QImage, whose comparison looks at the contents.
        const QImage expected = TxResourceImage::Load(resource).toImage();
        EXPECT_EQ(expected.size(), QSize(32, 32));
        EXPECT_EQ(panel.ImageLabel()->pixmap().toImage(), expected);
        EXPECT_EQ(panel.ImageLabel()->width(), 32);
        EXPECT_EQ(panel.TextLabel()->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    }
}

TEST(HintPanel, WaitingPanelStaysUntilClosed)
{
    QWidget window;
    window.resize(600, 400);
    QWidget control(&window);
    control.setGeometry(0, 0, 600, 400);

    QPointer<THintPanel> panel = TxHintPanel::ShowWaitingPanel_Center(&control, 400, 70, QStringLiteral("请稍候..."));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->IconIndex(), int(THintPanel::IconWaiting));
    // No timer runs, so this panel stays until CloseHintPanel is called for the control.
    EXPECT_FALSE(panel->TimerActive());

    EXPECT_TRUE(TxHintPanel::CloseHintPanel(&control));
    // No event loop has run since the call, so the panel was deleted at once and not left to a
    // deferred delete. With nothing left to close, the next call returns false.
    EXPECT_TRUE(panel.isNull());
    EXPECT_FALSE(TxHintPanel::CloseHintPanel(&control));

    // A hint panel closed by hand before its time goes at once as well.
    TProcedure::ShowHintText(&control, QStringLiteral("提示"), THintPanel::IconInformation, 1500);
    QPointer<THintPanel> hint = TxHintPanel::FindHintPanel(&control);
    TProcedure::CloseHintText(&control);
    EXPECT_TRUE(hint.isNull());
}

TEST(HintPanel, FullFormAndPlacedPanels)
{
    QWidget form;
    form.resize(500, 300);
    // Fills the whole form, without the margins that the centred panels keep.
    THintPanel* full = TxHintPanel::ShowHintPanel_FullForm(&form, QStringLiteral("全部"), 64);
    EXPECT_EQ(full->geometry(), QRect(0, 0, 500, 300));

    QWidget control(&form);
    control.setGeometry(10, 10, 100, 100);
    THintPanel* placed = TxHintPanel::ShowHintPanel_At(&control, 33, 44, QStringLiteral("这里"), 48);
    // The full-form panel is the form's panel, so the placed one reuses it.
    EXPECT_EQ(placed, full);
    // The position counts from the form's corner: the control's own offset of 10, 10 is not added.
    EXPECT_EQ(placed->pos(), QPoint(33, 44));
    EXPECT_EQ(placed->Text(), QStringLiteral("这里"));
    EXPECT_EQ(placed->TimerInterval(), 1500);
}
