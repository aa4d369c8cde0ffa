#include "XlsxReader.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct ZipCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

struct ZipFileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// A whole part of the archive; false when it is not there or unreadable.
bool readPart(zip_t* archive, const QString& name, QByteArray& bytes)
{
    const QByteArray path = name.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, path.constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return false;
    // A sheet of a million rows is some hundred MB of XML; more is no
    // workbook this program wrote or needs.
    if (stat.size > 1024ULL * 1024 * 1024)
        return false;
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen(archive, path.constData(), 0));
    if (!file)
        return false;
    bytes.resize(static_cast<qsizetype>(stat.size));
    zip_int64_t done = 0;
    while (done < static_cast<zip_int64_t>(stat.size)) {
        const zip_int64_t got = zip_fread(file.get(), bytes.data() + done, stat.size - done);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// A part of the archive read as a stream, for parsing it without holding it
// whole. A read error (a checksum that does not match, a part cut short)
// ends the stream and is kept.
class PartStream : public QIODevice
{
public:
    explicit PartStream(zip_file_t* file) : m_file(file) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

    bool isSequential() const override { return true; }
    // The bytes read so far and the library's reason of a failed read
    // (empty when none failed).
    qint64 BytesRead() const { return m_read; }
    QString Failure() const { return m_failure; }
    // Reads what the parser left, to the part's end.
    void ReadRest()
    {
        char buffer[16384];
        while (read(buffer, sizeof buffer) > 0) {
        }
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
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
    zip_file_t* m_file;
    qint64 m_read = 0;
    QString m_failure;
};

// A workbook's text as typed: characters XML cannot hold (a carriage
// return among them) are written as _xHHHH_, Excel and libxlsxwriter both
// do so, and _x005F_ is an underscore that would otherwise start one.
QString unescaped(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += QChar(static_cast<char16_t>(match.captured(1).toUShort(nullptr, 16)));
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// The text of a string item (<si> or <is>): its <t> and the <t> of its
// runs, without the phonetic hints (<rPh>) of East Asian spreadsheets.
QString stringItem(QXmlStreamReader& xml)
{
    QString text;
    const QString end = xml.name().toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += unescaped(xml.readElementText());
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

QStringList sharedStrings(const QByteArray& part)
{
    QStringList strings;
    QXmlStreamReader xml(part);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            strings << stringItem(xml);
    }
    return strings;
}

// The built-in number formats that show a date or a time.
bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// The cell format indices (the cells' "s") whose number format is a date.
QSet<int> dateStyles(const QByteArray& part)
{
    QHash<int, bool> customIsDate;
    QSet<int> dates;
    QXmlStreamReader xml(part);
    bool inCellFormats = false;
    int index = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("numFmt")) {
                customIsDate.insert(
                    xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                    TXlsxReader::IsDateFormatCode(xml.attributes().value(QLatin1String("formatCode")).toString()));
            } else if (xml.name() == QLatin1String("cellXfs")) {
                inCellFormats = true;
            } else if (inCellFormats && xml.name() == QLatin1String("xf")) {
                const int format = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                if (customIsDate.contains(format) ? customIsDate.value(format) : isBuiltInDateFormat(format))
                    dates.insert(index);
                ++index;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellFormats = false;
        }
    }
    return dates;
}

struct Workbook
{
    QString firstSheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    bool date1904 = false;
};

// The first sheet's part, through the workbook's relationships.
Workbook workbookFacts(zip_t* archive)
{
    Workbook facts;
    QByteArray part;
    if (!readPart(archive, QStringLiteral("xl/workbook.xml"), part))
        return facts;
    QString relation;
    QXmlStreamReader xml(part);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("workbookPr")) {
            const QString value = xml.attributes().value(QLatin1String("date1904")).toString();
            facts.date1904 = value == QLatin1String("1") || value == QLatin1String("true");
        } else if (xml.name() == QLatin1String("sheet") && relation.isEmpty()) {
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                if (attribute.name() == QLatin1String("id"))
                    relation = attribute.value().toString();
            }
        }
    }
    if (relation.isEmpty() || !readPart(archive, QStringLiteral("xl/_rels/workbook.xml.rels"), part))
        return facts;
    QXmlStreamReader rels(part);
    while (!rels.atEnd()) {
        if (rels.readNext() != QXmlStreamReader::StartElement || rels.name() != QLatin1String("Relationship") ||
            rels.attributes().value(QLatin1String("Id")) != relation)
            continue;
        const QString target = rels.attributes().value(QLatin1String("Target")).toString();
        facts.firstSheetPart = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        break;
    }
    return facts;
}

QVariant numberCell(const QString& value, bool isDate, bool date1904)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return value;
    if (isDate)
        return TXlsxReader::DateTimeOfSerial(number, date1904);
    return number;
}

} // namespace

int TXlsxReader::ColumnOfReference(const QString& reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            break;
        column = column * 26 + (c.unicode() - 'A' + 1);
        ++letters;
    }
    return letters == 0 ? -1 : column - 1;
}

QDateTime TXlsxReader::DateTimeOfSerial(double serial, bool date1904)
{
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const qint64 msecs = std::llround(serial * 86400000.0);
    const qint64 days = msecs >= 0 ? msecs / 86400000 : -((-msecs + 86399999) / 86400000);
    return QDateTime(base.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs - days * 86400000)));
}

bool TXlsxReader::IsDateFormatCode(const QString& code)
{
    // Letters inside quotes or brackets ("[Red]", "[$-804]") and after a
    // backslash are shown as they are; "General" holds an "e" but no date.
    bool quoted = false;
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

bool TXlsxReader::ReadFirstSheet(const QString& fileName, std::vector<Row>& rows, QString* error)
{
    rows.clear();
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    int zipError = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &zipError));
    if (!archive)
        return fail(QStringLiteral("不是 Excel 工作簿（xlsx）文件：%1").arg(fileName));
    const Workbook facts = workbookFacts(archive.get());
    QByteArray part;
    QStringList strings;
    if (readPart(archive.get(), QStringLiteral("xl/sharedStrings.xml"), part))
        strings = sharedStrings(part);
    QSet<int> dates;
    if (readPart(archive.get(), QStringLiteral("xl/styles.xml"), part))
        dates = dateStyles(part);
    if (!readPart(archive.get(), facts.firstSheetPart, part))
        return fail(QStringLiteral("工作簿中没有工作表：%1").arg(fileName));

    QXmlStreamReader xml(part);
    Row* row = nullptr;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            // Rows may be left out of the file (empty) and carry their number.
            const int number = xml.attributes().value(QLatin1String("r")).toInt();
            const size_t index = number > 0 ? static_cast<size_t>(number - 1) : rows.size();
            if (index < rows.size())
                return fail(QStringLiteral("工作表的行顺序有误：%1").arg(fileName));
            rows.resize(index + 1);
            row = &rows.back();
            nextColumn = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c") || !row)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const int referenced = ColumnOfReference(attributes.value(QLatin1String("r")).toString());
        const int column = referenced >= 0 ? referenced : nextColumn;
        nextColumn = column + 1;
        const QString type = attributes.value(QLatin1String("t")).toString();
        const bool isDate = dates.contains(attributes.value(QLatin1String("s")).toInt());
        QVariant value;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                break;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("is")) {
                value = stringItem(xml);
            } else if (xml.name() == QLatin1String("v")) {
                const QString text = xml.readElementText();
                if (type == QLatin1String("s")) {
                    const int index = text.toInt();
                    if (index < 0 || index >= strings.size())
                        return fail(QStringLiteral("工作簿的共享字符串有误：%1").arg(fileName));
                    value = strings.at(index);
                } else if (type == QLatin1String("str") || type == QLatin1String("inlineStr") ||
                           type == QLatin1String("e")) {
                    value = unescaped(text);
                } else if (type == QLatin1String("b")) {
                    value = text == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                } else {
                    value = numberCell(text, isDate, facts.date1904);
                }
            }
        }
        if (value.isValid()) {
            if (row->size() <= column)
                row->resize(column + 1);
            (*row)[column] = value;
        }
    }
    if (xml.hasError())
        return fail(QStringLiteral("工作表无法读取（%1）：%2").arg(xml.errorString(), fileName));
    return true;
}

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
        zip_error_t reason;
        zip_error_init_with_code(&reason, zipError);
        const QString text = QString::fromUtf8(zip_error_strerror(&reason));
        zip_error_fini(&reason);
        return fail(QStringLiteral("工作簿不是完整的 zip 文件（%1）").arg(text));
    }
    const Workbook facts = workbookFacts(archive.get());
    QStringList missing{QStringLiteral("[Content_Types].xml"), QStringLiteral("xl/workbook.xml"), facts.firstSheetPart};
    qint64 rows = 0;
    const zip_int64_t parts = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < parts; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0));
        zip_stat_t stat;
        zip_stat_init(&stat);
        std::unique_ptr<zip_file_t, ZipFileCloser> file(
            zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0));
        if (!file || zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE))
            return fail(QStringLiteral("工作簿的部件“%1”无法打开（%2）")
                            .arg(name, QString::fromUtf8(zip_strerror(archive.get()))));
        PartStream part(file.get());
        const bool sheet = name == facts.firstSheetPart;
        missing.removeAll(name);
        if (name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".rels"))) {
            QXmlStreamReader xml(&part);
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && sheet && xml.name() == QLatin1String("row"))
                    ++rows;
            }
            if (xml.hasError() && part.Failure().isEmpty())
                return fail(QStringLiteral("工作簿的部件“%1”不完整（%2）").arg(name, xml.errorString()));
        }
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
    if (firstSheetRows)
        *firstSheetRows = rows;
    return true;
}
