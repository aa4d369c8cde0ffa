/*
 * Reads the first sheet of an xlsx workbook row by row, and checks a finished workbook for
 * completeness. Open reads the small parts whole, in order: the workbook facts (which sheet, which
 * date system), the shared strings, the styles; it then opens the sheet without reading it. Next
 * pulls one row from the sheet and resolves its cells against those tables, so they must be loaded
 * first. A refusal is kept in m_error and ends the reading for good. CheckWhole is separate: it
 * reads the archive's entries to their end and counts the sheet's rows.
 */
#include "XlsxReader.h"

#include "data/TableReadLimits.h"
#include "data/WorkbookPart.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using Limits = TTableReadLimits;

struct ZipCloser
{
    // Discarding closes the archive without writing anything back; it is opened for reading only.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

struct ZipFileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

using TextRead = TWorkbookXml::Text;

// The shared strings of a workbook, in blocks of characters that never move
// (one string per QString would cost more than its characters), each string
// known by where it begins and its length.
class SharedStrings
{
public:
    qint64 Count() const { return static_cast<qint64>(m_starts.size()); }

    // The index is not checked here; Next compares it with Count() first. A start splits back into
    // block and offset: 1048581 is block 1, offset 5.
    QString At(qint64 index) const
    {
        const quint32 start = m_starts[static_cast<size_t>(index)];
        return m_blocks[start / kBlock].mid(start % kBlock, m_lengths[static_cast<size_t>(index)]);
    }

    // False when the table is full (its limits).
    bool Add(const QString& text)
    {
        // Empty strings are added too and count towards the number: cells refer to a string by its
        // position, so leaving one out would shift those after it.
        if (Count() >= Limits::MaxSharedStrings || m_characters + text.size() > Limits::MaxSharedStringCharacters)
            return false;
        // A string that does not fit the rest of the block starts a new one. As the block was
        // reserved in full, appending never outgrows it, and its characters stay where they are.
        if (m_blocks.empty() || m_blocks.back().size() + text.size() > kBlock) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(kBlock);
        }
        m_starts.push_back(static_cast<quint32>((m_blocks.size() - 1) * kBlock + m_blocks.back().size()));
        m_lengths.push_back(static_cast<quint16>(text.size()));
        m_blocks.back() += text;
        m_characters += text.size();
        return true;
    }

private:
    // Characters per block; a string (at most a cell) never spans two.
    static constexpr qsizetype kBlock = 1 << 20;
    // A length has to fit the 16 bits of m_lengths, and the longest string has to fit one block.
    static_assert(Limits::MaxCellLength <= 0xFFFF && Limits::MaxCellLength <= kBlock);
    // Starts have to fit 32 bits. 128000000 / 1048576 is 122, and with 2 more for unfilled ends
    // and the last block that makes 124 blocks, some 130 million positions.
    static_assert((Limits::MaxSharedStringCharacters / kBlock + 2) * kBlock < 0xFFFFFFFFLL);

    std::vector<QString> m_blocks;
    std::vector<quint32> m_starts;
    std::vector<quint16> m_lengths;
    qint64 m_characters = 0;
};

// The built-in number formats that show a date or a time.
bool isBuiltInDateFormat(int id)
{
    // Asked only for an id that the styles part does not define itself; see readStyles.
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// Gives a double, a QDateTime for a date style, or the text when it is no finite number. With a
// date style "45000.5" becomes noon of 2023-03-15 in the 1900 date system.
QVariant numberCell(const QString& value, bool isDate, bool date1904)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    // "NaN", "INF": no number a spreadsheet shows; the text as written.
    if (!ok || !std::isfinite(number))
        return value;
    if (isDate) {
        // A date format on a number no date has: the number.
        const QDateTime at = TXlsxReader::DateTimeOfSerial(number, date1904);
        // A negative number under a date style, for example, stays that number instead of turning
        // into an empty cell.
        return at.isValid() ? QVariant(at) : QVariant(number);
    }
    return number;
}

// The zero-based column of a reference such as "AB12": A gives 1, B gives 1 * 26 + 2 = 28, so the
// result is 27. Reading stops at the first character that is no capital letter; -1 means no letter
// at all ("12", "a1") or more than three.
int columnOfReference(QStringView reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            break;
        // Three letters reach 18277 at most, so the sum cannot overflow however long the reference
        // is.
        if (++letters > 3)
            return -1;
        column = column * 26 + (c.unicode() - 'A' + 1);
    }
    return letters == 0 ? -1 : column - 1;
}

// A text of the file as a line shows it: a reference or a number far too
// long for one is cut.
QString shown(QStringView text)
{
    return text.size() > 20 ? text.left(20).toString() + QStringLiteral("…") : text.toString();
}

// A date-time's serial number of 10000-01-01 (1900 date system).
constexpr double kSerialOfYear10000 = 2958466;

// A part the reader needs whole to read the sheet (the workbook and its
// relationships, the shared strings, the styles): read item by item, each
// given to the function. False with *error when the part is refused;
// a missing part is no error (*found false).
template <typename OnItem>
bool readWholePart(zip_t* archive, const QString& name, bool* found, QString* error, OnItem onItem)
{
    // Declared before the XML reader, which keeps a reference to it.
    TWorkbookPart part;
    switch (part.Open(archive, name)) {
    case TWorkbookPart::Opened::Missing:
        *found = false;
        // Success with nothing read: a workbook without shared strings or styles is still
        // readable, and the caller's tables stay empty.
        return true;
    case TWorkbookPart::Opened::Refused:
        *error = part.Failure();
        return false;
    case TWorkbookPart::Opened::Ok:
        break;
    }
    *found = true;
    TWorkbookXml xml(part);
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.Next();
        if (token == QXmlStreamReader::Invalid) {
            *error = xml.Failure();
            return false;
        }
        // Only the end of the document counts as success; a part cut short ends in Invalid
        // instead.
        if (token == QXmlStreamReader::EndDocument)
            return true;
        // The function sees the other items too (end tags, texts) and passes over what it does not
        // need. When it returns false, it has to have set the error itself.
        if (!onItem(xml, error))
            return false;
    }
}

} // namespace

struct TXlsxReader::Workbook
{
    // Declared first and so destroyed last, after the sheet's open file in sheetPart and the XML
    // reader that refers to sheetPart.
    std::unique_ptr<zip_t, ZipCloser> archive;
    // Kept when the workbook names no sheet or its relationship is not found.
    QString firstSheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    bool date1904 = false;
    SharedStrings strings;
    std::vector<bool> dateStyles; // by cell format index
    TWorkbookPart sheetPart;
    std::unique_ptr<TWorkbookXml> sheet;
    qint64 lastRow = 0;
    bool ended = false;

    bool readFacts(QString* error);
    bool readSharedStrings(QString* error);
    bool readStyles(QString* error);
    bool isDateStyle(QStringView style) const;
};

// Finds the first sheet in two steps: the workbook part gives the sheet's relationship id, and the
// relationships part gives the path for that id. The date system is picked up on the way.
bool TXlsxReader::Workbook::readFacts(QString* error)
{
    QString relation;
    bool found = false;
    const bool read = readWholePart(archive.get(), QStringLiteral("xl/workbook.xml"), &found, error,
                                    [&](TWorkbookXml& part, QString*) {
                                        QXmlStreamReader& xml = part.Xml();
                                        if (!xml.isStartElement())
                                            return true;
                                        if (xml.name() == QLatin1String("workbookPr")) {
                                            const QStringView value = xml.attributes().value(QLatin1String("date1904"));
                                            date1904 = value == QLatin1String("1") || value == QLatin1String("true");
                                        } else if (xml.name() == QLatin1String("sheet") && relation.isEmpty()) {
                                            // The local name is compared, so "r:id" is found
                                            // whatever its prefix, and "sheetId" is not taken for
                                            // it. Once relation is filled, later sheets are
                                            // ignored.
                                            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                                                if (attribute.name() == QLatin1String("id"))
                                                    relation = attribute.value().toString();
                                            }
                                        }
                                        return true;
                                    });
    if (!read)
        return false;
    // No id to look up: the default path stands, and Open reports it if that part is missing.
    if (relation.isEmpty())
        return true;
    return readWholePart(
        archive.get(), QStringLiteral("xl/_rels/workbook.xml.rels"), &found, error, [&](TWorkbookXml& part, QString*) {
            QXmlStreamReader& xml = part.Xml();
            if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship") ||
                xml.attributes().value(QLatin1String("Id")) != relation)
                return true;
            const QString target = xml.attributes().value(QLatin1String("Target")).toString();
            // A target with a leading slash counts from the archive's root, any other from xl/:
            // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both give
            // "xl/worksheets/sheet1.xml".
            firstSheetPart = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
            return true;
        });
}

bool TXlsxReader::Workbook::readSharedStrings(QString* error)
{
    bool found = false;
    return readWholePart(archive.get(), QStringLiteral("xl/sharedStrings.xml"), &found, error,
                         [&](TWorkbookXml& part, QString* why) {
                             if (!part.Xml().isStartElement() || part.Xml().name() != QLatin1String("si"))
                                 return true;
                             QString text;
                             // StringItem reads up to the end of the <si>, so the next item this
                             // function gets lies behind it.
                             switch (part.StringItem(text)) {
                             case TextRead::Failed:
                                 *why = part.Failure();
                                 return false;
                             // The strings before this one are already stored, so Count() + 1 is
                             // its number, counted from 1.
                             case TextRead::TooLong:
                                 *why = QStringLiteral("工作簿的第%1个共享字符串超过%2个字符的上限")
                                            .arg(strings.Count() + 1)
                                            .arg(Limits::MaxCellLength);
                                 return false;
                             case TextRead::Ok:
                                 break;
                             }
                             // Strings are stored in file order, as a cell's index is a position
                             // in that order.
                             if (!strings.Add(text)) {
                                 *why = QStringLiteral("工作簿的共享字符串超过%1个或%2个字符的上限")
                                            .arg(Limits::MaxSharedStrings)
                                            .arg(Limits::MaxSharedStringCharacters);
                                 return false;
                             }
                             return true;
                         });
}

bool TXlsxReader::Workbook::readStyles(QString* error)
{
    // The number formats stand before the cell formats in a styles part, so this table is filled
    // by the time the <xf> entries are looked up.
    QHash<int, bool> customIsDate;
    bool inCellFormats = false;
    bool found = false;
    const QString tooMany =
        QStringLiteral("工作簿的样式中的格式超过%1个的上限，不是正常的工作簿").arg(Limits::MaxCellFormats);
    return readWholePart(
        archive.get(), QStringLiteral("xl/styles.xml"), &found, error, [&](TWorkbookXml& part, QString* why) {
            QXmlStreamReader& xml = part.Xml();
            // <xf> also occurs in <cellStyleXfs>; those entries must not be counted, or the style
            // indexes of the cells would point at the wrong format.
            if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                inCellFormats = false;
                return true;
            }
            if (!xml.isStartElement())
                return true;
            if (xml.name() == QLatin1String("numFmt")) {
                if (customIsDate.size() >= Limits::MaxCellFormats) {
                    *why = tooMany;
                    return false;
                }
                customIsDate.insert(
                    xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                    TXlsxReader::IsDateFormatCode(xml.attributes().value(QLatin1String("formatCode")).toString()));
            } else if (xml.name() == QLatin1String("cellXfs")) {
                inCellFormats = true;
            } else if (inCellFormats && xml.name() == QLatin1String("xf")) {
                if (dateStyles.size() >= static_cast<size_t>(Limits::MaxCellFormats)) {
                    *why = tooMany;
                    return false;
                }
                const int format = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                // A format the file defines wins over the built-in meaning of its id. If the third
                // <xf> has numFmtId 164 and that is defined as "yyyy-mm-dd", dateStyles[2] is true
                // and a cell with s="2" holds a date.
                dateStyles.push_back(customIsDate.contains(format) ? customIsDate.value(format)
                                                                   : isBuiltInDateFormat(format));
            }
            return true;
        });
}

bool TXlsxReader::Workbook::isDateStyle(QStringView style) const
{
    // A cell without a style gives an empty text, which is no number, and so no date; an index
    // past the table is treated the same way.
    bool ok = false;
    const int index = style.toInt(&ok);
    return ok && index >= 0 && static_cast<size_t>(index) < dateStyles.size() && dateStyles[static_cast<size_t>(index)];
}

// Defined here because destroying a Workbook needs its full definition, which stands in this file.
TXlsxReader::TXlsxReader() = default;
TXlsxReader::~TXlsxReader() = default;

int TXlsxReader::ColumnOfReference(const QString& reference)
{
    return columnOfReference(reference);
}

QDateTime TXlsxReader::DateTimeOfSerial(double serial, bool date1904)
{
    // Checked before the product is rounded to an integer: a huge or
    // non-finite serial has none.
    if (!std::isfinite(serial) || serial < 0 || serial >= kSerialOfYear10000)
        return {};
    // Spreadsheets count a 29 February 1900 that never was; starting at 1899-12-30 makes up for it
    // from March 1900 on: serial 61 is 1900-03-01.
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // The whole serial is rounded to milliseconds before it is split, so a time just short of
    // midnight carries into the next day: 44999.9999999999 becomes day 45000 at 00:00, not a time
    // of 24:00.
    const qint64 msecs = std::llround(serial * 86400000.0);
    const qint64 days = msecs / 86400000;
    const QDate day = base.addDays(days);
    // The 1904 system starts 1462 days later, so a serial below the limit can still lie past the
    // year 9999.
    if (day.year() > 9999)
        return {};
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs - days * 86400000)));
}

bool TXlsxReader::IsDateFormatCode(const QString& code)
{
    // Letters inside quotes or brackets ("[Red]", "[$-804]") and after a
    // backslash are shown as they are; "General" holds an "e" but no date.
    bool quoted = false;
    // Letters count only at depth 0, so "[Red]0.00" is no date while "yyyy-mm" is one at its first
    // letter. The depth never drops below 0; otherwise a stray "]" would hide the letters after
    // it.
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i).toLower();
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('['))
            ++bracket;
        else if (c == QLatin1Char(']'))
            bracket = std::max(0, bracket - 1);
        else if (bracket == 0 && QStringLiteral("ymdhs").contains(c))
            return true;
    }
    return false;
}

bool TXlsxReader::Open(const QString& fileName, QString* error)
{
    // A fresh Workbook drops the tables, position and open files of an earlier Open.
    m = std::make_unique<Workbook>();
    m_error.clear();
    const auto fail = [&](const QString& reason) {
        // With the reason in m_error, Next returns false from here on, and Error() gives the same
        // text as *error.
        m_error = reason;
        if (error)
            *error = reason;
        return false;
    };
    int zipError = 0;
    m->archive.reset(zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &zipError));
    if (!m->archive)
        return fail(QStringLiteral("不是 Excel 工作簿（xlsx）文件：%1").arg(fileName));
    QString reason;
    if (!m->readFacts(&reason))
        return fail(reason);
    // Strings and styles come before the sheet, since its cells hold only indexes into both.
    if (!m->readSharedStrings(&reason))
        return fail(reason);
    if (!m->readStyles(&reason))
        return fail(reason);
    switch (m->sheetPart.Open(m->archive.get(), m->firstSheetPart)) {
    case TWorkbookPart::Opened::Missing:
        return fail(QStringLiteral("工作簿中没有工作表：%1").arg(fileName));
    case TWorkbookPart::Opened::Refused:
        return fail(m->sheetPart.Failure());
    case TWorkbookPart::Opened::Ok:
        break;
    }
    // Set last: Next takes a reader without a sheet as not opened and returns false.
    m->sheet = std::make_unique<TWorkbookXml>(m->sheetPart);
    return true;
}

bool TXlsxReader::Next(QVariantList& cells, qint64& rowNumber)
{
    // After the end or a refusal further calls keep returning false; Error() tells the two apart.
    if (!m || !m->sheet || m->ended || !m_error.isEmpty())
        return false;
    TWorkbookXml& part = *m->sheet;
    QXmlStreamReader& xml = part.Xml();
    // A failure of the part, named with the row it lies in.
    const auto failed = [&](qint64 row) { return refuse(QStringLiteral("第%1行：%2").arg(row).arg(part.Failure())); };
    // Skips what stands before the row, such as column widths, and what follows the last one.
    for (;;) {
        const QXmlStreamReader::TokenType token = part.Next();
        if (token == QXmlStreamReader::Invalid)
            return refuse(m->lastRow > 0 ? QStringLiteral("第%1行之后：%2").arg(m->lastRow).arg(part.Failure())
                                         : part.Failure());
        if (token == QXmlStreamReader::EndDocument) {
            // Remembered so that a later call does not read past the end of the document.
            m->ended = true;
            return false;
        }
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("row"))
            break;
    }
    // Rows may be left out of the file (empty) and carry their number; the
    // number is no count of anything to make.
    qint64 number = m->lastRow + 1;
    if (const QStringView r = xml.attributes().value(QLatin1String("r")); !r.isEmpty()) {
        bool ok = false;
        number = r.toLongLong(&ok);
        if (!ok || number < 1)
            return refuse(QStringLiteral("第%1行之后：行号“%2”无效").arg(m->lastRow).arg(shown(r)));
    }
    // Numbers have to rise strictly, so a repeated row is refused as well. ReadFirstSheet relies
    // on this when it places rows by number.
    if (number <= m->lastRow)
        return refuse(QStringLiteral("工作表的行顺序有误：第%1行在第%2行之后").arg(number).arg(m->lastRow));
    if (number > Limits::MaxRows)
        return refuse(QStringLiteral("第%1行：超过%2行的上限").arg(number).arg(Limits::MaxRows));
    // Set before the cells are read, so that later messages and the next row start from this
    // number.
    m->lastRow = number;

    cells.clear();
    int nextColumn = 0;
    for (;;) {
        const QXmlStreamReader::TokenType token = part.Next();
        if (token == QXmlStreamReader::Invalid)
            return failed(number);
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("row"))
            break;
        if (token != QXmlStreamReader::StartElement || xml.name() != QLatin1String("c"))
            continue;
        // Kept in a local for the whole cell: reference and type are views into it, and type is
        // still needed after the parser has moved on.
        const QXmlStreamAttributes attributes = xml.attributes();
        const QStringView reference = attributes.value(QLatin1String("r"));
        // A cell without a reference follows the one before it: after "C5" (column 2) it is column
        // 3.
        const int column = reference.isEmpty() ? nextColumn : columnOfReference(reference);
        if (column < 0)
            return refuse(QStringLiteral("第%1行：单元格引用“%2”无效（列号应是一到三个大写字母）")
                              .arg(number)
                              .arg(shown(reference)));
        // Columns count from 0, so 499 is the last one accepted. The check also bounds the resize
        // below, which a lone far-off reference could otherwise make large.
        if (column >= Limits::MaxColumns)
            return refuse(
                QStringLiteral("第%1行第%2列：超过%3列的上限").arg(number).arg(column + 1).arg(Limits::MaxColumns));
        nextColumn = column + 1;
        // TooLong sets no failure in the part, so its message is made here; any other result has
        // its reason in part.Failure().
        const auto cellFailed = [&](TextRead read) {
            if (read == TextRead::TooLong)
                return refuse(QStringLiteral("第%1行第%2列：单元格超过%3个字符的上限")
                                  .arg(number)
                                  .arg(column + 1)
                                  .arg(Limits::MaxCellLength));
            return failed(number);
        };
        const QStringView type = attributes.value(QLatin1String("t"));
        const bool isDate = m->isDateStyle(attributes.value(QLatin1String("s")));
        QVariant value;
        // Runs to the cell's end and picks out <is> and <v>. Other elements, such as a formula,
        // are passed over, so a formula cell gives its stored result.
        for (;;) {
            const QXmlStreamReader::TokenType inCell = part.Next();
            if (inCell == QXmlStreamReader::Invalid)
                return failed(number);
            if (inCell == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c"))
                break;
            if (inCell != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("is")) {
                QString text;
                if (const TextRead read = part.StringItem(text); read != TextRead::Ok)
                    return cellFailed(read);
                value = text;
            } else if (xml.name() == QLatin1String("v")) {
                QString text;
                if (const TextRead read = part.ElementText(text); read != TextRead::Ok)
                    return cellFailed(read);
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    // The index comes from the file and At() does not check it, so a bad number is
                    // refused here.
                    const qint64 index = QStringView(text).trimmed().toLongLong(&ok);
                    if (!ok || index < 0 || index >= m->strings.Count())
                        return refuse(QStringLiteral("第%1行第%2列：共享字符串编号“%3”不存在（工作簿有%4个共享字符串）")
                                          .arg(number)
                                          .arg(column + 1)
                                          .arg(shown(text))
                                          .arg(m->strings.Count()));
                    value = m->strings.At(index);
                } else if (type == QLatin1String("str") || type == QLatin1String("inlineStr") ||
                           type == QLatin1String("e")) {
                    value = TWorkbookXml::Unescaped(text);
                } else if (type == QLatin1String("b")) {
                    // Booleans are handed on as text, the way a spreadsheet shows them.
                    value = text == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                } else {
                    // No type, or one not named above: a number, whose style decides whether it is
                    // shown as a date.
                    value = numberCell(text, isDate, m->date1904);
                }
            }
        }
        // A cell with formatting but no value does not lengthen the row. When only column C is
        // filled, the list has three entries and the first two are invalid variants.
        if (value.isValid()) {
            if (cells.size() <= column)
                cells.resize(column + 1);
            cells[column] = value;
        }
    }
    // Set only for a row read completely. A row without values still counts and gives an empty
    // list.
    rowNumber = number;
    return true;
}

bool TXlsxReader::ReadFirstSheet(const QString& fileName, std::vector<Row>& rows, QString* error)
{
    rows.clear();
    TXlsxReader reader;
    if (!reader.Open(fileName, error))
        return false;
    QVariantList cells;
    qint64 number = 0;
    while (reader.Next(cells, number)) {
        // Fills the rows the sheet leaves out with empty ones, so that rows[n - 1] is row n: after
        // row 1, row 4 first grows the vector to 3 and is then appended. As numbers rise, this
        // never cuts rows off.
        rows.resize(static_cast<size_t>(number - 1));
        rows.push_back(cells);
    }
    // Next returns false at the end and on a refusal alike; only the error text separates them. On
    // a refusal, rows still holds what was read before it.
    if (!reader.Error().isEmpty()) {
        if (error)
            *error = reader.Error();
        return false;
    }
    return true;
}

namespace {

// A part of the archive read as a stream, for checking it without holding
// it whole. A read error (a checksum that does not match, a part cut short)
// ends the stream and is kept.
class PartStream : public QIODevice
{
public:
    // Unbuffered, so that reads go straight to readData and QIODevice keeps no second copy of the
    // data.
    explicit PartStream(zip_file_t* file) : m_file(file) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

    bool isSequential() const override { return true; }
    // The bytes read so far and the library's reason of a failed read
    // (empty when none failed).
    qint64 BytesRead() const { return m_read; }
    QString Failure() const { return m_failure; }
    // Reads what the parser left, to the part's end.
    void ReadRest()
    {
        // The content is thrown away; what matters is that readData counts the bytes and meets any
        // error on the way.
        char buffer[16384];
        while (read(buffer, sizeof buffer) > 0) {
        }
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // A failed read stays failed, so the first reason is not overwritten.
        if (!m_failure.isEmpty())
            return -1;
        const zip_int64_t got = zip_fread(m_file, data, static_cast<zip_uint64_t>(maxSize));
        if (got < 0) {
            m_failure = QString::fromUtf8(zip_file_strerror(m_file));
            return -1;
        }
        m_read += got;
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Not owned: the caller closes the file and has to keep it open as long as the stream is used.
    zip_file_t* m_file;
    qint64 m_read = 0;
    QString m_failure;
};

} // namespace

// Passes a workbook when the archive is consistent, its entries can be read to their announced
// size, the XML among them is well formed and the required parts exist. The export compares the
// row count with the rows it wrote.
bool TXlsxReader::CheckWhole(const QString& fileName, qint64* firstSheetRows, QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    int zipError = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &zipError));
    if (!archive) {
        // Without an archive there is only the error code; it is turned into a text, which is
        // copied before zip_error_fini releases the error.
        zip_error_t reason;
        zip_error_init_with_code(&reason, zipError);
        const QString text = QString::fromUtf8(zip_error_strerror(&reason));
        zip_error_fini(&reason);
        return fail(QStringLiteral("工作簿不是完整的 zip 文件（%1）").arg(text));
    }
    // Used for readFacts alone, to learn which part is the first sheet; it then owns the archive
    // until the check ends.
    Workbook facts;
    facts.archive = std::move(archive);
    QString reason;
    if (!facts.readFacts(&reason))
        return fail(reason);
    zip_t* const zip = facts.archive.get();
    // Names are struck off as their entries are met; what is left at the end is missing.
    QStringList missing{QStringLiteral("[Content_Types].xml"), QStringLiteral("xl/workbook.xml"), facts.firstSheetPart};
    qint64 rows = 0;
    const zip_int64_t parts = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < parts; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(zip, static_cast<zip_uint64_t>(i), 0));
        zip_stat_t stat;
        zip_stat_init(&stat);
        // Closed at the end of each pass, before the archive that facts holds.
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0));
        // The announced size is required, because the bytes read are compared with it below.
        if (!file || zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return fail(
                QStringLiteral("工作簿的部件“%1”无法打开（%2）").arg(name, QString::fromUtf8(zip_strerror(zip))));
        PartStream part(file.get());
        const bool sheet = name == facts.firstSheetPart;
        missing.removeAll(name);
        // Other entries, such as images, are not parsed but still read to their end.
        if (name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".rels"))) {
            QXmlStreamReader xml(&part);
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && sheet && xml.name() == QLatin1String("row"))
                    ++rows;
            }
            // A failed read also makes the XML look broken. It is passed on to the check below,
            // which gives the library's reason instead of the parser's.
            if (xml.hasError() && part.Failure().isEmpty())
                return fail(QStringLiteral("工作簿的部件“%1”不完整（%2）").arg(name, xml.errorString()));
        }
        // libzip compares the checksum when it reaches the end of an entry, so stopping where the
        // parser did could leave damage unnoticed.
        part.ReadRest();
        if (!part.Failure().isEmpty())
            return fail(QStringLiteral("工作簿的部件“%1”无法读取（%2）").arg(name, part.Failure()));
        if (part.BytesRead() != static_cast<qint64>(stat.size))
            return fail(QStringLiteral("工作簿的部件“%1”不完整：应有%2字节，读到%3字节")
                            .arg(name)
                            .arg(stat.size)
                            .arg(part.BytesRead()));
    }
    if (!missing.isEmpty())
        return fail(QStringLiteral("工作簿缺少部件：%1").arg(missing.join(QStringLiteral("、"))));
    // Written only when everything passed; a caller that does not need the count passes null.
    if (firstSheetRows)
        *firstSheetRows = rows;
    return true;
}
