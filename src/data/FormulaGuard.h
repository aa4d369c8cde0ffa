#pragma once

#include <QString>

// Keeps the text cells of CSV and tab-separated exports text when a
// spreadsheet program opens them. Excel, LibreOffice Calc and others take a
// cell that begins with "=", "+", "-" or "@" for a formula and evaluate it on
// opening, some after dropping leading blanks, tabs or line breaks: a
// receiver typed as =HYPERLINK("http://x","y") would become a link, and
// +cmd|' /C calc'!A0 a command. Such a cell, and one that begins with a tab
// or a carriage return, is written with a leading apostrophe, after which it
// is text to all of them (Excel shows the apostrophe of a CSV cell, the
// program's own import takes it off). A leading tab would not do: the text
// export separates its cells by tabs, and readers that trim cells drop it.
//
// The mark can be taken off again without guessing: a cell that already
// begins with apostrophes followed by what needs one gets one more too, so
// every written cell of the shape "'…' then what needs a mark" carries
// exactly one mark more than the cell that was given, and no other cell
// carries one.
class TFormulaGuard
{
public:
    static constexpr char16_t Mark = u'\'';

    // Whether a spreadsheet program could take the cell for a formula.
    static bool StartsAFormula(const QString& cell);
    // The cell as an export writes it.
    static QString Guarded(const QString& cell);
    // The cell as it was given, from the written one.
    static QString Unguarded(const QString& cell);
};
