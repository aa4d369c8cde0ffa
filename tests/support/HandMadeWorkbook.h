#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Workbooks made part by part with libzip (an xlsx file is a zip archive of
// XML parts), for tests of what the readers make of workbooks in the layout
// of spreadsheet programs, and of workbooks nobody should meet: parts that
// inflate far beyond the file, sizes that lie, row numbers and references
// no spreadsheet program writes.
//
//     const auto parts = THandMadeWorkbook::OneSheet(
//         THandMadeWorkbook::Row(1, {"快递单号"}) + THandMadeWorkbook::Row(2, {"SF1"}));
//     ASSERT_TRUE(THandMadeWorkbook::Write(path, parts));
namespace THandMadeWorkbook {

struct Part
{
    QString name;
    QByteArray text;
    // The part is its text this many times, made while it is compressed: a
    // part of hundreds of megabytes in a file of a few kilobytes.
    qint64 repeat = 1;
    // Bytes put before and after the repeated text.
    QByteArray head = {};
    QByteArray tail = {};
};

// The names of the parts a workbook's first sheet and its shared strings
// have in OneSheet.
inline const QString SheetName = QStringLiteral("xl/worksheets/sheet1.xml");
inline const QString SharedStringsName = QStringLiteral("xl/sharedStrings.xml");

// The parts of a workbook with one sheet holding the XML given for the
// inside of its <sheetData>, and the shared strings and the styles when
// given (the inside of <sst>, the inside of <styleSheet>).
std::vector<Part> OneSheet(const QByteArray& sheetData, const QByteArray& sharedStrings = {},
                           const QByteArray& styles = {});
// A part whose root element holds `before`, then `repeated` so many times,
// then `after`: "worksheet" with "<sheetData>…" or "sst" with "<si>…".
Part Repeated(const QString& name, const char* root, const QByteArray& before, const QByteArray& repeated, qint64 times,
              const QByteArray& after);
// Replaces the part of that name.
void Replace(std::vector<Part>& parts, const Part& part);
// A <row> of inline strings from column A on.
QByteArray Row(qint64 number, const QStringList& texts);
// The XML of a part: the declaration and the root element, in the
// namespace of spreadsheets, around the content.
QByteArray Document(const char* root, const QByteArray& content);

// Writes the parts as a zip archive, compressed with bzip2 where libzip can
// (a repeated part then takes some hundred bytes), else deflated. False
// when libzip failed.
bool Write(const QString& path, const std::vector<Part>& parts);
// Makes the archive announce `size` bytes for the part (in its local and
// its central header) whatever the part holds. False when it is not found.
bool AnnounceSize(const QString& path, const QString& partName, quint32 size);

} // namespace THandMadeWorkbook
