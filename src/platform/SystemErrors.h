#pragma once

#include <QString>

namespace wx::platform {

// The C library's English text of a system error code (errno), whatever the
// locale the program runs in.
QString englishErrorText(int code);

} // namespace wx::platform
