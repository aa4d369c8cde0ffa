#pragma once

#include <QtGlobal>

// How much of a table file (CSV, xlsx) the readers take at most. A file
// beyond a limit is refused with a line naming the row (and the column) and
// the limit; none is read into memory whole, so what an import needs does
// not grow with the file (the shared strings of a workbook excepted, which
// have their own limits). The limits are far above what a shop's sendings
// need: a receiver holds 200 characters, a remark 500.
struct TTableReadLimits
{
    // Rows of a table, the header among them (also the highest row number
    // of a sheet).
    static constexpr qint64 MaxRows = 5'000'000;
    // Cells of one row.
    static constexpr int MaxColumns = 500;
    // Characters (UTF-16 code units) of one cell.
    static constexpr int MaxCellLength = 4000;

    // Bytes of one part of a workbook once inflated (the first sheet of a
    // million rows is some hundred MB of XML); the size the archive
    // announces and the bytes inflated are both held to it.
    static constexpr qint64 MaxPartBytes = 512LL * 1024 * 1024;
    // The shared strings are kept in memory while the sheet is read: their
    // number and their characters together.
    static constexpr qint64 MaxSharedStrings = 16'000'000;
    static constexpr qint64 MaxSharedStringCharacters = 128'000'000;
    // Cell formats and number formats of the styles (a spreadsheet program
    // allows some ten thousand).
    static constexpr int MaxCellFormats = 100'000;
    // Bytes of one XML item (a text, a tag with its attributes): more is no
    // cell of a workbook, and the parser holds an item whole.
    static constexpr qint64 MaxXmlItemBytes = 1024 * 1024;
    // Elements open inside each other (a sheet needs seven).
    static constexpr int MaxXmlDepth = 64;
};
