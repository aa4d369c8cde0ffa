#include "CsvReader.h"

#include "data/FormulaGuard.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>

namespace {

// GB18030 through the C library's iconv: Qt's own decoders know only the
// Unicode encodings and Latin-1.
QString fromGb18030(const QByteArray& bytes)
{
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    // At most 3 UTF-8 bytes for each byte read (a replaced byte).
    QByteArray out(bytes.size() * 3 + 4, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* to = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            break;
        // A byte that is no character: the replacement character, go on.
        ++in;
        --inLeft;
        if (outLeft >= 3) {
            *to++ = '\xEF';
            *to++ = '\xBF';
            *to++ = '\xBD';
            outLeft -= 3;
        }
    }
    iconv_close(cd);
    out.resize(out.size() - static_cast<qsizetype>(outLeft));
    return QString::fromUtf8(out);
}

} // namespace

QString TCsvReader::Decode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromGb18030(bytes);
}

namespace {

// A cell written as the formula ="0123" (how exports keep digits as text
// for spreadsheet programs, this program's among them) is that text; any
// other cell is read as the export's guard against formulas wrote it.
QString textOfCell(const QString& cell)
{
    if (cell.size() < 3 || !cell.startsWith(QLatin1String("=\"")) || !cell.endsWith(QLatin1Char('"')))
        return TFormulaGuard::Unguarded(cell);
    return cell.mid(2, cell.size() - 3).replace(QLatin1String("\"\""), QLatin1String("\""));
}

} // namespace

std::vector<QStringList> TCsvReader::Parse(const QString& text)
{
    const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
    const QString firstLine = text.left(firstLineEnd);
    const QChar separator = firstLine.contains(QLatin1Char('\t')) && !firstLine.contains(QLatin1Char(','))
                                ? QLatin1Char('\t')
                                : QLatin1Char(',');
    std::vector<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    bool rowStarted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && cell.isEmpty()) {
            quoted = true;
            rowStarted = true;
        } else if (c == separator) {
            row << textOfCell(cell);
            cell.clear();
            rowStarted = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            row << textOfCell(cell);
            rows.push_back(row);
            row.clear();
            cell.clear();
            rowStarted = false;
        } else {
            cell += c;
            rowStarted = true;
        }
    }
    if (rowStarted || !cell.isEmpty()) {
        row << textOfCell(cell);
        rows.push_back(row);
    }
    return rows;
}

bool TCsvReader::ReadFile(const QString& fileName, std::vector<QStringList>& rows, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取文件：%1（%2）").arg(fileName, file.errorString());
        return false;
    }
    rows = Parse(Decode(file.readAll()));
    return true;
}
