#pragma once

#include <QFrame>

class QAbstractButton;
class QHBoxLayout;
class QToolButton;
class TToolBarOverflow;

// The base of every data frame (a grid or another view of records): a
// toolbar strip on top, a close button for frames shown inside a dialog, a
// master frame for detail frames, and a hook that runs the first time the
// frame becomes visible.
class TBaseFrameDataControl : public QFrame
{
    Q_OBJECT

public:
    explicit TBaseFrameDataControl(QWidget* parent = nullptr);

    QFrame* pnlBasicToolBar = nullptr;
    QToolButton* btnBaseClose = nullptr;
    bool FIsFirstShow = true;

    // Runs once, the first time the frame is shown.
    virtual void AfterFirstShow() {}
    // The key of the frame's current record; 0 in a frame without records.
    virtual int CurrentKeyID() { return 0; }

    TBaseFrameDataControl* FMaster() const { return F_FrameMaster; }
    // Storing none styles the toolbar as a detail toolbar.
    void SetFMaster(TBaseFrameDataControl* master);
    // The master's current key; 0 without master.
    int GetMasterKeyID() const;

    // Toolbar buttons: left-aligned ones in the order they are added (or at
    // a position among them), right-aligned ones from the right edge.
    QToolButton* AddToolBarButton(const QString& objectName, const QString& caption, bool rightAligned = false);
    void InsertToolBarButton(QAbstractButton* button, int leftPosition = -1);
    void AddToolBarButtonRight(QAbstractButton* button);

    void ToolBar_HideAllButtons();
    // The same, keeping "btnBaseRefresh" and "btnBaseToolsBox".
    void ToolBar_HideAllButtons_HoldRefreshToolsBox();
    void ToolBar_HidePanel();
    void ToolBar_HideToolsBox();
    void ToolBar_ShowCloseButton();
    void ToolBar_SetAsMaster();
    void ToolBar_SetAsDetail();
    TToolBarOverflow* ToolBarOverflow() const { return m_toolBarOverflow; }
    // Inside a dialog: the dialog closes as cancelled.
    void btnBaseCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TBaseFrameDataControl* F_FrameMaster = nullptr;
    QHBoxLayout* m_toolBarLayout = nullptr;
    // Buttons that do not fit go into a "»" menu.
    TToolBarOverflow* m_toolBarOverflow = nullptr;
    int m_leftButtons = 0;
};
