/*
 * Lets the user choose between the rows handed in and a day with a courier, loads that handover
 * list and shows it as it will print. Each change of a choice goes through Reload, which refills
 * m_list and then asks the preview to repaint. The preview, the printer and the PDF all take their
 * content from m_list, so they show the list last loaded. One QPrinter serves both the preview and
 * the print dialog.
 */
#include "DlgWxExpressHandover.h"

#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "miniapps/wxexpress/print/WxExpressHandoverPrint.h"
#include "ui/ModalDialog.h"
#include "ui/Procedure.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TDlgWxExpressHandover::TDlgWxExpressHandover(QWidget* owner, const QList<int>& selectedTrackIDs, const QDate& day,
                                             int companyID)
    : TBaseDialog(owner), m_selected(selectedTrackIDs)
{
    setWindowTitle(QStringLiteral("交接单"));
    SetDesignedClientSize(860, 640);
    // Created without a parent, so the destructor has to delete it. The preview and the print
    // dialog both hold this pointer.
    m_printer = new QPrinter(QPrinter::HighResolution);
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    m_printer->setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);

    rbSelected = new QRadioButton(QStringLiteral("所选的 %1 条记录").arg(selectedTrackIDs.size()), this);
    rbDay = new QRadioButton(QStringLiteral("按日期和快递公司"), this);
    dtDay = new QDateEdit(day, this);
    dtDay->setCalendarPopup(true);
    dtDay->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    cboCompany = new QComboBox(this);
    const T005ExpressCompanyList& companies = T005ExpressCompanyList::Global();
    for (int i = 0; i < companies.Count(); ++i)
        cboCompany->addItem(companies.Item(i)->CompanyName, companies.Item(i)->CompanyID);
    // findData gives -1 for a courier that is not in the list, and max turns that into 0, the
    // first entry.
    cboCompany->setCurrentIndex(std::max(0, cboCompany->findData(companyID)));
    edtShopName = new QLineEdit(T005WxExpressHandover::StoredShopName(), this);
    edtShopName->setObjectName(QStringLiteral("edtShopName"));
    edtShopName->setPlaceholderText(QStringLiteral("打印在交接单顶部"));
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    preview = new QPrintPreviewWidget(m_printer, this);
    preview->setObjectName(QStringLiteral("preview"));
    btnPrint = new QPushButton(QStringLiteral("打印..."), this);
    btnSavePdf = new QPushButton(QStringLiteral("保存为PDF..."), this);
    auto* btnClose = new QPushButton(QStringLiteral("关闭"), this);

    auto* choices = new QGridLayout;
    choices->addWidget(rbSelected, 0, 0);
    choices->addWidget(rbDay, 1, 0);
    choices->addWidget(new QLabel(QStringLiteral("日期"), this), 1, 1);
    choices->addWidget(dtDay, 1, 2);
    choices->addWidget(new QLabel(QStringLiteral("快递公司"), this), 1, 3);
    choices->addWidget(cboCompany, 1, 4);
    choices->addWidget(new QLabel(QStringLiteral("店名"), this), 2, 0);
    choices->addWidget(edtShopName, 2, 1, 1, 4);
    choices->setColumnStretch(5, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblCount);
    buttons->addStretch(1);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnSavePdf);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(preview, 1);
    layout->addLayout(buttons);

    // Without handed-in rows the day is the only choice left. The buttons are checked before the
    // signals are connected, so building the dialog loads the list once, in the Reload at the end.
    rbSelected->setVisible(!selectedTrackIDs.isEmpty());
    (selectedTrackIDs.isEmpty() ? rbDay : rbSelected)->setChecked(true);
    // Painting reads m_list at the moment the preview asks for it, so Reload has to fill the list
    // before it calls updatePreview.
    connect(preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        QPainter painter(printer);
        TWxExpressHandoverPrint::Paint(m_list, painter, *printer);
    });
    // The two radio buttons exclude each other, so this one toggles whichever of them is clicked,
    // and one connection is enough.
    connect(rbSelected, &QRadioButton::toggled, this, &TDlgWxExpressHandover::Reload);
    connect(dtDay, &QDateEdit::dateChanged, this, &TDlgWxExpressHandover::Reload);
    connect(cboCompany, &QComboBox::currentIndexChanged, this, &TDlgWxExpressHandover::Reload);
    // The name is stored and the list reloaded when editing ends, by Enter or by leaving the box,
    // not at each key.
    connect(edtShopName, &QLineEdit::editingFinished, this, [this] {
        T005WxExpressHandover::StoreShopName(edtShopName->text());
        Reload();
    });
    connect(btnPrint, &QPushButton::clicked, this, &TDlgWxExpressHandover::btnPrintClick);
    connect(btnSavePdf, &QPushButton::clicked, this, &TDlgWxExpressHandover::btnSavePdfClick);
    connect(btnClose, &QPushButton::clicked, this, &TDlgWxExpressHandover::reject);
    Reload();
}

// Qt deletes child widgets in the base destructor, after this body. Left to that, the preview
// would outlive the printer it points to.
TDlgWxExpressHandover::~TDlgWxExpressHandover()
{
    // The preview draws on the printer until it is gone.
    delete preview;
    delete m_printer;
}

void TDlgWxExpressHandover::Reload()
{
    const TAnyDB* db = TAnyDB::Global();
    const bool selected = rbSelected->isChecked() && !m_selected.isEmpty();
    dtDay->setEnabled(!selected);
    cboCompany->setEnabled(!selected);
    QString error;
    // Starting from an empty list keeps the lines of the former choice from staying on show when a
    // load fails. The shop name is lost with it and is therefore set again after loading.
    m_list = T005WxExpressHandover{};
    bool ok = false;
    if (db) {
        ok = selected ? m_list.LoadTracks(db->Connection(), m_selected, &error)
                      : m_list.LoadDay(db->Connection(), dtDay->date(), cboCompany->currentData().toInt(), &error);
    }
    m_list.ShopName = edtShopName->text().trimmed();
    lblCount->setText(ok ? QStringLiteral("共 %1 件").arg(m_list.Lines.size()) : error);
    // A list that loaded but has no lines can be neither printed nor saved.
    btnPrint->setEnabled(ok && !m_list.Lines.isEmpty());
    btnSavePdf->setEnabled(ok && !m_list.Lines.isEmpty());
    preview->updatePreview();
}

// Writes the list now in m_list and shows the error itself on failure, so a caller only has to
// report success.
bool TDlgWxExpressHandover::SaveToPdf(const QString& fileName)
{
    QString error;
    if (TWxExpressHandoverPrint::WritePdf(m_list, fileName, &error))
        return true;
    TProcedure::MsgBox(this, error, QStringLiteral("保存为PDF"), TProcedure::MB_ICONERROR);
    return false;
}

void TDlgWxExpressHandover::btnPrintClick()
{
    // The dialog works on m_printer itself, so the printer and options chosen there hold for the
    // painting below.
    QPrintDialog dialog(m_printer, this);
    if (TxModalDialog::Exec(dialog) != QDialog::Accepted)
        return;
    QPainter painter(m_printer);
    TWxExpressHandoverPrint::Paint(m_list, painter, *m_printer);
}

void TDlgWxExpressHandover::btnSavePdfClick()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("PDF 文件 (*.pdf)")});
    // A name typed without an extension gets ".pdf" from the dialog.
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(
        QStringLiteral("%1交接单_%2.pdf").arg(m_list.CompanyName, m_list.Date.toString(QStringLiteral("yyyyMMdd"))));
    if (TxModalDialog::Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    if (SaveToPdf(dialog.selectedFiles().first()))
        TProcedure::MsgBox(this, QStringLiteral("已保存：%1").arg(dialog.selectedFiles().first()),
                           QStringLiteral("保存为PDF"), TProcedure::MB_ICONINFORMATION);
}

void TDlgWxExpressHandover_UI::Show(QWidget* owner, const QList<int>& selectedTrackIDs, const QDate& day, int companyID)
{
    TDlgWxExpressHandover dialog(owner, selectedTrackIDs, day, companyID);
    TxModalDialog::Exec(dialog);
}
