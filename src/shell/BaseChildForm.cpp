/*
 * Supplies the shared behaviour of two window kinds: module windows hosted in the main window, and
 * stand-alone windows that place themselves. Styling goes to TLayoutUtils, partly on panels found
 * by object name, so the style methods have an effect only once those child widgets exist. Escape
 * handling and first-show placement run from Qt's event handlers.
 */
#include "BaseChildForm.h"

#include "ui/LayoutUtils.h"

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QScreen>

TBaseChildForm::TBaseChildForm(QWidget* parent) : QWidget(parent)
{
    // Qt deletes the widget once a close is accepted, so instances must live on the heap and
    // pointers to them go stale after close().
    setAttribute(Qt::WA_DeleteOnClose);
}

bool TBaseChildForm::IsMdiChild() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget()) != nullptr;
}

void TBaseChildForm::UnifyStyles_001_Left_Right_Master_Details()
{
    TLayoutUtils::SetFormStyle_Left_Right(this);
}

void TBaseChildForm::UnifyStyles_002_WebHome()
{
    TLayoutUtils::SetFormStyle_WebHome(this);
}

void TBaseChildForm::UnifyStyles_003_Toolbar()
{
    if (auto* toolbar = findChild<QWidget*>(QStringLiteral("pnlToolbar")))
        TLayoutUtils::SetToolBarAsMaster(toolbar);
}

void TBaseChildForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (!IsMdiChild())
            close();
        // Accepted in the hosted case as well, so Escape does nothing there instead of travelling
        // on to the parent widgets.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

TBaseFormSingle::TBaseFormSingle(QWidget* parent) : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    setMinimumSize(200, 150);
}

void TBaseFormSingle::UnifyStyles_Normal()
{
    for (const char* name : {"pnlToolbar", "pnlSpace", "pnlBack"}) {
        if (auto* panel = findChild<QWidget*>(QLatin1String(name)))
            TLayoutUtils::SetToolBarAsMaster(panel);
    }
}

QPoint TBaseFormSingle::CentredPosition(const QRect& workArea, const QSize& size)
{
    // For a 1920x1040 work area at 0,0 and an 800x600 window: left is 1120 / 2 = 560, top is 0.4 *
    // 440 = 176.
    return {workArea.left() + (workArea.width() - size.width()) / 2,
            workArea.top() + static_cast<int>(std::lround(0.4 * (workArea.height() - size.height())))};
}

void TBaseFormSingle::showEvent(QShowEvent* event)
{
    // Placed on the first show only; a window hidden and shown again stays where the user moved
    // it.
    if (!m_placed) {
        m_placed = true;
        if (QScreen* s = screen())
            move(CentredPosition(s->availableGeometry(), frameGeometry().size()));
    }
    QWidget::showEvent(event);
    raise();
    activateWindow();
}

void TBaseFormSingle::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
