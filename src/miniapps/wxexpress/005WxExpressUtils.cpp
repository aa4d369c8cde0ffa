/*
 * Stateless string helpers for company names, receiver texts and waybill numbers; each returns a
 * new string and leaves its argument unchanged.
 */
#include "005WxExpressUtils.h"

#include "settings/TextUtils.h"

namespace {

QString removeEnding(const QString& text, const QString& ending)
{
    // Only ASCII letters may differ in case; the endings here hold none, so
    // an exact comparison is the same thing.
    return text.endsWith(ending) ? text.left(text.size() - ending.size()) : text;
}

QString maskTail(const QString& waybillNo, int masked)
{
    // With 7 characters or more and 3 or 4 masked, at least three stay readable and the length is
    // kept: "1234567" with 4 masked gives "123****".
    if (waybillNo.size() <= 6)
        return {};
    return waybillNo.left(waybillNo.size() - masked) + QString(masked, QLatin1Char('*'));
}

} // namespace

QString T005WxExpressUtils::RemoveRightChars_ForCompanyName(const QString& companyName)
{
    // The inner call runs first, so a name ending in "速运快递" loses both words, while one ending in
    // "快递速运" loses only "速运".
    return removeEnding(removeEnding(companyName, QStringLiteral("快递")), QStringLiteral("速运"));
}

QString T005WxExpressUtils::WaybillNoToxxx(const QString& waybillNo)
{
    return maskTail(waybillNo, 3);
}

QString T005WxExpressUtils::WaybillNoToxxxx(const QString& waybillNo)
{
    return maskTail(waybillNo, 4);
}

QString TMyUtil::GetLine_ReceiverAddress(const QString& receiverAddress)
{
    QString line = wx::trimBlanks(receiverAddress);
    // A CR LF turns into two line feeds and then two commas, which the last replacement makes one:
    // "A\r\nB" gives "A，B". Two commas typed side by side are joined as well.
    line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    line.replace(QLatin1Char('\n'), QStringLiteral("，"));
    // QString::replace scans left to right without overlap, once.
    line.replace(QStringLiteral("，，"), QStringLiteral("，"));
    return line;
}

QString T005WaybillNo::Normalise(const QString& typed)
{
    QString number;
    const QString trimmed = wx::trimBlanks(typed);
    number.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        const char16_t u = c.unicode();
        // Trimming handles only the ends; this drops blanks inside the number, so "12 34" gives
        // "1234".
        if (u == 0x0020 || u == 0x3000)
            continue;
        if (u >= 0xFF10 && u <= 0xFF19)
            number.append(QChar(u - 0xFF10 + '0'));
        else
            number.append(c);
    }
    return number;
}
