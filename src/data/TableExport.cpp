#include "TableExport.h"

#include "data/DataSetFields.h"
#include "data/FormulaGuard.h"
#include "data/WorkbookExport.h"
#include "settings/SaveFileCommit.h"

#include <QDateTime>
#include <QFile>
#include <QSqlField>
#include <QSqlRecord>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace {

const QLatin1String kCrLf("\r\n");

// Quotes a cell only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b".
QString csvCell(const QString& cell)
{
    if (!cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('"')) && !cell.contains(QLatin1Char('\n')) &&
        !cell.contains(QLatin1Char('\r')))
        return cell;
    QString quoted = cell;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A text a spreadsheet program would read as a number (and so drop leading
// zeros, round beyond 15 digits or show as 1.23E+14).
bool looksLikeNumber(const QString& cell)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?\\s*$"));
    return number.match(cell).hasMatch();
}

// A cell of a CSV or text file as spreadsheet programs are to read it,
// before CSV quoting. In a typed CSV file a date-time is the plain
// "yyyy-MM-dd HH:mm:ss", and a text that looks like a number the formula
// ="0123", the form both Excel and LibreOffice Calc keep as the text 0123
// (a leading tab or apostrophe is kept by one of them as part of the text,
// or ignored); its inside is a number, so the formula is a literal and
// nothing else. A number of a number column stays a number, "-5" included.
// Every other cell that a spreadsheet would evaluate is guarded.
QString sheetCell(const QString& cell, TTableExport::CellKind kind, bool typedCsv)
{
    if (typedCsv && kind == TTableExport::CellKind::DateTime) {
        const QDateTime at = QDateTime::fromString(cell, Qt::ISODateWithMs);
        if (at.isValid())
            return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (typedCsv && kind == TTableExport::CellKind::Text && looksLikeNumber(cell))
        return QStringLiteral("=\"%1\"").arg(cell);
    if (kind == TTableExport::CellKind::Number && looksLikeNumber(cell))
        return cell;
    return TFormulaGuard::Guarded(cell);
}

// Tabs and line breaks separate cells and rows in the text format, so inside a cell they become
// blanks; a CR LF pair gives two.
QString textCell(const QString& cell)
{
    QString flat = cell;
    flat.replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return flat;
}

QString htmlCell(const QString& cell)
{
    // Escaping has to come first, or the <br> tags put in below would be escaped themselves.
    QString escaped = cell.toHtmlEscaped();
    escaped.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return escaped;
}

// RTF is 7-bit text: every UTF-16 unit beyond ASCII becomes \uN? with N the
// unit as a signed 16-bit number (surrogate pairs as two units), "?" being
// the one-character fallback of readers without Unicode (\uc1).
QByteArray rtfText(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Backslash and braces are RTF syntax and need a backslash before them to count as text.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\r') {
            // CR is dropped because the LF of a CR LF pair already gives the line break.
            continue;
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x80) {
            out += static_cast<char>(u);
        } else {
            out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + '?';
        }
    }
    return out;
}

// The text formats, written row by row.
class TextWriter
{
public:
    TextWriter(TTableExport::Format format, const QList<int>& widths, const QList<TTableExport::CellKind>& kinds)
        : m_format(format), m_widths(widths), m_kinds(kinds)
    {
    }

    QByteArray Begin(const QStringList& captions)
    {
        switch (m_format) {
        case TTableExport::Format::Csv:
            return QByteArray("\xEF\xBB\xBF") + line(captions, false);
        case TTableExport::Format::Html:
            return QByteArray("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
                              "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
                              "<title></title>\r\n</head>\r\n<body>\r\n"
                              "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n") +
                   htmlRow(captions, true);
        case TTableExport::Format::Rtf:
            m_columns = static_cast<int>(captions.size());
            return QByteArray("{\\rtf1\\ansi\\deff0\\uc1{\\fonttbl{\\f0\\fnil SimSun;}}\r\n\\f0\\fs18\r\n") +
                   rtfRow(captions, true);
        default:
            return line(captions, false);
        }
    }

    QByteArray Row(const QStringList& cells)
    {
        switch (m_format) {
        case TTableExport::Format::Html:
            return htmlRow(cells, false);
        case TTableExport::Format::Rtf:
            return rtfRow(cells, false);
        default:
            return line(cells, m_format == TTableExport::Format::Csv && !m_kinds.isEmpty());
        }
    }

    QByteArray End() const
    {
        switch (m_format) {
        case TTableExport::Format::Html:
            return "</table>\r\n</body>\r\n</html>\r\n";
        case TTableExport::Format::Rtf:
            return "\\pard\\par\r\n}\r\n";
        default:
            return {};
        }
    }

private:
    // A line of CSV or text; typed, the cells take the forms of their kinds.
    // The text format's tabs and line breaks become blanks first, so a cell
    // is guarded as it is written.
    QByteArray line(const QStringList& cells, bool typed) const
    {
        const bool csv = m_format == TTableExport::Format::Csv;
        QStringList out;
        out.reserve(cells.size());
        for (int i = 0; i < cells.size(); ++i) {
            const TTableExport::CellKind kind =
                typed ? m_kinds.value(i, TTableExport::CellKind::Text) : TTableExport::CellKind::Text;
            out.append(csv ? csvCell(sheetCell(cells.at(i), kind, typed))
                           : sheetCell(textCell(cells.at(i)), kind, false));
        }
        return (out.join(csv ? QLatin1Char(',') : QLatin1Char('\t')) + kCrLf).toUtf8();
    }

    static QByteArray htmlRow(const QStringList& cells, bool header)
    {
        const QString open = header ? QStringLiteral("<th>") : QStringLiteral("<td>");
        const QString close = header ? QStringLiteral("</th>") : QStringLiteral("</td>");
        QString row = QStringLiteral("<tr>");
        for (const QString& cell : cells)
            row += open + htmlCell(cell) + close;
        return (row + QStringLiteral("</tr>") + kCrLf).toUtf8();
    }

    // An RTF row first declares the right edge of each cell and then gives the contents. Both
    // loops run to m_columns so that the two agree: missing cells are written empty and surplus
    // ones are left out.
    QByteArray rtfRow(const QStringList& cells, bool header) const
    {
        QByteArray row = "\\trowd\\trgaph60";
        int right = 0;
        for (int i = 0; i < m_columns; ++i) {
            // About 120 twips per character of the column's width.
            const int chars = i < m_widths.size() && m_widths.at(i) > 0 ? m_widths.at(i) : 12;
            // \cellx takes the distance from the left margin, not a width, so the widths add up.
            // Column widths 10, 0 and 4 give 1200, 2640 and 3240: the 0 falls back to 12
            // characters and the 4 is raised to the minimum of 600.
            right += std::max(600, chars * 120);
            row +=
                "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" + QByteArray::number(right);
        }
        row += "\r\n";
        for (int i = 0; i < m_columns; ++i) {
            const QString cell = i < cells.size() ? cells.at(i) : QString();
            row += "\\pard\\intbl ";
            row += header ? "{\\b " + rtfText(cell) + "}" : rtfText(cell);
            row += "\\cell\r\n";
        }
        return row + "\\row\r\n";
    }

    TTableExport::Format m_format;
    QList<int> m_widths;
    QList<TTableExport::CellKind> m_kinds;
    int m_columns = 0;
};

// Writes the start, the rows and the end, and stops at the first part the sink refuses. A reader
// can only report that there are no more rows, so its own failures do not show in the result.
bool streamText(const QStringList& captions, const TTableExport::RowReader& rows, TTableExport::Format format,
                const QList<int>& widths, const TTableExport::ByteSink& sink,
                const QList<TTableExport::CellKind>& kinds = {})
{
    TextWriter writer(format, widths, kinds);
    bool ok = sink(writer.Begin(captions));
    QStringList cells;
    // Testing ok first means no further row is taken from the reader after a failed write.
    while (ok && rows(cells)) {
        ok = sink(writer.Row(cells));
        // The reader gets an empty list each time, so one that appends cells does not carry over
        // the previous row.
        cells.clear();
    }
    return ok && sink(writer.End());
}

bool writeText(const QStringList& captions, const TTableExport::RowReader& rows, const QString& fileName,
               TTableExport::Format format, const QList<int>& widths, const QList<TTableExport::CellKind>& kinds,
               QString* error)
{
    QSaveFile file(fileName);
    qint64 total = 0;
    const auto sink = [&](const QByteArray& bytes) {
        // The number of bytes handed over goes to the commit step along with the file.
        total += bytes.size();
        return file.write(bytes) == bytes.size();
    };
    bool ok = file.open(QIODevice::WriteOnly) && streamText(captions, rows, format, widths, sink, kinds);
    // Taken before the commit, so that a failed open or write is reported with the file's own
    // error; the commit can put its own reason in place.
    QString reason = file.errorString();
    // An unfinished file is dropped with the QSaveFile; a finished one
    // replaces the old only when every byte was written.
    if (ok)
        ok = TSaveFileCommit::Commit(file, total, &reason);
    if (!ok && error)
        *error = QStringLiteral("无法写入文件：%1（%2）").arg(fileName, reason);
    return ok;
}

} // namespace

// Only the last suffix counts, in upper or lower case. When it is unknown, format is left
// untouched, so callers must test the result before using it.
bool TTableExport::FormatOfFileName(const QString& fileName, Format& format)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    static const QList<QPair<QString, Format>> suffixes{
        {QStringLiteral("xlsx"), Format::Excel}, {QStringLiteral("txt"), Format::Text},
        {QStringLiteral("csv"), Format::Csv},    {QStringLiteral("htm"), Format::Html},
        {QStringLiteral("html"), Format::Html},  {QStringLiteral("rtf"), Format::Rtf},
    };
    for (const auto& [name, f] : suffixes) {
        if (suffix == name) {
            format = f;
            return true;
        }
    }
    return false;
}

QString TTableExport::Extension(Format format)
{
    switch (format) {
    case Format::Excel:
        return QStringLiteral("xlsx");
    case Format::Text:
        return QStringLiteral("txt");
    case Format::Csv:
        return QStringLiteral("csv");
    case Format::Html:
        return QStringLiteral("htm");
    case Format::Rtf:
        return QStringLiteral("rtf");
    }
    return {};
}

QStringList TTableExport::DialogFilters()
{
    // FormatOfFilterIndex() maps positions in this list to formats, so the two orders must be
    // changed together.
    return {
        QStringLiteral("Excel 文件 (*.xlsx)"),    QStringLiteral("纯文本文件(*.txt)"),
        QStringLiteral("纯文本表格文件 (*.csv)"), QStringLiteral("HTML网页格式文件(*.htm)"),
        QStringLiteral("Word格式文件(*.rtf)"),
    };
}

TTableExport::Format TTableExport::FormatOfFilterIndex(int filterIndex)
{
    static const Format formats[] = {Format::Excel, Format::Text, Format::Csv, Format::Html, Format::Rtf};
    // An index outside the list, such as -1 for no selection, falls back to Excel.
    return filterIndex >= 0 && filterIndex < 5 ? formats[filterIndex] : Format::Excel;
}

// A known suffix typed by the user wins over the chosen filter: "a.csv" with Excel chosen is
// written as CSV. An unknown one is kept as part of the name, so "a.b" becomes "a.b.xlsx".
TTableExport::SaveTarget TTableExport::SaveTargetOf(const QString& fileName, Format chosen)
{
    const QString name = fileName.trimmed();
    Format typed;
    if (FormatOfFileName(name, typed))
        return {name, typed};
    return {name + QLatin1Char('.') + Extension(chosen), chosen};
}

bool TTableExport::TypedCells(Format format)
{
    return format == Format::Excel || format == Format::Csv;
}

namespace {

// A row reader over a table held in memory.
TTableExport::RowReader rowsOf(const TExportTable& table)
{
    // The reader refers to the table without copying it, so the table must outlive it. The
    // position is kept inside the lambda, which is why it is mutable.
    return [&table, next = size_t(0)](QStringList& cells) mutable {
        if (next >= table.Rows.size())
            return false;
        cells = table.Rows[next++];
        return true;
    };
}

} // namespace

QByteArray TTableExport::Render(const TExportTable& table, Format format)
{
    // A workbook is not produced by the text writer, so there are no bytes to give back here.
    if (format == Format::Excel)
        return {};
    QByteArray bytes;
    streamText(table.Captions, rowsOf(table), format, {}, [&](const QByteArray& part) {
        bytes += part;
        return true;
    });
    return bytes;
}

bool TTableExport::Stream(const QStringList& captions, const RowReader& rows, Format format, const ByteSink& sink,
                          const QList<int>& widths)
{
    if (format == Format::Excel)
        return false;
    return streamText(captions, rows, format, widths, sink);
}

bool TTableExport::Write(const TExportTable& table, const QString& fileName, Format format, QString* error)
{
    return Write(table.Captions, rowsOf(table), fileName, format, error);
}

bool TTableExport::Write(const QStringList& captions, const RowReader& rows, const QString& fileName, Format format,
                         QString* error, const QList<int>& widths, const QList<CellKind>& kinds)
{
    if (format == Format::Excel)
        return TWorkbookExport::Write(captions, rows, fileName, widths, kinds, error);
    return writeText(captions, rows, fileName, format, widths, kinds, error);
}

namespace {

const QString kCalcPrefix = QStringLiteral("Calc_");

bool isDateTimeType(QMetaType type)
{
    return type.id() == QMetaType::QDateTime || type.id() == QMetaType::QDate;
}

// The stored column a calculated "Calc_X" field shows (X), or -1.
int shownColumn(const TFieldDisplay& field, const QSqlRecord& columns)
{
    // The prefix is compared without regard to case and then cut off by length, so "calc_X" also
    // leads to the column X.
    if (!field.Calculated || !field.FieldName.startsWith(kCalcPrefix, Qt::CaseInsensitive))
        return -1;
    return columns.indexOf(field.FieldName.mid(kCalcPrefix.size()));
}

} // namespace

TTableExport::CellKind TTableExport::KindOfField(const TFieldDisplay& field, const QSqlRecord& columns)
{
    // A calculated field that shows a date-time or a number (the freight)
    // goes into a workbook as the stored value, which a spreadsheet can
    // sort and sum.
    QMetaType type = field.Type;
    if (field.Calculated) {
        const int shown = shownColumn(field, columns);
        // Without a stored column behind it, a calculated value exists only as shown text.
        if (shown < 0)
            return CellKind::Text;
        type = columns.field(shown).metaType();
    }
    if (isDateTimeType(type))
        return CellKind::DateTime;
    return TFieldDisplay::IsNumberType(type) ? CellKind::Number : CellKind::Text;
}

QString TTableExport::WorkbookCellText(const TFieldDisplay& field, CellKind kind, const QSqlRecord& row)
{
    int index = row.indexOf(field.FieldName);
    // A typed cell of a calculated field takes its value from the stored column, the same one
    // KindOfField() took the type from.
    if (kind != CellKind::Text && field.Calculated)
        index = shownColumn(field, row);
    if (index < 0 || row.isNull(index))
        return {};
    const QVariant value = row.value(index);
    if (kind == CellKind::DateTime)
        return value.toDateTime().toString(Qt::ISODateWithMs);
    // The shortest form that reads back as the same double, so 0.1 is written as 0.1 without a
    // tail of digits.
    if (kind == CellKind::Number)
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return value.toString();
}

// Chooses between the text on screen and the stored value. Date-times use the stored value
// whatever the format, numbers only for Excel; in the other formats a number keeps the look it has
// in the list.
QString TTableExport::ExportCellText(const TFieldDisplay& field, CellKind kind, const QSqlRecord& row,
                                     const QString& shownText, Format format)
{
    const bool typed = kind == CellKind::DateTime || (kind == CellKind::Number && format == Format::Excel);
    // A cell that shows nothing stays empty, even when a value is stored behind it.
    if (!typed || shownText.isEmpty())
        return shownText;
    return WorkbookCellText(field, kind, row);
}

// Rounds up so that a column does not get narrower than on screen: 70 pixels give 10 units, 71
// give 11, and 0 still gives 1.
int TTableExport::WorkbookWidthOfPixels(int pixels)
{
    // A workbook's width unit is one digit of its default font, about seven
    // pixels.
    return std::max(1, (pixels + 6) / 7);
}
