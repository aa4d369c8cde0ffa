/*
 * Turns the bytes of a CSV table into rows of text while buffering only a part of them. Opening
 * makes one pass over the device to settle the encoding, rewinds it, then peeks at the first line
 * for the separator. After that NextTexts takes characters one at a time through available(),
 * which has fill() read and decode further pieces when too few are buffered. These methods share
 * one State, so rows can be read only after an open succeeded. A refusal stays in m_error and
 * stops further reading until the next open.
 */
#include "CsvReader.h"

#include "data/FormulaGuard.h"
#include "data/TableReadLimits.h"

#include <QBuffer>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace {

using Limits = TTableReadLimits;

// The bytes read at a time.
constexpr qint64 kPieceBytes = 64 * 1024;
// How far the first line is searched for a comma or a tab: a first row any
// longer breaks a limit whatever its separator.
constexpr qsizetype kSeparatorLookahead = (Limits::MaxColumns + 1) * (Limits::MaxCellLength + 3);

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF;
// fed piece by piece, a sequence may be cut between two pieces.
class Utf8Check
{
public:
    // False at the first invalid byte.
    bool Feed(const char* data, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i) {
            const auto byte = static_cast<unsigned char>(data[i]);
            // Inside a sequence. Some lead bytes narrow the range for the byte right after them,
            // so it goes back to 80..BF once that byte has passed.
            if (m_need > 0) {
                if (byte < m_low || byte > m_high)
                    return false;
                m_low = 0x80;
                m_high = 0xBF;
                --m_need;
                continue;
            }
            if (byte == '\n')
                ++m_lines;
            if (byte < 0x80)
                continue;
            // C0 and C1 are left out because they could only spell characters below U+0080 in two
            // bytes; they fall to the last branch.
            if (byte >= 0xC2 && byte <= 0xDF) {
                m_need = 1;
            } else if (byte == 0xE0) {
                m_need = 2;
                // E0 A0 80 is U+0800, the first character that needs three bytes; a lower second
                // byte would be an overlong form.
                m_low = 0xA0;
            } else if (byte == 0xED) {
                m_need = 2;
                // ED 9F BF is U+D7FF; the surrogates begin at ED A0.
                m_high = 0x9F;
            } else if (byte >= 0xE1 && byte <= 0xEF) {
                m_need = 2;
            } else if (byte == 0xF0) {
                m_need = 3;
                // F0 90 80 80 is U+10000, the first character that needs four bytes.
                m_low = 0x90;
            } else if (byte >= 0xF1 && byte <= 0xF3) {
                m_need = 3;
            } else if (byte == 0xF4) {
                m_need = 3;
                // F4 8F BF BF is U+10FFFF, the last code point.
                m_high = 0x8F;
            } else {
                return false;
            }
        }
        return true;
    }
    // Feed accepts input that stops inside a sequence, so this must be asked after the last piece.
    bool Complete() const { return m_need == 0; }
    // The line of the byte fed last.
    qint64 Line() const { return m_lines + 1; }

private:
    int m_need = 0;
    unsigned char m_low = 0x80;
    unsigned char m_high = 0xBF;
    qint64 m_lines = 0;
};

// GB18030 through the C library's iconv (Qt's own decoders know only the
// Unicode encodings and Latin-1), piece by piece: a character cut at a
// piece's end waits for the next piece.
class Gb18030
{
public:
    Gb18030() : m_cd(iconv_open("UTF-8", "GB18030")) {}
    ~Gb18030()
    {
        // iconv_open reports failure as -1, which is no descriptor to close.
        if (Usable())
            iconv_close(m_cd);
    }
    // A copy would close the same descriptor a second time.
    Gb18030(const Gb18030&) = delete;
    Gb18030& operator=(const Gb18030&) = delete;

    bool Usable() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The piece as UTF-8 (what it decoded up to an invalid byte); false at
    // an invalid byte.
    bool Decode(const QByteArray& piece, QByteArray& utf8)
    {
        m_pending += piece;
        // At most 4 UTF-8 bytes for a 4-byte character, 3 for a 2-byte one.
        utf8.resize(m_pending.size() * 2 + 8);
        char* in = m_pending.data();
        size_t inLeft = static_cast<size_t>(m_pending.size());
        char* out = utf8.data();
        size_t outLeft = static_cast<size_t>(utf8.size());
        // iconv also returns -1 for a character cut at the end of its input, but then with EINVAL;
        // that is no error here. errno is read right after the call, before anything else can
        // change it.
        const bool invalid = iconv(m_cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) && errno == EILSEQ;
        utf8.resize(utf8.size() - static_cast<qsizetype>(outLeft));
        // What is left is a character cut at the piece's end.
        m_pending = m_pending.right(static_cast<qsizetype>(inLeft));
        return !invalid;
    }
    // True when no character was left cut at the end.
    bool Complete() const { return m_pending.isEmpty(); }

private:
    iconv_t m_cd;
    QByteArray m_pending;
};

// A cell written as the formula ="0123" (how exports keep digits as text
// for spreadsheet programs, this program's among them) is that text; any
// other cell is read as the export's guard against formulas wrote it.
QString textOfCell(const QString& cell)
{
    // The shortest match is ="" with 3 characters. In =" the single quote would pass for both the
    // opening and the closing one.
    if (cell.size() < 3 || !cell.startsWith(QLatin1String("=\"")) || !cell.endsWith(QLatin1Char('"')))
        return TFormulaGuard::Unguarded(cell);
    // ="0123" has 7 characters, so 4 are taken from index 2, giving 0123.
    return cell.mid(2, cell.size() - 3).replace(QLatin1String("\"\""), QLatin1String("\""));
}

} // namespace

struct TCsvReader::State
{
    std::unique_ptr<QIODevice> device;
    Encoding encoding = Encoding::Utf8;
    // Removes a byte-order mark at the start.
    QStringDecoder utf8{QStringDecoder::Utf8};
    std::unique_ptr<Gb18030> gb18030;
    // The decoded text not yet read, from pos on.
    QString text;
    qsizetype pos = 0;
    bool atEnd = false;
    QChar separator = QLatin1Char(',');
    qint64 rows = 0;
};

TCsvReader::TCsvReader() = default;
TCsvReader::~TCsvReader() = default;

// Needs a device that can seek: it is put back where it stood whatever the result, because open()
// goes on to read the rows from it. UTF-8 is tried first since its text may also pass as GB18030.
std::optional<TCsvReader::Encoding> TCsvReader::EncodingOf(QIODevice& device, qint64* badLine)
{
    const qint64 start = device.pos();
    Utf8Check utf8;
    bool valid = true;
    while (valid) {
        const QByteArray piece = device.read(kPieceBytes);
        if (piece.isEmpty())
            break;
        valid = utf8.Feed(piece.constData(), piece.size());
    }
    if (valid && utf8.Complete()) {
        device.seek(start);
        return Encoding::Utf8;
    }
    const qint64 utf8Line = utf8.Line();

    device.seek(start);
    Gb18030 gb18030;
    qint64 lines = 0;
    valid = gb18030.Usable();
    while (valid) {
        const QByteArray piece = device.read(kPieceBytes);
        if (piece.isEmpty())
            break;
        QByteArray decoded;
        valid = gb18030.Decode(piece, decoded);
        // On an invalid byte the decoded text ends just before it, so the line breaks counted are
        // those ahead of that byte.
        lines += decoded.count('\n');
    }
    device.seek(start);
    if (valid && gb18030.Complete())
        return Encoding::Gb18030;
    if (badLine)
        *badLine = std::max(utf8Line, lines + 1);
    return std::nullopt;
}

bool TCsvReader::Open(const QString& fileName, QString* error)
{
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly)) {
        // A table opened earlier is dropped too, so a failed open cannot go on delivering its
        // rows.
        m.reset();
        m_error = QStringLiteral("无法读取文件：%1（%2）").arg(fileName, file->errorString());
        if (error)
            *error = m_error;
        return false;
    }
    return open(std::move(file), error);
}

bool TCsvReader::OpenBytes(const QByteArray& bytes, QString* error)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return open(std::move(buffer), error);
}

bool TCsvReader::open(std::unique_ptr<QIODevice> device, QString* error)
{
    m = std::make_unique<State>();
    m_error.clear();
    const auto fail = [&](const QString& reason) {
        m_error = reason;
        if (error)
            *error = reason;
        return false;
    };
    qint64 badLine = 0;
    const std::optional<Encoding> encoding = EncodingOf(*device, &badLine);
    if (!encoding)
        return fail(QStringLiteral("文件不是可识别编码的文本：既不是 UTF-8 也不是 GB18030（第%1行起无法识别），"
                                   "请在表格程序中另存为 CSV 或 xlsx 后再导入")
                        .arg(badLine));
    m->encoding = *encoding;
    if (m->encoding == Encoding::Gb18030)
        m->gb18030 = std::make_unique<Gb18030>();
    // Handed over only once the encoding is known; after a refusal the State has no device, which
    // NextTexts checks for.
    m->device = std::move(device);
    chooseSeparator();
    // chooseSeparator() already reads and decodes but returns nothing, so a failure there shows
    // only in m_error.
    if (!m_error.isEmpty())
        return fail(m_error);
    return true;
}

bool TCsvReader::fill()
{
    if (m->atEnd || !m_error.isEmpty())
        return false;
    const QByteArray piece = m->device->read(kPieceBytes);
    QString decoded;
    if (m->encoding == Encoding::Utf8) {
        decoded = m->utf8.decode(piece);
    } else {
        QByteArray utf8;
        // EncodingOf found the whole content valid, so bytes that no longer decode, or a character
        // still cut at the end, mean that the content has changed since.
        if (!m->gb18030->Decode(piece, utf8) || (piece.isEmpty() && !m->gb18030->Complete()))
            return refuse(QStringLiteral("文件在读取时被修改了，请重新导入"));
        decoded = QString::fromUtf8(utf8);
    }
    if (piece.isEmpty()) {
        m->atEnd = true;
        // An empty piece stands for the end or for a failed read; the device's own atEnd() tells
        // them apart.
        if (!m->device->atEnd())
            return refuse(QStringLiteral("读取文件失败（%1）").arg(m->device->errorString()));
        return false;
    }
    // Dropping the text already read keeps the buffer small. It also shifts the indexes, so
    // callers must work from m->pos again after each call of available().
    if (m->pos > 0) {
        m->text.remove(0, m->pos);
        m->pos = 0;
    }
    m->text += decoded;
    return true;
}

// Buffers at least count unread characters without consuming them. False means the end or an
// error, which the caller tells apart by m_error.
bool TCsvReader::available(qsizetype count)
{
    while (m->text.size() - m->pos < count) {
        if (!fill())
            return false;
    }
    return true;
}

void TCsvReader::chooseSeparator()
{
    bool tab = false;
    for (qsizetype i = 0; i < kSeparatorLookahead && available(i + 1); ++i) {
        const QChar c = m->text.at(m->pos + i);
        // A comma decides at once, even after a tab; a tab is only remembered, as a comma may
        // still follow.
        if (c == QLatin1Char(',')) {
            m->separator = c;
            return;
        }
        if (c == QLatin1Char('\t'))
            tab = true;
        else if (c == QLatin1Char('\n'))
            break;
    }
    m->separator = tab ? QLatin1Char('\t') : QLatin1Char(',');
}

bool TCsvReader::NextTexts(QStringList& cells, qint64& rowNumber)
{
    cells.clear();
    // Nothing left means no row, so a line break at the end of the file adds no empty one. A blank
    // line elsewhere gives a row with one empty cell.
    if (!m || !m->device || !m_error.isEmpty() || !available(1))
        return false;
    const qint64 row = m->rows + 1;
    if (row > Limits::MaxRows)
        return refuse(QStringLiteral("第%1行：超过%2行的上限").arg(row).arg(Limits::MaxRows));
    QString cell;
    bool quoted = false; // inside a cell's quotes
    bool closed = false; // after a cell's closing quote
    const auto column = [&] { return cells.size() + 1; };
    // Checked as the cell grows, so that a quote left open stops at the limit instead of gathering
    // the rest of the file.
    const auto checkLength = [&] {
        if (cell.size() <= Limits::MaxCellLength)
            return true;
        return refuse((quoted ? QStringLiteral("第%1行第%2列：引号中的单元格超过%3个字符的上限（可能少了结束的引号）")
                              : QStringLiteral("第%1行第%2列：单元格超过%3个字符的上限"))
                          .arg(row)
                          .arg(column())
                          .arg(Limits::MaxCellLength));
    };
    const auto endCell = [&] {
        if (cells.size() >= Limits::MaxColumns)
            return refuse(QStringLiteral("第%1行：超过%2列的上限").arg(row).arg(Limits::MaxColumns));
        cells << textOfCell(cell);
        cell.clear();
        closed = false;
        return true;
    };
    for (;;) {
        if (!available(1)) {
            // A failed read must be told first, or the cut row would pass for the last one or for
            // an open quote.
            if (!m_error.isEmpty())
                return false;
            if (quoted)
                return refuse(QStringLiteral("第%1行第%2列：引号没有结束（从这里开始的引号到文件末尾都没有配对）")
                                  .arg(row)
                                  .arg(column()));
            if (!endCell())
                return false;
            break;
        }
        const QChar c = m->text.at(m->pos++);
        if (quoted) {
            if (c != QLatin1Char('"')) {
                // Separators and line breaks inside quotes land here as plain text.
                cell += c;
            } else if (available(1) && m->text.at(m->pos) == QLatin1Char('"')) {
                // "a""b" reads as a"b. The second quote may lie in the next piece, hence the
                // available(1) before looking at it.
                cell += c;
                ++m->pos;
            } else {
                quoted = false;
                closed = true;
            }
            if (!checkLength())
                return false;
            continue;
        }
        if (c == m->separator) {
            if (!endCell())
                return false;
            continue;
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF ends one row, not two; a CR or LF alone ends a row as well.
            if (c == QLatin1Char('\r') && available(1) && m->text.at(m->pos) == QLatin1Char('\n'))
                ++m->pos;
            if (!endCell())
                return false;
            break;
        }
        if (closed)
            return refuse(QStringLiteral("第%1行第%2列：结束的引号后面还有“%3”（引号中的引号要写成两个）")
                              .arg(row)
                              .arg(column())
                              .arg(c));
        // A quote opens a quoted cell only at its start. In ="0123" the = comes first, so its
        // quotes stay in the text for textOfCell.
        if (c == QLatin1Char('"') && cell.isEmpty()) {
            quoted = true;
            continue;
        }
        cell += c;
        if (!checkLength())
            return false;
    }
    // Looking past a CR may have hit a read error after the row seemed complete.
    if (!m_error.isEmpty())
        return false;
    m->rows = row;
    rowNumber = row;
    return true;
}

bool TCsvReader::Next(QVariantList& cells, qint64& rowNumber)
{
    // Read into a list of its own, so the caller's cells stay untouched when there is no row.
    QStringList texts;
    if (!NextTexts(texts, rowNumber))
        return false;
    cells.clear();
    cells.reserve(texts.size());
    for (const QString& text : texts)
        cells << text;
    return true;
}

namespace {

// NextTexts returns false both at the end and on a refusal; Error() decides which. Rows read
// before a refusal stay in the list.
bool readAll(TCsvReader& reader, std::vector<QStringList>& rows, QString* error)
{
    QStringList cells;
    qint64 number = 0;
    while (reader.NextTexts(cells, number))
        rows.push_back(cells);
    if (reader.Error().isEmpty())
        return true;
    if (error)
        *error = reader.Error();
    return false;
}

} // namespace

bool TCsvReader::ReadBytes(const QByteArray& bytes, std::vector<QStringList>& rows, QString* error)
{
    rows.clear();
    TCsvReader reader;
    return reader.OpenBytes(bytes, error) && readAll(reader, rows, error);
}

bool TCsvReader::ReadFile(const QString& fileName, std::vector<QStringList>& rows, QString* error)
{
    rows.clear();
    TCsvReader reader;
    return reader.Open(fileName, error) && readAll(reader, rows, error);
}
