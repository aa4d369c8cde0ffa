#pragma once

// How the window ends when the system asks it to (SIGTERM, SIGINT, SIGHUP):
// at every moment as if the user closed it. From the request on nobody
// answers a box (TUnattendedBoxes: the open ones are dismissed, later ones
// are not shown), and every event loop ends, those of boxes and waits
// included; the main window then closes from its outermost level
// (TMainForm::Run) with its closing backup and options, and main() returns,
// which closes the database and shuts the engine down. Before the main window
// exists the start-up simply stops at its next step.
//
// A main thread that has not moved at all for 15 seconds after the signal
// (stuck in a call that never returns), or a program that has not ended
// within a minute, ends at once with 128 + the signal's number, after the
// engine was asked to shut down.
namespace TAppTermination {

// Starts taking the signals; call once in main() after the application
// object exists (the signals are blocked from the start of main()).
void Start();
// True once a signal has arrived; the start-up checks it at each step.
bool Requested();
// Runs the request on the calling (GUI) thread, as a signal would.
void HandleRequest();
// main() is done with the program's own work: the exit that follows (the
// engine's shutdown) is watched by TEngineWatchdog, signals no longer do
// anything.
void Finished();

} // namespace TAppTermination
