#pragma once

#include "ui/BaseDlgOKCancel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TOptions_DatabaseBackup;
class TVorlLinkLabel;

// "数据库备份设置": the forced folder of every closing, the timed backups and
// the closing backups with their two drives each.
class TDlgDatabaseBackupSetting : public TBaseDlgOKCancel
{
    Q_OBJECT

public:
    TDlgDatabaseBackupSetting(QWidget* owner, TOptions_DatabaseBackup& settings, const QString& fdbFilePath);

    // A drive box: the offered drives, typed text accepted, no completion.
    static void FillDriveBox(QComboBox* box);
    // Selects the entry equal to the value (any case), else shows the text.
    static void ShowDrive(QComboBox* box, const QString& value);

    QLabel* lblForced = nullptr;
    QComboBox* cboForcedBackupDisk = nullptr;
    QPushButton* btnOpenForced = nullptr;
    QCheckBox* cbxTimerBackupUsed = nullptr;
    QComboBox* cboTimerBackupDisk1 = nullptr;
    QComboBox* cboTimerBackupDisk2 = nullptr;
    QLabel* lblRightHours = nullptr;
    QCheckBox* cbxExitingBackupUsed = nullptr;
    QComboBox* cboExitingBackupDisk1 = nullptr;
    QComboBox* cboExitingBackupDisk2 = nullptr;
    TVorlLinkLabel* lblDatabasePath = nullptr;
    // The controls each check box shows and hides.
    QList<QWidget*> TimerControls;
    QList<QWidget*> ExitingControls;

protected:
    void btnOKClick() override;

private:
    void cbxTimerBackupUsedClick();
    void cbxExitingBackupUsedClick();
    void updateForcedText();

    TOptions_DatabaseBackup& m_settings;
    QString m_fdbFilePath;
};

class TDlgDatabaseBackupSetting_UI
{
public:
    // On the options of the run; OK writes the options file. True when
    // closed with OK.
    static bool Show(QWidget* owner);
};
