/*
 * Moves the X keyboard focus to a window directly, and redirects key events addressed to windows
 * Qt no longer has. The filter sees raw xcb events before Qt handles them, rewrites the window id
 * in place and lets Qt go on. Both public functions do nothing unless Qt runs on X11.
 */
#include "platformgui/WindowFocus.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace wx::platform {

namespace {

bool isLiveWindow(xcb_window_t id)
{
    const QWindowList windows = QGuiApplication::allWindows();
    for (const QWindow* w : windows) {
        // handle() is tested first because winId() would create a native window for one that has
        // none.
        if (w->handle() && static_cast<xcb_window_t>(w->winId()) == id)
            return true;
    }
    return false;
}

class GoneWindowKeys : public QAbstractNativeEventFilter
{
public:
    explicit GoneWindowKeys(std::function<QWindow*()> receiver) : m_receiver(std::move(receiver)) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit marks events another client sent with SendEvent; with it masked off, those
        // count as keys too.
        const uint8_t kind = event->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        // Press and release share their layout.
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        if (isLiveWindow(key->event))
            return false;
        if (QWindow* to = m_receiver(); to && to->handle())
            key->event = static_cast<xcb_window_t>(to->winId());
        // False even after a rewrite: the event must still reach Qt, which then delivers it to the
        // new window.
        return false;
    }

private:
    std::function<QWindow*()> m_receiver;
};

} // namespace

void giveKeyboardFocus(QWindow* window)
{
    if (!window || !window->isVisible() || !qGuiApp)
        return;
    // X only: Wayland compositors and the offscreen platform move the
    // keyboard themselves.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window->winId()),
                        XCB_CURRENT_TIME);
    // xcb only queues the request; the flush sends it now.
    xcb_flush(connection);
}

void rescueKeysOfGoneWindows(std::function<QWindow*()> receiver)
{
    // Kept for the life of the process; the receiver of a later call is ignored.
    static GoneWindowKeys* filter = nullptr;
    if (filter || !qGuiApp || !qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return;
    filter = new GoneWindowKeys(std::move(receiver));
    qGuiApp->installNativeEventFilter(filter);
}

} // namespace wx::platform
