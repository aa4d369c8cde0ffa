/*
 * Tests the import by running the program on files and reading back its messages and the output of
 * list and show. Round trips add tracks in one folder, export them, import the files into an empty
 * folder and compare the two outputs byte for byte. Other tests write files by hand: another
 * encoding, bad rows, and small files that expand or mislead. Most commands go through ok, which
 * expects success and returns the output, while run keeps the whole result for imports that may
 * fail. A refused import must leave the target as it was, so the tests look for a missing database
 * or an unchanged list.
 */
#include "support/FileBytes.h"
#include "data/TableReadLimits.h"
#include "support/HandMadeWorkbook.h"
#include "support/ProgramRunner.h"
#include "support/SpreadsheetView.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <variant>

namespace {

using Result = TProgramResult;

// Each program folder is a database of its own: the tracks exported from
// one are imported into an empty one, as after deleting them all.
class ImportCommand : public ::testing::Test
{
protected:
    void SetUp() override { TTempDatabase::PrepareEnvironment(); }

    static Result run(const QStringList& args, const QString& home)
    {
        // The arguments are copied because << would append to the caller's list.
        return TProgramRunner().Run(QStringList(args) << "--home" << home);
    }

    // Uses EXPECT because ASSERT works only in functions that return void. A failure is therefore
    // recorded, but the caller goes on with whatever output there was.
    static QByteArray ok(const QStringList& args, const QString& home)
    {
        const Result r = run(args, home);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        return r.out;
    }

    // The list and the view text of every track: what a user sees of them.
    static QByteArray everything(const QString& home)
    {
        QByteArray seen = ok({"list", "--period", "all"}, home);
        // Ids 1 to 4 match the four tracks of addTracks in a new database. Comparing two folders
        // this way also demands that the import gives the tracks the same ids as before.
        for (int id = 1; id <= 4; ++id)
            seen += ok({"show", QString::number(id)}, home);
        return seen;
    }

    void addTracks(const QString& home)
    {
        // The tracks cover what a file format can easily lose: line breaks, commas and quotes
        // inside a cell, an empty receiver, a time at the last second of a day, and a waybill with
        // a leading zero, which a numeric cell would drop.
        ok({"add", "--company", "1", "--waybill", "SF1234567890123", "--receiver",
            QStringLiteral("王五\r\n13800138000\r\n广东省深圳市南山区某路8号"), "--at", "2024-05-06 14:05:30"},
           home);
        ok({"add", "--company", "2", "--waybill", "DP99", "--receiver", QStringLiteral("赵六, \"北京\""), "--at",
            "2024-05-07 09:30:00"},
           home);
        ok({"add", "--company", "1", "--waybill", "SF0000000000001", "--at", "2025-01-31 23:59:59"}, home);
        // Today's sending shows "(今天)" in the list.
        ok({"add", "--company", "2", "--waybill", "0123456789", "--receiver", QStringLiteral("钱七")}, home);
    }

    // gtest builds a new fixture for each test, so both folders start empty and are removed
    // afterwards.
    QTemporaryDir from, to;
};

} // namespace

TEST_F(ImportCommand, ExportedWorkbookAndCsvBringEveryTrackBack)
{
    addTracks(from.path());
    const QByteArray before = everything(from.path());
    for (const char* name : {"all.xlsx", "all.csv"}) {
        // Each format gets an empty target of its own; in a shared one, the second file would find
        // its four tracks already stored.
        QTemporaryDir target;
        const QString file = from.filePath(QString::fromLatin1(name));
        ok({"export", "--out", file, "--period", "all"}, from.path());
        EXPECT_EQ(ok({"import", file}, target.path()), QStringLiteral("已导入4条寄件记录，0个待寄收件人\n").toUtf8())
            << name;
        EXPECT_EQ(everything(target.path()), before) << name;
        // Rows that are already stored are counted and passed over, not treated as errors: the
        // exit code stays 0 and the message gives 0 imported and 4 already there.
        const Result again = run({"import", file}, target.path());
        EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
        EXPECT_EQ(again.out, QStringLiteral("已导入0条寄件记录，0个待寄收件人；4条已有，未重复导入\n").toUtf8())
            << name << ": importing twice adds nothing";
    }
}

TEST_F(ImportCommand, Gb18030CsvWithItsOwnHeaders)
{
    // Given in hex, the bytes reach the file unchanged, whatever encoding this source is compiled
    // with.
    const QByteArray gb18030 = QByteArray::fromHex(
        "bfecb5ddb9abcbbe2cbfecb5ddb5a5bac52ccad5bcfec8cb2cb5e7bbb02ccad5bcfeb5d8d6b72cbcc4bcfecab1bce42cb1b8"
        "d7a20d0acbb3b7e12c5346313233343536373839303132332ccdf5cee52c3133382d303031332d383030302cb9e3b6abcaa1"
        "c9eedbdacad0c4cfc9bdc7f8c4b3c2b738bac52c323032342f352f362031343a30352cd2d7cbe90d0ab5c2b0eebfecb5dd2c"
        "445039392cd5d4c1f92c31333630303030313131312cb1b1bea9cad0b3afd1f4c7f8bda8b9fac2b73838bac52c323032342d"
        "30352d30372030393a33303a31352c0d0a");
    const QString file = from.filePath("orders.csv");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(gb18030);
    // Closing flushes the buffer; the program opens the file by its path and might otherwise read
    // it incomplete.
    out.close();
    ok({"import", file}, to.path());
    EXPECT_EQ(ok({"show", "1"}, to.path())
                  .contains(QStringLiteral("王五，138-0013-8000，广东省深圳市南山区某路8号\r\n").toUtf8()),
              true);
    EXPECT_TRUE(ok({"show", "1"}, to.path()).contains(QStringLiteral("备注：易碎").toUtf8()));
    const QByteArray list = ok({"list", "--period", "all"}, to.path());
    // The cells are separated by tabs and the note comes last, after a cell that is empty here. In
    // the second track both are empty, which leaves only tabs before the line end. Times appear
    // without their seconds.
    EXPECT_TRUE(
        list.contains(QStringLiteral("1\t2024-05-06 14:05\t王五，138-0013-8000，广东省深圳市南山区某路8号\t顺丰快递\t"
                                     "SF1234567890123\t\t易碎\r\n")
                          .toUtf8()))
        << list.toStdString();
    EXPECT_TRUE(list.contains(
        QStringLiteral("2\t2024-05-07 09:30\t赵六，13600001111，北京市朝阳区建国路88号\t德邦快递\tDP99\t\t\r\n")
            .toUtf8()))
        << list.toStdString();
}

TEST_F(ImportCommand, ABadRowStoresNothingAndIsNamed)
{
    const QString file = from.filePath("bad.csv");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The heading is row 1. Rows 2 and 3 are good; row 4 has a character that no waybill may hold,
    // and row 5 a time in words. Row 6 is blank and is neither stored nor reported. Row 7 has a
    // receiver but no waybill and counts as a receiver still to be sent to. That makes two bad
    // rows, two tracks and one such receiver.
    out.write(QStringLiteral("快递单号,收件人地址,寄件时间\r\n"
                             "SF1,王五,2024-05-06 14:05\r\n"
                             "SF2,赵六,2024-05-06 14:06\r\n"
                             "SF3 三号,钱七,2024-05-06 14:07\r\n"
                             "SF4,孙八,昨天下午\r\n"
                             ",,\r\n"
                             ",周九,\r\n")
                  .toUtf8());
    out.close();
    const Result r = run({"import", file}, to.path());
    EXPECT_EQ(r.exitCode, 2);
    const QString message = QString::fromUtf8(r.err);
    // Both bad rows are named in the same line, after their count, so a user can correct the file
    // in one go.
    EXPECT_TRUE(message.contains(QStringLiteral("有2行不能导入，什么也没有写入：第4行：快递单号中不能有“三”")))
        << r.err.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("第5行：寄件时间“昨天下午”无法识别"))) << r.err.toStdString();
    EXPECT_EQ(message.count('\n'), 1) << "one line";
    EXPECT_FALSE(QFileInfo::exists(QDir(to.path()).filePath("mini005.fdb"))) << "refused before a database is made";

    // Chosen explicitly, the good rows are stored and the others named.
    const Result skipped = run({"import", file, "--skip-bad"}, to.path());
    // With --skip-bad the exit code is 0 even though rows were left out. Only the error output
    // tells of them, one line for each, while standard output carries the counts.
    EXPECT_EQ(skipped.exitCode, 0) << skipped.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(skipped.out), QStringLiteral("已导入2条寄件记录，1个待寄收件人\n"));
    const QStringList leftOut = QString::fromUtf8(skipped.err).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(leftOut.size(), 2) << skipped.err.toStdString();
    EXPECT_TRUE(leftOut[0].startsWith(QStringLiteral("wxexpress: 未导入 第4行：快递单号中不能有“三”")));
    EXPECT_EQ(leftOut[1], QStringLiteral("wxexpress: 未导入 第5行：寄件时间“昨天下午”无法识别"));
    const QByteArray list = ok({"list", "--period", "all"}, to.path());
    EXPECT_EQ(list.count('\n'), 3) << list.toStdString();
    EXPECT_TRUE(list.contains("SF2") && !list.contains("SF3") && !list.contains("SF4")) << list.toStdString();
    EXPECT_TRUE(ok({"import", "--help"}, to.path()).contains("--skip-bad"));

    const Result unknown = run({"import", from.filePath("missing.xlsx")}, to.path());
    EXPECT_EQ(unknown.exitCode, 2);
    // This file can be read, but neither of its headings is known to the import. The refusal comes
    // from the headings, before the row below them matters.
    QFile headers(from.filePath("headers.csv"));
    ASSERT_TRUE(headers.open(QIODevice::WriteOnly));
    headers.write("a,b\r\n1,2\r\n");
    headers.close();
    const Result noColumns = run({"import", headers.fileName()}, to.path());
    EXPECT_EQ(noColumns.exitCode, 2);
    EXPECT_TRUE(QString::fromUtf8(noColumns.err).contains(QStringLiteral("没有快递单号，也没有收件人")));
}

// Receivers typed as spreadsheet formulas: every export and command output
// a spreadsheet program opens shows them as text, the web page as they are,
// and the import brings each back as it was typed.
TEST_F(ImportCommand, FormulasTypedAsReceiversStayTextInEveryExportAndComeBackAsTyped)
{
    // The receiver that already begins with an apostrophe is the trap: an import that strips a
    // mark it did not add would turn '=1+1 into =1+1. The -5 is a plain number that must still
    // return as the same text.
    const QStringList receivers{QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"),
                                QStringLiteral("+cmd|' /C calc'!A0"),
                                QStringLiteral("-2+3+cmd|' /C calc'!A0"),
                                QStringLiteral("@SUM(1+1)*cmd|' /C calc'!A0"),
                                QStringLiteral("'=1+1"),
                                QStringLiteral("-5"),
                                QStringLiteral("=\"0123\"")};
    // Each track gets its own waybill and minute, so none can pass for a duplicate of another: i =
    // 3 gives SF1234567890103 at 14:03. The first also shows that an empty freight is accepted.
    for (int i = 0; i < receivers.size(); ++i) {
        ok({"add", "--company", "1", "--waybill", QStringLiteral("SF%1").arg(1234567890100LL + i), "--receiver",
            receivers.at(i), "--freight", i == 0 ? "" : "12.5", "--at",
            QStringLiteral("2024-05-06 14:%1:00").arg(i, 2, 10, QChar(u'0'))},
           from.path());
    }
    const auto seen = [&](const QString& home) {
        QByteArray all = ok({"list", "--period", "all"}, home);
        for (int id = 1; id <= receivers.size(); ++id)
            all += ok({"show", QString::number(id)}, home);
        return all;
    };
    const QByteArray before = seen(from.path());

    QStringList files;
    for (const char* name : {"all.csv", "all.txt", "all.xlsx", "all.htm"}) {
        files << from.filePath(QString::fromLatin1(name));
        ok({"export", "--out", files.last(), "--period", "all"}, from.path());
    }
    struct Output
    {
        const char* name;
        QByteArray bytes;
        QChar separator;
        // False for the statistics, which are grouped by courier and so have no receiver cells to
        // look for; they are still searched for formulas.
        bool holdsReceivers;
    };
    // The indexes follow the order of the export loop: 0 is csv, 1 txt, 2 xlsx and 3 htm. The last
    // two are not separated text and are checked on their own below.
    const Output outputs[] = {
        {"export csv", fileBytes(files[0]), u',', true},
        {"export txt", fileBytes(files[1]), u'\t', true},
        {"list --csv", ok({"list", "--period", "all", "--csv"}, from.path()), u',', true},
        {"list", ok({"list", "--period", "all"}, from.path()), u'\t', true},
        {"stats --csv", ok({"stats", "--period", "all", "--by", "courier", "--csv"}, from.path()), u',', false},
        {"stats", ok({"stats", "--period", "all", "--by", "courier"}, from.path()), u'\t', false},
    };
    for (const Output& output : outputs) {
        SCOPED_TRACE(output.name);
        const std::vector<QStringList> rows = SpreadsheetView::Cells(output.bytes, output.separator);
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(SpreadsheetView::Formulas(rows), QStringList());
        QStringList cells;
        for (const QStringList& row : rows)
            cells += row;
        if (output.holdsReceivers) {
            // An apostrophe in front makes the cell text. A receiver that begins with one gets a
            // second, so '=1+1 becomes ''=1+1 and taking off a single mark restores it.
            EXPECT_TRUE(cells.contains("'" + receivers[0]) && cells.contains("'" + receivers[3]) &&
                        cells.contains("''=1+1"))
                << cells.join(" | ").toStdString();
        }
    }
    const QString sheet = SpreadsheetView::FirstSheetXml(files[2]);
    EXPECT_TRUE(sheet.contains(QStringLiteral("cmd|' /C calc'!A0"))) << sheet.toStdString();
    EXPECT_FALSE(SpreadsheetView::HoldsFormulas(sheet));
    const QString page = QString::fromUtf8(fileBytes(files[3]));
    EXPECT_TRUE(page.contains(QStringLiteral("<td>=HYPERLINK(&quot;http://x&quot;,&quot;y&quot;)</td>"))) << "escaped";
    EXPECT_TRUE(page.contains(QStringLiteral("<td>'=1+1</td>"))) << "no mark added";

    // The web page, last in the list, is left out: only the first three formats are imported
    // again.
    for (const QString& file : files.mid(0, 3)) {
        SCOPED_TRACE(file.toStdString());
        QTemporaryDir target;
        EXPECT_EQ(ok({"import", file}, target.path()), QStringLiteral("已导入7条寄件记录，0个待寄收件人\n").toUtf8());
        EXPECT_EQ(seen(target.path()), before);
    }
}

namespace {

using Limits = TTableReadLimits;
using THandMadeWorkbook::Row;

// A file for the import: the bytes of a CSV file, or the parts of a workbook.
using HostileFile = std::variant<QByteArray, std::vector<THandMadeWorkbook::Part>>;

// A byte array is written as it is, and a list of parts becomes a workbook. The written count is
// compared with the size so that a short write fails too, and the QFile closes on return, before
// the program reads the file.
bool writeFile(const QString& path, const HostileFile& file)
{
    if (const auto* parts = std::get_if<std::vector<THandMadeWorkbook::Part>>(&file))
        return THandMadeWorkbook::Write(path, *parts);
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(std::get<QByteArray>(file)) == std::get<QByteArray>(file).size();
}

// The address space a child may map: the engine maps some hundred MB, a
// normal import needs less than half of this. A program built with
// AddressSanitizer (scripts/sanitize.sh) reserves terabytes for its shadow
// memory at start: there the refusals are checked without the limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kChildAddressSpace = -1;
#else
constexpr qint64 kChildAddressSpace = 1024LL * 1024 * 1024;
#endif

} // namespace

// Files made to break the reader (numbers that ask for gigabytes, parts
// that inflate to gigabytes from a few kilobytes, quotes and encodings that
// mislead) run through the import in a process that cannot map more than
// 1 GB: each is refused with one line naming the row and the limit, within
// a deadline that only ends a hang, and nothing is stored.
TEST_F(ImportCommand, HostileFilesAreRefusedInBoundedMemoryAndStoreNothing)
{
    // Only the imports run under this limit. The add and list commands around them go through ok,
    // which uses a runner without it.
    TProgramRunner limited;
    limited.SetAddressSpaceLimit(kChildAddressSpace);
    const auto import = [&](const QString& file, const QString& home) {
        return limited.Run({"import", file, "--home", home}, QDeadlineTimer(std::chrono::seconds(120)));
    };

    // The limit leaves a normal import room: rows enough for many pieces of
    // the file, in both formats.
    QByteArray csv = QStringLiteral("快递单号,收件人地址,寄件时间\r\n").toUtf8();
    QByteArray sheet = Row(1, {QStringLiteral("快递单号"), QStringLiteral("收件人地址")});
    // The two formats use different number ranges, from 1000000000001 and from 2000000000001,
    // because both files go into the same folder and equal tracks would count as already stored.
    // Workbook rows are i + 1, since the heading takes row 1.
    for (int i = 1; i <= 5000; ++i) {
        csv +=
            QStringLiteral("SF%1,王五%2，广东省深圳市,2024-05-06 09:00\r\n").arg(1000000000000LL + i).arg(i).toUtf8();
        sheet += Row(i + 1, {QStringLiteral("SF%1").arg(2000000000000LL + i), QStringLiteral("赵六%1").arg(i)});
    }
    for (const auto& [name, good] : {std::pair{"good.csv", HostileFile(csv)},
                                     std::pair{"good.xlsx", HostileFile(THandMadeWorkbook::OneSheet(sheet))}}) {
        const QString file = from.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(writeFile(file, good));
        const Result r = import(file, from.path());
        EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("已导入5000条寄件记录，0个待寄收件人\n").toUtf8()) << name;
    }

    // One stored track makes sure that the database exists and that the list has something to
    // lose, so the comparison after each refusal also notices a deleted or changed row.
    ok({"add", "--company", "1", "--waybill", "SF1234567890001"}, to.path());
    const QByteArray before = ok({"list", "--period", "all"}, to.path());

    const QByteArray header =
        Row(1, {QStringLiteral("快递单号"), QStringLiteral("收件人地址"), QStringLiteral("寄件时间")});
    // The heading is always row 1 here, so the rows passed in start at 2 or later, as the expected
    // messages count them.
    const auto workbook = [&](const QByteArray& rows, const QByteArray& strings = {}, const QByteArray& styles = {}) {
        return HostileFile(THandMadeWorkbook::OneSheet(header + rows, strings, styles));
    };
    // A part that inflates to 600 MB, from a file of some hundred bytes.
    std::vector<THandMadeWorkbook::Part> bomb = THandMadeWorkbook::OneSheet({});
    // Each repeated element has 6 + 100,000 + 3 = 100,009 bytes, and 6000 of them make
    // 600,054,000. Divided by 1,048,576 that is 572, the size in the expected message and above
    // the limit of 512 MB.
    THandMadeWorkbook::Replace(
        bomb, THandMadeWorkbook::Repeated(THandMadeWorkbook::SheetName, "worksheet", "<sheetData>" + header,
                                          "<x a=\"" + QByteArray(100000, 'a') + "\"/>", 6000, "</sheetData>"));
    // The style s="1" picks the second entry, whose number format 22 is a built-in date and time.
    // The cell value is therefore read as a date and not as a plain number.
    const QByteArray dateStyle = "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"22\"/></cellXfs>";
    // The value lands in C2, under the heading for the sending time. NaN and -INF are echoed as
    // written, while 1e300 comes back as 1e+300.
    const auto dated = [&](const char* value) {
        return workbook("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>SF1234567890123</t></is></c>"
                        "<c r=\"C2\" s=\"1\"><v>" +
                            QByteArray(value) + "</v></c></row>",
                        {}, dateStyle);
    };
    // In swallowing-quote.csv the quote opened in row 2 runs over the line end and closes just
    // before the second name, so the error is reported where the cell began. The bytes of nul.csv
    // need their length of 13, 4 + 3 + 1 + 3 + 2, because a plain literal would end at the zero
    // byte.
    const QByteArray csvHeader = QStringLiteral("快递单号,收件人地址\r\n").toUtf8();
    // The row number alone crosses this limit: those two workbooks hold a single row after the
    // heading, so a reader that reserved space up to that number would ask for far too much.
    const QString rowsLimit = QStringLiteral("%1行的上限").arg(Limits::MaxRows);
    const QString partLimit = QStringLiteral("超过512 MB的上限");
    // The text above has 512 MB written out, unlike the other limits, which are filled in from
    // their constants. This stops the test if the constant changes without the text.
    ASSERT_EQ(Limits::MaxPartBytes, 512LL * 1024 * 1024) << "the line names the limit";
    const struct
    {
        const char* name;
        HostileFile file;
        // Only a part of the error line, since the test looks for it with contains.
        QString refusal;
        bool lies = false; // the archive announces 1000 bytes for the sheet
    } cases[] = {
        {"row-2147483647.xlsx", workbook("<row r=\"2147483647\"><c><v>1</v></c></row>"),
         QStringLiteral("第2147483647行：超过") + rowsLimit},
        {"row-100000000.xlsx", workbook(Row(100000000, {"SF1234567890123"})),
         QStringLiteral("第100000000行：超过") + rowsLimit},
        {"reference.xlsx", workbook("<row r=\"2\"><c r=\"AAAAAAA2\"><v>1</v></c></row>"),
         QStringLiteral("第2行：单元格引用“AAAAAAA2”无效")},
        {"bomb.xlsx", bomb, QStringLiteral("工作簿的部件“xl/worksheets/sheet1.xml”解压后有572 MB，") + partLimit},
        {"lying-bomb.xlsx", bomb, QStringLiteral("第1行之后：工作簿的部件“xl/worksheets/sheet1.xml”解压后") + partLimit,
         true},
        {"shared-strings.xlsx", HostileFile([&] {
             // Each string is exactly as long as a cell may be, so only their total is too large.
             // The division rounds down and one is added, which always exceeds the limit: with a
             // total of 100 and cells of 30 it would give 4 strings, or 120 characters.
             auto parts = THandMadeWorkbook::OneSheet(header);
             parts.push_back(
                 THandMadeWorkbook::Repeated(THandMadeWorkbook::SharedStringsName, "sst", {},
                                             "<si><t>" + QByteArray(Limits::MaxCellLength, 'x') + "</t></si>",
                                             Limits::MaxSharedStringCharacters / Limits::MaxCellLength + 1, {}));
             return parts;
         }()),
         QStringLiteral("工作簿的共享字符串超过%1个或%2个字符的上限")
             .arg(Limits::MaxSharedStrings)
             .arg(Limits::MaxSharedStringCharacters)},
        {"date-nan.xlsx", dated("NaN"), QStringLiteral("第2行：寄件时间“NaN”无法识别")},
        {"date-huge.xlsx", dated("1e300"), QStringLiteral("第2行：寄件时间“1e+300”无法识别")},
        {"date-inf.xlsx", dated("-INF"), QStringLiteral("第2行：寄件时间“-INF”无法识别")},
        {"string-index.xlsx",
         HostileFile(THandMadeWorkbook::OneSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                                 "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>7</v></c></row>",
                                                 "<si><t>快递单号</t></si><si><t>SF1234567890123</t></si>")),
         QStringLiteral("第2行第1列：共享字符串编号“7”不存在（工作簿有2个共享字符串）")},
        {"broken-strings.xlsx",
         HostileFile(THandMadeWorkbook::OneSheet(
             "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
             "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>SF1234567890123</t></is></c></row>",
             QStringLiteral("<si><t>快递单号</t></si><si><t>收件人地址</t></si><si><t>王五</x></si>").toUtf8())),
         QStringLiteral("工作簿的部件“xl/sharedStrings.xml”无法读取")},
        {"commas.csv", QByteArray("SF") + QByteArray(Limits::MaxColumns, ','),
         QStringLiteral("第1行：超过%1列的上限").arg(Limits::MaxColumns)},
        {"long-cell.csv", csvHeader + "SF1," + QByteArray(Limits::MaxCellLength + 1, 'x'),
         QStringLiteral("第2行第2列：单元格超过%1个字符的上限").arg(Limits::MaxCellLength)},
        {"open-quote.csv", csvHeader + QStringLiteral("SF1,\"王五\r\nSF2,赵六\r\n").toUtf8(),
         QStringLiteral("第2行第2列：引号没有结束")},
        {"swallowing-quote.csv", csvHeader + QStringLiteral("SF1,\"王五\r\nSF2,\"赵六\"\r\n").toUtf8(),
         QStringLiteral("第2行第2列：结束的引号后面还有“赵”")},
        {"encoding.csv", csvHeader + "SF1,\xED\xA0\x80\xFF\r\n",
         QStringLiteral("文件不是可识别编码的文本：既不是 UTF-8 也不是 GB18030（第2行起无法识别）")},
        {"nul.csv", csvHeader + QByteArray("SF1,\xE7\x8E\x8B\0\xE4\xBA\x94\r\n", 13),
         QStringLiteral("有1行不能导入，什么也没有写入：第2行：收件人信息中有控制字符（U+0000）")},
    };
    for (const auto& c : cases) {
        const QString file = from.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeFile(file, c.file)) << c.name;
        // With only 1000 bytes announced, the size in the archive gives no reason to refuse, so
        // the limit has to act while the part is being inflated. That is why this message says
        // "after row 1" and names no full size, unlike the one for bomb.xlsx.
        if (c.lies) {
            ASSERT_TRUE(THandMadeWorkbook::AnnounceSize(file, THandMadeWorkbook::SheetName, 1000)) << c.name;
        }
        // The files themselves stay small, so any large need for memory would come from what the
        // reader makes of them.
        EXPECT_LT(QFileInfo(file).size(), 100 * 1024) << c.name;
        const Result r = import(file, to.path());
        // Running out of address space would typically show as a crash and an endless loop as a
        // timeout; the message tells the two apart.
        EXPECT_TRUE(r.finished && !r.crashed) << c.name << (r.timedOut ? ": timed out" : ": crashed");
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err.toStdString();
        const QString message = QString::fromUtf8(r.err);
        EXPECT_TRUE(message.contains(c.refusal)) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(message.count('\n'), 1) << c.name << ": one line";
        EXPECT_EQ(ok({"list", "--period", "all"}, to.path()), before) << c.name << ": nothing stored";
    }
}
