#include "platform/SystemErrors.h"

#include <cstring>

namespace wx::platform {

// The C library's text in the locale in effect, which may not be English.
QString englishErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace wx::platform
