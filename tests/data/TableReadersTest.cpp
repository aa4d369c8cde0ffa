/*
 * Checks the workbook reader and the CSV reader against input whose right result is known
 * beforehand. Workbooks come from three sources: raw parts zipped by a support class,
 * libxlsxwriter, and the program's own table export, so reader and export are held to the same
 * layout. CSV input is built as bytes in memory, which gives control over encoding, quoting and
 * the place where a read piece ends. Small helpers turn input into rows or into the text of a
 * refusal. The limits come from one shared set of constants, and the tests build input exactly at
 * a limit and one step beyond it.
 */
#include "data/CsvReader.h"
#include "data/TableExport.h"
#include "data/TableReadLimits.h"
#include "data/XlsxReader.h"
#include "support/HandMadeWorkbook.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cmath>

namespace {

// A workbook in the layout spreadsheet programs write: shared strings with
// rich-text runs and phonetic hints, a custom date format and a built-in
// one, rows and cells left out, a formula's stored text, the first sheet
// reached through the workbook's relationships under another name.
void writeHandMadeWorkbook(const QString& path)
{
    // The numbers in these parts refer to each other by position. A cell's s counts into cellXfs
    // from zero: s="1" is the custom date format 176, s="2" the built-in 14, s="3" the red number
    // format 177. A cell with t="s" holds an index into the shared strings, so D1 with 3 is 寄件时间.
    // The first sheet has the id rId7, which leads to orders.xml; taking sheet1.xml by its name
    // would read the wrong sheet.
    const std::pair<const char*, const char*> parts[] = {
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>)"},
        {"xl/workbook.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr/><sheets><sheet name="订单" sheetId="1" r:id="rId7"/><sheet name="其它" sheetId="2" r:id="rId8"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId8" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/orders.xml"/></Relationships>)"},
        {"xl/sharedStrings.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="4" uniqueCount="4"><si><t>快递单号</t></si><si><t>收件人</t><rPh sb="0" eb="3"><t>しゅうけんにん</t></rPh></si><si><r><rPr><b/></rPr><t>王</t></r><r><t xml:space="preserve">五 </t></r></si><si><t>寄件时间</t></si></sst>)"},
        {"xl/styles.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="2"><numFmt numFmtId="176" formatCode="yyyy/m/d\ h:mm;@"/><numFmt numFmtId="177" formatCode="[Red]0.00"/></numFmts><cellStyleXfs count="1"><xf numFmtId="0"/></cellStyleXfs><cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="176" applyNumberFormat="1"/><xf numFmtId="14" applyNumberFormat="1"/><xf numFmtId="177" applyNumberFormat="1"/></cellXfs></styleSheet>)"},
        {"xl/worksheets/orders.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="D1" t="s"><v>3</v></c></row>
<row r="3"><c r="A3"><v>123456789012</v></c><c r="B3" t="s"><v>2</v></c><c r="C3" s="3"><v>12.5</v></c><c r="D3" s="1"><v>45418.5868055556</v></c></row>
<row r="4"><c r="A4" t="inlineStr"><is><t>SF1234567890123</t></is></c><c r="B4" t="str"><f>B3&amp;"x"</f><v>王五 x</v></c><c r="D4" s="2"><v>45419</v></c></row>
</sheetData></worksheet>)"},
        {"xl/worksheets/sheet1.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>not the first sheet</t></is></c></row></sheetData></worksheet>)"},
    };
    std::vector<THandMadeWorkbook::Part> workbook;
    for (const auto& [name, text] : parts)
        workbook.push_back({QString::fromUtf8(name), QByteArray(text)});
    // An ASSERT leaves only this helper, not the test that called it; after a failed write the
    // caller goes on and stops at its own ASSERT on reading.
    ASSERT_TRUE(THandMadeWorkbook::Write(path, workbook));
}

} // namespace

TEST(XlsxReader, HandMadeWorkbookInTheLayoutOfSpreadsheetPrograms)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("orders.xlsx");
    writeHandMadeWorkbook(path);
    std::vector<TXlsxReader::Row> rows;
    QString error;
    ASSERT_TRUE(TXlsxReader::ReadFirstSheet(path, rows, &error)) << error.toStdString();
    // The sheet holds three row elements, numbered 1, 3 and 4. The result has four rows because
    // the missing number 2 is filled in, so rows[i] is the sheet's row i + 1.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (QVariantList{QStringLiteral("快递单号"), QStringLiteral("收件人"), QVariant(),
                                     QStringLiteral("寄件时间")}))
        << "shared strings without their phonetic hints; a left-out cell is empty";
    EXPECT_TRUE(rows[1].isEmpty()) << "a row left out of the file is an empty row";
    ASSERT_EQ(rows[2].size(), 4);
    // The type is checked apart from the value, since a QVariant holding text would convert to the
    // same double.
    EXPECT_EQ(rows[2][0].typeId(), QMetaType::Double);
    EXPECT_EQ(rows[2][0].toDouble(), 123456789012.0);
    EXPECT_EQ(rows[2][1].toString(), QStringLiteral("王五 ")) << "rich-text runs joined, blanks kept";
    EXPECT_EQ(rows[2][2].typeId(), QMetaType::Double) << "a number format with [Red] is no date";
    // Day 45418 is 2024-05-06, and 0.5868055556 of a day is 50700 seconds, 14:05. The stored
    // fraction is itself rounded, so the reader has to land on the whole millisecond for this
    // comparison to hold.
    EXPECT_EQ(rows[2][3].toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(14, 5))) << "a custom date format";
    EXPECT_EQ(rows[3][0].toString(), "SF1234567890123") << "an inline string";
    EXPECT_EQ(rows[3][1].toString(), QStringLiteral("王五 x")) << "a formula's stored text";
    // Format 14 has no numFmt entry in the styles part, so the reader must know by the number
    // alone that it is a date.
    EXPECT_EQ(rows[3][3].toDateTime(), QDateTime(QDate(2024, 5, 7), QTime(0, 0))) << "a built-in date format";
}

// Reads real output of the library in two shapes: shared strings as it writes them by default, and
// what the program's export makes with it.
TEST(XlsxReader, WorkbooksWrittenByLibxlsxwriter)
{
    QTemporaryDir dir;
    // Shared strings (the library's usual mode).
    const QString shared = dir.filePath("shared.xlsx");
    {
        // The library takes the path as bytes, so it is encoded the way the platform names files.
        lxw_workbook* workbook = workbook_new(QFile::encodeName(shared).constData());
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
        lxw_format* date = workbook_add_format(workbook);
        // A date is stored as a plain number; only this format on the cell lets the reader give
        // back a date-time.
        format_set_num_format(date, "yyyy-mm-dd hh:mm:ss");
        worksheet_write_string(sheet, 0, 0, "收件人地址", nullptr);
        worksheet_write_string(sheet, 1, 0, "王五，广东省", nullptr);
        worksheet_write_number(sheet, 1, 1, 42, nullptr);
        // The seconds carry a fraction: 30.25 has to come back as 30 seconds and 250 milliseconds.
        lxw_datetime at{2024, 5, 6, 14, 5, 30.25};
        worksheet_write_datetime(sheet, 1, 2, &at, date);
        // Rows and columns count from zero here. Nothing is written to row 2 or to the first cell
        // of row 3, so the reader has to supply an empty row and an empty leading cell.
        worksheet_write_string(sheet, 3, 1, "王五，广东省", nullptr);
        // The library writes a carriage return as _x000D_.
        worksheet_write_string(sheet, 4, 0, "王五\r\n广东省_x005F_x0041_", nullptr);
        // The file is put together only on closing, which also frees the workbook with its sheet
        // and format; none of the three pointers may be used after this.
        ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
    }
    std::vector<TXlsxReader::Row> rows;
    QString error;
    ASSERT_TRUE(TXlsxReader::ReadFirstSheet(shared, rows, &error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], QVariantList{QStringLiteral("收件人地址")});
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("王五，广东省"));
    EXPECT_EQ(rows[1][1].toDouble(), 42.0);
    EXPECT_EQ(rows[1][2].toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(14, 5, 30, 250)));
    EXPECT_EQ(rows[3], (QVariantList{QVariant(), QStringLiteral("王五，广东省")}));
    // _x005F_ stands for an underscore, so _x005F_x0041_ becomes _x0041_. Decoding has to stop
    // after one pass, or that result would turn into the letter A.
    EXPECT_EQ(rows[4][0].toString(), QStringLiteral("王五\r\n广东省_x0041_")) << "a line break as typed";

    // The program's own export: constant memory, inline strings, a
    // date-time followed by its time of day.
    const QString exported = dir.filePath("export.xlsx");
    // Counts the calls of the row source below, which gives one row on the first call and ends the
    // table on the second. It is captured by reference and so has to outlive the export.
    int next = 0;
    ASSERT_TRUE(TTableExport::Write(
        {QStringLiteral("寄件时间"), QStringLiteral("快递单号"), QStringLiteral("运费")},
        [&next](QStringList& cells) {
            if (next++ > 0)
                return false;
            // The cells are appended, which relies on the list being empty when the source is
            // called.
            cells << "2024-05-06T14:05:30.000"
                  << "SF1"
                  << "12.5";
            return true;
        },
        exported, TTableExport::Format::Excel, &error, {},
        {TTableExport::CellKind::DateTime, TTableExport::CellKind::Text, TTableExport::CellKind::Number}))
        << error.toStdString();
    // The vector still holds the five rows of the first workbook. The size of 2 checked next also
    // shows that reading replaces old rows and does not add to them.
    ASSERT_TRUE(TXlsxReader::ReadFirstSheet(exported, rows, &error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 2u);
    // Three captions went in and four come out: the date-time column is followed by one for its
    // time of day, which moves the later columns one place to the right.
    EXPECT_EQ(rows[0], (QVariantList{QStringLiteral("寄件时间"), QStringLiteral("时刻"), QStringLiteral("快递单号"),
                                     QStringLiteral("运费")}));
    EXPECT_EQ(rows[1][0].toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(14, 5, 30)));
    // A time of day is a serial number below 1, here about 0.587. Counted from day 0, 1899-12-30,
    // it comes back as that date with the time.
    EXPECT_EQ(rows[1][1].toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(14, 5, 30))) << "a time of day";
    EXPECT_EQ(rows[1][2].toString(), "SF1");
    EXPECT_EQ(rows[1][3].toDouble(), 12.5);
}

TEST(XlsxReader, RefusesWhatIsNoWorkbook)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("text.xlsx");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("快递单号\n");
    // Closing flushes the buffered bytes, so the reader finds the text on disk and not an empty
    // file.
    file.close();
    std::vector<TXlsxReader::Row> rows;
    QString error;
    EXPECT_FALSE(TXlsxReader::ReadFirstSheet(text, rows, &error));
    EXPECT_FALSE(error.isEmpty());
    // Only the result is checked for the missing file, because error may still hold the text of
    // the refusal before.
    EXPECT_FALSE(TXlsxReader::ReadFirstSheet(dir.filePath("missing.xlsx"), rows, &error));
}

TEST(XlsxReader, ReferencesAndFormats)
{
    EXPECT_EQ(TXlsxReader::ColumnOfReference("A1"), 0);
    EXPECT_EQ(TXlsxReader::ColumnOfReference("Z9"), 25);
    // The letters are digits from 1 to 26 in base 26, less one at the end: AB is 1 * 26 + 2 - 1 =
    // 27, and XFD is 24 * 676 + 6 * 26 + 4 - 1 = 16383.
    EXPECT_EQ(TXlsxReader::ColumnOfReference("AB7"), 27);
    EXPECT_EQ(TXlsxReader::ColumnOfReference("7"), -1);
    EXPECT_EQ(TXlsxReader::ColumnOfReference("XFD1"), 16383) << "the last column a spreadsheet has";
    EXPECT_EQ(TXlsxReader::ColumnOfReference("AAAA1"), -1);
    // Twenty letters would overflow an integer if they were simply added up, so a long reference
    // has to be refused before its value is used.
    EXPECT_EQ(TXlsxReader::ColumnOfReference("AAAAAAAAAAAAAAAAAAAA2"), -1);
    for (const char* date : {"yyyy-mm-dd", "h:mm", "[$-804]yyyy\"年\"m\"月\"d\"日\"", "mm:ss"})
        EXPECT_TRUE(TXlsxReader::IsDateFormatCode(QString::fromUtf8(date))) << date;
    // The letter d appears in four of these codes without meaning a day: in a bracketed colour, in
    // quoted text and after a backslash. Looking for date letters alone would turn such numbers
    // into dates.
    for (const char* number : {"General", "0.00", "[Red]#,##0", "\"day\"0", "0\\d"})
        EXPECT_FALSE(TXlsxReader::IsDateFormatCode(QString::fromUtf8(number))) << number;
    EXPECT_EQ(TXlsxReader::DateTimeOfSerial(45418.5), QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
    // The second argument selects the 1904 date system, in which day 0 is 1904-01-01.
    EXPECT_EQ(TXlsxReader::DateTimeOfSerial(0, true), QDateTime(QDate(1904, 1, 1), QTime(0, 0)));
    // 2958465 is 9999-12-31, the last day allowed; a fraction stays within that day, while 2958466
    // below is the first number refused.
    EXPECT_EQ(TXlsxReader::DateTimeOfSerial(2958465.5).date(), QDate(9999, 12, 31));
    // NaN, the infinities and 1e300 fit no integer type, and converting them to one is undefined
    // in C++, so the range has to be checked on the double itself.
    for (const double none : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, -1.0, 2958466.0})
        EXPECT_FALSE(TXlsxReader::DateTimeOfSerial(none).isValid()) << none;
    // The 1904 system starts 1462 days later, so its last valid day is 2958465 - 1462 = 2957003,
    // and the same number that is valid above is too large here.
    EXPECT_FALSE(TXlsxReader::DateTimeOfSerial(2958465, true).isValid()) << "after 9999 counted from 1904";
}

namespace {

// Reads bytes that are expected to be valid. The check is an EXPECT because ASSERT cannot be used
// in a function that returns a value; after a failure the caller gets whatever rows there are.
std::vector<QStringList> csvRows(const QByteArray& bytes)
{
    std::vector<QStringList> rows;
    QString error;
    EXPECT_TRUE(TCsvReader::ReadBytes(bytes, rows, &error)) << error.toStdString();
    return rows;
}

} // namespace

TEST(CsvReader, EncodingsAndQuotedCells)
{
    const std::vector<QStringList> expected{{QStringLiteral("快递单号"), QStringLiteral("收件人地址")},
                                            {QStringLiteral("SF1"), QStringLiteral("王五，广东省")}};
    const QByteArray utf8 = QStringLiteral("快递单号,收件人地址\r\nSF1,\"王五，广东省\"\r\n").toUtf8();
    // The mark has to be dropped, or it would stay as an invisible character at the start of the
    // first caption.
    EXPECT_EQ(csvRows(QByteArray("\xEF\xBB\xBF") + utf8), expected) << "UTF-8 with its mark";
    EXPECT_EQ(csvRows(utf8), expected) << "UTF-8 without";
    // The same two rows in GB18030. The first byte, BF, cannot start a character in UTF-8, so the
    // bytes cannot pass for that encoding.
    const QByteArray gb18030("\xbf\xec\xb5\xdd\xb5\xa5\xba\xc5,\xca\xd5\xbc\xfe\xc8\xcb\xb5\xd8\xd6\xb7\r\nSF1,"
                             "\"\xcd\xf5\xce\xe5\xa3\xac\xb9\xe3\xb6\xab\xca\xa1\"\r\n");
    EXPECT_EQ(csvRows(gb18030), expected) << "GB18030";
    // A character cut between two of the pieces read (64 KB each) stays
    // whole, in either encoding.
    const QByteArray firstPiece = QByteArray("x\r\n").repeated(64 * 1024 / 3);
    // 64 * 1024 / 3 is 21845, and that many three-byte rows make 65535 bytes, one short of a
    // piece. The first byte of 王 therefore ends the first piece and the rest opens the second.
    // Nothing before it is outside ASCII, so the encoding shows only at the cut.
    for (const QByteArray& wang : {QStringLiteral("王").toUtf8(), QByteArray("\xcd\xf5")}) {
        const std::vector<QStringList> cut = csvRows(firstPiece + wang + "\r\n");
        // back() on an empty vector is undefined, so the test stops here if nothing was read.
        ASSERT_FALSE(cut.empty());
        EXPECT_EQ(cut.back(), QStringList{QStringLiteral("王")});
        // The 21845 filler rows and the one with the cut character; the line end after it starts
        // no further row.
        EXPECT_EQ(cut.size(), 64u * 1024 / 3 + 1);
    }

    const std::vector<QStringList> rows =
        csvRows(QStringLiteral("a,\"b,c\",\"say \"\"hi\"\"\"\r\n\"two\nlines\",,x\n\nlast").toUtf8());
    // The input has five line breaks or ends of text but four rows: the break inside the quotes
    // belongs to its cell. The blank line counts as a row with one empty cell, and the last row
    // needs no line end.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (QStringList{"a", "b,c", "say \"hi\""}));
    EXPECT_EQ(rows[1], (QStringList{"two\nlines", "", "x"}));
    EXPECT_EQ(rows[2], QStringList{""});
    EXPECT_EQ(rows[3], QStringList{"last"});
    // The first row has a tab and no comma, so the tab separates the cells and the comma in 1,5 is
    // kept as text.
    EXPECT_EQ(csvRows("h1\th2\r\n1,5\t2\r\n")[1], (QStringList{"1,5", "2"})) << "the text export's tabs";
    // Digits kept as text for spreadsheet programs read as the digits; a
    // formula of another shape stays as written.
    EXPECT_EQ(csvRows("\"=\"\"0123\"\"\",=\"a\"\"b\",=1+1,=\"\r\n")[0], (QStringList{"0123", "a\"b", "=1+1", "=\""}));
}

// A file is held to the limits as it is read: the refusal names the row,
// the column and the limit; a row at a limit is still read.
TEST(CsvReader, RefusesBrokenQuotesUnknownEncodingsAndWhatBreaksALimit)
{
    using Limits = TTableReadLimits;
    const QByteArray header = "快递单号,收件人地址\r\n";
    const QByteArray longestCell(Limits::MaxCellLength, 'x');
    // One comma fewer than the limit gives exactly MaxColumns empty cells; the case that puts
    // another comma in front has one cell too many.
    const QByteArray widestRow = QByteArray(Limits::MaxColumns - 1, ',') + "\r\n";
    // The header is row 1, so the broken cells are in row 2 or later. An open quote is reported
    // where it began, not at the end of the file. In the second quote case the cell swallows the
    // line break and SF2, up to the next quote, which closes it, and the 赵 after that is the
    // error. The case with a zero byte passes its length, since the literal would otherwise end
    // there.
    const struct
    {
        const char* what;
        QByteArray bytes;
        QString refusal; // empty: read whole
    } cases[] = {
        {"a quote left open", header + "SF1,\"王五\r\nSF2,赵六\r\n", QStringLiteral("第2行第2列：引号没有结束")},
        {"a quote that takes the next row", header + "SF1,\"王五\r\nSF2,\"赵六\"\r\n",
         QStringLiteral("第2行第2列：结束的引号后面还有“赵”")},
        {"the longest cell", header + "SF1," + longestCell + "\r\n", {}},
        {"a cell too long", header + "SF1," + longestCell + "x\r\n",
         QStringLiteral("第2行第2列：单元格超过%1个字符的上限").arg(Limits::MaxCellLength)},
        {"a quoted cell too long", header + "SF1,\"" + longestCell + "x\"\r\n",
         QStringLiteral("第2行第2列：引号中的单元格超过%1个字符的上限").arg(Limits::MaxCellLength)},
        {"the widest row", header + widestRow, {}},
        {"a row too wide", header + "," + widestRow, QStringLiteral("第2行：超过%1列的上限").arg(Limits::MaxColumns)},
        {"neither UTF-8 nor GB18030", header + "SF1,ok\r\nSF2,\xED\xA0\x80\r\n",
         QStringLiteral("既不是 UTF-8 也不是 GB18030（第3行起无法识别）")},
        {"bytes of no text", QByteArray("\x80\x80\xff\x00", 4), QStringLiteral("不是可识别编码的文本")},
        {"a character cut at the end", header + "SF1,\xe7\x8e", QStringLiteral("不是可识别编码的文本")},
    };
    for (const auto& c : cases) {
        std::vector<QStringList> rows;
        QString error;
        const bool read = TCsvReader::ReadBytes(c.bytes, rows, &error);
        EXPECT_EQ(read, c.refusal.isEmpty()) << c.what << ": " << error.toStdString();
        // A file that is read whole must also leave the error empty, so callers can go by either
        // sign.
        EXPECT_TRUE(c.refusal.isEmpty() ? error.isEmpty() : error.contains(c.refusal))
            << c.what << ": " << error.toStdString();
    }
}

TEST(CsvReader, RowsBeyondTheLimitAreRefused)
{
    // A lone line break is a row with one empty cell, so this many bytes make exactly the largest
    // number of rows allowed.
    QByteArray bytes(TTableReadLimits::MaxRows, '\n');
    std::vector<QStringList> rows;
    QString error;
    ASSERT_TRUE(TCsvReader::ReadBytes(bytes, rows, &error)) << error.toStdString();
    EXPECT_EQ(static_cast<qint64>(rows.size()), TTableReadLimits::MaxRows);
    // One character without a line end already starts row MaxRows + 1, which the refusal names.
    bytes += 'x';
    EXPECT_FALSE(TCsvReader::ReadBytes(bytes, rows, &error));
    EXPECT_EQ(
        error,
        QStringLiteral("第%1行：超过%2行的上限").arg(TTableReadLimits::MaxRows + 1).arg(TTableReadLimits::MaxRows));
}

namespace {

using THandMadeWorkbook::Row;

// A workbook of the parts, read by the reader: its rows, or its refusal.
QString xlsxRefusal(const std::vector<THandMadeWorkbook::Part>& parts, std::vector<TXlsxReader::Row>* rows = nullptr)
{
    // The folder and the workbook in it are deleted on return; the rows and the error are held in
    // memory by then.
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xlsx");
    EXPECT_TRUE(THandMadeWorkbook::Write(path, parts));
    std::vector<TXlsxReader::Row> read;
    QString error;
    const bool whole = TXlsxReader::ReadFirstSheet(path, read, &error);
    // The two signs of failure have to agree, so an empty text returned from here means the
    // workbook was read whole.
    EXPECT_EQ(whole, error.isEmpty()) << error.toStdString();
    if (rows)
        *rows = read;
    return error;
}

} // namespace

// What no spreadsheet program writes is refused with the row, the column
// and the limit, before anything is made of a number the file holds.
TEST(XlsxReader, RefusesWhatBreaksALimitOrCannotBeRight)
{
    using Limits = TTableReadLimits;
    const QByteArray header = Row(1, {QStringLiteral("快递单号"), QStringLiteral("收件人地址")});
    // Two shared strings, with the indexes 0 and 1; index 2 is the first that does not exist.
    const QByteArray strings = "<si><t>快递单号</t></si><si><t>SF1</t></si>";
    const auto sheet = [&](const QByteArray& rows) { return THandMadeWorkbook::OneSheet(header + rows); };
    // Puts the given XML in place of the entire sheet part, for cases whose fault lies outside the
    // rows, such as a document type or a cut end.
    const auto withSheet = [&](const QByteArray& xml) {
        auto parts = THandMadeWorkbook::OneSheet({});
        THandMadeWorkbook::Replace(parts, {THandMadeWorkbook::SheetName, xml});
        return parts;
    };
    // Two kinds of bad number are told apart. 2147483647 is readable but over the row limit, while
    // twenty nines exceed 64 bits and are quoted as text, with the row before them as the
    // position. In the same way XFD is a valid column over the limit, but seven letters are an
    // invalid reference. Cells without a reference are counted on from the one before, so they
    // meet the column limit too.
    const struct
    {
        const char* what;
        std::vector<THandMadeWorkbook::Part> parts;
        QString refusal;
    } cases[] = {
        {"a row number no sheet has", sheet("<row r=\"2147483647\"><c r=\"A2147483647\"><v>1</v></c></row>"),
         QStringLiteral("第2147483647行：超过%1行的上限").arg(Limits::MaxRows)},
        {"a row number beyond a number", sheet("<row r=\"99999999999999999999\"/>"),
         QStringLiteral("第1行之后：行号“99999999999999999999”无效")},
        {"rows out of order", sheet(Row(3, {"SF1"}) + Row(2, {"SF2"})),
         QStringLiteral("工作表的行顺序有误：第2行在第3行之后")},
        {"a reference of seven letters", sheet("<row r=\"2\"><c r=\"AAAAAAA2\"><v>1</v></c></row>"),
         QStringLiteral("第2行：单元格引用“AAAAAAA2”无效")},
        {"the last column a spreadsheet has", sheet("<row r=\"2\"><c r=\"XFD2\"><v>1</v></c></row>"),
         QStringLiteral("第2行第16384列：超过%1列的上限").arg(Limits::MaxColumns)},
        {"cells without references beyond the limit",
         sheet("<row r=\"2\">" + QByteArray("<c><v>1</v></c>").repeated(Limits::MaxColumns + 1) + "</row>"),
         QStringLiteral("第2行第%1列：超过%2列的上限").arg(Limits::MaxColumns + 1).arg(Limits::MaxColumns)},
        {"a cell too long",
         sheet(Row(2, {QStringLiteral("SF1"), QString(Limits::MaxCellLength + 1, QLatin1Char('x'))})),
         QStringLiteral("第2行第2列：单元格超过%1个字符的上限").arg(Limits::MaxCellLength)},
        {"a shared string that is not there",
         THandMadeWorkbook::OneSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                     "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c></row>",
                                     strings),
         QStringLiteral("第2行第1列：共享字符串编号“2”不存在（工作簿有2个共享字符串）")},
        {"a shared string beyond any number",
         THandMadeWorkbook::OneSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                     "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>99999999999999999999</v></c></row>",
                                     strings),
         QStringLiteral("第2行第1列：共享字符串编号“99999999999999999999”不存在")},
        {"shared strings that are no XML",
         THandMadeWorkbook::OneSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                                     strings + "<si><t>x</x></si>"),
         QStringLiteral("工作簿的部件“xl/sharedStrings.xml”无法读取")},
        {"a shared string too long",
         THandMadeWorkbook::OneSheet(header, "<si><t>" + QByteArray(Limits::MaxCellLength + 1, 'x') + "</t></si>"),
         QStringLiteral("工作簿的第1个共享字符串超过%1个字符的上限").arg(Limits::MaxCellLength)},
        {"elements nested deeper than any sheet",
         sheet(QByteArray("<x>").repeated(Limits::MaxXmlDepth) + QByteArray("</x>").repeated(Limits::MaxXmlDepth)),
         QStringLiteral("的元素嵌套超过%1层").arg(Limits::MaxXmlDepth)},
        {"a sheet cut short", withSheet(THandMadeWorkbook::Document("worksheet", "<sheetData>" + header).chopped(30)),
         QStringLiteral("第1行：工作簿的部件“xl/worksheets/sheet1.xml”无法读取（")},
        // A document type and its entities are refused, not expanded.
        {"a document type",
         withSheet("<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\">]>"
                   "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&a;&a;</t></is></c></row></sheetData>"
                   "</worksheet>"),
         QStringLiteral("工作簿的部件“xl/worksheets/sheet1.xml”含有文档类型定义")},
    };
    // None of the expected texts is empty, so a workbook that is read without a refusal fails
    // here. The second reading runs only to build the message of a failure.
    for (const auto& c : cases)
        EXPECT_TRUE(xlsxRefusal(c.parts).contains(c.refusal)) << c.what << ": " << xlsxRefusal(c.parts).toStdString();

    // Rows far apart are read as the two rows they are, whatever their
    // numbers: nothing is made for the rows between.
    TXlsxReader reader;
    QTemporaryDir dir;
    // The sheet has the header in row 1 and one cell in row MaxRows, the last number still
    // allowed.
    ASSERT_TRUE(THandMadeWorkbook::Write(dir.filePath("far.xlsx"), sheet(Row(Limits::MaxRows, {"SF1"}))));
    QString error;
    ASSERT_TRUE(reader.Open(dir.filePath("far.xlsx"), &error)) << error.toStdString();
    QVariantList cells;
    qint64 number = 0;
    ASSERT_TRUE(reader.Next(cells, number));
    // The number is the row's own number in the sheet, counted from 1, not a count of the calls.
    EXPECT_EQ(number, 1);
    ASSERT_TRUE(reader.Next(cells, number));
    EXPECT_EQ(number, Limits::MaxRows);
    EXPECT_EQ(cells, QVariantList{QStringLiteral("SF1")});
    EXPECT_FALSE(reader.Next(cells, number));
    // Next returns false at the end of the sheet as well as on a failure; only the empty error
    // shows that the sheet was read to its end.
    EXPECT_TRUE(reader.Error().isEmpty()) << reader.Error().toStdString();
}

// A date style on a number outside the calendar must not fail the whole workbook: the cell keeps
// its value without becoming a date.
TEST(XlsxReader, DatesOfNumbersNoDateHasStayNumbers)
{
    // Style 1 is the built-in date format 14, and all seven cells below use it, so only their
    // values decide what becomes a date.
    const QByteArray styles = "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";
    QByteArray sheet;
    const char* const values[] = {"45418.5", "NaN", "INF", "-INF", "1e300", "-1", "2958466"};
    for (int i = 0; i < 7; ++i)
        sheet += "<row r=\"" + QByteArray::number(i + 1) + "\"><c s=\"1\"><v>" + values[i] + "</v></c></row>";
    std::vector<TXlsxReader::Row> rows;
    // The empty refusal comes first: it shows that none of the odd values stopped the reading, so
    // the rows can be indexed once their count is checked.
    ASSERT_EQ(xlsxRefusal(THandMadeWorkbook::OneSheet(sheet, {}, styles), &rows), QString());
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0][0].toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
    // Starts at 1 because the first value is the one real date, kept as proof that the style does
    // make dates.
    for (size_t i = 1; i < 7; ++i)
        EXPECT_NE(rows[i][0].typeId(), QMetaType::QDateTime) << values[i];
    EXPECT_EQ(rows[1][0].toString(), "NaN") << "no number a spreadsheet shows: the text";
    EXPECT_EQ(rows[4][0].toDouble(), 1e300);
}
