/*
 * Lists the deleted tracks in a table and restores or finally deletes the selected one. Reload
 * fills the table from the bin and stores the track ID in the first cell of each row. The buttons
 * get that ID back through SelectedTrackID, hand it to T005WxExpressTrackBin and reload the table.
 * The last ID restored is kept, so that Show can return it after the dialog has closed.
 */
#include "DlgWxExpressRecycleBin.h"

#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "miniapps/wxexpress/logic/005WxExpressFreight.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackBin.h"
#include "miniapps/wxexpress/logic/005WxExpressUtils.h"
#include "ui/ModalDialog.h"
#include "ui/Procedure.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order here is the order of the columns. The cells built in Reload and the samples in
// widenToSamples follow it by position, so a column added or moved has to change in all three.
const QStringList kCaptions{QStringLiteral("编号"),     QStringLiteral("删除时间"), QStringLiteral("寄件时间"),
                            QStringLiteral("快递公司"), QStringLiteral("快递单号"), QStringLiteral("收件人地址"),
                            QStringLiteral("运费"),     QStringLiteral("备注")};

// Without a database this gives a default, invalid connection, which goes to the bin's functions
// like any other.
QSqlDatabase connection()
{
    const TAnyDB* db = TAnyDB::Global();
    return db ? db->Connection() : QSqlDatabase();
}

} // namespace

TDlgWxExpressRecycleBin::TDlgWxExpressRecycleBin(QWidget* owner) : TBaseDialog(owner)
{
    setWindowTitle(QStringLiteral("回收站"));
    SetDesignedClientSize(900, 480);
    tblBin = new QTableWidget(this);
    tblBin->setObjectName(QStringLiteral("tblBin"));
    tblBin->setColumnCount(static_cast<int>(kCaptions.size()));
    tblBin->setHorizontalHeaderLabels(kCaptions);
    tblBin->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblBin->setSelectionMode(QAbstractItemView::SingleSelection);
    tblBin->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblBin->verticalHeader()->hide();
    tblBin->horizontalHeader()->setStretchLastSection(true);
    lblCount = new QLabel(this);
    auto* note = new QLabel(
        QStringLiteral("删除的记录在回收站保留%1天，之后在程序关闭时彻底删除。").arg(T005WxExpressTrackBin::KeepDays),
        this);
    note->setStyleSheet(QStringLiteral("color: gray;"));
    btnRestore = new QPushButton(QStringLiteral("恢复"), this);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    btnDeleteForGood = new QPushButton(QStringLiteral("彻底删除"), this);
    btnDeleteForGood->setObjectName(QStringLiteral("btnDeleteForGood"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblCount);
    buttons->addStretch(1);
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnDeleteForGood);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tblBin, 1);
    layout->addWidget(note);
    layout->addLayout(buttons);

    connect(btnRestore, &QPushButton::clicked, this, &TDlgWxExpressRecycleBin::btnRestoreClick);
    connect(btnDeleteForGood, &QPushButton::clicked, this, &TDlgWxExpressRecycleBin::btnDeleteForGoodClick);
    connect(btnClose, &QPushButton::clicked, this, &TDlgWxExpressRecycleBin::reject);
    // Both buttons act on the selected row, so they are on only while SelectedTrackID finds one.
    connect(tblBin, &QTableWidget::itemSelectionChanged, this, [this] {
        const bool any = SelectedTrackID() > 0;
        btnRestore->setEnabled(any);
        btnDeleteForGood->setEnabled(any);
    });
    Reload();
}

void TDlgWxExpressRecycleBin::Reload(int selectTrackID)
{
    bool ok = false;
    const QList<T005WxExpressTrackBin::Entry> entries = T005WxExpressTrackBin::Entries(connection(), &ok);
    // Going through zero rows drops the old items, so nothing of the former listing remains in the
    // table.
    tblBin->setRowCount(0);
    tblBin->setRowCount(static_cast<int>(entries.size()));
    // The first row is the fallback. With IDs 12, 9 and 7 listed, a wanted 9 selects row 1, while
    // 0 or an ID no longer in the bin selects row 0. An empty bin keeps -1 and selects nothing.
    int selectRow = entries.isEmpty() ? -1 : 0;
    for (int row = 0; row < entries.size(); ++row) {
        const T005WxExpressTrackBin::Entry& entry = entries.at(row);
        const QStringList cells{
            QString::number(entry.TrackID),
            entry.DeletedDateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
            entry.CreationDateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
            T005ExpressCompanyList::Global().GetCompanyName_ByCompanyID(entry.CompanyID),
            entry.WayBillNo,
            TMyUtil::GetLine_ReceiverAddress(entry.ReceiverAddress),
            T005WxExpressFreight::Text(entry.Freight),
            entry.Remark,
        };
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            // The number is stored beside its text, so SelectedTrackID does not have to parse what
            // is displayed.
            if (column == 0)
                item->setData(Qt::UserRole, entry.TrackID);
            tblBin->setItem(row, column, item);
        }
        if (entry.TrackID == selectTrackID)
            selectRow = row;
    }
    tblBin->resizeColumnsToContents();
    // This has to come after the sizing by content, which would undo the widths set here.
    widenToSamples();
    if (selectRow >= 0)
        tblBin->selectRow(selectRow);
    lblCount->setText(ok ? QStringLiteral("回收站中共 %1 条记录").arg(entries.size())
                         : QStringLiteral("读取回收站失败"));
    // Set directly as well, because a table that is empty from the start has no selection change
    // to turn the buttons off.
    btnRestore->setEnabled(selectRow >= 0);
    btnDeleteForGood->setEnabled(selectRow >= 0);
}

void TDlgWxExpressRecycleBin::widenToSamples()
{
    // An empty bin sizes its columns by the captions alone, squeezed side by
    // side: each column is at least as wide as a typical value of it.
    const QStringList samples{
        QStringLiteral("000000"),          QStringLiteral("0000-00-00 00:00"),
        QStringLiteral("0000-00-00 00:00"), QStringLiteral("快递公司快"),
        QStringLiteral("SF0000000000000"), QStringLiteral("收件人 13800000000 某省某市"),
        QStringLiteral("00000.00"),        QStringLiteral("备注"),
    };
    QHeaderView* header = tblBin->horizontalHeader();
    // The style's header margin counts for both sides, plus 8 pixels. With a margin of 4 the
    // padding is 16, so a sample 48 wide asks for 64: a column of 50 grows to 64 and one of 90
    // stays.
    const int padding = 2 * tblBin->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
    for (int column = 0; column < samples.size(); ++column) {
        const int sample = tblBin->fontMetrics().horizontalAdvance(samples.at(column)) + padding;
        if (header->sectionSize(column) < sample)
            header->resizeSection(column, sample);
    }
}

// A selected row yields one item per column, and the ID is only on the one in column 0, so the
// items are searched for it instead of taking the first. Without a selection the result is 0,
// which both button handlers treat as nothing to do.
int TDlgWxExpressRecycleBin::SelectedTrackID() const
{
    const QList<QTableWidgetItem*> selected = tblBin->selectedItems();
    for (const QTableWidgetItem* item : selected) {
        if (item->column() == 0)
            return item->data(Qt::UserRole).toInt();
    }
    return 0;
}

void TDlgWxExpressRecycleBin::btnRestoreClick()
{
    const int id = SelectedTrackID();
    if (id <= 0)
        return;
    QString error;
    if (!T005WxExpressTrackBin::Restore(connection(), id, &error)) {
        TProcedure::MsgBox(this, QStringLiteral("恢复失败：%1").arg(error), QStringLiteral("回收站"),
                           TProcedure::MB_ICONERROR);
        // After a failure the table and its selection stay as they are, so the user can try the
        // same row again.
        return;
    }
    // Set only after a successful restore. When several tracks are restored in one visit, the last
    // one replaces the others.
    m_lastRestoredID = id;
    Reload();
}

void TDlgWxExpressRecycleBin::btnDeleteForGoodClick()
{
    const int id = SelectedTrackID();
    if (id <= 0)
        return;
    // "No" is the default button, so a stray Enter deletes nothing.
    if (TProcedure::MsgBox(this, QStringLiteral("彻底删除后无法恢复，真的要彻底删除编号为%1的记录吗？").arg(id),
                           QStringLiteral("彻底删除"),
                           TProcedure::MB_ICONWARNING + TProcedure::MB_YESNO + TProcedure::MB_DEFBUTTON2) !=
        TProcedure::IDYES)
        return;
    QString error;
    if (!T005WxExpressTrackBin::DeleteForGood(connection(), id, &error))
        TProcedure::MsgBox(this, QStringLiteral("删除失败：%1").arg(error), QStringLiteral("回收站"),
                           TProcedure::MB_ICONERROR);
    // The table is read again after a failure too, so it shows what the bin really holds.
    Reload();
}

int TDlgWxExpressRecycleBin_UI::Show(QWidget* owner)
{
    TDlgWxExpressRecycleBin dialog(owner);
    TxModalDialog::Exec(dialog);
    // The way the dialog was closed does not matter: a restore is done at once and is not undone
    // by closing.
    return dialog.LastRestoredID();
}
