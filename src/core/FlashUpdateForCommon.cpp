/*
 * Recognises the updater copy by the end of its executable path and reads the master file name
 * handed to it as an argument.
 */
#include "FlashUpdateForCommon.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>

bool TxFlashUpdateForCommon::Is_MainExe()
{
    return IsUpdaterPath(QCoreApplication::applicationFilePath());
}

bool TxFlashUpdateForCommon::IsUpdaterPath(const QString& executablePath)
{
    const QChar sep = wx::platform::pathSeparator();
    // The leading separator makes the folder name match as a whole, so "My_TempUpdate" does not
    // count.
    const QString tail =
        sep + QStringLiteral("_TempUpdate") + sep + QStringLiteral("_Main") + wx::platform::executableSuffix();
    return QDir::toNativeSeparators(executablePath).endsWith(tail, Qt::CaseInsensitive);
}

QString TxFlashUpdateForCommon::MasterExeNameFromArgument(const QString& firstArgument)
{
    static const QString key = QStringLiteral("MasterExeName=");
    const qsizetype at = firstArgument.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    // The key may stand anywhere in the argument; everything after it is the name.
    return firstArgument.mid(at + key.size());
}
