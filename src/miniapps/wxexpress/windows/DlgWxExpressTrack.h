#pragma once

#include "ui/BaseDlgOKCancel.h"

#include <QTimer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TLimitedTextEdit;
class TReceiverRecallPopup;

// The fill-in dialog: scan or type the waybill number, type the receiver,
// watch the WeChat message grow; OK copies it to the clipboard and stores
// the sending.
class TDlgWxExpressTrack : public TBaseDlgOKCancel
{
    Q_OBJECT

public:
    explicit TDlgWxExpressTrack(QWidget* owner);

    bool Init_ForAdd(int companyID);
    // The number as if scanned into the box: the receiver gets the focus and
    // an earlier sending of the number is noticed.
    void SetScannedNumber(const QString& number);
    // False when the earlier track no longer exists.
    bool Init_ForDuplication(int trackID);
    // Stores the inputs as a new track: its ID, or 0 with the reason in
    // LastSaveError().
    int Sub_Save();
    QString LastSaveError() const { return m_lastSaveError; }

    // The number as typed, normalised.
    QString WaybillNo() const;
    int CompanyID() const { return FCompanyID; }
    int Result_TrackID() const { return FResult_TrackID; }

    QLabel* lblWaybillNo = nullptr;
    QComboBox* cboWaybillNo = nullptr;
    // "该单号已于…寄过" when the number was sent before: a resend may be
    // intended, so it informs and refuses nothing.
    QLabel* lblEarlierSending = nullptr;
    TLimitedTextEdit* MemoReceiverAddress = nullptr;
    // The optional freight (T005WxExpressFreight's rules).
    QLineEdit* edtFreight = nullptr;
    TLimitedTextEdit* MemoWxCode = nullptr;
    // "识别地址" (Ctrl+Shift+V): the clipboard's receiver laid out as name,
    // phone and address lines; nothing is stored until OK.
    QPushButton* btnParseAddress = nullptr;
    // Earlier receivers matching what is typed into the receiver.
    TReceiverRecallPopup* ReceiverRecall = nullptr;
    QTimer TimerAfterSelectWaybillNo;

    void ParseClipboardReceiver();
    // The queue entry whose receiver the dialog holds (0 for none): it
    // leaves the queue when the sending is stored.
    int QueuedReceiverID() const { return m_queuedID; }

protected:
    void btnOKClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc over typed input asks before it is thrown away ("No" is the
    // default, so a stray key loses nothing).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Init_ByCompanyID(int companyID);
    QString MakeText_FromInputs() const;
    void recompose();
    void SelectWaybillNoStars();
    void restartSelectionTimer();
    void updateEarlierSendingNotice();
    enum class CourierChoice
    {
        Fits,      // the number's shape names this courier, or none
        Switched,  // the dialog switched to the number's courier
        Kept,      // the user keeps this courier for the number
        Undecided, // Esc: nothing chosen, the number waits in its box
    };
    // Asks whether to switch when the number's shape names the other
    // courier, once per number the user keeps.
    CourierChoice askCourier(const QString& number);
    // Not empty, no stars, no refused character, not cut.
    bool numberIsComplete() const;
    // A number scanned into the receiver edit is taken out again.
    void refuseScanInReceiver(const QString& scanned);
    // A number shorter than the courier's shortest (a scan that lost its
    // first keys) is shown with a hint and selected in its box: true when
    // it is cut.
    bool showIfCut();
    // At OK: a cut number is stored only when the user says it is right.
    bool confirmedIfCut(const QString& number);

    // Fills an empty receiver with the receiver that waits longest in the
    // queue of imported receivers.
    void takeQueuedReceiver();
    // After the sending is stored: the receiver taken from the queue leaves it.
    void takeQueuedReceiverOff();
    // True while the server worker knows the connection lost.
    static bool serverKnownLost();

    int FCompanyID = 0;
    int FResult_TrackID = 0;
    int m_queuedID = 0;
    QString m_queuedRemark;
    QString m_lastSaveError;
    // The cut number last shown for correction.
    QString m_cutNumberShown;
    // The number the user chose to keep with this dialog's courier.
    QString m_courierKeptFor;
    // The last save met a lost server and the sending was kept locally.
    bool m_keptForServer = false;
    // Where keeping it moved a kept-sendings file that could not be read.
    QString m_keptSetAside;
};

class TDlgWxExpressTrack_UI
{
public:
    // The new track's ID, or 0 when nothing was stored.
    // A scanned number given starts the dialog with it and the focus in the
    // receiver, as if it had been scanned there; a cut number keeps the
    // focus in the number box for correction.
    static int Show_ForAdd(QWidget* owner, int companyID, const QString& scannedNumber = {});
    static int Show_ForDuplication(QWidget* owner, int trackID);
};
