#pragma once

#include <QByteArray>
#include <QString>

namespace wx::cli {

// Writes the text to stdout as UTF-8, byte for byte (CR LF stays CR LF).
// On a terminal, control characters other than tab and line ends (a stored
// ESC sequence, BEL, C1 codes) are written as "\xNN", so that stored texts
// cannot drive the terminal; a file or a pipe gets every byte as it is.
void writeOut(const QString& text);
// Writes bytes to stdout through its buffer, for output made in parts, with
// writeOut's rule on a terminal; flushOut() once they are all written.
void writeOutBytes(const QByteArray& bytes);
void flushOut();
// The text as one line that a terminal shows as it is: line ends become
// blanks, every other control character (ESC, BEL, C1 codes ...) is written
// as "\xNN", so an echoed argument cannot drive the terminal.
QString escapedControlCharacters(const QString& text);
// The text as it goes to a terminal: control characters other than tab, CR
// and LF written as "\xNN".
QString escapedForTerminal(const QString& text);
// Writes one line to stderr, its control characters escaped and cut to
// MaxErrorLineLength characters, so that an echoed value of megabytes
// (an option, a setting) cannot flood the terminal.
void writeErrorLine(const QString& message);
inline constexpr int MaxErrorLineLength = 1000;

} // namespace wx::cli
