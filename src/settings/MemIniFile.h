#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Parsed INI text held in memory. Every INI text of the program goes through
// this reader, so the rules live in one place:
// - lines are trimmed; empty lines and lines starting with ";" are skipped;
// - "[name]" opens a section (name trimmed); a repeated name continues the
//   earlier section; lines before the first section are ignored;
// - any other line is a key line: blanks around the first "=" are removed, a
//   line without "=" is a key without value; "//" lines are ordinary key
//   lines whose key begins with "//", so nothing ever reads them;
// - section and key names compare without regard to case; a key read singly
//   returns the value of its last line.
class TMemIniFile
{
public:
    struct KeyLine
    {
        QString name;
        QString value;
        bool hasValue = false;
    };

    struct Section
    {
        QString name;
        QList<KeyLine> lines;
    };

    TMemIniFile() = default;
    explicit TMemIniFile(const QString& text);

    // Decodes as TIniTextEncoding finds: by byte-order mark (UTF-8, UTF-16
    // LE/BE), UTF-16 without mark by its zero bytes, else in the system's
    // 8-bit encoding. Bytes that are no text give an empty text.
    static QString DecodeText(const QByteArray& bytes);
    static TMemIniFile FromBytes(const QByteArray& bytes);

    void SetText(const QString& text);

    QStringList SectionNames() const;
    bool SectionExists(const QString& section) const;
    const Section* FindSection(const QString& section) const;

    // The value of the key's last line; none when the section or the key is
    // missing or the key line has no "=".
    std::optional<QString> Value(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    bool ValueExists(const QString& section, const QString& key) const;

    // Every value of the key in file order (for keys that may repeat).
    QStringList Values(const QString& section, const QString& key) const;

private:
    Section* findSection(const QString& section);

    QList<Section> m_sections;
    // The index of each section in m_sections by its case-folded name.
    QHash<QString, qsizetype> m_index;
};
