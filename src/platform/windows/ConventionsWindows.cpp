/*
 * Returns fixed Windows texts: CR LF, and a prefix ending in a space.
 */
#include "platform/Conventions.h"

namespace wx::platform {

QString textLineEnd()
{
    return QStringLiteral("\r\n");
}

QString systemToolsPrefix()
{
    return QStringLiteral("Windows ");
}

} // namespace wx::platform
