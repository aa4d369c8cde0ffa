/*
 * Builds the XML parts of a workbook as byte strings, packs them into a zip archive and can
 * afterwards alter the sizes that archive states. Write gives each part to a Generated, and libzip
 * pulls its bytes through the generate callback while zip_close compresses them, so a heavily
 * repeated part costs little memory. AnnounceSize edits the raw bytes of a finished archive, so it
 * has to come after Write.
 */
#include "HandMadeWorkbook.h"

#include <QFile>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace THandMadeWorkbook {

namespace {

const char* const kNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

QByteArray declaration()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
}

// Leaves the root element open; the caller has to close it with endOf and the same name, as
// Document and Repeated do.
QByteArray startOf(const char* root)
{
    return declaration() + "<" + root + " xmlns=\"" + kNamespace +
           "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
}

QByteArray endOf(const char* root)
{
    return QByteArray("</") + root + ">";
}

QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// Turns a zero-based index into column letters. The letters have no zero digit, hence the shift by
// one in each step: 25 gives Z, and 27 starts with n = 28, yields B, goes on with n = 1, yields A,
// and so gives AB.
QString columnName(int column)
{
    QString name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar('A' + (n - 1) % 26));
    return name;
}

// The bytes of a part made as libzip reads them: head, the text repeated,
// tail, never held whole.
struct Generated
{
    Part part;
    qint64 offset = 0;

    qint64 Size() const { return part.head.size() + part.text.size() * part.repeat + part.tail.size(); }

    // Copies up to `length` bytes from `offset` on and moves `offset` along. Each pass stays
    // within one stretch: the head, a single copy of the text, or the tail. A return of 0 tells
    // libzip that the part is at its end.
    zip_int64_t Read(char* data, zip_uint64_t length)
    {
        zip_int64_t done = 0;
        while (done < static_cast<zip_int64_t>(length) && offset < Size()) {
            const qint64 headEnd = part.head.size();
            const qint64 textEnd = headEnd + part.text.size() * part.repeat;
            const char* from;
            qint64 available;
            if (offset < headEnd) {
                from = part.head.constData() + offset;
                available = headEnd - offset;
            } else if (offset < textEnd) {
                // With a head of 10 bytes, a text of 4 and 3 repeats, offset 15 lies 1 byte into
                // the second copy, so 3 bytes are available. An empty text never gets here, since
                // textEnd then equals headEnd, and the modulus cannot divide by zero.
                const qint64 within = (offset - headEnd) % part.text.size();
                from = part.text.constData() + within;
                available = std::min<qint64>(part.text.size() - within, textEnd - offset);
            } else {
                from = part.tail.constData() + (offset - textEnd);
                available = Size() - offset;
            }
            const qint64 n = std::min<qint64>(available, static_cast<qint64>(length) - done);
            std::memcpy(data + done, from, static_cast<size_t>(n));
            done += n;
            offset += n;
        }
        return done;
    }
};

// The callback libzip drives for one part; `state` is the Generated that Write allocated, and the
// meaning of `data` depends on the command.
zip_int64_t generate(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* generated = static_cast<Generated*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // Each opening starts again from the first byte, whatever an earlier reading left behind.
        generated->offset = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return generated->Read(static_cast<char*>(data), length);
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        // The size is computed from the lengths and the repeat count, without producing the bytes.
        stat->size = static_cast<zip_uint64_t>(generated->Size());
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        // No error of its own: the libzip and system codes are 0.
        std::memset(data, 0, 2 * sizeof(int));
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        // The Generated belongs to the source, so it goes when libzip lets go of the source.
        delete generated;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The -1 ends the variable argument list. Seeking is not among the commands, so libzip can
        // only read the part forward.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

} // namespace

QByteArray Document(const char* root, const QByteArray& content)
{
    return startOf(root) + content + endOf(root);
}

QByteArray Row(qint64 number, const QStringList& texts)
{
    // Cells are inline strings, so the row needs no shared strings part. Row 2 with the single
    // text SF1 becomes one cell with the reference A2.
    QByteArray row = "<row r=\"" + QByteArray::number(number) + "\">";
    for (int c = 0; c < texts.size(); ++c)
        row += "<c r=\"" + columnName(c).toLatin1() + QByteArray::number(number) + "\" t=\"inlineStr\"><is><t>" +
               escaped(texts.at(c)) + "</t></is></c>";
    return row + "</row>";
}

// The sheet is found through a chain that has to stay consistent: rId1 in the workbook part
// matches the relationship of that Id, whose target, relative to xl/, is the part named SheetName.
std::vector<Part> OneSheet(const QByteArray& sheetData, const QByteArray& sharedStrings, const QByteArray& styles)
{
    std::vector<Part> parts{
        {QStringLiteral("[Content_Types].xml"),
         declaration() + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                         "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
        {QStringLiteral("xl/workbook.xml"),
         Document("workbook", "<workbookPr/><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>")},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         declaration() + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rId1\" "
                         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {SheetName, Document("worksheet", "<sheetData>" + sheetData + "</sheetData>")},
    };
    // Empty content leaves the part out of the list altogether, so a later Replace under that name
    // finds nothing to replace.
    if (!sharedStrings.isEmpty())
        parts.push_back({SharedStringsName, Document("sst", sharedStrings)});
    if (!styles.isEmpty())
        parts.push_back({QStringLiteral("xl/styles.xml"), Document("styleSheet", styles)});
    return parts;
}

Part Repeated(const QString& name, const char* root, const QByteArray& before, const QByteArray& repeated, qint64 times,
              const QByteArray& after)
{
    // The opening tag goes into the head and the closing tag into the tail, so that only
    // `repeated` is multiplied.
    return {name, repeated, times, startOf(root) + before, after + endOf(root)};
}

// Overwrites in place, keeping the order of the parts. When no part has the name, the list stays
// as it was and nothing is added.
void Replace(std::vector<Part>& parts, const Part& part)
{
    for (Part& existing : parts) {
        if (existing.name == part.name)
            existing = part;
    }
}

bool Write(const QString& path, const std::vector<Part>& parts)
{
    int error = 0;
    // ZIP_TRUNCATE discards the entries of an archive already at that path.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    const zip_int32_t method = zip_compression_method_supported(ZIP_CM_BZIP2, 1) ? ZIP_CM_BZIP2 : ZIP_CM_DEFLATE;
    for (const Part& part : parts) {
        zip_source_t* source = zip_source_function(archive, generate, new Generated{part});
        const QByteArray name = part.name.toUtf8();
        const zip_int64_t index = source ? zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 9) != 0) {
            // A successful zip_file_add hands the source to the archive, which then frees it. Only
            // a source that was not added is freed here; freeing an added one would delete its
            // Generated twice.
            if (source && index < 0)
                zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // The parts are read, compressed and written here, so a full disk, for example, shows up only
    // in this result.
    return zip_close(archive) == 0;
}

bool AnnounceSize(const QString& path, const QString& partName, quint32 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const QByteArray name = partName.toUtf8();
    // Zip headers store numbers with the lowest byte first: 0x01020304 is written as 04 03 02 01.
    const auto putSize = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    };
    bool found = false;
    // The name follows the local header's 30 bytes and the central
    // header's 46; the uncompressed size lies at 22 and at 24 in them.
    for (qsizetype at = bytes.indexOf(name); at >= 0; at = bytes.indexOf(name, at + 1)) {
        // The signature tells a header from a chance occurrence of the name elsewhere, and the
        // check of `at` keeps the offset from going negative. A name found at 30 belongs to a
        // header at 0, whose size field starts at 22.
        if (at >= 30 && bytes.mid(at - 30, 4) == QByteArray("PK\x03\x04", 4)) {
            putSize(at - 30 + 22);
            found = true;
        }
        if (at >= 46 && bytes.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4)) {
            putSize(at - 46 + 24);
            found = true;
        }
    }
    // readAll left the position at the end. The bytes were changed in place, so writing them from
    // the start covers the file exactly; when no header was found, nothing is written.
    file.seek(0);
    return found && file.write(bytes) == bytes.size();
}

} // namespace THandMadeWorkbook
