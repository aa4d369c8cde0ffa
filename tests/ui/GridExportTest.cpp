/*
 * Checks table export at two levels: by calling TTableExport directly with small hand-made tables,
 * and by running the grid frame's export command over a filled test database. Each result is read
 * back from disk, as raw bytes or, for workbooks, through unzip, and compared with the expected
 * text or XML. The grid tests steer the modal dialog, the message box and the clock through static
 * setters, so the answers must be queued before the command runs and the fixed time is reset at
 * the end. The full-disk test lets every write fail and then looks at what is left in the folder.
 */
#include "GridTestDatabase.h"
#include "support/FullDisk.h"

#include "data/TableExport.h"
#include "settings/Clock.h"
#include "ui/ModalDialog.h"
#include "ui/Procedure.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>

#include <optional>

namespace {

QByteArray readAll(const QString& path)
{
    // A file that can't be opened gives the same empty result as an empty file, so callers compare
    // with non-empty content or check for existence separately.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One member of a zip file, through the system's unzip.
QByteArray unzipMember(const QString& zipPath, const QString& member)
{
    QProcess unzip;
    // With -p unzip writes only the member's bytes to standard output, with no names or progress
    // mixed in, so the output can be compared directly.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zipPath, member});
    // Also covers a system without unzip: the process fails to start, waitForFinished returns
    // false and the result is empty.
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

// Answers the save dialog: picks the filter entry and types the name.
void answerSaveDialog(int filterIndex, const QString& typedName)
{
    // The handler runs later, when the export opens its dialog, so both values are captured by
    // copy. The cast is unchecked: the next modal dialog must be a QFileDialog. The index counts
    // from zero and must lie within the dialog's filter list.
    TxModalDialog::SetNextHandler([filterIndex, typedName](QDialog& d) {
        auto& dialog = static_cast<QFileDialog&>(d);
        dialog.selectNameFilter(dialog.nameFilters().at(filterIndex));
        dialog.selectFile(typedName);
        return int(QDialog::Accepted);
    });
}

using GridExport = GridTestDatabase;

} // namespace

TEST(TableExport, ATypedExtensionChoosesTheFormatOtherwiseTheChosenEntrysIsAppended)
{
    using F = TTableExport::Format;
    struct Case
    {
        const char* typed;
        F chosen;
        const char* written;
        F format;
    };
    // A known extension wins over the chosen entry and keeps its letter case, while outer spaces
    // are dropped: " list.CSV " becomes "list.CSV". Ending in the letters is not enough, so
    // "listcsv" becomes "listcsv.csv". An unknown ending such as ".2026" counts as part of the
    // name, and the entry's extension follows it.
    const Case cases[] = {
        {"list", F::Csv, "list.csv", F::Csv},          {" list.CSV ", F::Csv, "list.CSV", F::Csv},
        {"listcsv", F::Csv, "listcsv.csv", F::Csv},    {"list.txt", F::Csv, "list.txt", F::Text},
        {"x.csv", F::Excel, "x.csv", F::Csv},          {"list", F::Excel, "list.xlsx", F::Excel},
        {"list.XLSX", F::Excel, "list.XLSX", F::Excel}, {"list.html", F::Excel, "list.html", F::Html},
        {"list", F::Text, "list.txt", F::Text},        {"list.2026", F::Html, "list.2026.htm", F::Html},
        {"list.rtf", F::Rtf, "list.rtf", F::Rtf},      {"表.Rtf", F::Text, "表.Rtf", F::Rtf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const TTableExport::SaveTarget target = TTableExport::SaveTargetOf(QString::fromUtf8(c.typed), c.chosen);
        EXPECT_EQ(target.FileName, QString::fromUtf8(c.written));
        EXPECT_EQ(target.FileFormat, c.format);
    }
    const QStringList filters = TTableExport::DialogFilters();
    ASSERT_EQ(filters.size(), 5);
    EXPECT_EQ(filters.first(), QStringLiteral("Excel 文件 (*.xlsx)"));
    // Indexes count from zero in the order of DialogFilters, so 2 is the third entry. The grid
    // tests below pick their filters by the same numbers.
    EXPECT_EQ(TTableExport::FormatOfFilterIndex(2), F::Csv);
}

TEST(TableExport, EachFormatReadsBackWithChineseTextIntact)
{
    QTemporaryDir dir;
    TExportTable table;
    table.Captions = {QStringLiteral("快递单号"), QStringLiteral("备注")};
    // The cells are chosen to need care: a comma and quotes for CSV, angle brackets for HTML and
    // XML, and a null string that must still keep its column.
    table.Rows = {{QStringLiteral("SF1"), QStringLiteral("易碎, \"小心\"")}, {QStringLiteral("SF<2>"), QString()}};
    // The lambda returns a value, so it can't use ASSERT, which returns without one. After a
    // failed write the path still comes back and the content checks fail as well.
    const auto write = [&](TTableExport::Format format, const QString& name) {
        const QString path = dir.filePath(name);
        QString error;
        EXPECT_TRUE(TTableExport::Write(table, path, format, &error)) << error.toStdString();
        return path;
    };

    const QByteArray text = readAll(write(TTableExport::Format::Text, QStringLiteral("a.txt")));
    // Plain text has no byte order mark and leaves quotes as they are. The empty last cell shows
    // as a tab directly before the line end, and the last row ends with a line break too.
    EXPECT_EQ(text, QStringLiteral("快递单号\t备注\r\nSF1\t易碎, \"小心\"\r\nSF<2>\t\r\n").toUtf8());

    const QByteArray csv = readAll(write(TTableExport::Format::Csv, QStringLiteral("a.csv")));
    // The file starts with the UTF-8 byte order mark. A field with a comma or quotes is wrapped in
    // quotes and its inner quotes are doubled; the empty field stays bare after its comma.
    EXPECT_EQ(csv, QByteArray("\xEF\xBB\xBF") +
                       QStringLiteral("快递单号,备注\r\nSF1,\"易碎, \"\"小心\"\"\"\r\nSF<2>,\r\n").toUtf8());

    const QString html = QString::fromUtf8(readAll(write(TTableExport::Format::Html, QStringLiteral("a.htm"))));
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><th>快递单号</th><th>备注</th></tr>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>SF&lt;2&gt;</td>")));

    const QByteArray rtf = readAll(write(TTableExport::Format::Rtf, QStringLiteral("a.rtf")));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    // 快 is U+5FEB (24555); 递 U+9012 (36882) is negative as a signed 16-bit number.
    EXPECT_TRUE(rtf.contains("\\u24555?\\u-28654?")) << rtf.constData();
    // One row end for the captions and one for each of the two data rows.
    EXPECT_EQ(rtf.count("\\row"), 3);
    // Everything outside ASCII must be escaped. The cast matters where char is signed: a byte such
    // as 0xE5 would be negative there and pass the comparison. ASSERT stops at the first bad byte
    // instead of reporting each one.
    for (char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80);

    const QString xlsx = write(TTableExport::Format::Excel, QStringLiteral("a.xlsx"));
    // The workbook is written row by row: the texts are inline strings of
    // the sheet's cells.
    const QString strings = QString::fromUtf8(unzipMember(xlsx, QStringLiteral("xl/worksheets/sheet1.xml")));
    // XML text may hold quotes either escaped or plain, so both spellings pass. The angle bracket
    // of "SF<2>" must be escaped.
    for (const QString& s : {QStringLiteral("快递单号"), QStringLiteral("备注"), QStringLiteral("SF1"),
                             QStringLiteral("易碎, &quot;小心&quot;"), QStringLiteral("SF&lt;2&gt;")})
        EXPECT_TRUE(strings.contains(s) || strings.contains(QString(s).replace(QStringLiteral("&quot;"), "\"")))
            << s.toStdString();
}

TEST(TableExport, AFullDiskFailsTheExportAndKeepsTheOldFile)
{
    TFullDisk disk;
    TExportTable table;
    table.Captions << QStringLiteral("收件人") << QStringLiteral("单号");
    // A few kilobytes: more than the size limit below, less than a write
    // buffer, so that the failure only shows when the buffer is flushed.
    for (int i = 0; i < 20; ++i)
        table.Rows.push_back({QString(40, QChar(0x738B + i % 7)), QStringLiteral("SF%1").arg(i)});
    const QStringList extensions{"xlsx", "txt", "csv", "htm", "rtf"};
    for (const QString& extension : extensions) {
        // The file object is destroyed at the end of each turn, which flushes and closes it, so
        // "old" is on disk before the space runs out.
        QFile old(disk.FilePath("old." + extension));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // Declared empty so that the limit starts only after the old files are written, and can be
    // lifted before the checks.
    std::optional<TFileSizeLimit> limit;
    if (disk.IsMounted()) {
        ASSERT_TRUE(disk.Fill()) << "free: " << disk.FreeBytes();
    } else {
        // Without a mounted small disk, a file size limit makes the writes fail. The first column
        // alone takes 20 rows × 40 characters × 3 bytes = 2400 bytes in UTF-8, well over 1024.
        limit.emplace(1024);
    }

    struct Outcome
    {
        QString name;
        bool written;
        QString error;
    };
    // Results are only collected while space is short; the checks, which read files and print
    // messages, wait until the limit is gone.
    QList<Outcome> outcomes;
    for (const QString& extension : extensions) {
        // Each format is tried over an existing file and as a new one, because a failure must keep
        // the first and leave nothing of the second.
        for (const QString& stem : {QStringLiteral("old."), QStringLiteral("new.")}) {
            // Filled in by reference from the extension, so each entry of the list above must be
            // one that FormatOfFileName knows.
            TTableExport::Format format;
            TTableExport::FormatOfFileName(stem + extension, format);
            QString error;
            const bool written = TTableExport::Write(table, disk.FilePath(stem + extension), format, &error);
            outcomes.append({stem + extension, written, error});
        }
    }
    limit.reset();

    for (const Outcome& outcome : outcomes) {
        SCOPED_TRACE(outcome.name.toStdString());
        EXPECT_FALSE(outcome.written);
        EXPECT_TRUE(outcome.error.contains(outcome.name)) << outcome.error.toStdString();
        if (outcome.name.startsWith("old")) {
            EXPECT_EQ(readAll(disk.FilePath(outcome.name)), "old") << "the old file stays as it was";
        } else {
            EXPECT_FALSE(QFile::exists(disk.FilePath(outcome.name))) << "no partial file";
        }
    }
    // Hidden files are listed too, since a temporary file may have a name starting with a dot.
    QStringList left = QDir(disk.Path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll("filler.bin");
    left.sort();
    EXPECT_EQ(left, (QStringList{"old.csv", "old.htm", "old.rtf", "old.txt", "old.xlsx"}))
        << "no temporary file stays behind";
}

TEST_F(GridExport, SaveDialogWritesEveryRowWithTheVisibleColumnsInTheChosenFormat)
{
    AddTracks(1500);
    auto frame = MakeFrame();
    ASSERT_TRUE(frame->OpenQuery(TrackQuery()));
    // Fixes the time that the preset file name is built from: 09:30:05 on 2 March 2026 gives
    // "20260302_093005" in the last check.
    TClock::SetFixed(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 5)));
    const QString folder = temp.Dir();

    struct Case
    {
        int filter;
        QString typed;
        QString written;
    };
    const QList<Case> cases{
        {2, QStringLiteral("无扩展名"), QStringLiteral("无扩展名.csv")},
        {2, QStringLiteral("大写.CSV"), QStringLiteral("大写.CSV")},
        {0, QStringLiteral("表"), QStringLiteral("表.xlsx")},
        {1, QStringLiteral("文本"), QStringLiteral("文本.txt")},
        {3, QStringLiteral("网页"), QStringLiteral("网页.htm")},
        {4, QStringLiteral("文档"), QStringLiteral("文档.rtf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        // One export uses up one dialog answer and one message box answer, so both are queued anew
        // in each turn. The typed name is a full path, which sends the file to the test's own
        // folder.
        answerSaveDialog(c.filter, QDir(folder).filePath(c.typed));
        // Answering no to the question whether to open the file keeps the test from starting a
        // viewer.
        TProcedure::SetNextAnswer(TProcedure::IDNO);
        EXPECT_TRUE(frame->Sub_ExportToFile_ByModuleName({}));
        const QString path = QDir(folder).filePath(c.written);
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(TProcedure::LastCaption(), QStringLiteral("导出成功！"));
        // Enter over the question does not start another program.
        EXPECT_EQ(TProcedure::LastFlag() & TProcedure::MB_DEFBUTTON2, TProcedure::MB_DEFBUTTON2);
        // The message box keeps line breaks as plain "\n".
        EXPECT_EQ(TProcedure::LastText().toStdString(),
                  QStringLiteral("导出成功！目标文件：%1\n\n立即打开查看吗？").arg(path).toStdString());
    }
    // Each export opened its dialog exactly once; an answer left over would be taken by the next
    // dialog below.
    EXPECT_EQ(TxModalDialog::PendingAnswers(), 0);

    const QStringList csvLines =
        QString::fromUtf8(readAll(QDir(folder).filePath(QStringLiteral("无扩展名.csv"))).mid(3))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // 1500 tracks and the caption line. The empty piece after the last line break is skipped by
    // the split.
    ASSERT_EQ(csvLines.size(), 1501);
    EXPECT_EQ(csvLines.first(), QStringLiteral("寄件时间,收件人地址,快递公司,快递单号,运费,备注"));
    EXPECT_TRUE(csvLines.last().endsWith(QStringLiteral(",SF1500,12.50,备注1500"))) << csvLines.last().toStdString();
    // The visible freight reads "12.50", which can't match ",12.5," because a zero follows the 5.
    // A match would mean that the stored value was exported as well.
    EXPECT_FALSE(csvLines.join(QString()).contains(QStringLiteral(",12.5,"))) << "no hidden column (FREIGHT as stored)";

    const QString strings =
        QString::fromUtf8(unzipMember(QDir(folder).filePath(QStringLiteral("表.xlsx")), "xl/worksheets/sheet1.xml"));
    for (const char* s : {"寄件时间", "收件人地址", "快递公司", "快递单号", "备注", "SF1500", "收件人777", "备注1"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(s))) << s;

    // The sending time is a real date-time with a date format, followed by
    // its time of day: a spreadsheet sorts, filters and sums them. The first
    // track was sent at 2026-03-01 08:00:01.
    const auto cellValue = [&](const QString& ref, QString* style = nullptr) {
        // Matches only number cells: a text cell carries a t attribute and doesn't fit the
        // pattern. The style is optional and comes back empty when the cell has none.
        const QRegularExpression cell(QStringLiteral("<c r=\"%1\"( s=\"(\\d+)\")?><v>([-0-9.E]+)</v></c>").arg(ref));
        const QRegularExpressionMatch m = cell.match(strings);
        if (style)
            *style = m.captured(2);
        // No expected value is negative, so -1 makes a missing or non-numeric cell fail the
        // comparison.
        return m.hasMatch() ? m.captured(3).toDouble() : -1.0;
    };
    QString dateStyle;
    QString timeStyle;
    // Spreadsheets count days from 1899-12-30, which makes 2026-03-01 day 46082. The time 08:00:01
    // is 28801 of 86400 seconds, or 0.33334490740. The tolerance of 1e-9 days is below a tenth of
    // a millisecond.
    EXPECT_NEAR(cellValue(QStringLiteral("A2"), &dateStyle), 46082.333344907405, 1e-9);
    EXPECT_NEAR(cellValue(QStringLiteral("B2"), &timeStyle), 0.3333449074074074, 1e-9);
    EXPECT_FALSE(dateStyle.isEmpty());
    EXPECT_NE(dateStyle, timeStyle);
    // The added time column moves later columns one to the right: freight is fifth in the CSV but
    // sixth, F, in the workbook.
    EXPECT_DOUBLE_EQ(cellValue(QStringLiteral("F2")), 12.5) << "the freight is a number a spreadsheet sums";
    EXPECT_TRUE(strings.contains(QStringLiteral("时刻")));
    const QString styles =
        QString::fromUtf8(unzipMember(QDir(folder).filePath(QStringLiteral("表.xlsx")), "xl/styles.xml"));
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"yyyy-mm-dd hh:mm\""))) << styles.toStdString();
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"hh:mm\"")));
    // Column widths follow the grid's columns (pixels over seven).
    EXPECT_TRUE(strings.contains(QStringLiteral("<col min=\"1\" max=\"1\" width=\"%1")
                                     .arg(TTableExport::WorkbookWidthOfPixels(frame->GridColumns().first().Width))))
        << strings.left(600).toStdString();

    // The preset name and the dialog's first filter.
    TxModalDialog::SetNextHandler([](QDialog& d) {
        auto& dialog = static_cast<QFileDialog&>(d);
        EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("Excel 文件 (*.xlsx)"));
        EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("xlsx"));
        EXPECT_TRUE(dialog.selectedFiles().value(0).endsWith(QStringLiteral("导出记录_20260302_093005.xlsx")))
            << dialog.selectedFiles().value(0).toStdString();
        return int(QDialog::Rejected);
    });
    // Cancelling also returns true, so the result doesn't tell whether a file was written. That is
    // why the loop above checks for the file itself. No message box answer is queued here.
    EXPECT_TRUE(frame->Sub_ExportToFile_ByModuleName({}));
    TClock::Reset();
}

TEST_F(GridExport, CsvAndWorkbookKeepDigitNumbersAsTextAndAnEmptyFreightEmpty)
{
    AddTracks(3);
    // Track 1: an all-digit waybill number with a leading zero, no freight
    // (0 stands for "not given").
    QSqlQuery update(db.Connection());
    // Changed before the frame runs its query, so that the grid loads the new values.
    ASSERT_TRUE(update.exec(QStringLiteral(
        "update t_005_WxExpress_Track set WayBillNo = '0123456789012345', Freight = 0 where TrackID = 1")));
    auto frame = MakeFrame();
    ASSERT_TRUE(frame->OpenQuery(TrackQuery()));
    // The list shows the first sending as "2026-03-01 08:00(今天)".
    TClock::SetFixed(QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5)));
    const QDir folder(temp.Dir());

    // "x.csv" typed under the preset Excel entry is a CSV file.
    answerSaveDialog(0, folder.filePath(QStringLiteral("x.csv")));
    TProcedure::SetNextAnswer(TProcedure::IDNO);
    ASSERT_TRUE(frame->Sub_ExportToFile_ByModuleName({}));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("x.csv.xlsx"))));
    const QByteArray csv = readAll(folder.filePath(QStringLiteral("x.csv")));
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF")) << "a CSV file, not a workbook";
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // The field holds ="0123456789012345", a formula that yields text, so a spreadsheet keeps the
    // leading zero and all 16 digits. Its quotes are doubled by the CSV rule. The time is exported
    // in full with seconds, not as the list shows it, and the freight of 0 leaves an empty field.
    EXPECT_EQ(lines.at(1).toStdString(),
              QStringLiteral("2026-03-01 08:00:01,收件人1,德邦快递,\"=\"\"0123456789012345\"\"\",,备注1").toStdString());
    // A number with letters, such as SF2, can't be taken for a numeric value and is written
    // without the formula.
    EXPECT_EQ(lines.at(2).toStdString(),
              QStringLiteral("2026-03-01 08:00:02,收件人2,顺丰快递,SF2,12.50,备注2").toStdString());

    answerSaveDialog(0, folder.filePath(QStringLiteral("y")));
    TProcedure::SetNextAnswer(TProcedure::IDNO);
    ASSERT_TRUE(frame->Sub_ExportToFile_ByModuleName({}));
    const QString sheet = QString::fromUtf8(unzipMember(folder.filePath(QStringLiteral("y.xlsx")),
                                                        QStringLiteral("xl/worksheets/sheet1.xml")));
    // An empty sheet would let the check for the absent F2 cell pass, so the test stops here if
    // unzip returned nothing.
    ASSERT_FALSE(sheet.isEmpty());
    // Columns: 寄件时间, 时刻, 收件人地址, 快递公司, 快递单号, 运费, 备注.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"E2\" t=\"inlineStr\"><is><t>0123456789012345</t></is></c>")))
        << sheet.toStdString();
    EXPECT_FALSE(sheet.contains(QStringLiteral("r=\"F2\""))) << "no freight given: no cell, not a 0";
    // Row 1 holds the captions, so F3 is the second track. The workbook stores the plain number
    // 12.5 where the CSV has the shown text "12.50".
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"F3\"><v>12.5</v></c>"))) << sheet.toStdString();
    TClock::Reset();
}
