#pragma once

#include "data/TableRowSource.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QIODevice;

// Reads a table written as CSV, row by row: the bytes decoded (valid UTF-8
// with or without a byte-order mark, else valid GB18030, the code page of
// Chinese spreadsheet programs; anything else is refused), then the rows
// cut as RFC 4180 does (cells in double quotes may hold commas, quotes
// written twice and line breaks; a quote left open, or anything but a
// separator after a closing quote, is refused naming the row where the
// quoted cell began). A file whose first line holds tabs and no comma is
// read with tabs between the cells (the program's text export). A cell
// ="..." (digits kept as text for spreadsheet programs) reads as the text
// inside, a cell the export guarded against being taken for a formula as it
// was before (TFormulaGuard). Rows, columns and cells are held to the limits of
// TTableReadLimits; memory does not grow with the file.
class TCsvReader : public TTableRowSource
{
public:
    enum class Encoding { Utf8, Gb18030 };

    TCsvReader();
    ~TCsvReader() override;

    // Opens the file and reads it through once for its encoding. False with
    // *error set when it cannot be read or is no text of a known encoding.
    bool Open(const QString& fileName, QString* error);
    // The same for bytes in memory.
    bool OpenBytes(const QByteArray& bytes, QString* error);
    // The next row (see TTableRowSource); its number counts rows, not lines
    // (a quoted cell may hold line breaks).
    bool Next(QVariantList& cells, qint64& rowNumber) override;
    // The same with the cells as texts.
    bool NextTexts(QStringList& cells, qint64& rowNumber);

    // The encoding of what the device holds from where it stands to its
    // end: UTF-8 when every byte sequence is valid UTF-8 (after a byte-order
    // mark, if any), else GB18030 when they are valid GB18030; none when
    // neither, with *badLine the line where the reading that went further
    // found its first invalid byte.
    static std::optional<Encoding> EncodingOf(QIODevice& device, qint64* badLine = nullptr);

    // Every row of the bytes or of a file, for small tables. False with
    // *error set when they are refused.
    static bool ReadBytes(const QByteArray& bytes, std::vector<QStringList>& rows, QString* error);
    static bool ReadFile(const QString& fileName, std::vector<QStringList>& rows, QString* error);

private:
    bool open(std::unique_ptr<QIODevice> device, QString* error);
    bool fill();
    bool available(qsizetype count);
    void chooseSeparator();

    struct State;
    std::unique_ptr<State> m;
};
