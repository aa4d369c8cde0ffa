#pragma once

#include "settings/DateTimeRange.h"
#include "ui/BaseDialog.h"

#include <QDateTime>
#include <QString>
#include <QTime>

class QAction;
class QDateEdit;
class QFrame;
class QMenu;
class QPushButton;
class QTimeEdit;
class QToolButton;

// The dialog in which the user picks a start and an end, or presses one of
// the preset buttons, which confirms at once. In date mode the pickers show
// whole days and the end picker shows the last day included.
class TDlgSelectDateTimeRange : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgSelectDateTimeRange(QWidget* owner);

    bool IsDateOnly() const { return FIsDateOnley; }
    // True hides the time pickers and widens the date pickers; false only
    // clears the flag.
    void SetIsDateOnly(bool value);

    QDateTime S_DateTime() const;
    void SetS_DateTime(const QDateTime& value);
    QDateTime E_DateTime() const;
    void SetE_DateTime(const QDateTime& value);

    // The caption of the preset that closed the dialog; empty for a range
    // picked by hand or from the one-month and one-day menus.
    QString RangeName;
    // Added to the start and the end day of the presets, except "全部" and
    // the menus' items.
    QTime OffsetTime = QTime(0, 0);

    // The preset button with that caption (the hidden "前天" included).
    QPushButton* PresetButton(const QString& caption) const;

    QWidget* layoutTop = nullptr;
    QDateEdit* dtpBeginDate = nullptr;
    QTimeEdit* dtpBeginTime = nullptr;
    QDateEdit* dtpEndDate = nullptr;
    QTimeEdit* dtpEndTime = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QToolButton* btnCopy1 = nullptr;
    QToolButton* btnPaste1 = nullptr;
    QToolButton* btnCopy2 = nullptr;
    QToolButton* btnPaste2 = nullptr;

    QFrame* pnlButtons = nullptr;
    QPushButton* btnDay2 = nullptr;
    QPushButton* btnYear_More = nullptr;
    QPushButton* btnOneMonth = nullptr;
    QPushButton* bntOneDay = nullptr;

    QMenu* PopupMenuYear = nullptr;
    QAction* popAll = nullptr;
    QAction* popYearMode = nullptr;
    QMenu* PopupMenuOneMonth = nullptr;
    QMenu* PopupMenuOneDay = nullptr;

    void setVisible(bool visible) override;

private:
    int dateWidth(const QDateEdit* picker) const;
    void createTop();
    void createPresetButtons();
    void createYearMenu();
    QPushButton* addPreset(const QString& caption, const char* name, int column, int row);
    void presetClicked(const QString& caption);
    void confirm(const TDateTimeRange& range, const QString& rangeName);
    void btnOneMonthClick();
    void bntOneDayClick();
    void popupBelow(QMenu* menu, QWidget* button);
    void copyToClipboard(const QDateTime& value);
    void pasteFromClipboard(bool start);

    bool FIsDateOnley = false;
    bool m_centred = false;
};

// Shows the range dialog modally and remembers the last confirmed range of
// each owner for the next showing (nothing is remembered after a cancel).
class TDlgSelectDateTimeRange_UI
{
public:
    // Whole days; the end is the day after the last day chosen.
    static bool Show_ForDate(QWidget* AOwner, QDateTime& AS_DateTime, QDateTime& AE_DateTime, QString& ARangeName);
    static bool Show_ForDateTime(QWidget* AOwner, QDateTime& AS_DateTime, QDateTime& AE_DateTime, QString& ARangeName);

private:
    static bool show(QWidget* owner, QDateTime& start, QDateTime& end, QString& rangeName, bool dateOnly);
};

namespace TxDateTime {

bool SelectDateRange(QWidget* AOwner, QDateTime& AS_Date, QDateTime& AE_Date, QString& ARangeName);
bool SelectDateRange(QWidget* AOwner, QDateTime& AS_Date, QDateTime& AE_Date);
// Date-time mode with the time of day AOffsetTime added to the presets; no
// owner and nothing remembered.
bool SelectDateTimeRange(QDateTime& AS_DateTime, QDateTime& AE_DateTime, QString& ARangeName, const QTime& AOffsetTime);
bool SelectDateTimeRange(QDateTime& AS_DateTime, QDateTime& AE_DateTime, const QTime& AOffsetTime);

} // namespace TxDateTime
