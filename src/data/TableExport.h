#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QSqlRecord;
struct TFieldDisplay;

#include <functional>
#include <vector>

// A table as it is exported: captions and the rows' cell texts.
struct TExportTable
{
    QStringList Captions;
    std::vector<QStringList> Rows;
};

// The writers of exported lists: an Excel workbook (xlsx), text with tabs,
// CSV, an HTML table and an RTF table. Every file is written in one go from
// the captions and a reader that hands out the rows one at a time, so a list
// is never held in memory whole.
class TTableExport
{
public:
    enum class Format { Excel, Text, Csv, Html, Rtf };
    // How a column's cells go into a workbook: text; numbers a spreadsheet
    // can sum; date-times with a date format, each followed by a column of
    // its time of day, so that both can be sorted and filtered. The text
    // formats write every cell as shown.
    enum class CellKind { Text, Number, DateTime };

    // Hands out the next row's cells; false when there are no more rows.
    using RowReader = std::function<bool(QStringList& cells)>;
    // Takes the next bytes of a text format; false stops the writing.
    using ByteSink = std::function<bool(const QByteArray& bytes)>;

    // The format of a file name's extension (xlsx, txt, csv, htm, html, rtf,
    // any case); false when unknown.
    static bool FormatOfFileName(const QString& fileName, Format& format);
    // The extension a format's files get ("xlsx", "txt", "csv", "htm", "rtf").
    static QString Extension(Format format);

    // The save dialog's filter entries, in the order of the formats, and the
    // format of an entry (0-based); Excel for an unknown entry.
    static QStringList DialogFilters();
    static Format FormatOfFilterIndex(int filterIndex);
    // The file a confirmed save dialog writes and its format. A name that
    // ends with a known export extension (any case) is written in that
    // format whatever entry was chosen: what the user typed wins. Any other
    // (trimmed) name gets "." and the chosen entry's extension appended.
    struct SaveTarget
    {
        QString FileName;
        Format FileFormat = Format::Excel;
    };
    static SaveTarget SaveTargetOf(const QString& fileName, Format chosen);

    // The bytes of the text formats (text, CSV, HTML, RTF): UTF-8 with CR LF
    // line ends; CSV starts with a byte-order mark so spreadsheet programs
    // read Chinese and quotes cells that hold commas, quotes or line breaks;
    // text separates cells by tabs; HTML declares UTF-8; RTF writes every
    // character beyond ASCII as \uN?. In CSV and text a cell a spreadsheet
    // would evaluate as a formula ("=…", "+…", "-…", "@…") is written as text
    // (TFormulaGuard), which the import reads back as it was. Empty for
    // Excel, which is not text.
    static QByteArray Render(const TExportTable& table, Format format);
    // The same bytes handed to the sink as they are made: the head, each
    // row, the end. False when the sink refused bytes or the format is
    // Excel.
    static bool Stream(const QStringList& captions, const RowReader& rows, Format format, const ByteSink& sink,
                       const QList<int>& widths = {});

    // Writes the file; false with *error set when it cannot. Widths are the
    // columns' widths in characters (Excel only; may be empty).
    static bool Write(const TExportTable& table, const QString& fileName, Format format, QString* error);
    // Kinds name each column's kind (Text when missing); a Number cell holds
    // its plain value ("12.5"), a DateTime cell its ISO date-time text.
    // With kinds, a CSV file is written for spreadsheet programs: a
    // DateTime cell as the plain "yyyy-MM-dd HH:mm:ss", and a Text cell a
    // spreadsheet would take for a number (an all-digit waybill number) as
    // the formula ="..." so that it stays text, leading zeros and all
    // digits kept (Excel and LibreOffice Calc both evaluate it on opening);
    // a Number cell that is a number stays one, a negative one too.
    // Without kinds every cell is written as given, guarded as Render says.
    // A workbook's cells are strings, numbers and date-times, never formulas.
    static bool Write(const QStringList& captions, const RowReader& rows, const QString& fileName, Format format,
                      QString* error, const QList<int>& widths = {}, const QList<CellKind>& kinds = {});

    // Whether a format's cells are typed by kind (Excel and CSV, which
    // spreadsheet programs read) or written as the list shows them.
    static bool TypedCells(Format format);
    // The kind a list's field is exported as: by its type; a calculated
    // "Calc_X" that shows the date-time or number column X is that
    // date-time or number.
    static CellKind KindOfField(const TFieldDisplay& field, const QSqlRecord& columns);
    // A cell of that kind as Write takes it for a workbook.
    static QString WorkbookCellText(const TFieldDisplay& field, CellKind kind, const QSqlRecord& row);
    // A cell as an export in a format writes it, given the text the list
    // shows: empty when the list shows nothing (a freight of 0 stands for
    // "not given" and must not become a 0 to sum); the typed value of a
    // date-time, and of a number in a workbook; else the shown text (CSV
    // keeps "12.50", which spreadsheet programs read as a number).
    static QString ExportCellText(const TFieldDisplay& field, CellKind kind, const QSqlRecord& row,
                                  const QString& shownText, Format format);
    // A grid column's width in pixels as a workbook column's width in
    // characters.
    static int WorkbookWidthOfPixels(int pixels);
};
