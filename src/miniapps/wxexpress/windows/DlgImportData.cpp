/*
 * Runs an import from file to report, and shows the queue of receivers still waiting for a number.
 * ShowFile has a plan prepared without storing anything, Init fills the preview from it, and the
 * dialog's result code picks which rows are stored. That same plan then goes to storeWithProgress
 * and into the final message, so preview, import and report agree on their counts. The queue
 * dialog reads the database afresh in Reload, which has to run before it is shown and runs again
 * after clearing.
 */
#include "DlgImportData.h"

#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005ReceiverQueue.h"
#include "settings/Clock.h"
#include "ui/ModalDialog.h"
#include "ui/Procedure.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("导入数据");

// Grids made here only display: no cell can be edited or selected, so nothing typed in a preview
// could be mistaken for a change to the import.
QTableWidget* makeGrid(QWidget* parent, const QString& name)
{
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->verticalHeader()->setVisible(false);
    return grid;
}

// "第3行：原因" as the plan words a refused row: the number and the reason.
std::pair<QString, QString> refusedRowParts(const QString& refused)
{
    // Splits at the first full-width colon, so a reason that holds another colon stays whole. Text
    // without a colon goes entirely into the reason, with an empty row number.
    const qsizetype colon = refused.indexOf(QStringLiteral("："));
    return colon < 0 ? std::pair{QString(), refused} : std::pair{refused.left(colon), refused.mid(colon + 1)};
}

// What a finished import stored, for its report.
QString importedText(const T005TrackImport::Plan& plan, T005TrackImport::Rows rows)
{
    // These counts come from the plan, not from the database, so call this only after Store has
    // succeeded.
    QString text = QStringLiteral("已导入%1条寄件记录，%2个待寄收件人").arg(plan.TrackCount).arg(plan.QueueCount);
    if (rows == T005TrackImport::Rows::GoodOnly && plan.RefusedCount > 0)
        text += QStringLiteral("；%1行不能导入，没有导入").arg(plan.RefusedCount);
    return text + QStringLiteral("。");
}

// Stores the plan behind a box with the count of rows stored and 取消, which
// rolls the whole import back. The box's events are let through between
// rows (now and then); the box is modal, so nothing else of the window is
// used meanwhile.
bool storeWithProgress(QWidget* owner, TAnyDB& db, const T005TrackImport::Plan& plan, T005TrackImport::Rows which,
                       QString* error)
{
    // The bar runs in percent, not rows, because the row counts are 64-bit and setValue takes an
    // int.
    QProgressDialog box(QStringLiteral("正在导入..."), QStringLiteral("取消"), 0, 100, owner);
    box.setObjectName(QStringLiteral("dlgImportProgress"));
    box.setWindowTitle(kCaption);
    box.setWindowModality(Qt::WindowModal);
    // Shown only for an import that takes a moment.
    box.setMinimumDuration(500);
    // With Qt's defaults the box would reset and hide itself on reaching 100, although Store may
    // still be working.
    box.setAutoReset(false);
    box.setAutoClose(false);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const auto progress = [&](qint64 read, qint64 inAll) {
        // Calls less than 50 ms after the last update only report the cancel flag; redrawing for
        // every row would slow a large import.
        if (sinceEvents.elapsed() < 50)
            return !box.wasCanceled();
        sinceEvents.restart();
        // A total of 0 becomes 1 to avoid dividing by zero. 30 of 120 rows gives 25 percent; a
        // read count beyond the total is capped in both the label and the bar.
        const qint64 all = std::max<qint64>(inAll, 1);
        box.setLabelText(QStringLiteral("正在导入：%1 / %2 行").arg(std::min(read, all)).arg(all));
        box.setValue(static_cast<int>(std::min<qint64>(100, read * 100 / all)));
        // Lets a click on 取消 arrive, so that the return below already sees it. False asks Store to
        // stop.
        QCoreApplication::processEvents();
        return !box.wasCanceled();
    };
    return T005TrackImport::Store(db, plan, error, which, progress);
}

} // namespace

// Builds the empty preview. The list of refused rows and the button 只导入正确的行 start hidden, because
// only Init knows from the plan whether they are needed.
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
    layout->addWidget(gridMapping, 2);
    layout->addWidget(new QLabel(QStringLiteral("前%1行：").arg(PreviewRows), ClientPanel()));
    layout->addWidget(gridRows, 3);
    gridRefused = makeGrid(ClientPanel(), QStringLiteral("gridRefused"));
    gridRefused->setColumnCount(2);
    gridRefused->setHorizontalHeaderLabels({QStringLiteral("行"), QStringLiteral("不能导入的原因")});
    gridRefused->horizontalHeader()->setStretchLastSection(true);
    gridRefused->setVisible(false);
    layout->addWidget(lblSummary);
    layout->addWidget(gridRefused, 2);
    btnOK->setText(QStringLiteral("导入"));
    // Beside 导入, never the default button: all or none stays what Enter does.
    btnImportGood = new QPushButton(QStringLiteral("只导入正确的行"), pnlOKCancel);
    btnImportGood->setObjectName(QStringLiteral("btnImportGood"));
    btnImportGood->setAutoDefault(false);
    btnImportGood->setVisible(false);
    // Inserting at the index of btnOK puts the button directly before it. If the strip had no box
    // layout, the button would remain a child of the panel without being arranged.
    if (auto* strip = qobject_cast<QBoxLayout*>(pnlOKCancel->layout()))
        strip->insertWidget(strip->indexOf(btnOK), btnImportGood);
    // Closes with a result code of its own, by which ShowFile tells this choice from 导入.
    connect(btnImportGood, &QPushButton::clicked, this, [this] { done(mrGoodRows); });
}

void TDlgImportData::Init(const QString& fileName, const T005TrackImport::Plan& plan)
{
    lblFile->setText(QStringLiteral("文件：%1").arg(QFileInfo(fileName).fileName()));
    lblFile->setToolTip(fileName);
    gridMapping->setRowCount(static_cast<int>(plan.Headers.size()));
    for (int c = 0; c < plan.Headers.size(); ++c) {
        // value() copes with a plan that has fewer fields than headers, where at() would not. A
        // column without a field is listed as not imported.
        const std::optional<T005TrackImport::Field> field = plan.Fields.value(c);
        gridMapping->setItem(c, 0, new QTableWidgetItem(plan.Headers.at(c)));
        gridMapping->setItem(
            c, 1, new QTableWidgetItem(field ? T005TrackImport::FieldCaption(*field) : QStringLiteral("（不导入）")));
    }
    gridRows->setColumnCount(static_cast<int>(plan.Headers.size()));
    gridRows->setHorizontalHeaderLabels(plan.Headers);
    // The rows after the header, as the file holds them.
    gridRows->setRowCount(static_cast<int>(plan.Preview.size()));
    for (int r = 0; r < gridRows->rowCount(); ++r) {
        const QVariantList& cells = plan.Preview[static_cast<size_t>(r)];
        // Rows may differ in length: cells beyond the last header are left out, and a short row
        // leaves its remaining cells empty.
        for (int c = 0; c < cells.size() && c < gridRows->columnCount(); ++c)
            gridRows->setItem(r, c, new QTableWidgetItem(T005TrackImport::CellText(cells.at(c))));
    }
    gridRows->resizeColumnsToContents();
    // Offered only when the plan as a whole cannot be stored, rows were refused and the others can
    // be. As btnOK needs CanStore, the two import buttons are never usable together.
    const bool offerGood = !plan.CanStore() && plan.RefusedCount > 0 && plan.CanStoreGoodRows();
    lblSummary->setText(offerGood ? QStringLiteral("有%1行不能导入（见下表）。可以修改文件后重新导入，或者只导入%2。")
                                        .arg(plan.RefusedCount)
                                        .arg(plan.GoodRowsText())
                                  : plan.Summary());
    lblSummary->setStyleSheet(plan.CanStore() ? QString() : QStringLiteral("color: #c00000;"));
    // The refused rows the plan names, and a last line for the others.
    const qint64 unnamed = plan.RefusedCount - plan.Refused.size();
    // The plan may name fewer rows than it refused. With 120 refused and 100 named there are 101
    // lines, the last saying that 20 more cannot be imported.
    gridRefused->setRowCount(static_cast<int>(plan.Refused.size() + (unnamed > 0 ? 1 : 0)));
    for (int r = 0; r < plan.Refused.size(); ++r) {
        const auto [row, reason] = refusedRowParts(plan.Refused.at(r));
        gridRefused->setItem(r, 0, new QTableWidgetItem(row));
        gridRefused->setItem(r, 1, new QTableWidgetItem(reason));
    }
    if (unnamed > 0) {
        gridRefused->setItem(static_cast<int>(plan.Refused.size()), 0, new QTableWidgetItem(QStringLiteral("……")));
        gridRefused->setItem(static_cast<int>(plan.Refused.size()), 1,
                             new QTableWidgetItem(QStringLiteral("另有%1行不能导入").arg(unnamed)));
    }
    gridRefused->resizeColumnToContents(0);
    gridRefused->setVisible(plan.RefusedCount > 0);
    btnOK->setEnabled(plan.CanStore());
    btnImportGood->setVisible(offerGood);
}

int TDlgImportData_UI::Show(QWidget* owner)
{
    const QString file = QFileDialog::getOpenFileName(owner, kCaption, QString(),
                                                      QStringLiteral("表格文件 (*.xlsx *.csv);;所有文件 (*)"));
    return file.isEmpty() ? 0 : ShowFile(owner, file);
}

// Gives 0 for every way out that stores no track: no database, a file refused at once, a closed
// preview, a cancelled or failed import, or a file with receivers only.
int TDlgImportData_UI::ShowFile(QWidget* owner, const QString& fileName)
{
    TAnyDB* db = TAnyDB::Global();
    if (!db)
        return 0;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const T005TrackImport::Plan plan =
        T005TrackImport::Prepare(T005TrackImport::FileSource(fileName), TClock::Now(), db);
    // Restored before any box opens, since an override cursor applies to the whole application and
    // would stay over the dialogs.
    QGuiApplication::restoreOverrideCursor();
    // A file refused before its header (no table, a text of no known
    // encoding) says so at once; one refused further on shows its preview.
    if (!plan.Problem.isEmpty() && plan.Headers.isEmpty()) {
        TProcedure::MsgBox(owner, plan.Problem, kCaption, TProcedure::MB_ICONERROR);
        return 0;
    }
    QString error;
    TDlgImportData dialog(owner);
    dialog.Init(fileName, plan);
    const int choice = TxModalDialog::Exec(dialog);
    // Any other result, such as closing the window, counts as cancelling. Nothing has been stored
    // up to here.
    if (choice != TBaseDialog::mrOK && choice != TDlgImportData::mrGoodRows)
        return 0;
    const auto which =
        choice == TDlgImportData::mrGoodRows ? T005TrackImport::Rows::GoodOnly : T005TrackImport::Rows::AllOrNone;
    // The box belongs to owner, not to the preview, which has already closed by now.
    const bool stored = storeWithProgress(owner, *db, plan, which, &error);
    // A cancelled import is known only by its error text, so Store must pass on CancelledText()
    // unchanged; otherwise the user's own cancel would be reported as a failure.
    if (!stored && error == T005TrackImport::CancelledText()) {
        TProcedure::MsgBox(owner, error + QStringLiteral("。"), kCaption, TProcedure::MB_ICONINFORMATION);
        return 0;
    }
    if (!stored) {
        TProcedure::MsgBox(owner, QStringLiteral("导入失败，什么也没有写入：\n%1").arg(error), kCaption,
                           TProcedure::MB_ICONERROR);
        return 0;
    }
    TProcedure::MsgBox(owner, importedText(plan, which), kCaption, TProcedure::MB_ICONINFORMATION);
    // An import of waiting receivers alone adds no track. Without this test the highest ID of an
    // older row would be returned as if it were new.
    return plan.TrackCount == 0
               ? 0
               : db->DoSelect_ScalarInt(QStringLiteral("select max(TrackID) from t_005_WxExpress_Track"));
}

// The dialog only shows the queue, so the OK button is relabelled 关闭 and the cancel button hidden.
// The grid stays empty until Reload.
TDlgReceiverQueue::TDlgReceiverQueue(QWidget* owner) : TBaseDlgOKCancel(owner)
{
    setWindowTitle(QStringLiteral("待寄收件人"));
    SetDesignedClientSize(560, 360);
    auto* layout = new QVBoxLayout(ClientPanel());
    lblCount = new QLabel(ClientPanel());
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblCount->setWordWrap(true);
    gridQueue = makeGrid(ClientPanel(), QStringLiteral("gridQueue"));
    gridQueue->setColumnCount(3);
    gridQueue->setHorizontalHeaderLabels(
        {QStringLiteral("导入时间"), QStringLiteral("收件人"), QStringLiteral("备注")});
    gridQueue->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(lblCount);
    layout->addWidget(gridQueue);
    btnClear = new QPushButton(QStringLiteral("清空"), pnlOKCancel);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    // Buttons in a dialog are auto-default in Qt; switched off so that Enter does not start
    // clearing when this button has the focus.
    btnClear->setAutoDefault(false);
    if (auto* strip = qobject_cast<QBoxLayout*>(pnlOKCancel->layout()))
        strip->insertWidget(0, btnClear);
    connect(btnClear, &QPushButton::clicked, this, &TDlgReceiverQueue::clearQueue);
    btnOK->setText(QStringLiteral("关闭"));
    btnCancel->setVisible(false);
}

// Rebuilds grid, count and button state together. Without a database the queue counts as empty,
// which also disables 清空.
void TDlgReceiverQueue::Reload()
{
    TAnyDB* db = TAnyDB::Global();
    const std::vector<T005ReceiverQueue::Entry> queue =
        db ? T005ReceiverQueue::All(*db) : std::vector<T005ReceiverQueue::Entry>();
    gridQueue->setRowCount(static_cast<int>(queue.size()));
    for (int r = 0; r < gridQueue->rowCount(); ++r) {
        const T005ReceiverQueue::Entry& entry = queue[static_cast<size_t>(r)];
        // The table owns its items and deletes those it replaces, so repeated reloading leaks
        // nothing.
        gridQueue->setItem(r, 0, new QTableWidgetItem(entry.AddedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        // One line per receiver: the fill-in shows it whole.
        gridQueue->setItem(
            r, 1,
            new QTableWidgetItem(QString(entry.ReceiverAddress).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
        gridQueue->setItem(r, 2, new QTableWidgetItem(entry.Remark));
    }
    gridQueue->resizeColumnToContents(0);
    lblCount->setText(
        queue.empty() ? QStringLiteral("没有待寄收件人。")
                      : QStringLiteral("%1个收件人等待快递单号：新填单扫描单号时，按顺序取第一个。").arg(queue.size()));
    btnClear->setEnabled(!queue.empty());
}

void TDlgReceiverQueue::clearQueue()
{
    TAnyDB* db = TAnyDB::Global();
    if (!db)
        return;
    // The number asked about is that of the rows listed at the last Reload, while Clear works on
    // the queue in the database.
    const QString question =
        QStringLiteral("清空全部%1个待寄收件人？已保存的寄件记录不受影响。").arg(gridQueue->rowCount());
    // The second button, No, is the default, so a hasty Enter keeps the queue.
    if (TProcedure::MsgBox(this, question, windowTitle(),
                           TProcedure::MB_YESNO | TProcedure::MB_ICONWARNING | TProcedure::MB_DEFBUTTON2) !=
        TProcedure::IDYES)
        return;
    if (!T005ReceiverQueue::Clear(*db))
        TProcedure::MsgBox(this, QStringLiteral("清空失败：%1").arg(db->LastExceptionMessage), windowTitle(),
                           TProcedure::MB_ICONERROR);
    // Runs after a failure as well, so that the grid shows what the database really holds.
    Reload();
}

void TDlgReceiverQueue_UI::Show(QWidget* owner)
{
    TDlgReceiverQueue dialog(owner);
    // Needed before Exec, as the constructor reads no data.
    dialog.Reload();
    TxModalDialog::Exec(dialog);
}
