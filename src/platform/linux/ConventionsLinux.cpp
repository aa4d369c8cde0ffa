/*
 * Text here ends lines with a bare newline, and tools need no path prefix.
 */
#include "platform/Conventions.h"

namespace wx::platform {

QString textLineEnd()
{
    return QStringLiteral("\n");
}

QString systemToolsPrefix()
{
    return {};
}

} // namespace wx::platform
