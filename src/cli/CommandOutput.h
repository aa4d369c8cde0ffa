#pragma once

#include <QByteArray>
#include <QString>

namespace wx::cli {

// Writes the text to stdout as UTF-8, byte for byte (CR LF stays CR LF).
void writeOut(const QString& text);
// Writes bytes to stdout through its buffer, for output made in parts;
// flushOut() once they are all written.
void writeOutBytes(const QByteArray& bytes);
void flushOut();
// The text as one line that a terminal shows as it is: line ends become
// blanks, every other control character (ESC, BEL, C1 codes ...) is written
// as "\xNN", so an echoed argument cannot drive the terminal.
QString escapedControlCharacters(const QString& text);
// Writes one line to stderr, its control characters escaped.
void writeErrorLine(const QString& message);

} // namespace wx::cli
