#include "IniFile.h"

#include "MemIniFile.h"
#include "SaveFileCommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringEncoder>

#include <cmath>
#include <limits>

namespace {

QString platformLineEnd()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

std::optional<QByteArray> readBytes(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

TMemIniFile readIni(const QString& fileName)
{
    const auto bytes = readBytes(fileName);
    return bytes ? TMemIniFile::FromBytes(*bytes) : TMemIniFile();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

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
    explicit Lines(const QByteArray& bytes)
    {
        if (auto encoding = QStringConverter::encodingForData(bytes))
            m_bomEncoding = *encoding;
        QString text = TMemIniFile::DecodeText(bytes);
        if (text.contains(QLatin1String("\r\n")))
            m_lineEnd = QStringLiteral("\r\n");
        else if (text.contains(QLatin1Char('\n')))
            m_lineEnd = QStringLiteral("\n");
        else if (text.contains(QLatin1Char('\r')))
            m_lineEnd = QStringLiteral("\r");
        else
            m_lineEnd = platformLineEnd();
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (text.isEmpty())
            return;
        m_lines = text.split(QLatin1Char('\n'));
        m_finalLineEnd = m_lines.last().isEmpty();
        if (m_finalLineEnd)
            m_lines.removeLast();
    }

    QByteArray ToBytes() const
    {
        QString text = m_lines.join(m_lineEnd);
        if (m_finalLineEnd && !m_lines.isEmpty())
            text += m_lineEnd;
        if (m_bomEncoding) {
            QStringEncoder encoder(*m_bomEncoding, QStringEncoder::Flag::WriteBom);
            return encoder.encode(text);
        }
        return text.toLocal8Bit();
    }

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

    QList<Info> classify() const
    {
        QList<Info> infos;
        infos.reserve(m_lines.size());
        QString current;
        bool inSection = false;
        for (const QString& raw : m_lines) {
            const QString line = raw.trimmed();
            Info info;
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
    bool m_finalLineEnd = true;
    std::optional<QStringConverter::Encoding> m_bomEncoding;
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
    bool reported = false;
};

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

void TIniFile::writeFailed(const QString& reason)
{
    m_writeFailed = true;
    WriteFailureReport& report = writeFailureReport();
    if (report.reported || !report.sink)
        return;
    report.reported = true;
    report.sink(m_fileName, reason);
}

template <class Edit> bool TIniFile::modify(Edit edit)
{
    const auto oldBytes = readBytes(m_fileName);
    if (!oldBytes && QFileInfo::exists(m_fileName)) {
        // Present but unreadable: rewriting it would lose what it holds.
        writeFailed(QStringLiteral("文件无法读取"));
        return false;
    }
    Lines lines(oldBytes.value_or(QByteArray()));
    if (!edit(lines))
        return true;
    const QByteArray newBytes = lines.ToBytes();
    if (oldBytes && newBytes == *oldBytes)
        return true;

    if (!QDir().mkpath(QFileInfo(m_fileName).absolutePath())) {
        writeFailed(QStringLiteral("无法创建文件夹"));
        return false;
    }
    QSaveFile file(m_fileName);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        writeFailed(file.errorString());
        return false;
    }
    file.write(newBytes);
    if (!TSaveFileCommit::Commit(file, newBytes.size(), &reason)) {
        writeFailed(reason);
        return false;
    }
    return true;
}

std::optional<QString> TIniFile::ReadValue(const QString& section, const QString& key) const
{
    return readIni(m_fileName).Value(section, key);
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return ReadValue(section, key).has_value();
}

bool TIniFile::SectionExists(const QString& section) const
{
    return readIni(m_fileName).SectionExists(section);
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return ReadValue(section, key).value_or(defaultValue);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const auto value = ReadValue(section, key);
    const auto number = value ? ParseInteger(*value) : std::nullopt;
    return number.value_or(defaultValue);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    const auto value = ReadValue(section, key);
    const auto number = value ? ParseInteger(*value) : std::nullopt;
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
    const TMemIniFile ini = readIni(m_fileName);
    if (const TMemIniFile::Section* s = ini.FindSection(section)) {
        for (const TMemIniFile::KeyLine& line : s->lines) {
            if (!names.contains(line.name, Qt::CaseInsensitive))
                names.append(line.name);
        }
    }
    return names;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const
{
    QStringList lines;
    const TMemIniFile ini = readIni(m_fileName);
    if (const TMemIniFile::Section* s = ini.FindSection(section)) {
        for (const TMemIniFile::KeyLine& line : s->lines)
            lines.append(line.hasValue ? line.name + QLatin1Char('=') + line.value : line.name);
    }
    return lines;
}

QStringList TIniFile::ReadSections() const
{
    return readIni(m_fileName).SectionNames();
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
    if (digits.isEmpty())
        return std::nullopt;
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
        return negative ? static_cast<int>(0u - bits) : value;
    }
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
    return QString::number(value, 'g', 15);
}
