#pragma once

#include <functional>

// How the window ends when the system asks it to (SIGTERM, SIGINT, SIGHUP):
// at every moment as if the user closed it. Open dialogs and message boxes
// are dismissed first, then the main window closes and writes its options;
// before the main window exists the start-up simply stops. A program that
// has not ended a while after the signal (stuck in a call that never
// returns) ends at once.
namespace TAppTermination {

// Starts taking the signals; call once in main() after the application
// object exists (the signals are blocked from the start of main()).
void Start();
// True once a signal has arrived; the start-up checks it after each box.
bool Requested();
// What closes the main window; empty when there is none.
void SetMainWindowCloser(std::function<void()> closer);
// Runs the request on the calling (GUI) thread, as a signal would.
void HandleRequest();

} // namespace TAppTermination
