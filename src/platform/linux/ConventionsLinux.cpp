/*
 * Answers for Linux with fixed values, except for program folders, which are told by the start of
 * their path.
 */
#include "platform/Conventions.h"

#include <QDir>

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

bool isSystemProgramFolder(const QString& folder)
{
    // The added "/" lets "/opt" itself match "/opt/", while "/optional" matches nothing.
    const QString path = QDir::cleanPath(folder) + QLatin1Char('/');
    for (const char* prefix : {"/usr/", "/bin/", "/sbin/", "/lib/", "/lib64/", "/opt/", "/snap/", "/app/"}) {
        if (path.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

} // namespace wx::platform
