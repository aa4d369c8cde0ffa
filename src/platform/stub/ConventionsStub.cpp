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

bool isSystemProgramFolder(const QString&)
{
    return false;
}

} // namespace wx::platform
