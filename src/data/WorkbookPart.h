#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <memory>

struct zip;
struct zip_file;

// One part of a workbook's zip archive, inflated a piece at a time and never
// beyond TTableReadLimits::MaxPartBytes, whatever size the archive announces
// for it (a part of a few kilobytes may inflate to gigabytes).
class TWorkbookPart
{
public:
    enum class Opened { Ok, Missing, Refused };

    TWorkbookPart();
    ~TWorkbookPart();
    TWorkbookPart(const TWorkbookPart&) = delete;
    TWorkbookPart& operator=(const TWorkbookPart&) = delete;

    // Refused (Failure()) when the archive announces more than the limit or
    // the part cannot be opened.
    Opened Open(struct zip* archive, const QString& name);
    // The next piece; false at the part's end or when it fails (Failure():
    // a read error, or more bytes inflated than the limit).
    bool Read(QByteArray& piece);

    const QString& Name() const { return m_name; }
    const QString& Failure() const { return m_failure; }

private:
    struct FileCloser
    {
        void operator()(struct zip_file* file) const;
    };

    QString m_name;
    std::unique_ptr<struct zip_file, FileCloser> m_file;
    qint64 m_read = 0;
    QString m_failure;
};

// The XML of a workbook part, item by item, its pieces given to the parser
// as it needs them. The parser holds an item (a text, a tag) whole and keeps
// the open elements: both are held to a limit (MaxXmlItemBytes,
// MaxXmlDepth), and a document type, which no workbook has, is refused with
// its entities.
class TWorkbookXml
{
public:
    explicit TWorkbookXml(TWorkbookPart& part) : m_part(part) {}

    // The next item; Invalid when the part fails (Failure()).
    QXmlStreamReader::TokenType Next();
    QXmlStreamReader& Xml() { return m_xml; }
    const QString& Failure() const { return m_failure; }

    enum class Text { Ok, TooLong, Failed };
    // The text of the element just started (a <v>, a <t>) up to its end, at
    // most a cell's limit (MaxCellLength); elements inside it are skipped.
    Text ElementText(QString& text);
    // The text of a string item just started (<si> or <is>): its <t> and the
    // <t> of its runs, without the phonetic hints (<rPh>) of East Asian
    // spreadsheets; at most a cell's limit.
    Text StringItem(QString& text);

    // A workbook's text as typed: characters XML cannot hold (a carriage
    // return among them) are written as _xHHHH_, Excel and libxlsxwriter
    // both do so, and _x005F_ is an underscore that would otherwise start one.
    static QString Unescaped(const QString& text);

private:
    void fail(const QString& why);

    TWorkbookPart& m_part;
    QXmlStreamReader m_xml;
    qint64 m_fedWithoutItem = 0;
    int m_depth = 0;
    bool m_ended = false;
    QString m_failure;
};

// "512 MB", as the refusals name sizes.
QString workbookMegabytes(qint64 bytes);
