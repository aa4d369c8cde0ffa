#pragma once

#include <QString>

// The emulation level of the system's embedded browser engine, kept per
// executable in the registry on Windows. The program's panes render pages
// themselves elsewhere, so off Windows nothing is written.
class TxWebBrowserVersion
{
public:
    // Writes the level for the executable's file name, for the current user
    // and then for the machine (each key made when missing, skipped without
    // a message when it cannot be). True when a value was written.
    static bool SetWebBrowserVersion(const QString& exeFileName, int version);
    // Level 11000. The argument must be a file name: a path gets an error box
    // first, and the value is still written under the name given.
    static bool SetWebBrowserVersion_11(const QString& exeFileName);
    static bool SetWebBrowserVersion_7(const QString& exeFileName) { return SetWebBrowserVersion(exeFileName, 7000); }
    // Removes the value from the machine-wide key.
    static bool ClearWebBrowserVersion(const QString& exeFileName);

    // True when the argument names a path instead of a file.
    static bool IsPath(const QString& exeFileName);
};
