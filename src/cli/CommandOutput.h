#pragma once

#include <QString>

namespace wx::cli {

// Writes the text to stdout as UTF-8, byte for byte (CR LF stays CR LF).
void writeOut(const QString& text);
// Writes one line to stderr.
void writeErrorLine(const QString& message);

} // namespace wx::cli
