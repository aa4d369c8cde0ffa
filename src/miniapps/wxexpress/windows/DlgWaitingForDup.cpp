/*
 * Shows a notice that closes itself: Init_ starts a clock and a 100 ms poll, and the poll rejects
 * the dialog once the given delay has passed.
 */
#include "DlgWaitingForDup.h"

#include "ui/ModalDialog.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

TDlgWaitingForDup::TDlgWaitingForDup(QWidget* owner) : TBaseDlgOKCancel(owner)
{
    setWindowTitle(QStringLiteral("读取..."));
    SetDesignedClientSize(337, 149);
    if (pnlOKCancel)
        pnlOKCancel->hide();
    lblWaiting = new QLabel(QStringLiteral("正在读取原始数据..."), ClientPanel());
    lblWaiting->setObjectName(QStringLiteral("lblWaiting"));
    lblWaiting->setAlignment(Qt::AlignCenter);
    auto* column = new QVBoxLayout(ClientPanel());
    column->addWidget(lblWaiting);
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, &TDlgWaitingForDup::Timer1Timer);
}

void TDlgWaitingForDup::Init_(const QString& text, int milliSeconds)
{
    if (!text.isEmpty())
        lblWaiting->setText(text);
    FDelayMillSeconds = milliSeconds;
    FOldTickCount.start();
    Timer1.start();
}

void TDlgWaitingForDup::Timer1Timer()
{
    // Ticks before the dialog is visible change nothing and the poll goes on. The clock runs from
    // Init_, and the end falls on a tick: a delay of 250 closes at about 300 ms.
    if (isVisible() && FOldTickCount.elapsed() > FDelayMillSeconds) {
        Timer1.stop();
        reject();
    }
}

void TDlgWaitingForDup_UI::Show(QWidget* owner, const QString& text, int delayMilliSeconds)
{
    TDlgWaitingForDup dialog(owner);
    dialog.Init_(text, delayMilliSeconds);
    TxModalDialog::ExecWait(dialog);
}
