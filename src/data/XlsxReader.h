#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <vector>

// Reads the cells of a workbook's first sheet (xlsx, the Office Open XML
// spreadsheet): shared strings, inline strings, numbers, and numbers whose
// cell format is a date or time, as date-times. Texts are as typed (the
// file's _x000D_ a carriage return). Formulas give their stored result;
// styles, other sheets and everything else are not read.
//
// An xlsx file is a zip archive of XML parts: libzip opens it and
// QXmlStreamReader reads the parts, so no spreadsheet library is needed.
class TXlsxReader
{
public:
    // One row: a QString, a double or a QDateTime per cell, an invalid
    // QVariant for an empty cell; the row is as long as its last cell.
    using Row = QVariantList;

    // The first sheet's rows from the first row of the sheet to its last
    // (rows left out of the file are empty rows here). False with *error
    // set when the file is no workbook.
    static bool ReadFirstSheet(const QString& fileName, std::vector<Row>& rows, QString* error);

    // Reads every part of a workbook to its end without keeping it: true
    // when the archive is consistent, every part matches its checksum and
    // every XML part is well-formed up to its last tag, with *firstSheetRows
    // the number of rows the first sheet holds. A workbook cut short
    // anywhere (a part or the archive) fails with *error set, even when it
    // is still a valid zip archive.
    static bool CheckWhole(const QString& fileName, qint64* firstSheetRows, QString* error);

    // The column of a cell reference ("A1" 0, "AB7" 27), or -1.
    static int ColumnOfReference(const QString& reference);
    // A date serial number (days since 1899-12-30, or since 1904-01-01) as
    // a date-time, to the millisecond.
    static QDateTime DateTimeOfSerial(double serial, bool date1904 = false);
    // True when a number format's code shows a date or a time.
    static bool IsDateFormatCode(const QString& code);
};
