#pragma once

#include "ui/BaseDialog.h"

class QLabel;
class QPushButton;
class QTableWidget;

// "回收站": the deleted tracks, the latest first, with restore and
// delete-for-good. The logic is T005WxExpressTrackBin's.
class TDlgWxExpressRecycleBin : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgWxExpressRecycleBin(QWidget* owner);

    // Lists the bin again; the selection stays on the row of that ID when
    // it is still there.
    void Reload(int selectTrackID = 0);
    // The selected row's track ID, or 0.
    int SelectedTrackID() const;
    void btnRestoreClick();
    void btnDeleteForGoodClick();
    // The last track restored, or 0.
    int LastRestoredID() const { return m_lastRestoredID; }

    QTableWidget* tblBin = nullptr;
    QLabel* lblCount = nullptr;
    QPushButton* btnRestore = nullptr;
    QPushButton* btnDeleteForGood = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void widenToSamples();
    int m_lastRestoredID = 0;
};

class TDlgWxExpressRecycleBin_UI
{
public:
    // The ID of the last track restored (the list shows it), or 0.
    static int Show(QWidget* owner);
};
