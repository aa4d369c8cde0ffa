#pragma once

#include "miniapps/wxexpress/logic/005WxExpressHandover.h"
#include "ui/BaseDialog.h"

#include <QList>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPrinter;
class QPrintPreviewWidget;
class QPushButton;
class QRadioButton;

// "交接单": the courier's handover list of the selected rows, or of a day
// and a courier, shown in a preview; printed through the print dialog or
// saved as PDF. The shop's name is kept for the next time.
class TDlgWxExpressHandover : public TBaseDialog
{
    Q_OBJECT

public:
    TDlgWxExpressHandover(QWidget* owner, const QList<int>& selectedTrackIDs, const QDate& day, int companyID);
    ~TDlgWxExpressHandover() override;

    // Reads the list again from the choices and redraws the preview.
    void Reload();
    const T005WxExpressHandover& List() const { return m_list; }
    bool SaveToPdf(const QString& fileName);
    void btnPrintClick();
    void btnSavePdfClick();

    QRadioButton* rbSelected = nullptr;
    QRadioButton* rbDay = nullptr;
    QDateEdit* dtDay = nullptr;
    QComboBox* cboCompany = nullptr;
    QLineEdit* edtShopName = nullptr;
    QLabel* lblCount = nullptr;
    QPrintPreviewWidget* preview = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnSavePdf = nullptr;

private:
    QList<int> m_selected;
    T005WxExpressHandover m_list;
    QPrinter* m_printer = nullptr;
};

class TDlgWxExpressHandover_UI
{
public:
    static void Show(QWidget* owner, const QList<int>& selectedTrackIDs, const QDate& day, int companyID);
};
