#pragma once

#include <QString>

// The system's own web browser component (Internet Explorer's, on Windows).
namespace wx::platform {

// Whether Internet Explorer can be started here.
bool hasInternetExplorer();

// Makes the program `exeFileName` (a file name, no path) show its web pages
// as the browser of the given version (11000 for IE 11) does: for the user,
// and for the whole machine where the rights allow. True when the user's
// setting was written; false where there is no such setting.
bool setBrowserEmulation(const QString& exeFileName, int version);
// Removes the machine-wide setting again; false where there is none to
// remove or it cannot be.
bool clearBrowserEmulation(const QString& exeFileName);

} // namespace wx::platform
