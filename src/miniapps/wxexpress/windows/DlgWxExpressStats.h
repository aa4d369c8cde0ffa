#pragma once

#include "miniapps/wxexpress/logic/005WxExpressStats.h"
#include "ui/BaseDialog.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class TRowChangeDebounce;
class TWxExpressBarChart;

// "统计": the counts of sendings of a period per day, month or courier with
// the freight summed, as a table with totals and as a bar chart, exportable
// as the list is. The counting is T005WxExpressStats'.
class TDlgWxExpressStats : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgWxExpressStats(QWidget* owner);

    // Counts the period shown by the date boxes, grouped as chosen.
    void Recount();
    // How many times Recount ran: stepping a date through many days counts
    // once, after the stepping stops (RecountLater).
    int Recounts() const { return m_recounts; }
    TRowChangeDebounce* RecountLater = nullptr;
    // The save dialog for the table shown (xlsx, txt, csv, htm, rtf).
    void btnExportClick();
    // The grouping chosen in cboBy.
    T005WxExpressStats::By CurrentBy() const;
    const T005WxExpressStats::Result& LastResult() const { return m_result; }

    QComboBox* cboPeriod = nullptr;
    QDateEdit* dtFrom = nullptr;
    QDateEdit* dtTo = nullptr;
    QComboBox* cboBy = nullptr;
    QPushButton* btnExport = nullptr;
    QTableWidget* tblStats = nullptr;
    TWxExpressBarChart* chart = nullptr;
    QLabel* lblTotal = nullptr;

private:
    void applyPeriod();
    void dateStepped();
    T005WxExpressStats::Result m_result;
    int m_recounts = 0;
};

class TDlgWxExpressStats_UI
{
public:
    static void Show(QWidget* owner);
};
