#pragma once

#include <QString>
#include <QStringList>

namespace wx::sql {

// The words of a statement as the engine reads them: comments ("--" to the
// end of the line, "/* */"), string literals ('...', q'{...}') and quoted
// names ("...") are no words, so a "where" inside one of them does not count.
// A comment or literal left open runs to the end of the text.
class TStatementWords
{
public:
    explicit TStatementWords(const QString& sql);

    // The first word in lower case ("update", "delete", ...); empty when none.
    QString First() const { return m_words.isEmpty() ? QString() : m_words.first(); }
    // Whether the word occurs (compared without regard to case).
    bool Has(const QString& word) const { return m_words.contains(word.toLower()); }
    const QStringList& Words() const { return m_words; }

private:
    QStringList m_words;
};

} // namespace wx::sql
