#pragma once

#include "ui/BaseDialog.h"

class QFrame;
class QPushButton;

// The base of the program's modal dialogs: content above a bottom strip
// holding "确定" (the default button) and "取消" (the cancel button).
//
// OK ends the dialog with mrOK by itself. A subclass that validates
// overrides btnOKClick: it calls the base version first (which moves the
// focus to OK, so that an editor commits its text), then checks, and sets
// the modal result back to mrNone to keep the dialog open. Cancel, Esc and
// the window's close button end it with mrCancel without any check.
class TBaseDlgOKCancel : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TBaseDlgOKCancel(QWidget* owner);

    // The area above the strip; subclasses put their controls in it.
    QWidget* ClientPanel() const { return m_client; }

    QFrame* pnlOKCancel = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The window of the dialog's owner, or 0 without one.
    WId CallerHandle() const;

    // Styles the child named "pnlTopToolbar", when there is one: no frame,
    // 39 high, every tool button inside it 4 from its top, 29 high, with the
    // hand cursor.
    void UnifyFormStyles_TopBar();

    // Dialogs whose class name contains "Login" get a window of their own
    // (their own task-bar entry) instead of one that belongs to the owner.
    static bool WantsOwnWindow(const char* className);

protected:
    virtual void btnOKClick();
    // Esc clicks Cancel; Enter is left to the dialog, which clicks the
    // default button when the focused control does not use the key.
    void keyPressEvent(QKeyEvent* event) override;
    void BeforeFirstShow() override;

private:
    void okClicked();

    QWidget* m_client = nullptr;
};
