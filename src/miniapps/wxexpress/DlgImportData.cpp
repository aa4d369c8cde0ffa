/*
 * Takes an import from the chosen file to the database in one pass: the rows are read, a plan is
 * made from them, the dialog shows both, and after OK that same plan is stored. The dialog only
 * displays; the plan alone decides whether OK is enabled. The raw rows travel beside the plan just
 * to fill the preview. Storing and the messages around it are left to TDlgImportData_UI.
 */
#include "DlgImportData.h"

#include "data/AnyDB.h"
#include "settings/Clock.h"
#include "ui/ModalDialog.h"
#include "ui/Procedure.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("导入数据");

QTableWidget* makeGrid(QWidget* parent, const QString& name)
{
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->verticalHeader()->setVisible(false);
    return grid;
}

} // namespace

TDlgImportData::TDlgImportData(QWidget* owner) : TBaseDlgOKCancel(owner)
{
    setWindowTitle(kCaption);
    SetDesignedClientSize(760, 460);
    auto* layout = new QVBoxLayout(ClientPanel());
    lblFile = new QLabel(ClientPanel());
    lblFile->setObjectName(QStringLiteral("lblFile"));
    gridMapping = makeGrid(ClientPanel(), QStringLiteral("gridMapping"));
    gridMapping->setColumnCount(2);
    gridMapping->setHorizontalHeaderLabels({QStringLiteral("文件中的列"), QStringLiteral("导入为")});
    gridMapping->horizontalHeader()->setStretchLastSection(true);
    gridRows = makeGrid(ClientPanel(), QStringLiteral("gridRows"));
    lblSummary = new QLabel(ClientPanel());
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    lblSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblFile);
    // The stretch factors share spare height 2 to 3 between the two grids; the labels have none
    // and keep their own height.
    layout->addWidget(gridMapping, 2);
    layout->addWidget(new QLabel(QStringLiteral("前%1行：").arg(PreviewRows), ClientPanel()));
    layout->addWidget(gridRows, 3);
    layout->addWidget(lblSummary);
    btnOK->setText(QStringLiteral("导入"));
}

// Has to run before the dialog is shown: the constructor leaves the grids empty and does not set
// whether OK is enabled.
void TDlgImportData::Init(const QString& fileName, const std::vector<QVariantList>& rows,
                          const T005TrackImport::Plan& plan)
{
    lblFile->setText(QStringLiteral("文件：%1").arg(QFileInfo(fileName).fileName()));
    lblFile->setToolTip(fileName);
    gridMapping->setRowCount(static_cast<int>(plan.Headers.size()));
    for (int c = 0; c < plan.Headers.size(); ++c) {
        // value() gives an empty field when the plan has no entry for the column, so the column is
        // shown as not imported instead of being read out of range.
        const std::optional<T005TrackImport::Field> field = plan.Fields.value(c);
        gridMapping->setItem(c, 0, new QTableWidgetItem(plan.Headers.at(c)));
        gridMapping->setItem(
            c, 1, new QTableWidgetItem(field ? T005TrackImport::FieldCaption(*field) : QStringLiteral("（不导入）")));
    }
    gridRows->setColumnCount(static_cast<int>(plan.Headers.size()));
    gridRows->setHorizontalHeaderLabels(plan.Headers);
    // The rows after the header, as the file holds them.
    size_t first = 0;
    // Skips empty rows at the top so that first stands on the header. With row 0 empty and the
    // header in row 1, the preview begins at row 2. When all rows are empty, first equals the size
    // and the loop below does not run.
    while (first < rows.size() && rows[first].isEmpty())
        ++first;
    int shown = 0;
    for (size_t r = first + 1; r < rows.size() && shown < PreviewRows; ++r, ++shown) {
        // The grid grows with the rows shown, so a file with three rows after the header gets
        // three, not ten. Empty rows in between count as well.
        gridRows->setRowCount(shown + 1);
        // Cells beyond the last header are left out, and a row shorter than the header leaves its
        // remaining cells empty.
        for (int c = 0; c < rows[r].size() && c < gridRows->columnCount(); ++c)
            gridRows->setItem(shown, c, new QTableWidgetItem(T005TrackImport::CellText(rows[r].at(c))));
    }
    // Measures the cells, so it has to come after they are filled.
    gridRows->resizeColumnsToContents();
    lblSummary->setText(plan.Summary());
    lblSummary->setStyleSheet(plan.CanStore() ? QString() : QStringLiteral("color: #c00000;"));
    // This is what keeps a plan that cannot be stored from reaching Store, since ShowFile goes on
    // only after OK.
    btnOK->setEnabled(plan.CanStore());
}

int TDlgImportData_UI::Show(QWidget* owner)
{
    const QString file = QFileDialog::getOpenFileName(owner, kCaption, QString(),
                                                      QStringLiteral("表格文件 (*.xlsx *.csv);;所有文件 (*)"));
    // A cancelled file dialog gives an empty name, which counts as nothing imported.
    return file.isEmpty() ? 0 : ShowFile(owner, file);
}

int TDlgImportData_UI::ShowFile(QWidget* owner, const QString& fileName)
{
    // Asked for before the file is read, because both the plan and the storing need the database.
    // Without one the call ends with 0 and no message.
    TAnyDB* db = TAnyDB::Global();
    if (!db)
        return 0;
    std::vector<QVariantList> rows;
    QString error;
    if (!T005TrackImport::ReadFile(fileName, rows, &error)) {
        TProcedure::MsgBox(owner, error, kCaption, TProcedure::MB_ICONERROR);
        return 0;
    }
    // The plan is made once and is const, so what is stored after OK is what the preview showed,
    // with the time taken before the dialog opened.
    const T005TrackImport::Plan plan = T005TrackImport::Prepare(rows, TClock::Now(), db);
    TDlgImportData dialog(owner);
    dialog.Init(fileName, rows, plan);
    if (TxModalDialog::Exec(dialog) != TBaseDialog::mrOK)
        return 0;
    if (!T005TrackImport::Store(*db, plan, &error)) {
        // This text holds only as long as Store writes either everything or nothing.
        TProcedure::MsgBox(owner, QStringLiteral("导入失败，什么也没有写入：\n%1").arg(error), kCaption,
                           TProcedure::MB_ICONERROR);
        return 0;
    }
    TProcedure::MsgBox(
        owner, QStringLiteral("已导入%1条寄件记录，%2个待寄收件人。").arg(plan.Tracks.size()).arg(plan.Queue.size()),
        kCaption, TProcedure::MB_ICONINFORMATION);
    // The highest TrackID is asked for only when the plan had tracks; an import of waiting
    // receivers alone gives 0, although it did store something.
    return plan.Tracks.empty()
               ? 0
               : db->DoSelect_ScalarInt(QStringLiteral("select max(TrackID) from t_005_WxExpress_Track"));
}
