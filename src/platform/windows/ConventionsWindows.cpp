/*
 * Gives the Windows conventions for text and file names, and recognises program folders from
 * environment variables.
 */
#include "platform/Conventions.h"

#include <QDir>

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

bool isSystemProgramFolder(const QString& folder)
{
    // The Program Files folders, as the installer uses them.
    const QString path = QDir::cleanPath(folder);
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        const QString root = QDir::cleanPath(qEnvironmentVariable(variable));
        // An unset variable gives no usable root and is skipped. The added slash lets "C:/Program
        // Files/App" match but not "C:/Program Files2".
        if (!root.isEmpty() && root != QLatin1String(".") &&
            (path.compare(root, Qt::CaseInsensitive) == 0 ||
             path.startsWith(root + QLatin1Char('/'), Qt::CaseInsensitive)))
            return true;
    }
    return false;
}

} // namespace wx::platform
