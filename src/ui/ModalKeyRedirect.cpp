#include "ModalKeyRedirect.h"

#include "platformgui/WindowFocus.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qwindowsysteminterface_p.h>

namespace {

// True when `window` belongs to `modal`: the dialog itself, one of its child
// windows or a popup or dialog opened over it.
bool belongsTo(const QWindow* window, const QWindow* modal)
{
    for (const QWindow* w = window; w; w = w->transientParent() ? w->transientParent() : w->parent()) {
        if (w == modal)
            return true;
    }
    return false;
}

class ModalKeyRedirect : public QWindowSystemEventHandler
{
public:
    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override
    {
        if (event->type == QWindowSystemInterfacePrivate::Key) {
            auto* key = static_cast<QWindowSystemInterfacePrivate::KeyEvent*>(event);
            if (QWindow* to = Receiver(key->window))
                key->window = to;
        }
        return QWindowSystemEventHandler::sendEvent(event);
    }

    // Where a key addressed to `window` (none: a window that is gone) goes
    // instead; none to leave it.
    static QWindow* Receiver(QWindow* window)
    {
        QWindow* modal = QGuiApplication::modalWindow();
        if (modal && modal->isVisible()) {
            const bool blocked = window && !belongsTo(window, modal) && window->type() != Qt::Popup;
            return blocked || !window || !window->isVisible() ? modal : nullptr;
        }
        if (window && window->isVisible())
            return nullptr;
        // A dialog that was closed, or already freed, while its keys were on
        // their way: they go to the window it was over, the one now taking
        // the keyboard.
        if (window && window->transientParent() && window->transientParent()->isVisible())
            return window->transientParent();
        QWindow* focus = QGuiApplication::focusWindow();
        if (focus && focus->isVisible())
            return focus;
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow* w : windows) {
            if (w->isVisible() && w->type() == Qt::Window)
                return w;
        }
        return nullptr;
    }
};

} // namespace

void TxModalKeyRedirect::Install()
{
    static ModalKeyRedirect* redirect = nullptr;
    if (redirect)
        return;
    redirect = new ModalKeyRedirect;
    QWindowSystemInterfacePrivate::installWindowSystemEventHandler(redirect);
    wx::platform::rescueKeysOfGoneWindows([] { return ModalKeyRedirect::Receiver(nullptr); });
}
