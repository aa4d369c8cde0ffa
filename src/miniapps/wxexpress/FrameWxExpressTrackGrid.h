#pragma once

#include "miniapps/wxexpress/ScanDetector.h"

#include "ui/BaseFrameDataGrid.h"

#include <QDateTime>

class QMenu;
class QToolButton;

// The list of stored tracks with the toolbar of the WeChat express window.
class TFrameWxExpressTrackGrid : public TBaseFrameDataGrid
{
    Q_OBJECT

public:
    explicit TFrameWxExpressTrackGrid(QWidget* parent = nullptr);

    void LoadRecords_All();
    void LoadRecords_ByDateRange(const QDateTime& ss, const QDateTime& ee);

    // The question before a track is deleted.
    static QString DeleteQuestion(int companyID, const QString& waybillNo, const QString& receiverAddress);

    void btnAddTrack_1Click() { addTrack(1); }
    void btnAddTrack_2Click() { addTrack(2); }
    void btnAddTrack_MoreClick();
    void btnViewClick();
    void btnModifyClick();
    void btnAddTrack_DupClick();
    void btnDeleteClick();

    QToolButton* btnAddTrack_1 = nullptr;
    QToolButton* btnAddTrack_2 = nullptr;
    QToolButton* btnAddTrack_More = nullptr;
    QToolButton* btnView = nullptr;
    QToolButton* btnModify = nullptr;
    QToolButton* btnAddTrack_Dup = nullptr;
    QToolButton* btnDelete = nullptr;
    // The grid's save dialog (xlsx, txt, csv, htm, rtf) for the list shown.
    QToolButton* btnExport = nullptr;
    QMenu* PopupMenuMoreExpress = nullptr;

protected:
    // A scan typed while the list has the focus opens the fill-in dialog of
    // the number's courier with the number in it; Enter alone views the row.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TScanDetector m_scan;
    // The fill-in dialog, with a number scanned into the list when there is one.
    void addTrack(int companyID, const QString& scannedNumber = {});
    void installShortcuts();
    void load(const QDateTime* ss, const QDateTime* ee);
};
