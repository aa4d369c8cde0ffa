#pragma once

// What the main window offers the code that runs inside it: the mini-app's
// windows and the shell's own panes ask it instead of reaching into the
// window's parts. The window implements it and is the current one while it
// exists; commands and tests without a window have none, and their callers
// do without.
class TShellInterface
{
public:
    // The open main window of this process, or none.
    static TShellInterface* Current();

    // Sendings were stored, corrected, deleted or imported: whatever shows
    // their count renders it again.
    virtual void SendingsChanged() = 0;
    // The update the user asked for (the menu's items, the top pane's link);
    // false when this window has no update code.
    virtual bool UpdateNow() = 0;

protected:
    TShellInterface() = default;
    virtual ~TShellInterface();
    TShellInterface(const TShellInterface&) = delete;
    TShellInterface& operator=(const TShellInterface&) = delete;
    // The window makes itself current once it is built and stops being
    // current when it goes (the destructor does it too).
    void MakeCurrent();
    void StopBeingCurrent();
};
