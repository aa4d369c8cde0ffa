#pragma once

#include <functional>

class QWindow;

namespace wx::platform {

// Gives the keyboard to `window` at once, without waiting for the window
// manager, so that keys typed from now on reach it: called before a dialog
// over it goes away, which would otherwise leave the keyboard with no window
// for a moment (keys typed then are lost on the X server). Does nothing
// where the platform gives the keyboard back by itself, or on a hidden window.
void giveKeyboardFocus(QWindow* window);

// Keys the window system still sends to a window of the program that is gone
// (a dialog freed while the keys typed after it were on their way) go to the
// window `receiver` names instead of being dropped. Installed once; `receiver`
// may return none to leave a key alone.
void rescueKeysOfGoneWindows(std::function<QWindow*()> receiver);

} // namespace wx::platform
