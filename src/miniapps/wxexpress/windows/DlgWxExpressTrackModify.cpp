/*
 * Edits one stored sending: its row is loaded into a form, the inputs are checked on OK, and the
 * row is updated by its ID. The static entry point at the end loads the row before the dialog is
 * shown; loading also sets the track ID that the later update uses. Company and sending time are
 * display only, while number, receiver, remark and freight are written back together. After a
 * successful update the search keys are stored again from the same number and receiver. Loading
 * and saving share one global database object, so each clears its statement and parameters first.
 */
#include "DlgWxExpressTrackModify.h"

#include "miniapps/wxexpress/logic/005WxExpressTrackKeys.h"

#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "miniapps/wxexpress/logic/005WxExpressFillIn.h"
#include "miniapps/wxexpress/logic/005WxExpressFreight.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "miniapps/wxexpress/windows/LimitedTextEdit.h"
#include "settings/TextUtils.h"
#include "ui/ModalDialog.h"
#include "ui/Procedure.h"

#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TDlgWxExpressTrackModify::TDlgWxExpressTrackModify(QWidget* owner) : TBaseDlgOKCancel(owner)
{
    setWindowTitle(QStringLiteral("修改"));
    SetDesignedClientSize(643, 383);
    // Both flags are needed to keep Enter in a line edit from pressing OK: an auto-default button
    // can still become a dialog's default button after setDefault(false).
    btnOK->setDefault(false);
    btnOK->setAutoDefault(false);

    EditCompanyName = new QLineEdit(ClientPanel());
    EditCompanyName->setReadOnly(true);
    EditCompanyName->setFixedWidth(181);
    DBEdit1 = new QLineEdit(ClientPanel());
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setFixedWidth(181);
    // Without an input method, keys arrive as plain characters and are not held in a composition.
    DBEdit1->setAttribute(Qt::WA_InputMethodEnabled, false);
    DBMemo1 = new TLimitedTextEdit(ClientPanel());
    DBMemo1->SetMaxLength(T005WxExpressTrack::MaxReceiverAddressLength);
    DBMemo1->setFixedSize(557, 89);
    // Tab moves on to the next field, so it can't put a tab character into the stored text.
    DBMemo1->setTabChangesFocus(true);
    DBMemo2 = new TLimitedTextEdit(ClientPanel());
    DBMemo2->SetMaxLength(T005WxExpressTrack::MaxRemarkLength);
    DBMemo2->setFixedSize(557, 89);
    DBMemo2->setTabChangesFocus(true);
    DBEdit2 = new QLineEdit(ClientPanel());
    DBEdit2->setReadOnly(true);
    DBEdit2->setFixedWidth(180);
    edtFreight = new QLineEdit(ClientPanel());
    edtFreight->setObjectName(QStringLiteral("edtFreight"));
    edtFreight->setFixedWidth(100);
    edtFreight->setPlaceholderText(QStringLiteral("可不填"));

    auto* form = new QFormLayout(ClientPanel());
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("快递公司"), EditCompanyName);
    form->addRow(QStringLiteral("快递单号"), DBEdit1);
    form->addRow(QStringLiteral("收件信息"), DBMemo1);
    form->addRow(QStringLiteral("备  注"), DBMemo2);
    form->addRow(QStringLiteral("运  费"), edtFreight);
    form->addRow(QStringLiteral("寄件时间"), DBEdit2);
    DBEdit1->setFocus();
}

// Seconds are dropped: 09:07:41 shows as 09:07. An invalid date, as from a NULL column, gives an
// empty text.
QString TDlgWxExpressTrackModify::CreationTimeText(const QDateTime& dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// False when there is no connection, the query fails or no row has this ID. The member ID is set
// only after a row is found.
bool TDlgWxExpressTrackModify::Init_ByTrackID(int trackID)
{
    TAnyDB* db = TAnyDB::Global();
    if (!db)
        return false;
    db->ClearSqlTextAndParams();
    if (!db->OpenDataSet_ByID(FDQuery1, T005WxExpressTrack::TableName(), T005WxExpressTrack::KeyFieldName(), trackID) ||
        FDQuery1.IsEmpty())
        return false;
    m_trackID = trackID;
    EditCompanyName->setText(T005ExpressCompanyList::Global().GetCompanyName_ByCompanyID(
        FDQuery1.FieldValue(QStringLiteral("COMPANYID")).toInt()));
    DBEdit1->setText(FDQuery1.FieldValue(QStringLiteral("WAYBILLNO")).toString());
    DBMemo1->setPlainText(FDQuery1.FieldValue(QStringLiteral("RECEIVERADDRESS")).toString());
    DBMemo2->setPlainText(FDQuery1.FieldValue(QStringLiteral("REMARK")).toString());
    DBEdit2->setText(CreationTimeText(FDQuery1.FieldValue(QStringLiteral("CREATIONDATETIME")).toDateTime()));
    // A NULL freight converts to 0.0, so NULL and a stored zero reach the formatter as the same
    // value.
    edtFreight->setText(T005WxExpressFreight::Text(FDQuery1.FieldValue(QStringLiteral("FREIGHT")).toDouble()));
    return true;
}

void TDlgWxExpressTrackModify::btnOKClick()
{
    // Runs before the checks, so that any result it sets is replaced by the mrNone or mrOK set
    // below.
    TBaseDlgOKCancel::btnOKClick();
    // The fill-in dialog's rules: the number normalised, never empty, only
    // characters a waybill number holds.
    const QString number = T005WaybillNo::Normalise(DBEdit1->text());
    // Emptiness is tested after normalising and before the character check, so an empty number
    // gets its own hint.
    const QString problem = number.isEmpty() ? T005WxExpressFillIn::HintEmptyNumber : T005WaybillNo::Problem(number);
    if (!problem.isEmpty()) {
        TProcedure::ShowHintText(DBEdit1, problem, 16, 1500);
        DBEdit1->setFocus();
        DBEdit1->selectAll();
        SetModalResult(mrNone);
        return;
    }
    const T005WxExpressFreight::Parsed freight = T005WxExpressFreight::Parse(edtFreight->text());
    if (!freight.Problem.isEmpty()) {
        TProcedure::ShowHintText(edtFreight, freight.Problem, 16, 1500);
        edtFreight->setFocus();
        edtFreight->selectAll();
        SetModalResult(mrNone);
        return;
    }
    TAnyDB* db = TAnyDB::Global();
    bool posted = false;
    if (db) {
        db->ClearSqlTextAndParams();
        db->AddInParam(QStringLiteral("WayBillNo"), number);
        // Qt returns memo lines separated by a bare \n, hence the conversion; the search keys
        // below get the receiver converted the same way.
        db->AddInParam(QStringLiteral("ReceiverAddress"), wx::toCrLf(DBMemo1->toPlainText()));
        db->AddInParam(QStringLiteral("Remark"), wx::toCrLf(DBMemo2->toPlainText()));
        db->AddInParam(QStringLiteral("Freight"), T005WxExpressFreight::ValueOfCents(freight.Cents));
        // An SQL update that matches no row still succeeds, so the row count is tested too: if the
        // track was deleted while the dialog was open, the count is 0 and nothing counts as
        // posted.
        posted = db->DoUpdate(T005WxExpressTrack::TableName(), T005WxExpressTrack::KeyFieldName(), m_trackID) &&
                 db->LastUpdateRowCount > 0;
        // The search finds the track by its new number and receiver.
        if (posted)
            T005WxExpressTrackKeys::Store(db->Connection(), m_trackID, number, wx::toCrLf(DBMemo1->toPlainText()));
    }
    if (!posted) {
        // An empty exception message after a failed post means the database raised no error, so
        // the row is reported as gone.
        const QString error =
            db ? (db->LastExceptionMessage.isEmpty() ? QStringLiteral("记录已不存在") : db->LastExceptionMessage)
               : QStringLiteral("数据库未连接");
        QWidget* owner = window() ? window() : QApplication::focusWidget();
        TProcedure::MsgBox(owner, QStringLiteral("出现错误提示，内容如下：\r\n%1\r\n").arg(error),
                           QStringLiteral("错误提示"), TProcedure::MB_ICONERROR);
        // A change that was refused (too long, disk full) stays in the
        // dialog to be corrected or saved again; a vanished row has nothing
        // left to save.
        if (db && !db->LastExceptionMessage.isEmpty()) {
            SetModalResult(mrNone);
            return;
        }
    }
    SetModalResult(mrOK);
}

// False covers both a track that could not be loaded, where no dialog appears, and a dialog closed
// with a result other than mrOK.
bool TDlgWxExpressTrackModify_UI::Show(QWidget* owner, int trackID)
{
    TDlgWxExpressTrackModify dialog(owner);
    if (!dialog.Init_ByTrackID(trackID))
        return false;
    return TxModalDialog::Exec(dialog) == TBaseDialog::mrOK;
}
