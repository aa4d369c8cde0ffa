#pragma once

#include <QString>

namespace wx {

// Removes blanks and control characters (every code unit up to U+0020) from
// both ends, and nothing else: unlike QString::trimmed, full-width blanks the
// user typed stay.
QString trimBlanks(const QString& text);

} // namespace wx
