#include "MemIniFile.h"

#include "IniTextEncoding.h"

TMemIniFile::TMemIniFile(const QString& text)
{
    SetText(text);
}

QString TMemIniFile::DecodeText(const QByteArray& bytes)
{
    // Bytes that are no text come out empty, so FromBytes then gives an object without sections,
    // just as for an empty file.
    return TIniTextEncoding::Detect(bytes).Decode(bytes);
}

TMemIniFile TMemIniFile::FromBytes(const QByteArray& bytes)
{
    return TMemIniFile(DecodeText(bytes));
}

void TMemIniFile::SetText(const QString& text)
{
    m_sections.clear();
    m_index.clear();
    Section* current = nullptr;
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList rawLines = normalized.split(QLatin1Char('\n'));
    for (const QString& raw : rawLines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) && line.size() >= 2) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = findSection(name);
            if (!current) {
                m_index.insert(name.toCaseFolded(), m_sections.size());
                m_sections.append(Section{name, {}});
                current = &m_sections.last();
            }
            continue;
        }
        if (!current)
            continue;
        KeyLine keyLine;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            keyLine.name = line;
        } else {
            keyLine.name = line.left(eq).trimmed();
            keyLine.value = line.mid(eq + 1).trimmed();
            keyLine.hasValue = true;
        }
        current->lines.append(keyLine);
    }
}

QStringList TMemIniFile::SectionNames() const
{
    QStringList names;
    names.reserve(m_sections.size());
    for (const Section& s : m_sections)
        names.append(s.name);
    return names;
}

bool TMemIniFile::SectionExists(const QString& section) const
{
    return FindSection(section) != nullptr;
}

const TMemIniFile::Section* TMemIniFile::FindSection(const QString& section) const
{
    // Looked up by the folded name, as compared without regard to case: a
    // text of many sections reads in linear time.
    const auto it = m_index.constFind(section.toCaseFolded());
    return it == m_index.constEnd() ? nullptr : &m_sections.at(*it);
}

TMemIniFile::Section* TMemIniFile::findSection(const QString& section)
{
    return const_cast<Section*>(std::as_const(*this).FindSection(section));
}

std::optional<QString> TMemIniFile::Value(const QString& section, const QString& key) const
{
    const Section* s = FindSection(section);
    if (!s)
        return std::nullopt;
    // Searching backwards makes the last line win, even one without "=": after "k=1" and then "k"
    // there is no value.
    for (auto it = s->lines.crbegin(); it != s->lines.crend(); ++it) {
        if (it->name.compare(key, Qt::CaseInsensitive) == 0)
            return it->hasValue ? std::optional<QString>(it->value) : std::nullopt;
    }
    return std::nullopt;
}

QString TMemIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    // The default stands in only for a missing value; a line "key=" gives the empty string.
    return Value(section, key).value_or(defaultValue);
}

bool TMemIniFile::ValueExists(const QString& section, const QString& key) const
{
    return Value(section, key).has_value();
}

QStringList TMemIniFile::Values(const QString& section, const QString& key) const
{
    QStringList result;
    if (const Section* s = FindSection(section)) {
        for (const KeyLine& line : s->lines) {
            // Lines without "=" are passed over, so "k=1" followed by "k" still gives "1" here,
            // unlike in Value.
            if (line.hasValue && line.name.compare(key, Qt::CaseInsensitive) == 0)
                result.append(line.value);
        }
    }
    return result;
}
