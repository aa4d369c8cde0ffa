/*
 * Turns typed freight text into whole cents, and checks or formats amounts already held as
 * doubles. Parse() normalises the characters first, then tests shape, sign, decimals and size in
 * that order, so the first problem found is the one reported.
 */
#include "005WxExpressFreight.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// NUMERIC(15,2): thirteen digits before the point.
constexpr int kMaxWholeDigits = 13;

} // namespace

T005WxExpressFreight::Parsed T005WxExpressFreight::Parse(const QString& typed)
{
    QString text;
    for (const QChar c : typed) {
        // Full-width forms typed with a Chinese input method.
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            text += QChar(c.unicode() - 0xFEE0);
        else if (c == QChar(0x3002))
            text += QLatin1Char('.');
        else
            text += c;
    }
    text = text.trimmed();
    if (text.startsWith(QChar(0x00A5)) || text.startsWith(QChar(0xFFE5)))
        text = text.mid(1).trimmed();
    Parsed parsed;
    if (text.isEmpty())
        return parsed;
    // The pattern also matches a lone "." or "-", hence the extra check for a digit on either side
    // of the point; "12." and ".5" pass.
    static const QRegularExpression amount(QStringLiteral("^(-?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch match = amount.match(text);
    if (!match.hasMatch() || (match.captured(2).isEmpty() && match.captured(3).isEmpty())) {
        parsed.Problem = NotAnAmountText;
        return parsed;
    }
    if (!match.captured(1).isEmpty()) {
        parsed.Problem = NegativeText;
        return parsed;
    }
    const QString whole = match.captured(2);
    const QString decimals = match.captured(3);
    if (decimals.size() > 2) {
        parsed.Problem = DecimalsText;
        return parsed;
    }
    // Leading zeros do not count towards the size.
    QString digits = whole;
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() > kMaxWholeDigits) {
        parsed.Problem = TooLargeText;
        return parsed;
    }
    // Decimals are padded to two places: "12.5" gives 1200 + 50 = 1250.
    parsed.Cents =
        (digits.isEmpty() ? 0 : digits.toLongLong()) * 100 + (decimals + QStringLiteral("00")).left(2).toLongLong();
    return parsed;
}

QString T005WxExpressFreight::ProblemOfValue(double value)
{
    // Tested first because NaN would pass both comparisons below.
    if (!std::isfinite(value))
        return NotAnAmountText;
    if (value < 0)
        return NegativeText;
    // Below 10^13 a double holds every cent exactly enough for the check.
    if (value >= 1e13)
        return TooLargeText;
    // 0.29 * 100 comes out slightly below 29, so a tolerance is needed; 12.345 gives 1234.5 and is
    // refused.
    const double cents = value * 100.0;
    if (std::abs(cents - std::round(cents)) > 1e-6)
        return DecimalsText;
    return {};
}

qint64 T005WxExpressFreight::CentsOfValue(double value)
{
    return std::llround(value * 100.0);
}

QString T005WxExpressFreight::Text(double value)
{
    const qint64 cents = CentsOfValue(value);
    if (cents == 0)
        return {};
    // The remainder is padded to two digits, so 5 cents become "0.05".
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}
