#pragma once

#include <functional>

class QWidget;

// What would interrupt the user (a question nobody asked for) waits until the
// user is not busy in the program: its window is the active one and no
// dialog, box or popup menu of the program is open. A scanner's Enter then
// never answers a box that appeared over the dialog it was meant for.
class TWhenIdle
{
public:
    static constexpr int PollMs = 250;

    // Whether the window is active with nothing modal or popped up over the
    // program; without a window only the latter counts.
    static bool IsIdle(const QWidget* window);
    // Runs run(true) at once when idle, else as soon as it is; run(false)
    // when the window goes first.
    static void Run(QWidget* window, std::function<void(bool idle)> run);
};
