#include "WorkbookExport.h"

#include "data/StagedFile.h"
#include "data/XlsxReader.h"
#include "settings/SystemErrorText.h"

#include <QDateTime>
#include <QFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

struct WorkbookCloser
{
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

using Kind = TTableExport::CellKind;

Kind kindAt(const QList<Kind>& kinds, int column)
{
    return column < kinds.size() ? kinds.at(column) : Kind::Text;
}

// Writes one typed cell (and the time of day after a date-time); the next
// free column. An empty text writes no cell.
lxw_error writeTypedCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t& col, const QString& text, Kind kind,
                         lxw_format* dateFormat, lxw_format* timeFormat)
{
    lxw_error status = LXW_NO_ERROR;
    if (kind == Kind::DateTime) {
        const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (at.isValid()) {
            const QTime time = at.time();
            lxw_datetime stamp{at.date().year(),
                               static_cast<uint8_t>(at.date().month()),
                               static_cast<uint8_t>(at.date().day()),
                               static_cast<uint8_t>(time.hour()),
                               static_cast<uint8_t>(time.minute()),
                               time.second() + time.msec() / 1000.0};
            status = worksheet_write_datetime(sheet, row, col, &stamp, dateFormat);
            if (status == LXW_NO_ERROR)
                status =
                    worksheet_write_number(sheet, row, col + 1, time.msecsSinceStartOfDay() / 86400000.0, timeFormat);
        } else if (!text.isEmpty()) {
            status = worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
        }
        col += 2;
        return status;
    }
    if (kind == Kind::Number) {
        bool number = false;
        const double value = text.toDouble(&number);
        if (number)
            status = worksheet_write_number(sheet, row, col, value, nullptr);
        else if (!text.isEmpty())
            status = worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
    } else if (!text.isEmpty()) {
        status = worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
    }
    ++col;
    return status;
}

// The header row: captions in bold, a "时刻" column after each date-time,
// the columns' widths.
lxw_error writeCaptions(lxw_worksheet* sheet, const QStringList& captions, const QList<int>& widths,
                        const QList<Kind>& kinds, lxw_format* bold)
{
    lxw_error status = LXW_NO_ERROR;
    lxw_col_t col = 0;
    for (int c = 0; c < captions.size() && status == LXW_NO_ERROR; ++c) {
        if (c < widths.size() && widths.at(c) > 0)
            status = worksheet_set_column(sheet, col, col, widths.at(c), nullptr);
        if (status == LXW_NO_ERROR)
            status = worksheet_write_string(sheet, 0, col, captions.at(c).toUtf8().constData(), bold);
        if (status == LXW_NO_ERROR && kindAt(kinds, c) == Kind::DateTime) {
            ++col;
            status = worksheet_set_column(sheet, col, col, 8, nullptr);
            if (status == LXW_NO_ERROR)
                status = worksheet_write_string(sheet, 0, col, QStringLiteral("时刻").toUtf8().constData(), bold);
        }
        ++col;
    }
    return status;
}

// A failure of the library, in Chinese: the system's reason when it set
// one (a full disk), else the library's own text.
QString libraryReason(const QString& what, lxw_error status, int code)
{
    if (code != 0)
        return QStringLiteral("%1：%2").arg(what, TSystemErrorText::OfErrno(code));
    return QStringLiteral("%1（%2）").arg(what, QString::fromUtf8(lxw_strerror(status)));
}

} // namespace

bool TWorkbookExport::Write(const QStringList& captions, const TTableExport::RowReader& rows, const QString& fileName,
                            const QList<int>& widths, const QList<Kind>& kinds, QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1（%2）").arg(fileName, reason);
        return false;
    };
    TStagedFile staged(fileName);
    if (!staged.IsValid())
        return fail(QStringLiteral("不能在目标文件夹中建立临时文件夹：%1").arg(staged.ErrorString()));
    const QByteArray path = QFile::encodeName(staged.Path());
    // Constant-memory mode writes each row to a temporary file as soon as
    // the next row begins, instead of holding every cell and a table of
    // shared strings until the workbook closes; cells are then inline
    // strings. Rows must come in order, as they do. The library's temporary
    // files, several times the workbook's size, go into the staging folder
    // on the target's disk: a disk that cannot hold them cannot hold the
    // workbook either.
    const QByteArray tempFolder = QFile::encodeName(staged.Folder());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tempFolder.constData());
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new_opt(path.constData(), &options));
    if (!workbook)
        return fail(QStringLiteral("不能创建工作簿"));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), nullptr);
    lxw_format* bold = workbook_add_format(workbook.get());
    lxw_format* dateFormat = workbook_add_format(workbook.get());
    lxw_format* timeFormat = workbook_add_format(workbook.get());
    if (!sheet || !bold || !dateFormat || !timeFormat)
        return fail(QStringLiteral("不能创建工作表"));
    format_set_bold(bold);
    format_set_num_format(dateFormat, "yyyy-mm-dd hh:mm");
    format_set_num_format(timeFormat, "hh:mm");

    lxw_error status = writeCaptions(sheet, captions, widths, kinds, bold);
    if (status != LXW_NO_ERROR)
        return fail(libraryReason(QStringLiteral("写入标题行失败"), status, 0));
    worksheet_freeze_panes(sheet, 1, 0);
    // The rows the sheet is to hold when read back: the library writes a
    // row only when it has a cell, and an empty text writes none.
    qint64 filledRows = captions.isEmpty() ? 0 : 1;
    lxw_row_t row = 1;
    QStringList cells;
    while (status == LXW_NO_ERROR && rows(cells)) {
        if (row >= LXW_ROW_MAX)
            return fail(QStringLiteral("行数超过 Excel 工作表的上限"));
        lxw_col_t col = 0;
        for (int c = 0; c < cells.size() && status == LXW_NO_ERROR; ++c)
            status = writeTypedCell(sheet, row, col, cells.at(c), kindAt(kinds, c), dateFormat, timeFormat);
        if (std::any_of(cells.cbegin(), cells.cend(), [](const QString& cell) { return !cell.isEmpty(); }))
            ++filledRows;
        cells.clear();
        ++row;
    }
    if (status != LXW_NO_ERROR)
        return fail(libraryReason(QStringLiteral("写入第%1行失败").arg(row), status, 0));
    // The rows so far went to the sheet's temporary file, whose write errors
    // the library does not report.
    errno = 0;
    if (sheet->optimize_tmpfile && (std::fflush(sheet->optimize_tmpfile) != 0 || std::ferror(sheet->optimize_tmpfile)))
        return fail(libraryReason(QStringLiteral("写入临时文件失败"), LXW_ERROR_CREATING_TMPFILE, errno));
    errno = 0;
    status = workbook_close(workbook.release());
    const int closeCode = errno;
    if (status != LXW_NO_ERROR)
        return fail(libraryReason(QStringLiteral("生成工作簿失败"), status, closeCode));
    // Closing copies the sheet through further temporary files without
    // checking those writes either: a disk that fills up then gives a
    // well-formed archive around a sheet cut short, and the library reports
    // success. Only a workbook read back whole, with every row, may replace
    // the old file.
    qint64 sheetRows = 0;
    QString reason;
    if (!TXlsxReader::CheckWhole(staged.Path(), &sheetRows, &reason))
        return fail(QStringLiteral("生成的工作簿不完整，请检查磁盘剩余空间：%1").arg(reason));
    if (sheetRows != filledRows)
        return fail(QStringLiteral("生成的工作簿不完整，请检查磁盘剩余空间：工作表应有%1行，实际%2行")
                        .arg(filledRows)
                        .arg(sheetRows));
    if (!staged.Commit(&reason))
        return fail(reason);
    return true;
}
