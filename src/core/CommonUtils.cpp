/*
 * Sums the lower-cased, trimmed text's UTF-16 units into a number below 99997777: "a" gives
 * 110505, empty text 34223.
 */
#include "CommonUtils.h"

#include <cstdint>

QString TCommonUtils::MakeMutexCode(const QString& text)
{
    const QString s = text.toLower().trimmed();
    std::int64_t a = 34223;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const std::int64_t c = s.at(i).unicode();
        a = (a + c * 777 + (i + 1) * 913) % 99997777;
    }
    return QString::number(a);
}
