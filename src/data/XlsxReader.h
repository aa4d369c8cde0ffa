#pragma once

#include "data/TableRowSource.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <vector>

// Reads the cells of a workbook's first sheet (xlsx, the Office Open XML
// spreadsheet): shared strings, inline strings, numbers, and numbers whose
// cell format is a date or time, as date-times. Texts are as typed (the
// file's _x000D_ a carriage return). Formulas give their stored result;
// styles, other sheets and everything else are not read.
//
// An xlsx file is a zip archive of XML parts: libzip opens it and
// QXmlStreamReader reads the parts, so no spreadsheet library is needed.
// The sheet is read row by row as its part is inflated; every part, the
// shared strings, the rows, the columns and the cells are held to the
// limits of TTableReadLimits, and a workbook beyond one is refused.
class TXlsxReader : public TTableRowSource
{
public:
    // One row: a QString, a double or a QDateTime per cell, an invalid
    // QVariant for an empty cell; the row is as long as its last cell.
    using Row = QVariantList;

    TXlsxReader();
    ~TXlsxReader() override;

    // Opens the workbook and reads what its sheet refers to (the workbook's
    // relationships, the shared strings, the date formats). False with
    // *error set when the file is no workbook or is refused.
    bool Open(const QString& fileName, QString* error);
    // The sheet's next row that the file holds (see TTableRowSource).
    bool Next(QVariantList& cells, qint64& rowNumber) override;

    // The first sheet's rows from the first row of the sheet to its last
    // (rows left out of the file are empty rows here), for small workbooks.
    // False with *error set when the file is no workbook or is refused.
    static bool ReadFirstSheet(const QString& fileName, std::vector<Row>& rows, QString* error);

    // Reads every part of a workbook to its end without keeping it: true
    // when the archive is consistent, every part matches its checksum and
    // every XML part is well-formed up to its last tag, with *firstSheetRows
    // the number of rows the first sheet holds. A workbook cut short
    // anywhere (a part or the archive) fails with *error set, even when it
    // is still a valid zip archive.
    static bool CheckWhole(const QString& fileName, qint64* firstSheetRows, QString* error);

    // The column of a cell reference ("A1" 0, "AB7" 27); -1 without letters
    // or with more than three (beyond "XFD", the last column a spreadsheet
    // has).
    static int ColumnOfReference(const QString& reference);
    // A date serial number (days since 1899-12-30, or since 1904-01-01) as
    // a date-time, to the millisecond; invalid for a number that is not
    // finite, negative, or after the year 9999.
    static QDateTime DateTimeOfSerial(double serial, bool date1904 = false);
    // True when a number format's code shows a date or a time.
    static bool IsDateFormatCode(const QString& code);

private:
    struct Workbook;
    std::unique_ptr<Workbook> m;
};
