/*
 * Gives error texts in the "C" locale, created once, or in the current locale if that creation
 * fails.
 */
#include "platform/SystemErrors.h"

#include <cstring>
#include <locale.h>

namespace wx::platform {

QString englishErrorText(int code)
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return QString::fromLocal8Bit(c ? ::strerror_l(code, c) : std::strerror(code));
}

} // namespace wx::platform
