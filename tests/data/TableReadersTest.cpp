#include "data/CsvReader.h"
#include "data/TableExport.h"
#include "data/XlsxReader.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

namespace {

// A workbook in the layout spreadsheet programs write: shared strings with
// rich-text runs and phonetic hints, a custom date format and a built-in
// one, rows and cells left out, a formula's stored text, the first sheet
// reached through the workbook's relationships under another name.
void writeHandMadeWorkbook(const QString& path)
{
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
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, text] : parts) {
        zip_source_t* source = zip_source_buffer(archive, text, strlen(text), 0);
        ASSERT_GE(zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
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
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (QVariantList{QStringLiteral("快递单号"), QStringLiteral("收件人"), QVariant(),
                                     QStringLiteral("寄件时间")}))
        << "shared strings without their phonetic hints; a left-out cell is empty";
    EXPECT_TRUE(rows[1].isEmpty()) << "a row left out of the file is an empty row";
    ASSERT_EQ(rows[2].size(), 4);
    EXPECT_EQ(rows[2][0].typeId(), QMetaType::Double);
    EXPECT_EQ(rows[2][0].toDouble(), 123456789012.0);
    EXPECT_EQ(rows[2][1].toString(), QStringLiteral("王五 ")) << "rich-text runs joined, blanks kept";
    EXPECT_EQ(rows[2][2].typeId(), QMetaType::Double) << "a number format with [Red] is no date";
    EXPECT_EQ(rows[2][3].toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(14, 5))) << "a custom date format";
    EXPECT_EQ(rows[3][0].toString(), "SF1234567890123") << "an inline string";
    EXPECT_EQ(rows[3][1].toString(), QStringLiteral("王五 x")) << "a formula's stored text";
    EXPECT_EQ(rows[3][3].toDateTime(), QDateTime(QDate(2024, 5, 7), QTime(0, 0))) << "a built-in date format";
}

TEST(XlsxReader, WorkbooksWrittenByLibxlsxwriter)
{
    QTemporaryDir dir;
    // Shared strings (the library's usual mode).
    const QString shared = dir.filePath("shared.xlsx");
    {
        lxw_workbook* workbook = workbook_new(QFile::encodeName(shared).constData());
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
        lxw_format* date = workbook_add_format(workbook);
        format_set_num_format(date, "yyyy-mm-dd hh:mm:ss");
        worksheet_write_string(sheet, 0, 0, "收件人地址", nullptr);
        worksheet_write_string(sheet, 1, 0, "王五，广东省", nullptr);
        worksheet_write_number(sheet, 1, 1, 42, nullptr);
        lxw_datetime at{2024, 5, 6, 14, 5, 30.25};
        worksheet_write_datetime(sheet, 1, 2, &at, date);
        worksheet_write_string(sheet, 3, 1, "王五，广东省", nullptr);
        // The library writes a carriage return as _x000D_.
        worksheet_write_string(sheet, 4, 0, "王五\r\n广东省_x005F_x0041_", nullptr);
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
    EXPECT_EQ(rows[4][0].toString(), QStringLiteral("王五\r\n广东省_x0041_")) << "a line break as typed";

    // The program's own export: constant memory, inline strings, a
    // date-time followed by its time of day.
    const QString exported = dir.filePath("export.xlsx");
    int next = 0;
    ASSERT_TRUE(TTableExport::Write(
        {QStringLiteral("寄件时间"), QStringLiteral("快递单号"), QStringLiteral("运费")},
        [&next](QStringList& cells) {
            if (next++ > 0)
                return false;
            cells << "2024-05-06T14:05:30.000"
                  << "SF1"
                  << "12.5";
            return true;
        },
        exported, TTableExport::Format::Excel, &error, {},
        {TTableExport::CellKind::DateTime, TTableExport::CellKind::Text, TTableExport::CellKind::Number}))
        << error.toStdString();
    ASSERT_TRUE(TXlsxReader::ReadFirstSheet(exported, rows, &error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (QVariantList{QStringLiteral("寄件时间"), QStringLiteral("时刻"), QStringLiteral("快递单号"),
                                     QStringLiteral("运费")}));
    EXPECT_EQ(rows[1][0].toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(14, 5, 30)));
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
    file.close();
    std::vector<TXlsxReader::Row> rows;
    QString error;
    EXPECT_FALSE(TXlsxReader::ReadFirstSheet(text, rows, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(TXlsxReader::ReadFirstSheet(dir.filePath("missing.xlsx"), rows, &error));
}

TEST(XlsxReader, ReferencesAndFormats)
{
    EXPECT_EQ(TXlsxReader::ColumnOfReference("A1"), 0);
    EXPECT_EQ(TXlsxReader::ColumnOfReference("Z9"), 25);
    EXPECT_EQ(TXlsxReader::ColumnOfReference("AB7"), 27);
    EXPECT_EQ(TXlsxReader::ColumnOfReference("7"), -1);
    for (const char* date : {"yyyy-mm-dd", "h:mm", "[$-804]yyyy\"年\"m\"月\"d\"日\"", "mm:ss"})
        EXPECT_TRUE(TXlsxReader::IsDateFormatCode(QString::fromUtf8(date))) << date;
    for (const char* number : {"General", "0.00", "[Red]#,##0", "\"day\"0", "0\\d"})
        EXPECT_FALSE(TXlsxReader::IsDateFormatCode(QString::fromUtf8(number))) << number;
    EXPECT_EQ(TXlsxReader::DateTimeOfSerial(45418.5), QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
    EXPECT_EQ(TXlsxReader::DateTimeOfSerial(0, true), QDateTime(QDate(1904, 1, 1), QTime(0, 0)));
}

TEST(CsvReader, EncodingsAndQuotedCells)
{
    const QString expected = QStringLiteral("快递单号,收件人地址\r\nSF1,\"王五，广东省\"\r\n");
    EXPECT_EQ(TCsvReader::Decode(QByteArray("\xEF\xBB\xBF") + expected.toUtf8()), expected) << "UTF-8 with its mark";
    EXPECT_EQ(TCsvReader::Decode(expected.toUtf8()), expected) << "UTF-8 without";
    const QByteArray gb18030("\xbf\xec\xb5\xdd\xb5\xa5\xba\xc5,\xca\xd5\xbc\xfe\xc8\xcb\xb5\xd8\xd6\xb7\r\nSF1,"
                             "\"\xcd\xf5\xce\xe5\xa3\xac\xb9\xe3\xb6\xab\xca\xa1\"\r\n");
    EXPECT_EQ(TCsvReader::Decode(gb18030), expected) << "GB18030";

    const std::vector<QStringList> rows =
        TCsvReader::Parse(QStringLiteral("a,\"b,c\",\"say \"\"hi\"\"\"\r\n\"two\nlines\",,x\n\nlast"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (QStringList{"a", "b,c", "say \"hi\""}));
    EXPECT_EQ(rows[1], (QStringList{"two\nlines", "", "x"}));
    EXPECT_EQ(rows[2], QStringList{""});
    EXPECT_EQ(rows[3], QStringList{"last"});
    EXPECT_EQ(TCsvReader::Parse("h1\th2\r\n1,5\t2\r\n")[1], (QStringList{"1,5", "2"})) << "the text export's tabs";
    // Digits kept as text for spreadsheet programs read as the digits; a
    // formula of another shape stays as written.
    EXPECT_EQ(TCsvReader::Parse("\"=\"\"0123\"\"\",=\"a\"\"b\",=1+1,=\"\r\n")[0],
              (QStringList{"0123", "a\"b", "=1+1", "=\""}));
}
