/*
 * Shows one stored track's text read-only, under a bar with buttons to modify it, copy it, or copy
 * it and close. Show builds the dialog on the stack, loads the track, runs the dialog modally and
 * returns whether a change was confirmed. FTrack links the steps: the first load fills the memo,
 * and the modify handler takes the ID from it and loads it anew. Both copy buttons go through
 * copyAll.
 */
#include "DlgWxExpressTrackView.h"

#include "miniapps/wxexpress/windows/DlgWxExpressTrackModify.h"
#include "settings/TextUtils.h"
#include "ui/ModalDialog.h"
#include "ui/Procedure.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

TDlgWxExpressTrackView::TDlgWxExpressTrackView(QWidget* owner) : TBaseDlgTopBar(owner)
{
    setWindowTitle(QStringLiteral("查看微信填单信息"));
    SetDesignedClientSize(640, 400);
    const auto makeButton = [this](const QString& text, const char* name) {
        auto* button = new QToolButton(pnlToolbar);
        button->setText(text);
        button->setObjectName(QLatin1String(name));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return button;
    };
    btnModify = makeButton(QStringLiteral("修改"), "btnModify");
    btnCopy = makeButton(QStringLiteral("复制全部"), "btnCopy");
    btnCopyThenClose = makeButton(QStringLiteral("复制并关闭"), "btnCopyThenClose");
    if (auto* bar = qobject_cast<QHBoxLayout*>(pnlToolbar->layout())) {
        bar->insertWidget(0, btnModify);
        bar->insertWidget(1, btnCopy);
        // Before the close button at the right.
        bar->insertWidget(bar->indexOf(btnClose), btnCopyThenClose);
    }
    Memo1 = new QPlainTextEdit(ClientPanel());
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: rgb(232, 255, 239); }"));
    auto* column = new QVBoxLayout(ClientPanel());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(Memo1);
    connect(btnModify, &QToolButton::clicked, this, &TDlgWxExpressTrackView::btnModifyClick);
    connect(btnCopy, &QToolButton::clicked, this, &TDlgWxExpressTrackView::btnCopyClick);
    connect(btnCopyThenClose, &QToolButton::clicked, this, &TDlgWxExpressTrackView::btnCopyThenCloseClick);
    UnifyFormStyles_TopBar();
}

bool TDlgWxExpressTrackView::Init_ByTrackID(int trackID)
{
    if (FTrack.Load_ByID(trackID))
        Memo1->setPlainText(FTrack.MakeText_WxCodeWithRemark());
    return true;
}

void TDlgWxExpressTrackView::copyAll()
{
    // A selection that is already whole is first removed, so the user sees
    // it renewed.
    QTextCursor cursor = Memo1->textCursor();
    // The document's character count includes the closing paragraph mark, so a whole selection
    // ends one short of it: "abc" counts 4 and is selected from 0 to 3.
    if (cursor.hasSelection() && cursor.selectionStart() == 0 &&
        cursor.selectionEnd() == Memo1->document()->characterCount() - 1) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Home, Qt::NoModifier);
        QCoreApplication::sendEvent(Memo1, &press);
        QCoreApplication::sendEvent(Memo1, &release);
        // repaint draws at once; update would wait for the event loop, which the sleep holds up.
        Memo1->repaint();
        QThread::msleep(50);
    }
    Memo1->selectAll();
    Memo1->setFocus();
    QGuiApplication::clipboard()->setText(wx::toCrLf(Memo1->toPlainText()));
    TProcedure::ShowHintText(Memo1, QStringLiteral("成功复制到剪贴板！"), 64, 1500);
}

void TDlgWxExpressTrackView::btnCopyClick()
{
    copyAll();
}

void TDlgWxExpressTrackView::btnCopyThenCloseClick()
{
    copyAll();
    // The sleep below blocks the event loop, so pending paints are handled first and the user can
    // see the selection and the hint before the dialog goes.
    QCoreApplication::processEvents();
    QThread::msleep(500);
    SetModalResult(mrCancel);
    reject();
}

void TDlgWxExpressTrackView::btnModifyClick()
{
    // The modify dialog gets just the ID, so after OK FTrack still holds the old text until it is
    // loaded again. A cancelled dialog leaves the memo and the flag alone; a flag set earlier
    // stays set.
    if (!TDlgWxExpressTrackModify_UI::Show(this, FTrack.TrackID))
        return;
    if (FTrack.Load_ByID(FTrack.TrackID))
        Memo1->setPlainText(FTrack.MakeText_WxCodeWithRemark());
    FResult_IsModified = true;
}

bool TDlgWxExpressTrackView_UI::Show(QWidget* owner, int trackID)
{
    TDlgWxExpressTrackView dialog(owner);
    dialog.Init_ByTrackID(trackID);
    TxModalDialog::Exec(dialog);
    return dialog.Result_IsModified();
}
