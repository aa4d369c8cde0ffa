#include "BaseDialog.h"

#include "platformgui/WindowFocus.h"
#include "ui/DialogPlacement.h"
#include "ui/KeyBuffer.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

// The owner's screen wins, so a dialog is scaled for and placed on the monitor its owner is on;
// the result can be null when there is no screen at all, which the callers check.
QScreen* screenOf(const QWidget* widget)
{
    if (const QWidget* owner = widget->parentWidget())
        return owner->screen();
    return widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
}

void caretToEnd(QWidget* control)
{
    // Text the dialog selected on purpose (a cut scan, to be replaced whole
    // by the next one) stays selected.
    QLineEdit* line = qobject_cast<QLineEdit*>(control);
    if (auto* combo = qobject_cast<QComboBox*>(control))
        line = combo->lineEdit();
    if (line) {
        if (!line->hasSelectedText())
            line->end(false);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        memo->moveCursor(QTextCursor::End);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        rich->moveCursor(QTextCursor::End);
    }
}

} // namespace

TBaseDialog::TBaseDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
{
    // Has to come before any call of Scaled(); at 144 pixels per inch the 12 pixel font below
    // becomes 18. Without a screen the factor stays at 96, which is unscaled.
    if (QScreen* screen = screenOf(this))
        m_pixelsPerInch = static_cast<int>(std::lround(screen->logicalDotsPerInch()));

    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);

    QFont font(QStringLiteral("SimSun"));
    font.setPixelSize(Scaled(12));
    setFont(font);
}

int TBaseDialog::Scaled(int designed) const
{
    return TxDialogPlacement::Scaled(designed, m_pixelsPerInch);
}

void TBaseDialog::SetDesignedClientSize(int width, int height)
{
    m_designedSize = QSize(width, height);
    setFixedSize(TxDialogPlacement::Scaled(m_designedSize, m_pixelsPerInch));
}

void TBaseDialog::FitToLayout()
{
    QLayout* top = layout();
    if (!top)
        return;
    QSize size = top->totalMinimumSize();
    if (m_designedSize.isValid())
        size = size.expandedTo(TxDialogPlacement::Scaled(m_designedSize, m_pixelsPerInch));
    // Wrapped texts need more height the narrower they are.
    if (top->hasHeightForWidth())
        size.setHeight(std::max(size.height(), top->totalHeightForWidth(size.width())));
    if (size != minimumSize() || size != maximumSize())
        setFixedSize(size);
}

QRect TBaseDialog::WorkArea() const
{
    QScreen* screen = screenOf(this);
    return screen ? screen->availableGeometry() : QRect();
}

void TBaseDialog::PlaceOnWorkArea()
{
    move(TxDialogPlacement::PositionOnWorkArea(WorkArea(), size()));
}

void TBaseDialog::done(int result)
{
    // Stored before the base call, so that slots of the finished signal already read the final
    // result.
    m_modalResult = result;
    QDialog::done(result);
}

// QDialog's own version would end with 0, which is mrNone here, so cancelling is routed to
// mrCancel.
void TBaseDialog::reject()
{
    done(mrCancel);
}

void TBaseDialog::setVisible(bool visible)
{
    if (visible && !m_placed) {
        m_placed = true;
        BeforeFirstShow();
        FitToLayout();
        PlaceOnWorkArea();
    }
    const bool hiding = !visible && isVisible();
    if (hiding)
        handKeyboardBelow();
    QDialog::setVisible(visible);
    // Once more after this window is gone: a window manager may have given
    // the keyboard back to this window while it was still there.
    if (hiding && parentWidget() && parentWidget()->window()->isVisible())
        wx::platform::giveKeyboardFocus(parentWidget()->window()->windowHandle());
}

void TBaseDialog::handKeyboardBelow()
{
    QWidget* below = parentWidget() ? parentWidget()->window() : nullptr;
    if (!below || !below->isVisible())
        return;
    // Keys typed from now on (the next scan right after OK) belong to the
    // window below: they wait for it there, and the keyboard goes to it
    // before this window goes, not when the window manager gets to it.
    TKeyBuffer::Global().HoldFor(below);
    wx::platform::giveKeyboardFocus(below->windowHandle());
}

bool TBaseDialog::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest && m_placed)
        FitToLayout();
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return handled;
}

void TBaseDialog::FormActivate()
{
    if (!IsFirstActive)
        return;
    raise();
    activateWindow();
    caretToEnd(focusWidget());
}
