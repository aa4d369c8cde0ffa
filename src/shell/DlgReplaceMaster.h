#pragma once

#include "update/UpFileList.h"
#include "update/UpdateFolder.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTimer;

// The updater copy's only window: it waits for the old program to end,
// checks the update folder, replaces the program files (all or nothing) and
// starts the updated program with the arguments the old one had.
class TDlgReplaceMaster : public QDialog
{
    Q_OBJECT

public:
    // arguments: the updater's own arguments ("MasterExeName=…",
    // "MasterPid=…", then the program's). updaterDir: the folder of the
    // updater executable with a trailing separator.
    TDlgReplaceMaster(const QStringList& arguments, const QString& updaterDir, QWidget* parent = nullptr);

    QLabel* lblNow = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* TimerReplace = nullptr;

    const TUpFileList& FileList() const { return FFileList; }
    QString MasterDir() const { return FMasterDir; }

    // How long the updater waits for the old program to end.
    static constexpr int WaitForMasterMs = 30000;
    // Without a process id to wait for, the old fixed pause.
    static constexpr int PauseWithoutPidMs = 4000;

    // The replacement's steps after the wait; true when the files were
    // replaced. Boxes report every failure. A master name that is not the
    // program's own executable (TMasterExecutable) replaces nothing: it is
    // reported on standard error and in a box before any file is touched.
    bool DoUpdate();
    bool DoUpdate_04_ReplaceFiles();

Q_SIGNALS:
    // The updater's work is over (the application is asked to end).
    void Finished();

private:
    void onTimer();
    // Reports a refused master name; true when it was refused.
    bool refusedMaster();
    void hint(const QString& text, int milliseconds);
    void finish();

    quint32 FTimerTickCount = 0;
    QString FMasterDir;
    QString FMasterExeName;
    // The name as the argument gave it, and why it is refused (empty: it
    // names the program's own executable).
    QString FMasterNameGiven;
    QString FMasterRefusal;
    QString FUpdateDir;
    qint64 FMasterPid = 0;
    QStringList FProgramArguments;
    TUpFileList FFileList;
    // Held from the replacement on until the updater ends.
    TUpdateFolder FFolder;
};

class TxFlashUpdateForMain
{
public:
    // The text after the first "MasterExeName=" (any case) of the first
    // argument; empty without one, or when it is no plain file name.
    static QString GetMasterFileName(const QStringList& arguments);
    // The id of "MasterPid=…" in the second argument; 0 without one.
    static qint64 GetMasterPid(const QStringList& arguments);
    // The arguments after the updater's own, for the updated program.
    static QStringList GetProgramArguments(const QStringList& arguments);
    // Runs the replacement window as the application's main window until
    // the application ends. With WXEXPRESS_TEST_STOP_AT_REPLACE_STEP=N (the
    // process tests) each step of the replacement is printed
    // ("replace-step <n> <step>") and the updater stops at the N-th.
    static void Show_DlgReplaceMaste(const QString& masterExeName);
};
