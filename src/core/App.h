#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// Facts about this run of the program: the computer, the program folder and
// the files in it.
class TApp
{
public:
    QString PCName;
    QPointer<QObject> LastModuleForm;
    bool IsWorkFdb = false;
    QString fdbFilePath;

    TApp();

    // The program folder with a trailing separator: the folder given with
    // --home; else the executable's folder when the program is used as a
    // portable one there (DefaultIsPortable); else the user's data folder.
    static QString ExeDirWithSlant();
    // True when the executable's folder holds a file "portable", a database
    // or an Options.ini: the program folder is then the executable's folder.
    static bool IsPortableFolder(const QString& exeDir);
    static void SetHomeDir(const QString& dir);
    static QString OptionsIniFilePath();

    void Init_FdbFilePath();

    // The instance of this process, registered by the main window; none
    // before it exists.
    static TApp*& Global();
    static QString FdbFileName();
};
