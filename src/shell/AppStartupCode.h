#pragma once

#include "platform/Platform.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The first code of the desktop program: decides whether this is the updater
// copy, selects the hosted mini-app's configuration, enforces one instance per
// program folder, checks the database client and opens the main window.
class TAppStartupCode
{
public:
    // The process's exit code: 0 after a window that ran (or a second start
    // that woke the running one), 1 when the start failed and said why in a
    // box. The process ends after it returns.
    static int Sub_Run();

    // "MiniApps_<code>_005_WxExpress" for the program folder: the name of the
    // named mutex on Windows, whose paths ignore letter case.
    static QString MakeMutexName(const QString& programFolder, const QString& appIDName);
    // The folder as this system names it: symbolic links resolved, "." and
    // ".." gone, letter case kept (two folders may differ only in case).
    static QString CanonicalProgramFolder(const QString& programFolder);
    // "MiniApps_<hash of the canonical folder>_005_WxExpress": the name of the
    // single-instance lock here.
    static QString MakeInstanceLockName(const QString& programFolder, const QString& appIDName);
    // The lock for the program folder, or none when another instance holds it.
    static std::unique_ptr<wx::platform::SingleInstanceLock> AcquireSingleInstance(const QString& programFolder,
                                                                                   const QString& appIDName);

    // The five lines of the missing-client message, then what is missing.
    static QString MissingClientMessage(const QStringList& missingParts);

    // The updater copy's replacement window, installed by the update code;
    // it runs the window for the given master file name.
    using ReplaceMasterRunner = std::function<void(const QString& masterExeName)>;
    static void SetReplaceMasterRunner(ReplaceMasterRunner runner);

    // The main window, installed by the shell; it runs until the window
    // closes and returns the exit code (1: the start failed).
    using MainWindowRunner = std::function<int()>;
    static void SetMainWindowRunner(MainWindowRunner runner);
};
