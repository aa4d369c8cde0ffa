#include "IniFile.h"

#include "IniTextEncoding.h"
#include "MemIniFile.h"
#include "SaveFileCommit.h"
#include "platform/Conventions.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <cmath>
#include <limits>

namespace {

using wx::platform::FileRead;

// The file's bytes, or why there are none.
struct IniFileBytes
{
    QByteArray bytes;
    FileRead::Failure failure = FileRead::Failure::None;
};

IniFileBytes readFile(const QString& fileName)
{
    IniFileBytes read;
    FileRead failure;
    wx::platform::readRegularFile(fileName, TIniFile::MaxFileBytes, &read.bytes, &failure);
    read.failure = failure.failure;
    return read;
}

TMemIniFile readIni(const QString& fileName)
{
    const IniFileBytes read = readFile(fileName);
    return read.failure == FileRead::Failure::None ? TMemIniFile::FromBytes(read.bytes) : TMemIniFile();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Keeps a value from spilling into further lines, where text such as "[B]" would be read back as a
// header. The pair "\r\n" goes first so that it becomes one blank: "a\r\nb" gives "a b", not two
// blanks.
QString singleLine(QString value)
{
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

} // namespace

// The file's text as lines, classified with the same rules TMemIniFile reads
// by, so that a write touches the very line a later read returns. Lines are
// kept verbatim; only the lines an edit is about change.
class TIniFile::Lines
{
public:
    explicit Lines(const QByteArray& bytes) : m_encoding(TIniTextEncoding::Detect(bytes))
    {
        QString text = m_encoding.Decode(bytes);
        // One line end is chosen for the whole text and Text() joins all lines with it. "\r\n" is
        // tested first because such text also contains "\n"; only text without any line break
        // takes the platform's.
        if (text.contains(QLatin1String("\r\n")))
            m_lineEnd = QStringLiteral("\r\n");
        else if (text.contains(QLatin1Char('\n')))
            m_lineEnd = QStringLiteral("\n");
        else if (text.contains(QLatin1Char('\r')))
            m_lineEnd = QStringLiteral("\r");
        else
            m_lineEnd = wx::platform::textLineEnd();
        // The pair must go before the single "\r", or each "\r\n" would turn into two breaks and
        // add an empty line.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (text.isEmpty())
            return;
        m_lines = text.split(QLatin1Char('\n'));
        // Text that ends in a line break splits into a last empty element. It is dropped and
        // remembered as a flag, so that appended lines follow the last real line: "a=1\n" gives
        // one line and true, "a=1" one line and false.
        m_finalLineEnd = m_lines.last().isEmpty();
        if (m_finalLineEnd)
            m_lines.removeLast();
    }

    QString Text() const
    {
        QString text = m_lines.join(m_lineEnd);
        // Without lines there is no final line end either, so a file whose last section is erased
        // becomes empty rather than one blank line.
        if (m_finalLineEnd && !m_lines.isEmpty())
            text += m_lineEnd;
        return text;
    }

    // In the file's own encoding, so that new lines never come in another.
    QByteArray ToBytes() const { return m_encoding.Encode(Text()); }

    // Returns whether a line changed. The search covers all blocks of the section and keeps the
    // last match, since a section may occur more than once.
    bool SetValue(const QString& section, const QString& key, const QString& value)
    {
        const QList<Info> infos = classify();
        qsizetype lastKey = -1;
        qsizetype lastHeader = -1;
        for (qsizetype i = 0; i < infos.size(); ++i) {
            if (infos[i].kind == Kind::Header && sameName(infos[i].section, section))
                lastHeader = i;
            else if (infos[i].kind == Kind::Key && sameName(infos[i].section, section) && sameName(infos[i].key, key))
                lastKey = i;
        }
        if (lastKey >= 0) {
            // The key keeps the spelling and the line loses its indent and the blanks around "=":
            // writing 2 to "  Size = 1" under the name "size" gives "Size=2".
            const QString line = infos[lastKey].key + QLatin1Char('=') + value;
            if (m_lines[lastKey] == line)
                return false;
            m_lines[lastKey] = line;
            return true;
        }
        const QString line = key + QLatin1Char('=') + value;
        if (lastHeader < 0) {
            m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            m_lines.append(line);
            return true;
        }
        // After the last key line of the section's last block; comments that
        // precede the next section stay with it.
        qsizetype insertAt = lastHeader + 1;
        // With the lines "[A]", "x=1", "", "; note", "[B]", a new key of A goes to index 2,
        // directly below "x=1". In a section without keys it goes directly below the header.
        for (qsizetype i = lastHeader + 1; i < infos.size() && infos[i].kind != Kind::Header; ++i) {
            if (infos[i].kind == Kind::Key)
                insertAt = i + 1;
        }
        m_lines.insert(insertAt, line);
        return true;
    }

    bool DeleteKey(const QString& section, const QString& key)
    {
        return removeWhere([&](const Info& info) {
            return info.kind == Kind::Key && sameName(info.section, section) && sameName(info.key, key);
        });
    }

    bool EraseSection(const QString& section)
    {
        // Lines above the first header also carry an empty section name; testing inSection keeps
        // them when the section "[]" is erased.
        return removeWhere([&](const Info& info) { return info.inSection && sameName(info.section, section); });
    }

private:
    enum class Kind { Other, Header, Key };
    struct Info
    {
        Kind kind = Kind::Other;
        bool inSection = false; // the header or any line of a section's block
        QString section;
        QString key;
    };

    // Gives exactly one Info per line, in the same order, so that an index into the result is also
    // an index into m_lines. It must be called again after any insertion or removal.
    QList<Info> classify() const
    {
        QList<Info> infos;
        infos.reserve(m_lines.size());
        QString current;
        bool inSection = false;
        for (const QString& raw : m_lines) {
            const QString line = raw.trimmed();
            Info info;
            // The length test keeps a lone "[" from counting as a header, while "[]" opens a
            // section with an empty name. Headers are tested before keys because "[A]" would
            // otherwise pass as a key without "=".
            if (line.size() >= 2 && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
                current = line.mid(1, line.size() - 2).trimmed();
                inSection = true;
                info.kind = Kind::Header;
            } else if (inSection && !line.isEmpty() && !line.startsWith(QLatin1Char(';'))) {
                info.kind = Kind::Key;
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                info.key = eq < 0 ? line : line.left(eq).trimmed();
            }
            info.inSection = inSection;
            info.section = current;
            infos.append(info);
        }
        return infos;
    }

    // Drops the lines whose Info satisfies pred and returns whether there were any, which lets
    // modify skip the rewrite when nothing matched.
    template <class Pred> bool removeWhere(Pred pred)
    {
        const QList<Info> infos = classify();
        QStringList kept;
        kept.reserve(m_lines.size());
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (!pred(infos[i]))
                kept.append(m_lines[i]);
        }
        if (kept.size() == m_lines.size())
            return false;
        m_lines = kept;
        return true;
    }

    QStringList m_lines;
    QString m_lineEnd;
    // True from the start, so that a file created from nothing ends with a line end.
    bool m_finalLineEnd = true;
    TIniTextEncoding m_encoding;
};

TIniFile::TIniFile(const QString& fileName) : m_fileName(fileName) {}

bool TIniFile::FileExists() const
{
    return QFileInfo(m_fileName).isFile();
}

namespace {

struct WriteFailureReport
{
    TIniFile::WriteFailureSink sink;
    // Stays set until another sink is installed, which starts the count anew.
    bool reported = false;
};

// One instance for the process, created at first use, so it does not depend on the order in which
// other static objects are initialised.
WriteFailureReport& writeFailureReport()
{
    static WriteFailureReport report;
    return report;
}

} // namespace

void TIniFile::SetWriteFailureSink(WriteFailureSink sink)
{
    writeFailureReport() = {std::move(sink), false};
}

void TIniFile::reportWriteFailure(const QString& fileName, const QString& reason)
{
    WriteFailureReport& report = writeFailureReport();
    if (report.reported || !report.sink)
        return;
    // Set before the call, so a write that fails inside the sink does not call it again.
    report.reported = true;
    report.sink(fileName, reason);
}

void TIniFile::writeFailed(const QString& reason)
{
    m_writeFailed = true;
    reportWriteFailure(m_fileName, reason);
}

std::optional<QString> TIniFile::refusalToWrite(FileRead::Failure failure, const QByteArray& oldBytes)
{
    switch (failure) {
    case FileRead::Failure::Missing:
        return std::nullopt;
    case FileRead::Failure::NotRegular:
        // A pipe or a device in the file's place: writing there could block
        // or reach something else entirely.
        return QStringLiteral("它不是普通文件，程序没有改动它");
    case FileRead::Failure::TooLarge:
        return QStringLiteral("文件大于 %1 MB，不像设置文件，程序没有改动它").arg(MaxFileBytes / (1024 * 1024));
    case FileRead::Failure::System:
        // Present but unreadable: rewriting it would lose what it holds.
        return QStringLiteral("文件无法读取");
    case FileRead::Failure::None:
        break;
    }
    // Not a settings file at all; whatever it is stays as it is.
    if (!TIniTextEncoding::Detect(oldBytes).IsText())
        return QStringLiteral("文件内容不是文本，可能已损坏，程序没有改动它");
    return std::nullopt;
}

// QSaveFile writes to a temporary file, and the old one stays in place on every return before the
// commit. The expected size goes along to the commit step.
std::optional<QString> TIniFile::replaceFile(const QString& fileName, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return QStringLiteral("无法创建文件夹");
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(bytes);
    QString reason;
    if (!TSaveFileCommit::Commit(file, bytes.size(), &reason))
        return reason;
    return std::nullopt;
}

// The writes a TIniFileBatch gathers for its file.
struct TIniFile::Batch
{
    QString fileName;
    QString path;                       // absolute and clean, to find the batch by
    std::optional<QByteArray> oldBytes; // none when there was no file
    // Determined once when the batch opens; modify reports it for each write and Commit then
    // returns false.
    std::optional<QString> refusal;
    std::unique_ptr<Lines> lines;
    bool changed = false;
};

namespace {

// Brings different spellings to one form, so that "x/../a.ini" and "a.ini" find the same batch. It
// works on the path text, so the file need not exist yet.
QString batchPath(const QString& fileName)
{
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

} // namespace

// The list holds plain pointers; each Batch belongs to a TIniFileBatch, which must take it out of
// the list before it is destroyed.
QList<TIniFile::Batch*>& TIniFile::openBatches()
{
    static QList<Batch*> batches;
    return batches;
}

TIniFile::Batch* TIniFile::openBatch(const QString& fileName)
{
    QList<Batch*>& batches = openBatches();
    if (batches.isEmpty())
        return nullptr;
    const QString path = batchPath(fileName);
    for (Batch* batch : batches) {
        if (batch->path == path)
            return batch;
    }
    return nullptr;
}

// Parsing the batch's current text makes writes that have not reached the disk visible to reads.
TMemIniFile TIniFile::read() const
{
    if (const Batch* batch = openBatch(m_fileName))
        return TMemIniFile(batch->lines->Text());
    return readIni(m_fileName);
}

template <class Edit> bool TIniFile::modify(Edit edit)
{
    if (Batch* batch = openBatch(m_fileName)) {
        if (batch->refusal) {
            writeFailed(*batch->refusal);
            return false;
        }
        batch->changed = edit(*batch->lines) || batch->changed;
        return true;
    }
    const IniFileBytes oldFile = readFile(m_fileName);
    if (const auto refusal = refusalToWrite(oldFile.failure, oldFile.bytes)) {
        writeFailed(*refusal);
        return false;
    }
    Lines lines(oldFile.bytes);
    if (!edit(lines))
        return true;
    const QByteArray newBytes = lines.ToBytes();
    if (oldFile.failure == FileRead::Failure::None && newBytes == oldFile.bytes)
        return true;
    if (const auto failure = replaceFile(m_fileName, newBytes)) {
        writeFailed(*failure);
        return false;
    }
    return true;
}

TIniFileBatch::TIniFileBatch(const QString& fileName)
{
    if (TIniFile::openBatch(fileName))
        return; // joins the open one
    m_batch = std::make_unique<TIniFile::Batch>();
    m_batch->fileName = fileName;
    m_batch->path = batchPath(fileName);
    const IniFileBytes oldFile = readFile(fileName);
    if (oldFile.failure == FileRead::Failure::None)
        m_batch->oldBytes = oldFile.bytes;
    m_batch->refusal = TIniFile::refusalToWrite(oldFile.failure, oldFile.bytes);
    m_batch->lines = std::make_unique<TIniFile::Lines>(oldFile.bytes);
    TIniFile::openBatches().append(m_batch.get());
}

// Defined here because the unique_ptr needs the complete Batch to delete it. The result of Commit
// is dropped, so a failed replacement can reach only the sink.
TIniFileBatch::~TIniFileBatch()
{
    Commit();
}

bool TIniFileBatch::Commit()
{
    if (!m_batch)
        return true;
    // Moving the batch out makes a second Commit, and the one in the destructor, return at the
    // test above. Leaving the list before the write sends later reads and writes to the file
    // again.
    const std::unique_ptr<TIniFile::Batch> batch = std::move(m_batch);
    TIniFile::openBatches().removeOne(batch.get());
    // Not reported here, since modify has already done so for each write that was refused.
    if (batch->refusal)
        return false;
    if (!batch->changed)
        return true;
    const QByteArray newBytes = batch->lines->ToBytes();
    if (batch->oldBytes && newBytes == *batch->oldBytes)
        return true;
    if (const auto failure = TIniFile::replaceFile(batch->fileName, newBytes)) {
        TIniFile::reportWriteFailure(batch->fileName, *failure);
        return false;
    }
    return true;
}

std::optional<QString> TIniFile::ReadValue(const QString& section, const QString& key) const
{
    return read().Value(section, key);
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return ReadValue(section, key).has_value();
}

bool TIniFile::SectionExists(const QString& section) const
{
    return read().SectionExists(section);
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return ReadValue(section, key).value_or(defaultValue);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const auto value = ReadValue(section, key);
    // A missing key and text that is no integer both arrive as none and so share the default.
    const auto number = value ? ParseInteger(*value) : std::nullopt;
    return number.value_or(defaultValue);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    const auto value = ReadValue(section, key);
    const auto number = value ? ParseInteger(*value) : std::nullopt;
    // "2" and "$10" give true, while a word such as "true" is no integer and gives the default.
    return number ? *number != 0 : defaultValue;
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    const auto value = ReadValue(section, key);
    const auto number = value ? ParseFloat(*value) : std::nullopt;
    return number.value_or(defaultValue);
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList names;
    QSet<QString> seen;
    const TMemIniFile ini = read();
    if (const TMemIniFile::Section* s = ini.FindSection(section)) {
        for (const TMemIniFile::KeyLine& line : s->lines) {
            if (!seen.contains(line.name.toCaseFolded())) {
                seen.insert(line.name.toCaseFolded());
                names.append(line.name);
            }
        }
    }
    return names;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const
{
    QStringList lines;
    const TMemIniFile ini = read();
    if (const TMemIniFile::Section* s = ini.FindSection(section)) {
        // Duplicates are kept here, and hasValue tells "name" apart from "name=", whose value is
        // empty.
        for (const TMemIniFile::KeyLine& line : s->lines)
            lines.append(line.hasValue ? line.name + QLatin1Char('=') + line.value : line.name);
    }
    return lines;
}

QStringList TIniFile::ReadSections() const
{
    return read().SectionNames();
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    return modify([&](Lines& lines) { return lines.SetValue(section, key, singleLine(value)); });
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    return WriteString(section, key, FormatFloat(value));
}

bool TIniFile::DeleteKey(const QString& section, const QString& key)
{
    return modify([&](Lines& lines) { return lines.DeleteKey(section, key); });
}

bool TIniFile::EraseSection(const QString& section)
{
    return modify([&](Lines& lines) { return lines.EraseSection(section); });
}

bool TIniFile::ReplaceSection(const QString& section, const QList<QPair<QString, QString>>& keyValues)
{
    return modify([&](Lines& lines) {
        // The section is gone before the pairs are written, so the first pair adds its header
        // again at the end of the file. An empty list only erases, and of two pairs with the same
        // key the later one stays.
        bool changed = lines.EraseSection(section);
        for (const auto& [key, value] : keyValues)
            changed = lines.SetValue(section, key, singleLine(value)) || changed;
        return changed;
    });
}

std::optional<int> TIniFile::ParseInteger(const QString& text)
{
    QString digits = text.trimmed();
    bool negative = false;
    // The sign comes before the prefix, so "-$10" is -16 while "$-10" fails at the digit check.
    if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+'))) {
        negative = digits.startsWith(QLatin1Char('-'));
        digits.remove(0, 1);
    }
    int base = 10;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        digits.remove(0, 2);
    } else if (digits.startsWith(QLatin1Char('$'))) {
        base = 16;
        digits.remove(0, 1);
    }
    // Catches text that was only a sign or a prefix, such as "-" or "0x".
    if (digits.isEmpty())
        return std::nullopt;
    // Admits plain ASCII digits only, so a second sign, an inner blank or a second "0x" is
    // rejected before toULongLong sees it.
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        const bool decimal = u >= u'0' && u <= u'9';
        const bool hex = (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!(decimal || (base == 16 && hex)))
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong magnitude = digits.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    if (base == 16) {
        // Hexadecimal covers the 32 bits, so "$FFFFFFFF" is -1.
        if (magnitude > 0xFFFFFFFFull)
            return std::nullopt;
        const auto bits = static_cast<quint32>(magnitude);
        const auto value = static_cast<qint32>(bits);
        // Negating in unsigned arithmetic wraps instead of overflowing: "-$1" gives 0xFFFFFFFF,
        // which is -1, and "-$80000000" gives the smallest int.
        return negative ? static_cast<int>(0u - bits) : value;
    }
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not. The
    // minimum is widened before it is negated because its opposite does not fit an int.
    const qlonglong limit = negative ? -static_cast<qlonglong>(std::numeric_limits<int>::min())
                                     : static_cast<qlonglong>(std::numeric_limits<int>::max());
    if (magnitude > static_cast<qulonglong>(limit))
        return std::nullopt;
    const qlonglong value = negative ? -static_cast<qlonglong>(magnitude) : static_cast<qlonglong>(magnitude);
    return static_cast<int>(value);
}

std::optional<double> TIniFile::ParseFloat(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString TIniFile::FormatFloat(double value)
{
    // Fifteen digits hide binary rounding: the sum of 0.1 and 0.2 is written as "0.3". Large
    // values take an exponent, as in "1e+20", which ParseFloat reads back.
    return QString::number(value, 'g', 15);
}
