/*
 * Shows a long text in a modal window filled by one scrolling text box. The static entry points
 * create the dialog, load text and title, and return once it is closed.
 */
#include "DlgShowLargeMessage.h"

#include "ui/ModalDialog.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

TDlgShowLargeMessage::TDlgShowLargeMessage(QWidget* owner) : QDialog(owner)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Long lines keep their own line breaks and are reached by scrolling sideways.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo1);

    resize(705, 501);
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->geometry();
        // Centred by hand on the whole screen: 705 by 501 on 1920 by 1080 lands at 607, 289. On a
        // smaller screen the offsets stop at 0, keeping the top left corner visible.
        move(area.topLeft() +
             QPoint(std::max(0, (area.width() - width()) / 2), std::max(0, (area.height() - height()) / 2)));
    }
}

void TDlgShowLargeMessage::Init_(const QString& largeMessage, const QString& title)
{
    Memo1->setPlainText(largeMessage);
    setWindowTitle(title);
}

void TDlgShowLargeMessage_UI::Show(QWidget* owner, const QString& largeMessage, const QString& title)
{
    auto dialog = std::make_unique<TDlgShowLargeMessage>(owner);
    dialog->Init_(largeMessage, title);
    TxModalDialog::Exec(*dialog);
}

void TxDebug::ShowLargeMessage(const QString& largeMessage, const QString& title)
{
    TDlgShowLargeMessage_UI::Show(QApplication::activeWindow(), largeMessage, title);
}
