#pragma once

#include <QString>

namespace wx {

// Removes blanks and control characters (every code unit up to U+0020) from
// both ends, and nothing else: unlike QString::trimmed, full-width blanks the
// user typed stay.
QString trimBlanks(const QString& text);

// Length and left part counted in characters (code points), as the database
// counts a column's length; a surrogate pair is never split.
int codePointCount(const QString& text);
QString leftCodePoints(const QString& text, int n);

// The text as a message echoes it: whole up to maxChars characters, else its
// beginning and how long it was ("…（共 N 个字符）"), so that a value of
// megabytes (a setting, an argument) never floods a box or a line.
QString shortenedForMessage(const QString& text, int maxChars);

// Every line break (CR LF, a lone CR or LF) as CR LF, the form the
// program's messages and stored texts use; text edits give LF only.
QString toCrLf(const QString& text);

// The length of a text as it is stored, in characters, with every line
// break counted as CR LF (two characters): what a column must hold of a text
// typed in an edit that gives LF only. The left part of a text whose stored
// length is at most n.
int crLfLength(const QString& text);
QString leftCrLfLength(const QString& text, int n);

} // namespace wx
