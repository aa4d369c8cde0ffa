/*
 * Builds the toolbar strip shared by the data frames and keeps its buttons in a single row layout.
 * The row holds the left-aligned buttons, then one stretch, then the right-aligned ones, and
 * m_leftButtons is both the number of left buttons and the index of the stretch. The insert
 * methods rely on that count, so a left button has to enter through InsertToolBarButton. Detail
 * frames read their master's current key through GetMasterKeyID, and showEvent triggers the
 * first-show hook.
 */
#include "BaseFrameDataControl.h"

#include "ui/LayoutUtils.h"
#include "ui/ToolBarOverflow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

TBaseFrameDataControl::TBaseFrameDataControl(QWidget* parent) : QFrame(parent)
{
    resize(1000, 500);
    QFont f(QStringLiteral("SimSun"));
    f.setPixelSize(12);
    setFont(f);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlBasicToolBar = new QFrame(this);
    pnlBasicToolBar->setObjectName(QStringLiteral("pnlBasicToolBar"));
    pnlBasicToolBar->setFixedHeight(41);
    pnlBasicToolBar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_toolBarLayout = new QHBoxLayout(pnlBasicToolBar);
    m_toolBarLayout->setContentsMargins(2, 2, 2, 2);
    m_toolBarLayout->setSpacing(0);
    // The stretch goes in while the row is empty, at index 0, which matches m_leftButtons being 0.
    // It must precede the first AddToolBarButton call.
    m_toolBarLayout->addStretch(1);
    layout->addWidget(pnlBasicToolBar);
    m_toolBarOverflow = new TToolBarOverflow(pnlBasicToolBar, m_toolBarLayout);

    btnBaseClose = AddToolBarButton(QStringLiteral("btnBaseClose"), QStringLiteral("关闭返回"), true);
    btnBaseClose->hide();
    connect(btnBaseClose, &QToolButton::clicked, this, &TBaseFrameDataControl::btnBaseCloseClick);

    ToolBar_SetAsMaster();
}

void TBaseFrameDataControl::SetFMaster(TBaseFrameDataControl* master)
{
    F_FrameMaster = master;
    if (!master)
        ToolBar_SetAsDetail();
}

int TBaseFrameDataControl::GetMasterKeyID() const
{
    return F_FrameMaster ? F_FrameMaster->CurrentKeyID() : 0;
}

QToolButton* TBaseFrameDataControl::AddToolBarButton(const QString& objectName, const QString& caption,
                                                     bool rightAligned)
{
    auto* button = new QToolButton(pnlBasicToolBar);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (rightAligned)
        AddToolBarButtonRight(button);
    else
        InsertToolBarButton(button);
    return button;
}

void TBaseFrameDataControl::InsertToolBarButton(QAbstractButton* button, int leftPosition)
{
    button->setParent(pnlBasicToolBar);
    // A negative position or one past the left group appends to that group. With two left buttons,
    // -1 and 5 both become 2, the index of the stretch, so the button lands just before it.
    const int at = leftPosition < 0 || leftPosition > m_leftButtons ? m_leftButtons : leftPosition;
    m_toolBarLayout->insertWidget(at, button);
    ++m_leftButtons;
}

void TBaseFrameDataControl::AddToolBarButtonRight(QAbstractButton* button)
{
    // With two left buttons the stretch is at 2 and the new button goes to 3, pushing earlier
    // right buttons outwards. btnBaseClose, added first by the constructor, thus stays rightmost.
    button->setParent(pnlBasicToolBar);
    // After the stretch, nearest the right edge first.
    m_toolBarLayout->insertWidget(m_leftButtons + 1, button);
}

void TBaseFrameDataControl::ToolBar_HideAllButtons()
{
    for (QAbstractButton* b : pnlBasicToolBar->findChildren<QAbstractButton*>()) {
        m_toolBarOverflow->Forget(b);
        b->hide();
    }
}

void TBaseFrameDataControl::ToolBar_HideAllButtons_HoldRefreshToolsBox()
{
    for (QAbstractButton* b : pnlBasicToolBar->findChildren<QAbstractButton*>()) {
        if (b->objectName() != QLatin1String("btnBaseRefresh") && b->objectName() != QLatin1String("btnBaseToolsBox")) {
            m_toolBarOverflow->Forget(b);
            b->hide();
        }
    }
}

void TBaseFrameDataControl::ToolBar_HidePanel()
{
    pnlBasicToolBar->hide();
}

void TBaseFrameDataControl::ToolBar_HideToolsBox()
{
    if (auto* w = findChild<QWidget*>(QStringLiteral("btnBaseGrid_ToolsBox")))
        w->hide();
}

void TBaseFrameDataControl::ToolBar_ShowCloseButton()
{
    btnBaseClose->show();
    if (auto* w = findChild<QWidget*>(QStringLiteral("btnClose")))
        w->show();
}

void TBaseFrameDataControl::ToolBar_SetAsMaster()
{
    TLayoutUtils::SetToolBarAsMaster(pnlBasicToolBar);
}

void TBaseFrameDataControl::ToolBar_SetAsDetail()
{
    TLayoutUtils::SetToolBarAsDetail(pnlBasicToolBar);
}

void TBaseFrameDataControl::btnBaseCloseClick()
{
    // In a window that is not a QDialog the cast gives null and the click does nothing.
    if (auto* dialog = qobject_cast<QDialog*>(window()))
        dialog->reject();
}

void TBaseFrameDataControl::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    if (FIsFirstShow) {
        // Cleared before the hook runs, so a show event caused by AfterFirstShow itself cannot
        // start it again.
        FIsFirstShow = false;
        AfterFirstShow();
    }
}
