#include "UnattendedBoxes.h"

#include "ui/Procedure.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace {

TUnattendedBoxes* g_current = nullptr;

// The button Esc presses in a message box, found as the box finds it: the
// one it was given, Cancel, the only button, or the only one that rejects or
// says no. None when Esc does nothing there.
QAbstractButton* escapeButtonOf(const QMessageBox& box)
{
    if (QAbstractButton* given = box.escapeButton())
        return given;
    if (QAbstractButton* cancel = box.button(QMessageBox::Cancel))
        return cancel;
    const QList<QAbstractButton*> buttons = box.buttons();
    if (buttons.size() == 1)
        return buttons.first();
    for (const QMessageBox::ButtonRole role : {QMessageBox::RejectRole, QMessageBox::NoRole}) {
        QAbstractButton* only = nullptr;
        int count = 0;
        for (QAbstractButton* button : buttons) {
            if (box.buttonRole(button) == role) {
                only = button;
                ++count;
            }
        }
        if (count == 1)
            return only;
    }
    return nullptr;
}

} // namespace

TUnattendedBoxes::TUnattendedBoxes(QObject* parent) : QObject(parent)
{
    Q_ASSERT(!g_current);
    g_current = this;
    qApp->installEventFilter(this);
    DismissOpen();
}

TUnattendedBoxes::~TUnattendedBoxes()
{
    if (g_current == this)
        g_current = nullptr;
}

bool TUnattendedBoxes::IsActive()
{
    return g_current != nullptr;
}

bool TUnattendedBoxes::DismissOpen()
{
    bool any = false;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!window->isVisible() || !window->isModal())
            continue;
        any = true;
        dismiss(window);
    }
    return any;
}

int TUnattendedBoxes::EscapeAnswer(int flag)
{
    switch (flag & 0x0F) {
    case TProcedure::MB_YESNOCANCEL:
        return TProcedure::IDCANCEL;
    case TProcedure::MB_YESNO:
        return TProcedure::IDNO;
    default:
        return TProcedure::IDOK;
    }
}

void TUnattendedBoxes::dismiss(QWidget* window)
{
    // A message box gives the answer of its Esc button, as when the user
    // presses the key; one without such a button is rejected.
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        if (QAbstractButton* escape = escapeButtonOf(*box)) {
            escape->click();
            if (!box->isVisible())
                return;
        }
    }
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

bool TUnattendedBoxes::eventFilter(QObject* watched, QEvent* event)
{
    // Shown by code that opens its own dialog (a file dialog, a box of its
    // own): it goes once its event loop runs, which ends it.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (window->isWindow() && window->isModal()) {
            const QPointer<QWidget> shown = window;
            QMetaObject::invokeMethod(
                window,
                [shown] {
                    if (shown && shown->isVisible())
                        dismiss(shown);
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}
