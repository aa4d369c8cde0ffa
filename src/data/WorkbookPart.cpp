/*
 * Inflates a part of a workbook's zip archive in pieces and turns the pieces into XML items, so
 * memory use does not grow with the part. TWorkbookPart::Open has to succeed before
 * TWorkbookXml::Next can get data; Next calls Read when the parser runs dry, and ElementText and
 * StringItem are loops over Next. A failure is a text that stays once set: the part's is copied
 * into the XML reader's, after which Next returns Invalid. A caller's loop can thus test the token
 * and fetch the reason afterwards.
 */
#include "WorkbookPart.h"

#include "data/TableReadLimits.h"

#include <QRegularExpression>

#include <zip.h>

#include <algorithm>

namespace {

using Limits = TTableReadLimits;

// The bytes inflated at a time.
constexpr zip_uint64_t kPieceBytes = 64 * 1024;

} // namespace

QString workbookMegabytes(qint64 bytes)
{
    // Whole megabytes, the rest dropped: 536870912 bytes give "512 MB", 1572864 give "1 MB".
    return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
}

void TWorkbookPart::FileCloser::operator()(zip_file_t* file) const
{
    zip_fclose(file);
}

TWorkbookPart::TWorkbookPart() = default;
TWorkbookPart::~TWorkbookPart() = default;

TWorkbookPart::Opened TWorkbookPart::Open(zip_t* archive, const QString& name)
{
    // Neither m_read nor m_failure is cleared here, so an object serves one part; another part
    // needs another object.
    m_name = name;
    const QByteArray path = name.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, path.constData(), 0, &stat) != 0)
        return Opened::Missing;
    // The size counts only when the archive states one; without it the count in Read is what holds
    // the limit.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > static_cast<zip_uint64_t>(Limits::MaxPartBytes)) {
        // stat.size is unsigned with 64 bits; capped at 2^62 it fits the signed type the message
        // takes.
        const auto announced = static_cast<qint64>(std::min<zip_uint64_t>(stat.size, 1ULL << 62));
        m_failure = QStringLiteral("工作簿的部件“%1”解压后有%2，超过%3的上限")
                        .arg(name, workbookMegabytes(announced), workbookMegabytes(Limits::MaxPartBytes));
        return Opened::Refused;
    }
    m_file.reset(zip_fopen(archive, path.constData(), 0));
    if (!m_file) {
        m_failure =
            QStringLiteral("工作簿的部件“%1”无法打开（%2）").arg(name, QString::fromUtf8(zip_strerror(archive)));
        return Opened::Refused;
    }
    return Opened::Ok;
}

bool TWorkbookPart::Read(QByteArray& piece)
{
    if (!m_failure.isEmpty() || !m_file)
        return false;
    piece.resize(static_cast<qsizetype>(kPieceBytes));
    const zip_int64_t got = zip_fread(m_file.get(), piece.data(), kPieceBytes);
    if (got < 0) {
        m_failure = QStringLiteral("工作簿的部件“%1”无法读取（%2）")
                        .arg(m_name, QString::fromUtf8(zip_file_strerror(m_file.get())));
        return false;
    }
    piece.resize(static_cast<qsizetype>(got));
    m_read += got;
    // Counted as inflated: the size the archive announced may lie.
    if (m_read > Limits::MaxPartBytes) {
        m_failure =
            QStringLiteral("工作簿的部件“%1”解压后超过%2的上限").arg(m_name, workbookMegabytes(Limits::MaxPartBytes));
        return false;
    }
    // Zero bytes is the regular end: false with an empty Failure(), which is how Next tells it
    // from a read error.
    return got > 0;
}

void TWorkbookXml::fail(const QString& why)
{
    // The first reason is kept, so a later one cannot hide what went wrong first.
    if (m_failure.isEmpty())
        m_failure = why;
}

QXmlStreamReader::TokenType TWorkbookXml::Next()
{
    for (;;) {
        if (!m_failure.isEmpty())
            return QXmlStreamReader::Invalid;
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token != QXmlStreamReader::Invalid) {
            // A finished item clears the count, so the limit holds for one item and not for the
            // part.
            m_fedWithoutItem = 0;
            // The depth rises inside the condition, also when the limit is kept: the 64th open
            // element passes, the 65th fails.
            if (token == QXmlStreamReader::StartElement && ++m_depth > Limits::MaxXmlDepth)
                fail(QStringLiteral("工作簿的部件“%1”的元素嵌套超过%2层").arg(m_part.Name()).arg(Limits::MaxXmlDepth));
            else if (token == QXmlStreamReader::EndElement)
                --m_depth;
            else if (token == QXmlStreamReader::DTD)
                fail(QStringLiteral("工作簿的部件“%1”含有文档类型定义，不是正常的工作簿").arg(m_part.Name()));
            return m_failure.isEmpty() ? token : QXmlStreamReader::Invalid;
        }
        // The parser waits for more of the part, or the part is no XML.
        if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || m_ended) {
            // Malformed XML ends here at once, missing data only after the part's end. Before
            // that, running dry just fetches the next piece, as on the first call, when nothing
            // has been fed yet.
            fail(QStringLiteral("工作簿的部件“%1”无法读取（%2）").arg(m_part.Name(), m_xml.errorString()));
            continue;
        }
        QByteArray piece;
        if (!m_part.Read(piece)) {
            if (!m_part.Failure().isEmpty())
                fail(m_part.Failure());
            // The parser gets one more readNext with nothing added: it finishes the document or
            // fails above.
            m_ended = true;
            continue;
        }
        // What the parser holds of an item it has not finished.
        m_fedWithoutItem += piece.size();
        // Sixteen full pieces of 65536 bytes make exactly the limit and pass; a seventeenth
        // without a finished item is refused.
        if (m_fedWithoutItem > Limits::MaxXmlItemBytes) {
            fail(QStringLiteral("工作簿的部件“%1”中有一项内容超过%2，不是正常的工作簿")
                     .arg(m_part.Name(), workbookMegabytes(Limits::MaxXmlItemBytes)));
            continue;
        }
        m_xml.addData(piece);
    }
}

TWorkbookXml::Text TWorkbookXml::ElementText(QString& text)
{
    text.clear();
    int inner = 0;
    for (;;) {
        switch (Next()) {
        case QXmlStreamReader::Invalid:
            return Text::Failed;
        case QXmlStreamReader::StartElement:
            ++inner;
            break;
        case QXmlStreamReader::EndElement:
            if (inner == 0)
                return Text::Ok;
            --inner;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            if (inner > 0)
                break;
            // A text can come as several tokens, so it is appended and measured each time: 4000
            // characters pass, 4001 do not. TooLong leaves the element half read and Failure()
            // empty; the caller words the message and stops.
            text += m_xml.text();
            if (text.size() > Limits::MaxCellLength)
                return Text::TooLong;
            break;
        default:
            break;
        }
    }
}

TWorkbookXml::Text TWorkbookXml::StringItem(QString& text)
{
    text.clear();
    // Copied, because name() is a view that the next item replaces.
    const QString end = m_xml.name().toString();
    int phonetic = 0;
    for (;;) {
        const QXmlStreamReader::TokenType token = Next();
        if (token == QXmlStreamReader::Invalid)
            return Text::Failed;
        if (token == QXmlStreamReader::StartElement) {
            if (m_xml.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (m_xml.name() == QLatin1String("t") && phonetic == 0) {
                QString run;
                if (const Text read = ElementText(run); read != Text::Ok)
                    return read;
                // Measured again over the runs together: two runs of 2500 characters are TooLong,
                // though each fits alone.
                text += Unescaped(run);
                if (text.size() > Limits::MaxCellLength)
                    return Text::TooLong;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (m_xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (m_xml.name() == end)
                return Text::Ok;
        }
    }
}

QString TWorkbookXml::Unescaped(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    // Matches do not overlap: in "_x005F_x000D_" the first seven characters become an underscore
    // and the remaining "x000D_" no longer matches, which leaves the literal "_x000D_".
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
