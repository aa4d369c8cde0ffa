#pragma once

#include <QString>
#include <QStringList>

// What the start-up needs to know about the updater copy of the program.
class TxFlashUpdateForCommon
{
public:
    // True when this process is the updater copy ("_TempUpdate/_Main").
    static bool Is_MainExe();
    static bool IsUpdaterPath(const QString& executablePath);
    // The master file name of a "MasterExeName=" argument; empty without one.
    static QString MasterExeNameFromArgument(const QString& firstArgument);
};
