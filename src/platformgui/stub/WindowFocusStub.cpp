#include "platformgui/WindowFocus.h"

namespace wx::platform {

// The window system is left to give the keyboard back by itself.
void giveKeyboardFocus(QWindow*) {}

void rescueKeysOfGoneWindows(std::function<QWindow*()>) {}

} // namespace wx::platform
