#pragma once

#include <QString>

// The program folder: where the database, Options.ini and the kept files
// live. Owned here, below everything that reads or writes those files, so
// that no library has to ask the shell for it.
class TProgramFolder
{
public:
    // The folder with a trailing separator: the folder given with --home;
    // else the executable's folder when the program is used as a portable
    // one there (IsPortableFolder); else the user's data folder, chosen once
    // per process (a database made in the data folder must not make a later
    // call look portable).
    static QString WithSlash();
    // True when the executable's folder holds a file "portable", a database
    // of the program ("mini<NNN>.fdb") or an Options.ini.
    static bool IsPortableFolder(const QString& exeDir);
    // The folder named with --home; empty: the default above.
    static void SetHome(const QString& dir);
    // The folder named with --home, absolute and without a trailing
    // separator; empty when the program runs on the default folder.
    static QString ChosenHome();
    static QString OptionsFilePath();
};
