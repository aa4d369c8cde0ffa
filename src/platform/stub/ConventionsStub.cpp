/*
 * Gives fixed answers in the Unix manner: newline line ends, case-sensitive file names that may
 * hold question marks, no system program folders.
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

Qt::CaseSensitivity fileNameCase()
{
    return Qt::CaseSensitive;
}

bool fileNamesHoldQuestionMarks()
{
    return true;
}

bool isSystemProgramFolder(const QString&)
{
    return false;
}

} // namespace wx::platform
