/*
 * Splits a SQL statement into lower-case words in a single pass, leaving out whatever stands in
 * comments, literals and quoted names. The constructor looks at the current and the following
 * character to choose a branch, and each branch moves the position past what it recognised. For
 * example, update T set A='where' gives update, t, set, a.
 */
#include "SqlWords.h"

namespace wx::sql {

namespace {

// Digits, "_" and "$" belong to a word, so a name such as RDB$ID stays whole.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The closing delimiter of a q'<open>...<close>' literal.
QChar closingOf(QChar open)
{
    switch (open.unicode()) {
    case '(':
        return QLatin1Char(')');
    case '{':
        return QLatin1Char('}');
    case '[':
        return QLatin1Char(']');
    case '<':
        return QLatin1Char('>');
    default:
        return open;
    }
}

// The position after a quoted text that starts at `start` with `quote`; a
// doubled quote stays inside.
qsizetype skipQuoted(const QString& sql, qsizetype start, QChar quote)
{
    // In 'it''s' the doubled quote is stepped over as a pair, and the text ends at the last quote.
    qsizetype i = start + 1;
    while (i < sql.size()) {
        if (sql.at(i) == quote) {
            if (i + 1 < sql.size() && sql.at(i + 1) == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

} // namespace

TStatementWords::TStatementWords(const QString& sql)
{
    QString word;
    const auto endWord = [&] {
        if (!word.isEmpty())
            m_words.append(word.toLower());
        word.clear();
    };
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            endWord();
            while (i < n && sql.at(i) != QLatin1Char('\n') && sql.at(i) != QLatin1Char('\r'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            endWord();
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && next == QLatin1Char('\'') && word.isEmpty() &&
                   i + 2 < n) {
            // Firebird's q'{...}' literal: no doubling inside, ends at the
            // closing delimiter followed by a quote.
            const QChar close = closingOf(sql.at(i + 2));
            qsizetype j = i + 3;
            while (j + 1 < n && !(sql.at(j) == close && sql.at(j + 1) == QLatin1Char('\'')))
                ++j;
            i = j + 1 < n ? j + 2 : n;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            endWord();
            i = skipQuoted(sql, i, c);
        } else if (isWordChar(c)) {
            // Reached for a "q" too when no literal follows it or when it ends a longer name.
            word.append(c);
            ++i;
        } else {
            endWord();
            ++i;
        }
    }
    endWord();
}

} // namespace wx::sql
