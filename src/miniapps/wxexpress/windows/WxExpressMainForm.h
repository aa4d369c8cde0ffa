#pragma once

#include "shell/BaseChildForm.h"

#include <QTimer>

class QAction;
class QMenu;
class QSplitter;
class TFrameGeneralMenuTree;
class TFrameWxExpressTrackGrid;
class TWebPane;

// The WeChat express module window: the period tree on the left, the list
// of tracks with its toolbar on the right, the help pane below it.
class TWxExpressMainForm : public TBaseChildForm
{
    Q_OBJECT

public:
    explicit TWxExpressMainForm(QWidget* parent = nullptr);

    TFrameGeneralMenuTree* frmTree = nullptr;
    TFrameWxExpressTrackGrid* frmGrid = nullptr;
    TWebPane* WebBrowser1 = nullptr;
    QMenu* PopupMenu_LeftTree = nullptr;
    QTimer TimerDelayNavigate;

    QAction* menuAllTrack = nullptr;
    QAction* menuTrack_Today = nullptr;
    QAction* menuTrack_Yesterday = nullptr;
    QAction* menuTrack_Yesterday2 = nullptr;
    QAction* menuTrack_10Days = nullptr;
    QAction* menuTrack_30Days = nullptr;
    QAction* menuTrack_ThisMonth = nullptr;
    QAction* menuTrack_PreMonth = nullptr;
    QAction* menuTrack_All = nullptr;
    QAction* menuTrack_OtherDays = nullptr;

    // The first activation's work: the tree built, today's tracks listed.
    void FormActivate();
    void NavigateBottom();
    void menuTrack_TodayClick(QAction* item);
    void menuAllTrackClick();

protected:
    void showEvent(QShowEvent* event) override;
    // The recycle bin's old entries go when the list closes, while the
    // database is still open (the closing backup lets go of it after the
    // module windows are closed).
    void closeEvent(QCloseEvent* event) override;

private:
    // The period whose sendings the list shows: the tree goes back to it when
    // the range dialog of "其它时段" is cancelled.
    QAction* m_shownPeriod = nullptr;

    void BuildFrames();
};
