#pragma once

// Keys that the window system sends to a window which a modal dialog blocks
// go to the dialog instead of being dropped, and keys for a window that is
// gone go to the one below it.
//
// A dialog is modal for the program as soon as it is shown, but the desktop
// moves the keyboard to it a moment later: keys typed meanwhile (a scan right
// after a click, the receiver right after a scan) are addressed to the window
// behind it, and Qt drops every key addressed to a blocked window. Handed to
// the dialog, they go through the key buffer like any other key. Likewise keys
// still on their way to a dialog that has just closed go to the window that
// takes the keyboard after it.
class TxModalKeyRedirect
{
public:
    // Once per process, before the first dialog; later calls do nothing.
    static void Install();
};
