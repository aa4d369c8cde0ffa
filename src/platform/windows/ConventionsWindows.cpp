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

Qt::CaseSensitivity fileNameCase()
{
    return Qt::CaseInsensitive;
}

bool fileNamesHoldQuestionMarks()
{
    return false;
}

} // namespace wx::platform
