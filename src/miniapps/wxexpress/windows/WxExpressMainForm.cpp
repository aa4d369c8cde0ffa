/*
 * Builds the window that filters a list of tracks by period. The constructor makes a menu of
 * period actions and then the splitters, handing the menu to the tree frame; a period action ends
 * in one of two click handlers, which reload the grid by date range or in full. Both handlers
 * record the period in m_shownPeriod, so a range that was not obtained can put the tree's
 * selection back. The first show queues FormActivate, which fills the tree and starts on today,
 * while a timer loads the help pane separately.
 */
#include "WxExpressMainForm.h"

#include "miniapps/wxexpress/windows/FrameGeneralMenuTree.h"
#include "miniapps/wxexpress/windows/FrameWxExpressTrackGrid.h"
#include "miniapps/wxexpress/windows/WxExpressHelpPane.h"
#include "ui/LayoutUtils.h"
#include "ui/WebPane.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

TWxExpressMainForm::TWxExpressMainForm(QWidget* parent) : TBaseChildForm(parent)
{
    resize(1011, 493);
    PopupMenu_LeftTree = new QMenu(this);
    menuAllTrack = PopupMenu_LeftTree->addAction(QStringLiteral("微信填单记录"));
    menuAllTrack->setObjectName(QStringLiteral("menuAllTrack"));
    auto* periods = new QMenu(this);
    menuAllTrack->setMenu(periods);
    connect(menuAllTrack, &QAction::triggered, this, &TWxExpressMainForm::menuAllTrackClick);
    // Each action hands itself to the handler as the period to list. The inner lambda copies the
    // pointer, since the local variable is gone by the time the action triggers.
    const auto add = [&](const char* name, const QString& caption, bool visible) {
        QAction* item = periods->addAction(caption);
        item->setObjectName(QLatin1String(name));
        item->setVisible(visible);
        connect(item, &QAction::triggered, this, [this, item] { menuTrack_TodayClick(item); });
        return item;
    };
    menuTrack_Today = add("menuTrack_Today", QStringLiteral("今天"), true);
    menuTrack_Yesterday = add("menuTrack_Yesterday", QStringLiteral("昨天"), true);
    menuTrack_Yesterday2 = add("menuTrack_Yesterday2", QStringLiteral("前天"), false);
    menuTrack_10Days = add("menuTrack_10Days", QStringLiteral("最近10天"), true);
    menuTrack_30Days = add("menuTrack_30Days", QStringLiteral("最近30天"), true);
    menuTrack_ThisMonth = add("menuTrack_ThisMonth", QStringLiteral("本月"), true);
    menuTrack_PreMonth = add("menuTrack_PreMonth", QStringLiteral("上月"), true);
    // Made without the helper because it has no date range to work out: it goes to the handler
    // that loads everything.
    menuTrack_All = periods->addAction(QStringLiteral("全部"));
    menuTrack_All->setObjectName(QStringLiteral("menuTrack_All"));
    connect(menuTrack_All, &QAction::triggered, this, &TWxExpressMainForm::menuAllTrackClick);
    menuTrack_OtherDays = add("menuTrack_OtherDays", QStringLiteral("其它时段"), true);
    // Must follow the menu's construction, as the tree frame is given PopupMenu_LeftTree there.
    BuildFrames();
}

void TWxExpressMainForm::BuildFrames()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* splitter2 = new QSplitter(Qt::Horizontal, this);
    splitter2->setObjectName(QStringLiteral("Splitter2"));
    splitter2->setHandleWidth(4);
    splitter2->setChildrenCollapsible(false);
    root->addWidget(splitter2);

    auto* layoutLeft = new QWidget(splitter2);
    layoutLeft->setObjectName(QStringLiteral("layoutLeft"));
    layoutLeft->setMinimumWidth(130);
    auto* leftColumn = new QVBoxLayout(layoutLeft);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    auto* pnlBack = new QWidget(layoutLeft);
    pnlBack->setObjectName(QStringLiteral("pnlBack"));
    pnlBack->setFixedHeight(41);
    leftColumn->addWidget(pnlBack);
    frmTree = new TFrameGeneralMenuTree(layoutLeft);
    frmTree->FMenu1 = PopupMenu_LeftTree;
    leftColumn->addWidget(frmTree, 1);

    auto* splitter1 = new QSplitter(Qt::Vertical, splitter2);
    splitter1->setObjectName(QStringLiteral("layoutRight"));
    splitter1->setHandleWidth(5);
    frmGrid = new TFrameWxExpressTrackGrid(splitter1);
    auto* layoutHelp = new QWidget(splitter1);
    layoutHelp->setObjectName(QStringLiteral("layoutHelp"));
    auto* helpColumn = new QVBoxLayout(layoutHelp);
    helpColumn->setContentsMargins(0, 0, 0, 0);
    WebBrowser1 = new TWebPane(layoutHelp);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    helpColumn->addWidget(WebBrowser1);
    // Extra height goes to the list, at index 0, when the window grows.
    splitter1->setStretchFactor(0, 1);
    // Split from the constructor's initial size of 1011 by 493: 281 for the list above 212 for the
    // help, and below 137 for the tree beside 874 for the rest.
    splitter1->setSizes({493 - 212, 212});
    splitter2->setSizes({137, 1011 - 137});
    splitter2->setStretchFactor(1, 1);

    UnifyStyles_001_Left_Right_Master_Details();
    TimerDelayNavigate.setSingleShot(true);
    TimerDelayNavigate.setInterval(200);
    connect(&TimerDelayNavigate, &QTimer::timeout, this, &TWxExpressMainForm::NavigateBottom);
    TimerDelayNavigate.start();
}

void TWxExpressMainForm::NavigateBottom()
{
    // A direct call before the 200 ms are up cancels the pending one, so the page is not loaded
    // twice.
    TimerDelayNavigate.stop();
    TWxExpressHelpPane::Load(WebBrowser1);
}

void TWxExpressMainForm::showEvent(QShowEvent* event)
{
    TBaseChildForm::showEvent(event);
    // Queued so that the loading starts only after this show event has been handled.
    if (IsFirstActive)
        QTimer::singleShot(0, this, &TWxExpressMainForm::FormActivate);
}

void TWxExpressMainForm::closeEvent(QCloseEvent* event)
{
    frmGrid->PurgeRecycleBin();
    TBaseChildForm::closeEvent(event);
}

void TWxExpressMainForm::FormActivate()
{
    // Two shows before the queued call runs would queue it twice; the second call ends here.
    if (!IsFirstActive)
        return;
    IsFirstActive = false;
    frmTree->BuildTree();
    frmTree->SetSelectedMenuItem(menuTrack_Today);
    frmTree->DoAction_BySelecedNode();
    // A scan at start goes into the list, which opens the fill-in with it.
    frmGrid->Grid1->setFocus();
}

void TWxExpressMainForm::menuTrack_TodayClick(QAction* item)
{
    QDateTime ss;
    QDateTime ee;
    // m_shownPeriod still holds the previous period at this point, and the list has not been
    // touched.
    if (!TFrameGeneralMenuTree::Get_SS_EE(item, ss, ee)) {
        frmTree->SetSelectedMenuItem(m_shownPeriod);
        return;
    }
    m_shownPeriod = item;
    frmGrid->CloseDataSetAndDelay100ms();
    frmGrid->LoadRecords_ByDateRange(ss, ee);
}

void TWxExpressMainForm::menuAllTrackClick()
{
    // The parent entry menuAllTrack lands here too, but is recorded as menuTrack_All.
    m_shownPeriod = menuTrack_All;
    frmGrid->CloseDataSetAndDelay100ms();
    frmGrid->LoadRecords_All();
}
