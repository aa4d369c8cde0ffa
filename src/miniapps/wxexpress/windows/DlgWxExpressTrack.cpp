#include "DlgWxExpressTrack.h"

#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005ReceiverParser.h"
#include "miniapps/wxexpress/logic/005ReceiverQueue.h"
#include "miniapps/wxexpress/logic/005ReceiverRecall.h"
#include "miniapps/wxexpress/logic/005WxExpressPendingTracks.h"
#include "miniapps/wxexpress/logic/005WxExpressServerSave.h"
#include "miniapps/wxexpress/logic/005WxExpressServerWorker.h"
#include "miniapps/wxexpress/logic/005WxExpressFillIn.h"
#include "miniapps/wxexpress/logic/005WxExpressFreight.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "miniapps/wxexpress/windows/LimitedTextEdit.h"
#include "miniapps/wxexpress/windows/ReceiverRecallPopup.h"
#include "settings/Clock.h"
#include "settings/TextUtils.h"
#include "ui/ModalDialog.h"
#include "ui/Procedure.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

QLabel* rightLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

QLabel* greenLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: green;"));
    return label;
}

// The copied message is confirmed over the window the dialog returns to:
// the dialog closes at once, so the next scan is not kept waiting.
int confirmCopied(QWidget* owner, int trackID)
{
    // The ID is 0 after a cancel and also when the sending was only kept for the server, so
    // neither shows the hint. The ID passes through unchanged, which lets the callers return this
    // call directly.
    if (trackID > 0 && owner)
        TProcedure::ShowHintText(owner, T005WxExpressFillIn::HintCopied, 64, 1500);
    return trackID;
}

} // namespace

TDlgWxExpressTrack::TDlgWxExpressTrack(QWidget* owner) : TBaseDlgOKCancel(owner)
{
    SetDesignedClientSize(707, 413);
    QWidget* client = ClientPanel();
    auto* grid = new QGridLayout(client);
    grid->setColumnMinimumWidth(0, 110);
    grid->setHorizontalSpacing(4);

    lblWaybillNo = rightLabel(QStringLiteral("快递单号"), client);
    lblWaybillNo->setObjectName(QStringLiteral("lblWaybillNo"));
    cboWaybillNo = new QComboBox(client);
    cboWaybillNo->setObjectName(QStringLiteral("cboWaybillNo"));
    cboWaybillNo->setEditable(true);
    // Enter must not add the typed number to the list, and without a completer the box cannot
    // finish a partly typed number with an old one.
    cboWaybillNo->setInsertPolicy(QComboBox::NoInsert);
    cboWaybillNo->setCompleter(nullptr);
    cboWaybillNo->setFixedWidth(205);
    cboWaybillNo->addItem(QString());
    QLineEdit* waybillEdit = cboWaybillNo->lineEdit();
    // No length limit on the edit: a scan that is too long (read twice) is
    // refused whole at OK, never cut to something that looks like a number.
    // Keyboard-wedge scanners type into the box: an input method would
    // swallow their keystrokes.
    waybillEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    cboWaybillNo->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Keys reach the combo box or its edit, depending on where the
    // platform delivers them; both are watched.
    waybillEdit->installEventFilter(this);
    cboWaybillNo->installEventFilter(this);
    lblEarlierSending = new QLabel(client);
    lblEarlierSending->setObjectName(QStringLiteral("lblEarlierSending"));
    lblEarlierSending->setStyleSheet(QStringLiteral("color: #c05000;"));

    MemoReceiverAddress = new TLimitedTextEdit(client);
    MemoReceiverAddress->setObjectName(QStringLiteral("MemoReceiverAddress"));
    MemoReceiverAddress->SetMaxLength(T005WxExpressTrack::MaxReceiverAddressLength);
    MemoReceiverAddress->setFixedSize(557, 81);
    MemoReceiverAddress->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoReceiverAddress->setTabChangesFocus(true);

    MemoWxCode = new TLimitedTextEdit(client);
    MemoWxCode->setObjectName(QStringLiteral("MemoWxCode"));
    MemoWxCode->setFixedSize(557, 145);
    MemoWxCode->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoWxCode->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoWxCode->SetSingleParagraphKeys(true);
    MemoWxCode->setTabChangesFocus(true);
    MemoWxCode->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: rgb(232, 255, 239); }"));

    grid->addWidget(lblWaybillNo, 0, 0);
    auto* numberRow = new QHBoxLayout;
    numberRow->setContentsMargins(0, 0, 0, 0);
    numberRow->addWidget(cboWaybillNo);
    numberRow->addStretch(1);
    edtFreight = new QLineEdit(client);
    edtFreight->setObjectName(QStringLiteral("edtFreight"));
    edtFreight->setFixedWidth(80);
    edtFreight->setPlaceholderText(QStringLiteral("可不填"));
    numberRow->addWidget(new QLabel(QStringLiteral("运费"), client));
    numberRow->addWidget(edtFreight);
    // The notice of an earlier sending has a line of its own under the
    // number, as wide as the inputs, so that the receiver's name shows.
    auto* numberColumn = new QVBoxLayout;
    numberColumn->setContentsMargins(0, 0, 0, 0);
    numberColumn->setSpacing(2);
    numberColumn->addLayout(numberRow);
    // With its width ignored by the layout, a long notice cannot force the dialog wider;
    // updateEarlierSendingNotice shortens the text to fit.
    lblEarlierSending->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    numberColumn->addWidget(lblEarlierSending);
    grid->addLayout(numberColumn, 0, 1);
    auto* receiverLabels = new QVBoxLayout;
    receiverLabels->setContentsMargins(0, 0, 0, 0);
    receiverLabels->addWidget(rightLabel(QStringLiteral("收件人姓名地址电话"), client));
    btnParseAddress = new QPushButton(QStringLiteral("识别地址"), client);
    btnParseAddress->setObjectName(QStringLiteral("btnParseAddress"));
    btnParseAddress->setToolTip(QStringLiteral("把剪贴板中的收件人分成姓名、电话、地址三行（Ctrl+Shift+V）"));
    btnParseAddress->setAutoDefault(false);
    // A click leaves the focus where it is, so pressing this button does not count as leaving the
    // number box.
    btnParseAddress->setFocusPolicy(Qt::NoFocus);
    receiverLabels->addWidget(btnParseAddress, 0, Qt::AlignRight);
    receiverLabels->addStretch(1);
    grid->addLayout(receiverLabels, 1, 0);
    grid->addWidget(MemoReceiverAddress, 1, 1);
    grid->addWidget(rightLabel(QStringLiteral("微信寄件信息"), client), 2, 0);
    grid->addWidget(MemoWxCode, 2, 1);
    grid->addWidget(greenLabel(QStringLiteral("1、请打开微信PC电脑版，将上述信息发送给【文件传输助手】。"
                                              "发给微信好友、微信群同样有效。"),
                               client),
                    3, 1);
    grid->addWidget(greenLabel(QStringLiteral("2、打开微信填单链接，粘贴收件人地址"), client), 4, 1);
    grid->setRowStretch(5, 1);

    btnOK->setText(QStringLiteral("确定，复制到剪贴板"));
    btnOK->setFixedWidth(150);
    // Enter never presses a button: a scanner ends every number with it.
    btnOK->setDefault(false);
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    if (pnlOKCancel)
        pnlOKCancel->setFixedHeight(pnlOKCancel->sizeHint().height() + 6);

    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, MemoReceiverAddress);
    setTabOrder(MemoReceiverAddress, MemoWxCode);
    setTabOrder(MemoWxCode, cboWaybillNo);
    cboWaybillNo->setFocus();

    // Runs SelectWaybillNoStars shortly after a number is picked from the list or OK is refused
    // because of stars. Being single-shot and restarted, it selects once for several requests in a
    // row.
    TimerAfterSelectWaybillNo.setInterval(100);
    TimerAfterSelectWaybillNo.setSingleShot(true);
    connect(&TimerAfterSelectWaybillNo, &QTimer::timeout, this, &TDlgWxExpressTrack::SelectWaybillNoStars);
    connect(cboWaybillNo, &QComboBox::editTextChanged, this, &TDlgWxExpressTrack::recompose);
    connect(cboWaybillNo, &QComboBox::activated, this, &TDlgWxExpressTrack::restartSelectionTimer);
    connect(MemoReceiverAddress, &QPlainTextEdit::textChanged, this, &TDlgWxExpressTrack::recompose);
    // Gives the caption, the label and the list a valid state from the start; Init_ForAdd and
    // Init_ForDuplication replace this courier with the one wanted.
    Init_ByCompanyID(1);

    // Ctrl+Enter confirms from any input; a plain Enter never does.
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* confirm = new QShortcut(key, this);
        connect(confirm, &QShortcut::activated, btnOK, &QPushButton::click);
    }
    btnOK->setToolTip(QStringLiteral("Ctrl+Enter"));

    // The suggestions query the database while the user types, so with the server known lost the
    // list is simply empty.
    ReceiverRecall = new TReceiverRecallPopup(MemoReceiverAddress, [](const QString& typed) {
        const TAnyDB* db = TAnyDB::Global();
        return db && !serverKnownLost() ? T005ReceiverRecall::Suggest(db->Connection(), typed) : QStringList();
    });
    // A queued receiver that was cleared is not the one sent: it waits on.
    connect(MemoReceiverAddress, &QPlainTextEdit::textChanged, this, [this] {
        // With the ID back at 0, takeQueuedReceiver may fill the box again. The remark goes too,
        // since Sub_Save would store it with a receiver it does not belong to.
        if (m_queuedID != 0 && MemoReceiverAddress->toPlainText().trimmed().isEmpty()) {
            m_queuedID = 0;
            m_queuedRemark.clear();
        }
    });
    connect(ReceiverRecall, &TReceiverRecallPopup::ScanLanded, this, &TDlgWxExpressTrack::refuseScanInReceiver);
    connect(btnParseAddress, &QPushButton::clicked, this, &TDlgWxExpressTrack::ParseClipboardReceiver);
    auto* parse = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), this);
    connect(parse, &QShortcut::activated, this, &TDlgWxExpressTrack::ParseClipboardReceiver);
}

// Replaces the whole receiver text with the parsed one, and setting it also recomposes the
// message. When the clipboard holds nothing usable, the text already typed stays untouched.
void TDlgWxExpressTrack::ParseClipboardReceiver()
{
    const T005ReceiverParser::Receiver receiver = T005ReceiverParser::Parse(QGuiApplication::clipboard()->text());
    if (receiver.IsEmpty()) {
        TProcedure::ShowHintText(MemoReceiverAddress, QStringLiteral("剪贴板中没有收件人信息"), 48, 1500);
        return;
    }
    MemoReceiverAddress->setPlainText(receiver.Text());
    MemoReceiverAddress->moveCursor(QTextCursor::End);
    MemoReceiverAddress->setFocus();
}

void TDlgWxExpressTrack::refuseScanInReceiver(const QString& scanned)
{
    // The next number scanned before this sending was confirmed: it is no
    // part of the receiver, so it goes again, with a hint.
    QTextCursor cursor = MemoReceiverAddress->textCursor();
    // Selects as many characters before the cursor as the scan has, which finds the scan only if
    // the cursor still stands right behind it. When the selected text differs, nothing is removed,
    // so typed receiver text is not cut by mistake, and only the hint appears.
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, static_cast<int>(scanned.size()));
    if (cursor.selectedText() == scanned) {
        cursor.removeSelectedText();
        MemoReceiverAddress->setTextCursor(cursor);
    }
    TProcedure::ShowHintText(MemoReceiverAddress,
                             QStringLiteral("收件人一栏不收快递单号：扫描的%1已去掉。请先确定本单，再扫描下一单。")
                                 .arg(T005WaybillNo::Normalise(scanned)),
                             48, 3000);
}

void TDlgWxExpressTrack::keyPressEvent(QKeyEvent* event)
{
    const bool typed =
        !cboWaybillNo->currentText().trimmed().isEmpty() || !MemoReceiverAddress->toPlainText().trimmed().isEmpty();
    // The question stands last in the chain, so it opens only for a plain Escape with something
    // typed. Any answer but Yes ends the key here; Yes and all other keys go on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && typed &&
        TProcedure::MsgBox(
            this, QStringLiteral("已输入的快递单号和收件人信息将不会保存，确定要关闭吗？"), QStringLiteral("关闭"),
            TProcedure::MB_ICONWARNING + TProcedure::MB_YESNO + TProcedure::MB_DEFBUTTON2) != TProcedure::IDYES) {
        event->accept();
        return;
    }
    TBaseDlgOKCancel::keyPressEvent(event);
}

// The checks, the courier question and the stored record use this normalised form, not the raw
// text of the box.
QString TDlgWxExpressTrack::WaybillNo() const
{
    return T005WaybillNo::Normalise(cboWaybillNo->currentText());
}

bool TDlgWxExpressTrack::Init_ForAdd(int companyID)
{
    Init_ByCompanyID(companyID);
    return true;
}

// Only the courier and the receiver are taken over; the number and the freight belong to the new
// sending and stay empty. False means that the track could not be loaded.
bool TDlgWxExpressTrack::Init_ForDuplication(int trackID)
{
    T005WxExpressTrack track;
    if (!track.Load_ByID(trackID))
        return false;
    Init_ByCompanyID(track.CompanyID);
    MemoReceiverAddress->setPlainText(track.ReceiverAddress);
    return true;
}

// Switches the dialog to a courier and may run while a number is already typed, as it does from
// askCourier. It does not rebuild the message, because the number box is blocked below: a caller
// that switches with text in the boxes has to call recompose afterwards.
void TDlgWxExpressTrack::Init_ByCompanyID(int companyID)
{
    FCompanyID = companyID;
    setWindowTitle(T005WxExpressFillIn::Caption(companyID));
    lblWaybillNo->setText(T005WxExpressFillIn::WaybillLabel(companyID));
    T005WxExpressTrack last;
    // The courier's last number feeds the list. It stays empty when there is none, or when the
    // server is known lost and a query would hold up the window.
    const QString lastNumber = !serverKnownLost() && last.Load_Last_ByCompanyID(companyID) ? last.WayBillNo : QString();
    const QString typed = cboWaybillNo->currentText();
    const QSignalBlocker blocker(cboWaybillNo);
    cboWaybillNo->clear();
    cboWaybillNo->addItems(T005WxExpressFillIn::WaybillListItems(lastNumber));
    // Choosing no item also empties the edit, so the typed number has to be put back after this
    // and not before.
    cboWaybillNo->setCurrentIndex(-1);
    cboWaybillNo->setEditText(typed);
}

QString TDlgWxExpressTrack::MakeText_FromInputs() const
{
    return T005WxExpressFillIn::MakeText_FromInputs(FCompanyID, cboWaybillNo->currentText(),
                                                    MemoReceiverAddress->toPlainText(), TClock::Now());
}

// Runs at each change of the number or the receiver and replaces the whole message, so edits made
// by hand in the message box last only until the next such change.
void TDlgWxExpressTrack::recompose()
{
    MemoWxCode->setPlainText(MakeText_FromInputs());
}

void TDlgWxExpressTrack::restartSelectionTimer()
{
    TimerAfterSelectWaybillNo.stop();
    TimerAfterSelectWaybillNo.start();
}

void TDlgWxExpressTrack::SelectWaybillNoStars()
{
    TimerAfterSelectWaybillNo.stop();
    QLineEdit* edit = cboWaybillNo->lineEdit();
    const int stars = T005WxExpressFillIn::StarsToSelect(edit->text());
    // Selects that many characters at the end, so that typing replaces them. With 12 characters
    // and 4 to select, the selection starts at position 8.
    if (stars > 0)
        edit->setSelection(static_cast<int>(edit->text().size()) - stars, stars);
}

bool TDlgWxExpressTrack::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == cboWaybillNo || watched == cboWaybillNo->lineEdit()) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // A number that came cut is shown for correction once; Enter
            // again on the same number goes on with it.
            if (const QString number = WaybillNo(); number != m_cutNumberShown && showIfCut()) {
                // Remembering the number lets the second Enter through, since the comparison fails
                // before showIfCut is called. A different number is checked afresh.
                m_cutNumberShown = number;
                return true;
            }
            // The courier is settled as soon as the number is complete.
            if (numberIsComplete() && askCourier(WaybillNo()) == CourierChoice::Undecided)
                return true;
            // A scanner's closing Enter: on to the receiver, nothing else.
            MemoReceiverAddress->setFocus();
            // The notice and the queue need the final number and courier, so they come after the
            // cut check and the courier question.
            updateEarlierSendingNotice();
            takeQueuedReceiver();
            // A bad number only gets a hint at this point and the focus moves on all the same; the
            // refusal comes at OK.
            const QString problem = T005WaybillNo::Problem(WaybillNo());
            if (!problem.isEmpty())
                TProcedure::ShowHintText(MemoWxCode, problem, 48, 1500);
            // The key ends here, so Enter reaches neither the combo box nor the dialog.
            return true;
        }
    }
    if ((watched == cboWaybillNo || watched == cboWaybillNo->lineEdit()) && event->type() == QEvent::FocusOut) {
        // Leaving the box by Tab or a click completes the number too; asked
        // once the focus has moved, not from inside the move.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A setFocus call in the code carries another reason than these three. Enter, which has
        // already asked about the courier, therefore does not bring up the question a second time.
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason) &&
            numberIsComplete())
            QTimer::singleShot(0, this, [this] {
                // By the time this runs, the dialog may be closed or another box may be open on
                // top of it; the question must not appear then. The number is checked again
                // because it may have changed meanwhile.
                QWidget* modal = QApplication::activeModalWidget();
                if (isVisible() && numberIsComplete() && (!modal || modal == this))
                    askCourier(WaybillNo());
            });
    }
    return TBaseDlgOKCancel::eventFilter(watched, event);
}

// True for a number that could be stored without a further question about its form: not empty, no
// stars left, no problem, and not cut by the rules of the current courier. A switch of courier can
// therefore change the answer.
bool TDlgWxExpressTrack::numberIsComplete() const
{
    const QString number = WaybillNo();
    return !number.isEmpty() && !number.contains(QLatin1Char('*')) && T005WaybillNo::Problem(number).isEmpty() &&
           T005WaybillNo::CutProblem(number, FCompanyID).isEmpty();
}

// Checks first, then copies, then stores, so a refused input leaves the clipboard and the database
// alone. The base handler runs first, and each refusal afterwards sets the result to mrNone, which
// keeps the dialog open with its inputs.
void TDlgWxExpressTrack::btnOKClick()
{
    TBaseDlgOKCancel::btnOKClick();
    const QString number = WaybillNo();
    switch (T005WxExpressFillIn::CheckOk(number, MemoWxCode->toPlainText())) {
    case T005WxExpressFillIn::OkCheck::EmptyNumber:
        TProcedure::ShowHintText(MemoWxCode, T005WxExpressFillIn::HintEmptyNumber, 16, 1500);
        cboWaybillNo->setFocus();
        SetModalResult(mrNone);
        return;
    case T005WxExpressFillIn::OkCheck::BadNumber:
        TProcedure::ShowHintText(MemoWxCode, T005WaybillNo::Problem(number), 16, 1500);
        cboWaybillNo->setFocus();
        // The next scan replaces the refused number whole.
        cboWaybillNo->lineEdit()->selectAll();
        SetModalResult(mrNone);
        return;
    case T005WxExpressFillIn::OkCheck::HasStars:
        TProcedure::ShowHintText(MemoWxCode, T005WxExpressFillIn::HintStars, 16, 1500);
        cboWaybillNo->setFocus();
        // The timer then selects the stars, ready to be typed over.
        restartSelectionTimer();
        SetModalResult(mrNone);
        return;
    case T005WxExpressFillIn::OkCheck::EmptyMessage:
        cboWaybillNo->setFocus();
        SetModalResult(mrNone);
        return;
    case T005WxExpressFillIn::OkCheck::Ok:
        break;
    }
    // Sub_Save parses the same text again and uses only the amount, so a text with a problem has
    // to be stopped here.
    if (const QString problem = T005WxExpressFreight::Parse(edtFreight->text()).Problem; !problem.isEmpty()) {
        TProcedure::ShowHintText(edtFreight, problem, 16, 1500);
        edtFreight->setFocus();
        edtFreight->selectAll();
        SetModalResult(mrNone);
        return;
    }
    // Switched: the user looks at the other courier's message before OK.
    const CourierChoice courier = askCourier(number);
    // The question about a cut number comes last in the chain and is asked only once the courier
    // is settled, because the rule for a cut number depends on the courier.
    if (courier == CourierChoice::Switched || courier == CourierChoice::Undecided || !confirmedIfCut(number)) {
        SetModalResult(mrNone);
        return;
    }
    MemoWxCode->selectAll();
    MemoWxCode->setFocus();
    // Copied before storing, so the message can be pasted even when the save fails. A later OK
    // after such a failure copies it again.
    QGuiApplication::clipboard()->setText(wx::toCrLf(MemoWxCode->toPlainText()));
    FResult_TrackID = Sub_Save();
    // Sub_Save returns 0 both for a sending that was kept and for one that failed; m_keptForServer
    // tells them apart. A kept one closes the dialog as done, with 0 as its track ID.
    if (FResult_TrackID <= 0 && m_keptForServer) {
        // The server is gone: the sending waits in the program folder. Said
        // once per loss; the status bar shows the state meanwhile. A file of
        // kept sendings that could not be read and was moved aside is told
        // of each time, in the same box.
        QString text;
        QString caption = T005WxExpressPendingTracks::Caption;
        if (T005WxExpressPendingTracks::FirstNoticeOfLoss()) {
            text = T005WxExpressPendingTracks::KeptText(T005WxExpressPendingTracks().Count());
            caption = QStringLiteral("数据库服务器");
        }
        // Either part can appear alone. With both, a blank line separates them under the server's
        // caption; with only the set-aside text, the caption stays the one of the kept sendings;
        // with neither, no box opens.
        if (!m_keptSetAside.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\r\n\r\n")) +
                    T005WxExpressPendingTracks::SetAsideText(m_keptSetAside);
        if (!text.isEmpty())
            TProcedure::MsgBox(this, text, caption, TProcedure::MB_ICONWARNING);
        SetModalResult(mrOK);
        return;
    }
    if (FResult_TrackID <= 0) {
        // The message may already be sent: say that it is not recorded, and
        // keep the inputs so that OK can store it once the cause is gone.
        TProcedure::MsgBox(this, T005WxExpressFillIn::NotStoredText(m_lastSaveError),
                           T005WxExpressFillIn::NotStoredCaption, TProcedure::MB_ICONERROR);
        SetModalResult(mrNone);
        return;
    }
    SetModalResult(mrOK);
}

// Returns true when the number is cut and has been put up for correction. The callers must then
// stop, because the focus is back in the number box.
bool TDlgWxExpressTrack::showIfCut()
{
    const QString problem = T005WaybillNo::CutProblem(WaybillNo(), FCompanyID);
    if (problem.isEmpty())
        return false;
    cboWaybillNo->setFocus();
    // A new scan replaces the cut number whole.
    cboWaybillNo->lineEdit()->selectAll();
    TProcedure::ShowHintText(MemoWxCode, problem, 48, 3000);
    return true;
}

bool TDlgWxExpressTrack::confirmedIfCut(const QString& number)
{
    const QString problem = T005WaybillNo::CutProblem(number, FCompanyID);
    if (problem.isEmpty())
        return true;
    // "No" is the default: an Enter meant for something else stores nothing.
    if (TProcedure::MsgBox(this, problem + QStringLiteral("\r\n\r\n确定按这个单号保存吗？"), QStringLiteral("快递单号"),
                           TProcedure::MB_ICONWARNING + TProcedure::MB_YESNO + TProcedure::MB_DEFBUTTON2) ==
        TProcedure::IDYES)
        return true;
    // After "No" the number is selected with its hint, so the user can correct it straight away.
    showIfCut();
    return false;
}

// Takes the same way as Enter in the number box, but does not ask about the courier: Show_ForAdd
// calls this before the dialog opens, and the question then comes at OK. The courier has to be set
// beforehand, as the cut check uses it.
void TDlgWxExpressTrack::SetScannedNumber(const QString& number)
{
    cboWaybillNo->setEditText(number);
    if (showIfCut()) {
        // The number counts as shown, so the first Enter on it in the open dialog goes on.
        m_cutNumberShown = WaybillNo();
        return;
    }
    MemoReceiverAddress->setFocus();
    updateEarlierSendingNotice();
    takeQueuedReceiver();
}

// False also when there is no worker at all, so without one the queries are never held back. The
// callers use this to skip lookups they can do without.
bool TDlgWxExpressTrack::serverKnownLost()
{
    const T005WxExpressServerWorker* worker = T005WxExpressServerWorker::Current();
    return worker && !worker->IsConnected();
}

// Fills an empty receiver box with the first waiting receiver. It needs a number, and it takes no
// second entry while one is in use. The entry stays in the queue until the sending is stored, so a
// cancelled dialog loses nothing.
void TDlgWxExpressTrack::takeQueuedReceiver()
{
    TAnyDB* db = TAnyDB::Global();
    // A server known lost is not asked: the window would wait for it.
    if (!db || serverKnownLost() || m_queuedID != 0 || WaybillNo().isEmpty() ||
        !MemoReceiverAddress->toPlainText().trimmed().isEmpty())
        return;
    const std::optional<T005ReceiverQueue::Entry> next = T005ReceiverQueue::First(*db);
    if (!next)
        return;
    // The remark is held until Sub_Save writes it into the track, since the dialog has no box for
    // it.
    m_queuedID = next->QueueID;
    m_queuedRemark = next->Remark;
    // The editor works with single line feeds; Sub_Save turns them back into CR LF when it stores
    // the address.
    MemoReceiverAddress->setPlainText(
        QString(next->ReceiverAddress).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    MemoReceiverAddress->moveCursor(QTextCursor::End);
    // The number shown includes the receiver just taken, which has not been removed yet.
    TProcedure::ShowHintText(MemoReceiverAddress,
                             QStringLiteral("收件人取自待寄列表（共%1个待寄）").arg(T005ReceiverQueue::Count(*db)), 64,
                             1500);
}

// Shows when and to whom this number was sent before. The lookup stands last in the condition, so
// the database is asked only for a usable number and a server not known lost; in all other cases
// the old notice is cleared, so it cannot stay beside a new number.
void TDlgWxExpressTrack::updateEarlierSendingNotice()
{
    const QString number = WaybillNo();
    T005WxExpressTrack earlier;
    if (number.isEmpty() || !T005WaybillNo::Problem(number).isEmpty() || number.contains(QLatin1Char('*')) ||
        serverKnownLost() || !earlier.Load_Last_ByWaybillNo(number)) {
        lblEarlierSending->clear();
        lblEarlierSending->setToolTip(QString());
        return;
    }
    // One line beside the number box; the whole notice is the tooltip.
    const QString notice = T005WxExpressFillIn::EarlierSendingNotice(earlier.CreationDateTime, earlier.ReceiverAddress);
    // The receiver box has a fixed width of 557, so this holds even before the dialog has been
    // laid out, as when SetScannedNumber runs.
    const int room = MemoReceiverAddress->width();
    lblEarlierSending->setText(lblEarlierSending->fontMetrics().elidedText(notice, Qt::ElideRight, room));
    lblEarlierSending->setToolTip(notice);
}

// Compares the courier that the number's shape points to with the current one, and asks when they
// differ. Enter in the number box stops only for Undecided and goes on after a switch, while OK
// also stops for Switched.
TDlgWxExpressTrack::CourierChoice TDlgWxExpressTrack::askCourier(const QString& number)
{
    const int shaped = T005WaybillNo::CompanyOfShape(number);
    // Nothing is asked when the shape points to no courier, when it points to the current one, or
    // when the user has already kept the courier for exactly this number.
    if (shaped == 0 || shaped == FCompanyID || number == m_courierKeptFor)
        return CourierChoice::Fits;
    const QString question = T005WxExpressFillIn::OtherCourierQuestion(FCompanyID, shaped);
    if (question.isEmpty())
        return CourierChoice::Fits;
    // A certain shape makes switching the default, so that a scanner's Enter
    // takes the right courier; a doubtful one keeps the dialog's. Esc decides
    // nothing: the number is not stored until the user chooses.
    int flags = TProcedure::MB_ICONWARNING + TProcedure::MB_YESNOCANCEL;
    if (!T005WaybillNo::ShapeIsCertain(number))
        flags += TProcedure::MB_DEFBUTTON2;
    switch (TProcedure::MsgBox(this, question, QStringLiteral("快递公司"), flags)) {
    case TProcedure::IDYES:
        Init_ByCompanyID(shaped);
        // Init_ByCompanyID changes the number box with its signals blocked, so the message still
        // has the former courier's form until this call.
        recompose();
        return CourierChoice::Switched;
    case TProcedure::IDNO:
        // Only this number is exempt from the question; a corrected or newly scanned one is asked
        // about again.
        m_courierKeptFor = number;
        return CourierChoice::Kept;
    default:
        // The number is selected whole, so the next scan replaces it.
        cboWaybillNo->setFocus();
        cboWaybillNo->lineEdit()->selectAll();
        return CourierChoice::Undecided;
    }
}

int TDlgWxExpressTrack::Sub_Save()
{
    T005WxExpressTrack track;
    track.CompanyID = FCompanyID;
    track.WayBillNo = WaybillNo();
    track.ReceiverAddress = wx::toCrLf(MemoReceiverAddress->toPlainText());
    track.CreationDateTime = TClock::Now();
    track.Freight = T005WxExpressFreight::ValueOfCents(T005WxExpressFreight::Parse(edtFreight->text()).Cents);
    track.Remark = m_queuedRemark;
    m_lastSaveError.clear();
    m_keptForServer = false;
    m_keptSetAside.clear();
    if (T005WxExpressServerWorker* worker = T005WxExpressServerWorker::Current()) {
        // On a server the insert runs where the window need not wait for it.
        setEnabled(false);
        const T005WxExpressServerSave::Result saved = T005WxExpressServerSave::Store(*worker, track);
        setEnabled(true);
        m_keptSetAside = saved.SetAsidePath;
        switch (saved.What) {
        case T005WxExpressServerSave::Outcome::Stored:
            track.TrackID = saved.TrackID;
            takeQueuedReceiverOff();
            return track.TrackID;
        case T005WxExpressServerSave::Outcome::Kept:
            m_keptForServer = true;
            return 0;
        case T005WxExpressServerSave::Outcome::Refused:
        case T005WxExpressServerSave::Outcome::NotKept:
            m_lastSaveError = saved.Error;
            return 0;
        }
    }
    if (track.DB_Insert()) {
        takeQueuedReceiverOff();
        return track.TrackID;
    }
    const TAnyDB* db = TAnyDB::Global();
    m_lastSaveError = db ? db->LastExceptionMessage : QStringLiteral("数据库未连接");
    // Any step of the insert (the key's sequence, the row, the commit) that
    // failed because the server is gone, a connection closed by an earlier
    // loss or never made at a start without the server included.
    m_keptForServer = T005WxExpressPendingTracks().KeepWhenServerIsGone(track, db, m_lastSaveError, &m_keptSetAside);
    return 0;
}

// Both ways of storing call this only after success. The ID is cleared only when the entry was
// really removed; without a queued receiver nothing happens.
void TDlgWxExpressTrack::takeQueuedReceiverOff()
{
    // The queued receiver is sent: the next scan takes the next one.
    if (m_queuedID != 0 && TAnyDB::Global() && T005ReceiverQueue::Remove(*TAnyDB::Global(), m_queuedID))
        m_queuedID = 0;
}

int TDlgWxExpressTrack_UI::Show_ForAdd(QWidget* owner, int companyID, const QString& scannedNumber)
{
    TDlgWxExpressTrack dialog(owner);
    // The courier goes first, because SetScannedNumber checks the number by that courier's rules.
    dialog.Init_ForAdd(companyID);
    if (!scannedNumber.isEmpty())
        dialog.SetScannedNumber(scannedNumber);
    // Any other end than OK gives 0, whatever the dialog holds.
    return confirmCopied(owner, TxModalDialog::Exec(dialog) == TBaseDialog::mrOK ? dialog.Result_TrackID() : 0);
}

int TDlgWxExpressTrack_UI::Show_ForDuplication(QWidget* owner, int trackID)
{
    TDlgWxExpressTrack dialog(owner);
    // When the track cannot be loaded the dialog is never opened, and the caller gets 0 as after a
    // cancel.
    if (!dialog.Init_ForDuplication(trackID))
        return 0;
    return confirmCopied(owner, TxModalDialog::Exec(dialog) == TBaseDialog::mrOK ? dialog.Result_TrackID() : 0);
}
