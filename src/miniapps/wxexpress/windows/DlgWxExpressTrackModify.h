#pragma once

#include "data/DataSet.h"
#include "ui/BaseDlgOKCancel.h"

class QLineEdit;
class TLimitedTextEdit;

// Corrects the waybill number, the receiver and the remark of one stored
// track; the company and the creation time are shown, not edited.
class TDlgWxExpressTrackModify : public TBaseDlgOKCancel
{
    Q_OBJECT

public:
    explicit TDlgWxExpressTrackModify(QWidget* owner);

    // False when the track no longer exists.
    bool Init_ByTrackID(int trackID);
    const TDataSet& FDataSet() const { return FDQuery1; }

    QLineEdit* EditCompanyName = nullptr;
    QLineEdit* DBEdit1 = nullptr;
    TLimitedTextEdit* DBMemo1 = nullptr;
    TLimitedTextEdit* DBMemo2 = nullptr;
    QLineEdit* DBEdit2 = nullptr;
    // The optional freight (T005WxExpressFreight's rules).
    QLineEdit* edtFreight = nullptr;

    // The creation time as the dialog shows it: "2024-05-06 14:05".
    static QString CreationTimeText(const QDateTime& dateTime);

protected:
    void btnOKClick() override;

private:
    TDataSet FDQuery1;
    int m_trackID = 0;
};

class TDlgWxExpressTrackModify_UI
{
public:
    // Whether the dialog closed with OK (the list then refreshes).
    static bool Show(QWidget* owner, int trackID);
};
