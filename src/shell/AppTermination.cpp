#include "AppTermination.h"

#include "platform/Platform.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace TAppTermination {

namespace {

std::atomic<int> g_signal{0};

std::function<void()>& closer()
{
    static std::function<void()> value;
    return value;
}

// Dismisses the open modal windows; true when there were some.
bool dismissModalWindows()
{
    bool any = false;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (!widget->isVisible() || !widget->isModal())
            continue;
        any = true;
        if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->reject();
        else
            widget->close();
    }
    return any;
}

} // namespace

void HandleRequest()
{
    if (g_signal.load() == 0)
        g_signal.store(SIGTERM);
    // The loops of the dismissed windows end first; the main window closes
    // once control is back in the outermost loop.
    if (dismissModalWindows()) {
        QTimer::singleShot(0, qApp, &HandleRequest);
        return;
    }
    if (closer())
        closer()();
    else
        QCoreApplication::exit(0);
}

void Start()
{
    wx::platform::startTerminationWatcher([](int signalNumber) {
        const bool first = g_signal.exchange(signalNumber) == 0;
        if (qApp)
            QMetaObject::invokeMethod(qApp, &HandleRequest, Qt::QueuedConnection);
        if (!first)
            return;
        // A main thread stuck in a call that never returns cannot close. The
        // wait runs apart, so that the watcher takes a second signal at
        // once (it dismisses a box the closing shows).
        std::thread([signalNumber] {
            std::this_thread::sleep_for(std::chrono::seconds(15));
            ::_exit(128 + signalNumber);
        }).detach();
    });
}

bool Requested()
{
    return g_signal.load() != 0;
}

void SetMainWindowCloser(std::function<void()> value)
{
    closer() = std::move(value);
}

} // namespace TAppTermination
