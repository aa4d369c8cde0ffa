#include "data/CsvReader.h"
#include "data/TableExport.h"
#include "data/XlsxReader.h"
#include "support/FileBytes.h"
#include "support/SpreadsheetView.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Kind = TTableExport::CellKind;

// Receivers a spreadsheet program would evaluate, their look-alikes that it
// would not, and cells already bearing the mark; a number column beside
// them, where a negative amount is a number.
const QStringList kReceivers{
    QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"),
    QStringLiteral("+cmd|' /C calc'!A0"),
    QStringLiteral("-2+3+cmd|' /C calc'!A0"),
    QStringLiteral("@SUM(1+1)*cmd|' /C calc'!A0"),
    QStringLiteral("\t=1+1"),
    QStringLiteral("\r=1+1"),
    QStringLiteral("\n=1+1"),
    QStringLiteral("  =1+1"),
    QStringLiteral("\tplain"),
    QStringLiteral("'=1+1"),
    QStringLiteral("''+1"),
    QStringLiteral("-5"),
    QStringLiteral("+8613800138000"),
    QStringLiteral("=\"0123\""),
    QStringLiteral("'plain"),
    QStringLiteral("'"),
    QStringLiteral("王五 =1+1，广东省"),
    QString(),
};

TExportTable dangerousTable()
{
    TExportTable table;
    table.Captions = {QStringLiteral("收件人地址"), QStringLiteral("运费")};
    for (const QString& receiver : kReceivers)
        table.Rows.push_back({receiver, QStringLiteral("12.5")});
    table.Rows[0][1] = table.Rows[11][1] = QStringLiteral("-5");
    table.Rows[2][1] = QStringLiteral("-2+3");
    table.Rows[3][1].clear();
    return table;
}

std::vector<QStringList> allRows(const TExportTable& table)
{
    std::vector<QStringList> rows{table.Captions};
    rows.insert(rows.end(), table.Rows.begin(), table.Rows.end());
    return rows;
}

// The text export puts blanks for tabs and line breaks.
std::vector<QStringList> flattened(std::vector<QStringList> rows)
{
    for (QStringList& row : rows) {
        for (QString& cell : row)
            cell.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
    }
    return rows;
}

bool write(const TExportTable& table, const QString& path, TTableExport::Format format, const QList<Kind>& kinds)
{
    size_t next = 0;
    QString error;
    const bool written = TTableExport::Write(
        table.Captions,
        [&](QStringList& cells) {
            if (next >= table.Rows.size())
                return false;
            cells = table.Rows[next++];
            return true;
        },
        path, format, &error, {}, kinds);
    EXPECT_TRUE(written) << error.toStdString();
    return written;
}

} // namespace

TEST(FormulaGuard, CellsThatWouldBeFormulasStayTextInEveryExportAndTheImportReadsThemAsTyped)
{
    const TExportTable table = dangerousTable();
    const std::vector<QStringList> given = allRows(table);

    // CSV without kinds (the statistics, "list --csv") and the text format
    // (the text export, "list"): the spreadsheet's view holds no formula,
    // the reader gives back every cell, the text format's blanks aside.
    struct TextCase
    {
        const char* name;
        TTableExport::Format format;
        QChar separator;
        std::vector<QStringList> readBack;
    };
    for (const TextCase& c : {TextCase{"csv", TTableExport::Format::Csv, u',', given},
                              TextCase{"txt", TTableExport::Format::Text, u'\t', flattened(given)}}) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = TTableExport::Render(table, c.format);
        const std::vector<QStringList> seen = SpreadsheetView::Cells(bytes, c.separator);
        ASSERT_EQ(seen.size(), given.size());
        EXPECT_EQ(SpreadsheetView::Formulas(seen), QStringList());
        std::vector<QStringList> readBack;
        QString error;
        EXPECT_TRUE(TCsvReader::ReadBytes(bytes, readBack, &error)) << error.toStdString();
        EXPECT_EQ(readBack, c.readBack);
        // One apostrophe more where a spreadsheet needs one, none elsewhere.
        EXPECT_EQ(seen[1][0], "'" + given[1][0]);
        EXPECT_EQ(seen[10][0], QStringLiteral("''=1+1"));
        EXPECT_EQ(seen[12][0], QStringLiteral("'-5")) << "a receiver's text, not a number";
        EXPECT_EQ(seen[15][0], QStringLiteral("'plain"));
        EXPECT_EQ(seen[17][0], QStringLiteral("王五 =1+1，广东省"));
    }

    // A typed CSV file (the list's export): texts that look like numbers as
    // the literal ="…", numbers of the number column as numbers.
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("typed.csv"));
    ASSERT_TRUE(write(table, csv, TTableExport::Format::Csv, {Kind::Text, Kind::Number}));
    const std::vector<QStringList> seen = SpreadsheetView::Cells(fileBytes(csv), u',');
    ASSERT_EQ(seen.size(), given.size());
    EXPECT_EQ(SpreadsheetView::Formulas(seen), QStringList());
    EXPECT_EQ(seen[12], (QStringList{QStringLiteral("=\"-5\""), QStringLiteral("-5")}))
        << "the receiver -5 is text, the freight -5 a number";
    EXPECT_EQ(seen[3][1], QStringLiteral("'-2+3")) << "what is no number in the number column is guarded";
    std::vector<QStringList> rows;
    QString error;
    ASSERT_TRUE(TCsvReader::ReadFile(csv, rows, &error)) << error.toStdString();
    EXPECT_EQ(rows, given);

    // A workbook holds the texts as strings, never a formula.
    const QString xlsx = dir.filePath(QStringLiteral("typed.xlsx"));
    ASSERT_TRUE(write(table, xlsx, TTableExport::Format::Excel, {Kind::Text, Kind::Number}));
    EXPECT_FALSE(SpreadsheetView::HoldsFormulas(SpreadsheetView::FirstSheetXml(xlsx)));
    std::vector<TXlsxReader::Row> cells;
    ASSERT_TRUE(TXlsxReader::ReadFirstSheet(xlsx, cells, &error)) << error.toStdString();
    ASSERT_EQ(cells.size(), given.size());
    for (size_t r = 1; r < given.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(cells[r].value(0).toString(), given[r][0]);
        EXPECT_EQ(cells[r].value(0).typeId(), given[r][0].isEmpty() ? QMetaType::UnknownType : QMetaType::QString);
    }
    EXPECT_EQ(cells[1][1], QVariant(-5.0)) << "a negative freight is a number";
    EXPECT_EQ(cells[3][1], QVariant(QStringLiteral("-2+3")));

    // The web page shows every cell as it is, escaped and without a mark.
    const QString html = QString::fromUtf8(TTableExport::Render(table, TTableExport::Format::Html));
    for (const QString& receiver : kReceivers) {
        QString shown = receiver.toHtmlEscaped();
        shown.remove(u'\r').replace(QStringLiteral("\n"), QStringLiteral("<br>"));
        EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>%1</td>").arg(shown))) << receiver.toStdString();
    }
}
