#include "WhenIdle.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <memory>

bool TWhenIdle::IsIdle(const QWidget* window)
{
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    return !window || window->window()->isActiveWindow();
}

void TWhenIdle::Run(QWidget* window, std::function<void(bool idle)> run)
{
    if (IsIdle(window)) {
        run(true);
        return;
    }
    // A child of the window: it cannot outlive it.
    auto* poll = new QTimer(window ? static_cast<QObject*>(window) : static_cast<QObject*>(qApp));
    auto ran = std::make_shared<bool>(false);
    poll->setInterval(PollMs);
    QObject::connect(poll, &QTimer::timeout, [poll, window, run, ran] {
        if (!IsIdle(window))
            return;
        *ran = true;
        poll->stop();
        poll->deleteLater();
        run(true);
    });
    // A window that goes first takes the timer with it: nobody is asked.
    QObject::connect(poll, &QObject::destroyed, [run, ran] {
        if (!*ran)
            run(false);
    });
    poll->start();
}
