#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Reads a table written as CSV: the bytes decoded (UTF-8 with or without a
// byte-order mark, else GB18030, the code page of Chinese spreadsheet
// programs), then the rows cut as RFC 4180 does (cells in double quotes may
// hold commas, quotes written twice and line breaks). A file whose first
// line holds tabs and no comma is read with tabs between the cells (the
// program's text export). A cell ="..." (digits kept as text for
// spreadsheet programs) reads as the text inside, a cell the export guarded
// against being taken for a formula as it was before (TFormulaGuard).
class TCsvReader
{
public:
    // The text of the file's bytes.
    static QString Decode(const QByteArray& bytes);
    // The rows of a text; a last empty line ends the text, not a row.
    static std::vector<QStringList> Parse(const QString& text);
    // Both; false with *error set when the file cannot be read.
    static bool ReadFile(const QString& fileName, std::vector<QStringList>& rows, QString* error);
};
