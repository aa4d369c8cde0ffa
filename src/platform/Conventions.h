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

// How file names compare: without regard to case on Windows ("d:" and "D:"
// name one drive), exactly elsewhere (two folders differing in case are two).
Qt::CaseSensitivity fileNameCase();

// Whether "?" can be part of a file name: not on Windows, where one in a
// typed drive is a stray character to drop; elsewhere it is the name's own.
bool fileNamesHoldQuestionMarks();

// Whether the folder is one where the system's package manager puts the
// programs it installs (/usr/bin, /usr/lib/…, /bin, /opt, …): a program
// there is updated by that manager, never by replacing its own files.
bool isSystemProgramFolder(const QString& folder);

} // namespace wx::platform
