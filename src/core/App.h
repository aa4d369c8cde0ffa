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

    // The program folder (TProgramFolder, which owns it) with a trailing
    // separator.
    static QString ExeDirWithSlant();
    static bool IsPortableFolder(const QString& exeDir);
    static void SetHomeDir(const QString& dir);
    static QString OptionsIniFilePath();

    void Init_FdbFilePath();

    // The instance of this process, registered by the main window; none
    // before it exists.
    static TApp*& Global();
    static QString FdbFileName();
};
