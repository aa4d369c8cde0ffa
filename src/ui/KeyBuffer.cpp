#include "KeyBuffer.h"

#include "ui/ModalKeyRedirect.h"

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>

// Exported by Qt GUI for its test library: runs the shortcut machinery for a
// key as the window system would, true when a shortcut took the key.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

bool isHeldKind(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::InputMethod;
}

bool mayMakeReady(QEvent::Type type)
{
    return type == QEvent::FocusIn || type == QEvent::WindowActivate || type == QEvent::ActivationChange ||
           type == QEvent::Show;
}

} // namespace

TKeyBuffer& TKeyBuffer::Global()
{
    static TKeyBuffer* buffer = new TKeyBuffer;
    return *buffer;
}

TKeyBuffer::TKeyBuffer()
{
    TxModalKeyRedirect::Install();
    m_patience.setSingleShot(true);
    connect(&m_patience, &QTimer::timeout, this, &TKeyBuffer::Release);
}

void TKeyBuffer::startHolding()
{
    if (!m_holding && qApp) {
        // Installed last, so it sees events before filters installed earlier.
        qApp->removeEventFilter(this);
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, &TKeyBuffer::deliverIfReady, Qt::UniqueConnection);
    }
    m_holding = true;
}

void TKeyBuffer::HoldFor(QWidget* target)
{
    if (!target) {
        Release();
        return;
    }
    m_target = target;
    startHolding();
    // Long enough for a dialog made on a busy machine; the keys are late
    // then, never lost.
    m_patience.start(10000);
    deliverIfReady();
}

void TKeyBuffer::HoldForNext(int patienceMs)
{
    m_target = nullptr;
    startHolding();
    m_patience.start(patienceMs);
}

void TKeyBuffer::Release()
{
    deliver(m_target ? m_target.data() : nullptr);
}

bool TKeyBuffer::targetReady() const
{
    if (!m_target)
        return false;
    QWidget* window = m_target->window();
    if (!window->isVisible())
        return false;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != window)
        return false;
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == window && QApplication::activeWindow() == window;
}

void TKeyBuffer::deliverIfReady()
{
    if (m_holding && targetReady())
        deliver(m_target);
}

void TKeyBuffer::deliver(QWidget* to)
{
    m_holding = false;
    m_patience.stop();
    m_target = nullptr;
    if (qApp)
        qApp->removeEventFilter(this);
    std::vector<std::unique_ptr<QEvent>> held;
    held.swap(m_held);
    for (const std::unique_ptr<QEvent>& event : held) {
        // Each key goes where the focus is when its turn comes: a number's
        // Enter moves the focus on, and the keys after it follow.
        QWidget* receiver = QApplication::focusWidget();
        if (!receiver)
            receiver = to ? to : QApplication::activeWindow();
        if (!receiver)
            continue;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<const QKeyEvent*>(event.get());
            if (qt_sendShortcutOverrideEvent(receiver, key->timestamp(), key->key(), key->modifiers(), key->text(),
                                             key->isAutoRepeat(), static_cast<ushort>(key->count())))
                continue;
        }
        QCoreApplication::sendEvent(receiver, event.get());
    }
}

bool TKeyBuffer::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_holding)
        return false;
    const QEvent::Type type = event->type();
    if (mayMakeReady(type)) {
        deliverIfReady();
        return false;
    }
    if (type != QEvent::ShortcutOverride && !isHeldKind(type))
        return false;
    if (targetReady()) {
        // Earlier keys first, then this one on its way.
        deliver(m_target);
        return false;
    }
    if (type == QEvent::ShortcutOverride) {
        // Claimed, so that no shortcut of the window behind acts on a key
        // meant for the dialog; the key itself comes next and is kept.
        event->accept();
        return true;
    }
    // A key reaches a window first and then its focus widget; keeping it at
    // the first stop keeps it once.
    if (!watched->isWidgetType() && !watched->isWindowType())
        return false;
    m_held.emplace_back(event->clone());
    return true;
}

namespace {

QWidget* windowBelow(const QWidget* dialog)
{
    return dialog && dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
}

} // namespace

TKeyHoldScope::TKeyHoldScope(QWidget* dialog, bool takesInput) : m_dialog(dialog), m_takesInput(takesInput)
{
    if (!takesInput) {
        TKeyBuffer::Global().HoldForNext();
        return;
    }
    TKeyBuffer::Global().HoldFor(dialog);
    // The moment the dialog hides, keys are kept for the window below: a key
    // that came between the hiding and the end of the dialog's event loop
    // would reach the hidden dialog, or no window at all.
    if (auto* asDialog = qobject_cast<QDialog*>(dialog)) {
        QObject::connect(asDialog, &QDialog::finished, asDialog, [asDialog] {
            if (QWidget* below = windowBelow(asDialog))
                TKeyBuffer::Global().HoldFor(below);
        });
    }
}

TKeyHoldScope::~TKeyHoldScope()
{
    if (!m_takesInput || !m_dialog)
        return;
    TKeyBuffer& buffer = TKeyBuffer::Global();
    QWidget* below = windowBelow(m_dialog);
    if (!below) {
        buffer.Release();
        return;
    }
    buffer.HoldFor(below);
    // The window below gets the focus back, whatever the window manager
    // does when a dialog and then its question close one after the other.
    if (below->isVisible() && !QApplication::activeModalWidget() && QApplication::activeWindow() != below)
        below->activateWindow();
    // Keys typed while the dialog was being closed are queued for its
    // window, which goes when the dialog does: take them now.
    if (buffer.IsHolding())
        QCoreApplication::processEvents();
}
