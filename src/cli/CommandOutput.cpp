/*
 * Writes the commands' results to stdout and their one-line messages to stderr, both as UTF-8.
 */
#include "CommandOutput.h"

#include "settings/SystemErrorText.h"

#include <cstdio>

namespace wx::cli {

void writeOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The length is passed explicitly, so a NUL character inside the text does not end the output.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void writeOutBytes(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void flushOut()
{
    std::fflush(stdout);
}

QString escapedControlCharacters(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        // Each character is replaced by itself, so CR LF becomes two blanks; ESC becomes "\x1b".
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            line += QLatin1Char(' ');
        else if (c.category() == QChar::Other_Control)
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

void writeErrorLine(const QString& message)
{
    // Escaping comes after Explained, so that text added there is covered too. The closing line
    // feed is added later still, or it would become a blank.
    const QString line = escapedControlCharacters(TSystemErrorText::Explained(message));
    const QByteArray bytes = (QStringLiteral("wxexpress: ") + line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace wx::cli
