/*
 * Lays out a toolbar above a content area and gives the dialog a single outcome. The button closes
 * the window through an overridable handler, and QDialog turns that close into a rejection, which
 * the base class records as mrCancel. Esc reaches the same result by a shorter way.
 */
#include "BaseDlgTopBar.h"

#include "ui/LayoutUtils.h"
#include "ui/ResourceImage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

TBaseDlgTopBar::TBaseDlgTopBar(QWidget* owner) : TBaseDialog(owner)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlToolbar = new QFrame(this);
    pnlToolbar->setObjectName(QStringLiteral("pnlToolbar"));
    pnlToolbar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlToolbar->setFixedHeight(Scaled(33));
    layout->addWidget(pnlToolbar);

    auto* bar = new QHBoxLayout(pnlToolbar);
    bar->setContentsMargins(Scaled(3), Scaled(3), Scaled(3), Scaled(3));
    // The stretch takes up the free width and so pushes what is added after it to the right edge.
    bar->addStretch(1);

    btnClose = new QToolButton(pnlToolbar);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setText(QStringLiteral("关闭返回"));
    btnClose->setIcon(TxResourceImage::Load(QStringLiteral("Button_Close_PNG")));
    btnClose->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnClose->setAutoRaise(true);
    btnClose->setCursor(Qt::PointingHandCursor);
    btnClose->setFixedSize(Scaled(87), Scaled(25));
    bar->addWidget(btnClose);

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("pnlClient"));
    layout->addWidget(m_client, 1);

    // The handler is virtual, so a subclass's override is the one that runs.
    connect(btnClose, &QToolButton::clicked, this, [this] { btnCloseClick(); });

    // Finds its panels by object name, so it has to follow the toolbar's creation. Panels that a
    // subclass adds do not exist yet at this point; the subclass calls it again to have them
    // styled.
    UnifyFormStyles_TopBar();
    SetDesignedClientSize(619, 390);
}

void TBaseDlgTopBar::UnifyFormStyles_TopBar()
{
    for (const char* name : {"pnlToolbar", "pnlSpace", "pnlBack"}) {
        if (auto* panel = findChild<QFrame*>(QLatin1String(name)))
            TLayoutUtils::SetToolBarAsMaster(panel);
    }
}

void TBaseDlgTopBar::btnCloseClick()
{
    // close() on a visible dialog leads to reject() and from there to done(mrCancel).
    close();
}

void TBaseDlgTopBar::keyPressEvent(QKeyEvent* event)
{
    // Ends the dialog without going through btnCloseClick, so work placed in an override of that
    // method is not done for Esc.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        done(mrCancel);
        return;
    }
    TBaseDialog::keyPressEvent(event);
}
