#pragma once

#include <QString>

// Number helpers of the update rules.
class TxMath
{
public:
    // A text read as a number with a decimal point; 0 when it is no number.
    static double StrToFloatDef0(const QString& text);
    // Whether value lies in a range written "[a,b]", "(a,b)", "[a,b)" or
    // "(a,b]": "[" and "]" include their bound, "(" and ")" exclude it. A
    // text without "," is no range and never holds the value.
    static bool IsInRangeString(const QString& range, double value);
};
