#pragma once

#include <QString>

// How text and names look on this system.
namespace wx::platform {

// The line end of text files that the system's own programs read ("\n";
// "\r\n" on Windows).
QString textLineEnd();

// What goes before the names of the system's tools in the menus ("", or
// "Windows " where they are known by it).
QString systemToolsPrefix();

} // namespace wx::platform
