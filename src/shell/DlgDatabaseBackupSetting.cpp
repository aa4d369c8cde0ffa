/*
 * Lets the user edit the backup options in three groups: the forced backup, the timed backups and
 * the backups on exit. The constructor builds the controls and loads them from the options object
 * it holds by reference. Nothing in that object changes until btnOKClick copies the controls back,
 * so a cancelled dialog leaves the options as they were. Show runs the dialog on the program's
 * options and writes them to the ini file only after OK.
 */
#include "DlgDatabaseBackupSetting.h"

#include "core/App.h"
#include "core/AppDatabase.h"
#include "core/AppGlobals.h"
#include "platform/Conventions.h"
#include "shell/ShellOpen.h"
#include "shell/VorlLinkLabel.h"
#include "services/DatabaseBackupUtils.h"
#include "settings/Options.h"
#include "ui/LayoutUtils.h"
#include "ui/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* colouredLabel(const QString& text, const QColor& colour, QWidget* parent)
{
    // The notes are whole sentences; without wrapping, the longest one would set the width of the
    // dialog.
    QLabel* label = TLayoutUtils::ColouredLabel(text, colour, parent);
    label->setWordWrap(true);
    return label;
}

const QColor kGreen(0, 128, 0);

} // namespace

void TDlgDatabaseBackupSetting::FillDriveBox(QComboBox* box)
{
    box->setEditable(true);
    // Has to follow setEditable, which creates the line edit and its default completer. That
    // completer fills in offered entries while the user types and could change a path typed by
    // hand.
    box->setCompleter(nullptr);
    // Without this, pressing Enter would add the typed text to the list of offered drives.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(30);
    box->addItems(TDatabaseBackupUtils::DriveChoices());
    box->setMinimumWidth(260);
}

void TDlgDatabaseBackupSetting::ShowDrive(QComboBox* box, const QString& value)
{
    // Equal as file names are: without regard to case on Windows only.
    Qt::MatchFlags match = Qt::MatchFixedString;
    if (wx::platform::fileNameCase() == Qt::CaseSensitive)
        match |= Qt::MatchCaseSensitive;
    const int index = box->findText(value, match);
    // A stored value that is not among the offered drives stays as edit text, so OK writes it back
    // unchanged instead of replacing it with an offered one.
    if (index >= 0)
        box->setCurrentIndex(index);
    else
        box->setEditText(value);
}

TDlgDatabaseBackupSetting::TDlgDatabaseBackupSetting(QWidget* owner, TOptions_DatabaseBackup& settings,
                                                     const QString& fdbFilePath)
    : TBaseDlgOKCancel(owner), m_settings(settings), m_fdbFilePath(fdbFilePath)
{
    setWindowTitle(QStringLiteral("数据库备份设置"));
    auto* column = new QVBoxLayout(ClientPanel());

    // A drive box with its label and open-folder button on one row.
    const auto driveRow = [this](QGridLayout* grid, int row, const QString& caption, QComboBox*& box,
                                 QList<QWidget*>* group) {
        auto* label = new QLabel(caption, this);
        box = new QComboBox(this);
        FillDriveBox(box);
        auto* open = new QPushButton(QStringLiteral("打开"), this);
        // The button's handler outlives this call, so it keeps the pointer to the box and reads
        // the text at the click. It therefore opens the drive shown now, even one not yet stored
        // with OK.
        QComboBox* target = box;
        connect(open, &QPushButton::clicked, this,
                [target] { TDatabaseBackupUtils::OpenFolder_ByDisk(target->currentText()); });
        // The widgets are created with the dialog as parent; adding them to the grid moves them
        // into the group box that owns it.
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        grid->addWidget(open, row, 2);
        // The forced backup passes no group, because it has no check box that could hide its row.
        if (group)
            *group << label << box << open;
        return open;
    };

    auto* forced = new QGroupBox(QStringLiteral("1、强制备份"), this);
    auto* forcedGrid = new QGridLayout(forced);
    lblForced = colouredLabel(QString(), kGreen, forced);
    forcedGrid->addWidget(lblForced, 0, 0, 1, 3);
    btnOpenForced = driveRow(forcedGrid, 1, QStringLiteral("备份位置"), cboForcedBackupDisk, nullptr);
    btnOpenForced->setText(QStringLiteral("查看目录"));
    column->addWidget(forced);

    auto* timer = new QGroupBox(QStringLiteral("2、 "), this);
    auto* timerGrid = new QGridLayout(timer);
    cbxTimerBackupUsed = new QCheckBox(QStringLiteral("定时备份"), timer);
    timerGrid->addWidget(cbxTimerBackupUsed, 0, 0, 1, 3);
    driveRow(timerGrid, 1, QStringLiteral("本地磁盘盘符"), cboTimerBackupDisk1, &TimerControls);
    driveRow(timerGrid, 2, QStringLiteral("移动硬盘盘符"), cboTimerBackupDisk2, &TimerControls);
    lblRightHours = colouredLabel(QString(), kGreen, timer);
    timerGrid->addWidget(lblRightHours, 3, 0, 1, 3);
    TimerControls << lblRightHours;
    column->addWidget(timer);

    auto* exiting = new QGroupBox(QStringLiteral("3、   "), this);
    auto* exitingGrid = new QGridLayout(exiting);
    cbxExitingBackupUsed = new QCheckBox(QStringLiteral("退出备份"), exiting);
    exitingGrid->addWidget(cbxExitingBackupUsed, 0, 0, 1, 3);
    driveRow(exitingGrid, 1, QStringLiteral("本地磁盘盘符"), cboExitingBackupDisk1, &ExitingControls);
    driveRow(exitingGrid, 2, QStringLiteral("移动硬盘盘符"), cboExitingBackupDisk2, &ExitingControls);
    auto* exitingNote = colouredLabel(QStringLiteral("软件关闭时，自动备份数据到上述盘符"), kGreen, exiting);
    exitingGrid->addWidget(exitingNote, 3, 0, 1, 3);
    ExitingControls << exitingNote;
    column->addWidget(exiting);

    column->addWidget(
        colouredLabel(QStringLiteral("电脑硬盘坏掉时，所有数据都会丢失！！   强烈建议您准备一个移动硬盘用于数据备份。"),
                      Qt::red, this));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("当前数据文件："), this));
    lblDatabasePath = new TVorlLinkLabel(this);
    lblDatabasePath->setObjectName(QStringLiteral("lblDatabasePath"));
    pathRow->addWidget(lblDatabasePath, 1);
    column->addLayout(pathRow);
    // Uses the path as it was passed in, not the label's text, which shows native separators.
    connect(lblDatabasePath, &TVorlLinkLabel::Clicked, this, [this] { TxShell::ShowInFileManager(m_fdbFilePath); });

    // clicked comes only from the user, not from setChecked, so loading the settings below does
    // not run these handlers and they are called by hand afterwards.
    connect(cbxTimerBackupUsed, &QCheckBox::clicked, this, &TDlgDatabaseBackupSetting::cbxTimerBackupUsedClick);
    connect(cbxExitingBackupUsed, &QCheckBox::clicked, this, &TDlgDatabaseBackupSetting::cbxExitingBackupUsedClick);
    connect(cboForcedBackupDisk, &QComboBox::currentTextChanged, this, &TDlgDatabaseBackupSetting::updateForcedText);

    // The settings into the controls, then the groups shown as ticked.
    ShowDrive(cboForcedBackupDisk, TDatabaseBackupUtils::ForcedDisk(m_settings));
    cbxTimerBackupUsed->setChecked(m_settings.TimerBackupUsed);
    ShowDrive(cboTimerBackupDisk1, m_settings.TimerBackupDisk1);
    ShowDrive(cboTimerBackupDisk2, m_settings.TimerBackupDisk2);
    cbxExitingBackupUsed->setChecked(m_settings.ExitingBackupUsed);
    ShowDrive(cboExitingBackupDisk1, m_settings.ExitingBackupDisk1);
    ShowDrive(cboExitingBackupDisk2, m_settings.ExitingBackupDisk2);
    // Must come after both setChecked calls: it brings the visibility of the rows in line with the
    // loaded ticks.
    cbxTimerBackupUsedClick();
    cbxExitingBackupUsedClick();
    lblRightHours->setText(TDatabaseBackupUtils::RightHoursText());
    lblDatabasePath->setText(QDir::toNativeSeparators(m_fdbFilePath));
    // Needed although the box is connected: if the stored disk is the entry the box already shows,
    // its text does not change and no signal fills the label.
    updateForcedText();
}

void TDlgDatabaseBackupSetting::updateForcedText()
{
    // value(0) gives an empty string when cleaning leaves no entry. The note then names the
    // default disk, the same substitute btnOKClick stores for a blank box, and it follows every
    // change of the text.
    QString disk = TDatabaseBackupUtils::CleanDiskList({cboForcedBackupDisk->currentText()}, false).value(0);
    if (disk.isEmpty())
        disk = TOptions_DatabaseBackup::DefaultForcedBackupDisk();
    lblForced->setText(QStringLiteral("软件关闭时，系统会强制在%1创建一个备份！此功能无法关闭！")
                           .arg(TDatabaseBackupUtils::ForcedDiskCaption(disk)));
}

void TDlgDatabaseBackupSetting::cbxTimerBackupUsedClick()
{
    // Hiding does not clear the boxes. btnOKClick still stores their texts, so drives chosen
    // earlier are there again when the backup is ticked later.
    for (QWidget* w : std::as_const(TimerControls))
        w->setVisible(cbxTimerBackupUsed->isChecked());
}

void TDlgDatabaseBackupSetting::cbxExitingBackupUsedClick()
{
    for (QWidget* w : std::as_const(ExitingControls))
        w->setVisible(cbxExitingBackupUsed->isChecked());
}

void TDlgDatabaseBackupSetting::btnOKClick()
{
    TBaseDlgOKCancel::btnOKClick();
    // A box holding only spaces counts as blank and stores the default, so the forced backup is
    // not left without a place. The four other drives are stored exactly as typed, and may be
    // empty.
    const QString forced = cboForcedBackupDisk->currentText().trimmed();
    m_settings.ForcedBackupDisk = forced.isEmpty() ? TOptions_DatabaseBackup::DefaultForcedBackupDisk() : forced;
    m_settings.TimerBackupUsed = cbxTimerBackupUsed->isChecked();
    m_settings.TimerBackupDisk1 = cboTimerBackupDisk1->currentText();
    m_settings.TimerBackupDisk2 = cboTimerBackupDisk2->currentText();
    m_settings.ExitingBackupUsed = cbxExitingBackupUsed->isChecked();
    m_settings.ExitingBackupDisk1 = cboExitingBackupDisk1->currentText();
    m_settings.ExitingBackupDisk2 = cboExitingBackupDisk2->currentText();
}

// Also returns false when no options are loaded, in which case no dialog appears.
bool TDlgDatabaseBackupSetting_UI::Show(QWidget* owner)
{
    if (!TAppGlobals::Options)
        return false;
    // Without a database object the path is empty; the dialog still opens and its file label stays
    // blank.
    const QString fdbPath = TAppGlobals::Database ? TAppGlobals::Database->FdbFilePath() : QString();
    TDlgDatabaseBackupSetting dialog(owner, *TAppGlobals::Options->DatabaseBackup, fdbPath);
    if (TxModalDialog::Exec(dialog) != QDialog::Accepted)
        return false;
    // OK has changed only the options in memory; this call puts them on disk for the next run.
    TAppGlobals::Options->SaveToIni(TApp::OptionsIniFilePath());
    return true;
}
