#pragma once

#include <QString>

#include <optional>

// The freight of a sending as typed into the dialogs: optional, a plain
// amount with at most two decimals, never negative, and no larger than the
// column holds (NUMERIC(15,2)).
class T005WxExpressFreight
{
public:
    struct Parsed
    {
        // The amount in cents; 0 for an empty box.
        qint64 Cents = 0;
        // Why the text is refused; empty when it is accepted.
        QString Problem;
    };
    // Blanks around the amount and a leading "¥" or "￥" are allowed;
    // full-width digits and point read as their ASCII forms.
    static Parsed Parse(const QString& typed);
    // Why a stored value (a kept sending's) is no amount the dialogs would
    // have taken: not a number, negative, more than two decimals, larger
    // than the column; empty when it is one.
    static QString ProblemOfValue(double value);

    static inline const QString NotAnAmountText = QStringLiteral("运费只能填写金额，例如 12 或 12.50");
    static inline const QString NegativeText = QStringLiteral("运费不能为负数");
    static inline const QString DecimalsText = QStringLiteral("运费最多两位小数");
    static inline const QString TooLargeText = QStringLiteral("运费金额太大");
    // The column's value of an amount in cents.
    static double ValueOfCents(qint64 cents) { return static_cast<double>(cents) / 100.0; }
    // Cents of a stored value, rounded (NUMERIC(15,2) reads back as a double).
    static qint64 CentsOfValue(double value);
    // "12.50"; empty for 0, which stands for "not given".
    static QString Text(double value);
};
