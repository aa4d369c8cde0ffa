/*
 * Writes a command's results to stdout and its errors to stderr as UTF-8. Both public escaping
 * functions run through one helper, which differs only in whether line ends and tabs survive.
 * Stdout text is escaped only on a terminal, error text everywhere.
 */
#include "CommandOutput.h"

#include "platform/Processes.h"
#include "settings/SystemErrorText.h"
#include "settings/TextUtils.h"

#include <cstdio>

namespace wx::cli {

namespace {

bool toTerminal()
{
    // Asked once and kept, so all parts of one output follow the same rule.
    static const bool terminal = wx::platform::standardOutputIsTerminal();
    return terminal;
}

QString escaped(const QString& text, bool keepLineEnds)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        const bool lineEnd = c == QLatin1Char('\r') || c == QLatin1Char('\n');
        // With keepLineEnds false, "a\r\nb" gets two blanks, one for each character, and a tab
        // becomes "\x09"; ESC becomes "\x1b" in both modes.
        if (lineEnd && !keepLineEnds)
            line += QLatin1Char(' ');
        else if (c.category() == QChar::Other_Control && !lineEnd && !(keepLineEnds && c == QLatin1Char('\t')))
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

} // namespace

void writeOut(const QString& text)
{
    const QByteArray bytes = (toTerminal() ? escapedForTerminal(text) : text).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void writeOutBytes(const QByteArray& bytes)
{
    const QByteArray shown = toTerminal() ? escapedForTerminal(QString::fromUtf8(bytes)).toUtf8() : bytes;
    std::fwrite(shown.constData(), 1, static_cast<size_t>(shown.size()), stdout);
}

void flushOut()
{
    std::fflush(stdout);
}

QString escapedControlCharacters(const QString& text)
{
    return escaped(text, false);
}

QString escapedForTerminal(const QString& text)
{
    return escaped(text, true);
}

void writeErrorLine(const QString& message)
{
    // Escaping comes before the cut, so the limit counts the text as shown; the "wxexpress: "
    // prefix comes on top of it.
    const QString line =
        wx::shortenedForMessage(escapedControlCharacters(TSystemErrorText::Explained(message)), MaxErrorLineLength);
    const QByteArray bytes = (QStringLiteral("wxexpress: ") + line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace wx::cli
