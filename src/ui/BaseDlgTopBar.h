#pragma once

#include "ui/BaseDialog.h"

class QFrame;
class QToolButton;

// The base of dialogs that only show things: a toolbar strip at the top
// with the close button "关闭返回" at its right. Esc and the close button end
// the dialog with mrCancel.
class TBaseDlgTopBar : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TBaseDlgTopBar(QWidget* owner);

    // The area below the toolbar; subclasses put their controls in it.
    QWidget* ClientPanel() const { return m_client; }

    QFrame* pnlToolbar = nullptr;
    QToolButton* btnClose = nullptr;

    // Styles the children named "pnlToolbar", "pnlSpace" and "pnlBack" that
    // exist as master toolbars.
    void UnifyFormStyles_TopBar();

protected:
    virtual void btnCloseClick();
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* m_client = nullptr;
};
