/*
 * Turns rule texts into numbers and tests a version against a range.
 */
#include "xMath.h"

double TxMath::StrToFloatDef0(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

bool TxMath::IsInRangeString(const QString& range, double value)
{
    const QString key = range.trimmed();
    QString bare = key;
    for (const QChar c : {QLatin1Char('('), QLatin1Char(')'), QLatin1Char('['), QLatin1Char(']')})
        bare.remove(c);
    const qsizetype comma = bare.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    const double lower = StrToFloatDef0(bare.left(comma));
    const double upper = StrToFloatDef0(bare.mid(comma + 1));
    // Included bounds are settled first, then the strict test. In "[1.05,1.08)" 1.05 matches here
    // and 1.08 nowhere. A missing bound reads as 0.
    if (key.startsWith(QLatin1Char('[')) && value == lower)
        return true;
    if (key.endsWith(QLatin1Char(']')) && value == upper)
        return true;
    return value > lower && value < upper;
}
