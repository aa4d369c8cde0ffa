#pragma once

#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "ui/BaseDlgTopBar.h"

class QPlainTextEdit;
class QToolButton;

// Shows a stored track's message with its remark, ready to be copied again.
class TDlgWxExpressTrackView : public TBaseDlgTopBar
{
    Q_OBJECT

public:
    explicit TDlgWxExpressTrackView(QWidget* owner);

    bool Init_ByTrackID(int trackID);
    bool Result_IsModified() const { return FResult_IsModified; }

    void btnCopyClick();
    void btnCopyThenCloseClick();
    void btnModifyClick();

    QToolButton* btnModify = nullptr;
    QToolButton* btnCopy = nullptr;
    QToolButton* btnCopyThenClose = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

private:
    void copyAll();

    T005WxExpressTrack FTrack;
    bool FResult_IsModified = false;
};

class TDlgWxExpressTrackView_UI
{
public:
    // Whether the track was modified through the dialog.
    static bool Show(QWidget* owner, int trackID);
};
