/*
 * Trims, measures and cuts UTF-16 text by stateless functions that return new strings. The
 * counting functions work in characters but step through code units, so each one has to treat a
 * surrogate pair as one. The CR LF pair of functions measures a text by its stored form, yet cuts
 * it in the form it was given.
 */
#include "TextUtils.h"

#include <algorithm>

namespace wx {

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

int codePointCount(const QString& text)
{
    int points = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A low surrogate is skipped only right after a high one; a stray one counts as a
        // character of its own.
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++points;
    }
    return points;
}

QString leftCodePoints(const QString& text, int n)
{
    qsizetype units = 0;
    int points = 0;
    while (units < text.size() && points < n) {
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
        ++points;
    }
    return text.left(units);
}

QString toCrLf(const QString& text)
{
    QString result = text;
    // CR LF is folded first: otherwise its CR and LF would each turn into a break. Only then can
    // every LF be widened.
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    result.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return result;
}

int crLfLength(const QString& text)
{
    return codePointCount(toCrLf(text));
}

QString leftCrLfLength(const QString& text, int n)
{
    qsizetype units = 0;
    int length = 0;
    while (units < text.size()) {
        const QChar c = text.at(units);
        const bool crLf = c == QLatin1Char('\r') && units + 1 < text.size() && text.at(units + 1) == QLatin1Char('\n');
        const bool lineBreak = c == QLatin1Char('\r') || c == QLatin1Char('\n');
        const bool pair = c.isHighSurrogate() && units + 1 < text.size();
        // A line break is never split: CR LF, a lone CR and a lone LF all
        // become CR LF.
        const qsizetype step = (crLf || pair) ? 2 : 1;
        const int cost = lineBreak ? 2 : 1;
        // With "a\nb" and n = 2, "a" costs 1 and the break would bring the length to 3, so "a" is
        // returned.
        if (length + cost > n)
            break;
        length += cost;
        units += step;
    }
    return text.left(units);
}

QString shortenedForMessage(const QString& text, int maxChars)
{
    const int length = codePointCount(text);
    if (length <= maxChars)
        return text;
    const QString tail = QStringLiteral("…（共 %1 个字符）").arg(length);
    // The tail is paid for out of maxChars: for 1000 characters it takes 13, so a limit of 20
    // keeps the first 7. A limit below the tail's length leaves the tail alone.
    return leftCodePoints(text, std::max(0, maxChars - static_cast<int>(tail.size()))) + tail;
}

} // namespace wx
