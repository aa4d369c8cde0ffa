// The grid frame's menus, search strip, mouse and key handling, export and
// walks over all rows (check boxes, counting lists).
#include "ui/BaseFrameDataGrid.h"

#include "data/AnyDB.h"
#include "data/AnyDBHelpers.h"
#include "data/TableExport.h"
#include "settings/Clock.h"
#include "ui/ExportSaveDialog.h"
#include "ui/ModalDialog.h"
#include "ui/Procedure.h"
#include "ui/RowChangeDebounce.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QUrl>

// Builds the grid frame's search strip and tools menu, routes mouse and key events from the grid,
// and runs the operations that walk every row, such as export, check boxes and counting lists.
// Check marks live in DataSource1 as a set of row keys, so the bulk check methods build a new set
// during one walk and hand it over whole. Changes to checks or to a row's group end in
// rowsChanged, which restarts the row-change timer and calls FAction_AfterModify. Export reads the
// visible columns in grid order and pulls the records one at a time while the file is written.
void TBaseFrameDataGrid::buildSearchStrip()
{
    pnlSearch = new QFrame(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    pnlSearch->setFixedHeight(40);
    auto* layout = new QHBoxLayout(pnlSearch);
    layout->setContentsMargins(8, 4, 8, 4);
    lblKeywords = new QLabel(QStringLiteral("关键词："), pnlSearch);
    lblKeywords->setObjectName(QStringLiteral("lblKeywords"));
    layout->addWidget(lblKeywords);

    pnlSearchComboBox = new QFrame(pnlSearch);
    pnlSearchComboBox->setObjectName(QStringLiteral("pnlSearchComboBox"));
    pnlSearchComboBox->setFrameStyle(QFrame::NoFrame);
    auto* inner = new QHBoxLayout(pnlSearchComboBox);
    inner->setContentsMargins(0, 0, 0, 0);
    cboKey = new QComboBox(pnlSearchComboBox);
    cboKey->setObjectName(QStringLiteral("cboKey"));
    // Must come before the connect below: a combo box that is not editable has no line edit, and
    // lineEdit() would return null.
    cboKey->setEditable(true);
    cboKey->setMinimumWidth(240);
    inner->addWidget(cboKey);
    btnSearchOK = new QPushButton(QStringLiteral("查找"), pnlSearchComboBox);
    btnSearchOK->setObjectName(QStringLiteral("btnSearchOK"));
    inner->addWidget(btnSearchOK);
    btnSearchCancel = new QPushButton(QStringLiteral("取消"), pnlSearchComboBox);
    btnSearchCancel->setObjectName(QStringLiteral("btnSearchCancel"));
    btnSearchCancel->setStyleSheet(QStringLiteral("color: blue;"));
    inner->addWidget(btnSearchCancel);
    layout->addWidget(pnlSearchComboBox);
    layout->addStretch(1);
    pnlSearch->hide();

    // Enter goes through the button's click, so both ways of searching emit SearchRequested from
    // one place, and a disabled button also stops Enter.
    connect(cboKey->lineEdit(), &QLineEdit::returnPressed, btnSearchOK, &QPushButton::click);
    connect(btnSearchOK, &QPushButton::clicked, this, [this] { Q_EMIT SearchRequested(cboKey->currentText()); });
    // Cancel just hides the strip; the typed keyword stays in cboKey and is there when the strip
    // is shown again.
    connect(btnSearchCancel, &QPushButton::clicked, pnlSearch, &QWidget::hide);
}

void TBaseFrameDataGrid::buildToolsMenu()
{
    PopupMenuBaseToolsBox = new QMenu(this);
    PopupMenuBaseToolsBox->setObjectName(QStringLiteral("PopupMenuBaseToolsBox"));
    // Object names are set along with the captions, so an entry can be found by a name that does
    // not depend on the displayed text.
    const auto add = [this](const char* name, const QString& caption) {
        QAction* action = PopupMenuBaseToolsBox->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    popMoveToFirst = add("popMoveToFirst", QStringLiteral("移到最前"));
    popMoveToLast = add("popMoveToLast", QStringLiteral("移到最后"));
    PopupMenuBaseToolsBox->addSeparator();
    popResetColumnsOrder = add("popResetColumnsOrder", QStringLiteral("表格顺序复位"));
    // The separate order and width entries start hidden because popResetGrid covers both. They are
    // still connected below, so making one visible is enough to have it work.
    popResetColumnsOrder->setVisible(false);
    popResetColumnsWidth = add("popResetColumnsWidth", QStringLiteral("表格宽度复位"));
    popResetColumnsWidth->setVisible(false);
    popResetGrid = add("popResetGrid", QStringLiteral("表格复位（排列顺序、宽度）"));
    PopupMenuBaseToolsBox->addSeparator();
    popBaseExportToXls = add("popBaseExportToXls", QStringLiteral("导出Excel文件"));

    connect(popMoveToFirst, &QAction::triggered, this, &TBaseFrameDataGrid::MoveToFirst);
    connect(popMoveToLast, &QAction::triggered, this, &TBaseFrameDataGrid::MoveToLast);
    connect(popResetColumnsOrder, &QAction::triggered, this, &TBaseFrameDataGrid::ResetColumnsOrder);
    connect(popResetColumnsWidth, &QAction::triggered, this, &TBaseFrameDataGrid::ResetColumnsWidth);
    connect(popResetGrid, &QAction::triggered, this, &TBaseFrameDataGrid::ResetGrid);
    connect(popBaseExportToXls, &QAction::triggered, this, [this] {
        if (!Check_IsNoRecords())
            Sub_ExportToFile_ByModuleName({});
    });
}

void TBaseFrameDataGrid::btnBaseSearchClick()
{
    // isHidden() reads the strip's own hidden flag, so this toggles the strip whatever the state
    // of its parents. isVisible() below also needs the parents shown, so focus moves only to a box
    // that is really on screen.
    pnlSearch->setVisible(pnlSearch->isHidden());
    if (pnlSearch->isVisible())
        cboKey->setFocus();
}

// Picks the first menu that exists: PopupMenuToolsBox, then a child menu with one of the two names
// below in that order, then the base menu. The search runs on each click, so a menu created after
// construction is found too.
void TBaseFrameDataGrid::btnBaseToolsBoxClick()
{
    QMenu* menu = PopupMenuToolsBox;
    for (const char* name : {"PopupMenu_ToolsBox", "PopupMenuMyToolsBox"}) {
        if (!menu)
            menu = findChild<QMenu*>(QString::fromLatin1(name));
    }
    if (!menu)
        menu = PopupMenuBaseToolsBox;
    QPoint at = btnBaseToolsBox->mapToGlobal(QPoint(0, btnBaseToolsBox->height()));
    const QScreen* screen = btnBaseToolsBox->screen();
    // The size hint is used because a menu that has not been shown yet has no reliable width.
    // Example: on a screen whose right edge is 1919, a 30 pixel button at x 1800 with a 200 pixel
    // menu gives 2000 > 1869, so the menu moves to 1800 + 30 - 200 = 1630 and ends at the button's
    // right edge.
    const int menuWidth = menu->sizeHint().width();
    // Near the screen's right edge the menu hangs from the button's right edge.
    if (screen && at.x() + menuWidth > screen->geometry().right() - 50)
        at.setX(at.x() + btnBaseToolsBox->width() - menuWidth);
    menu->popup(at);
}

bool TBaseFrameDataGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it claims the
    // key for the grid, and the KeyPress that follows is swallowed here as well, so both event
    // types have to be handled.
    if (watched == Grid1 && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The grid's own delete shortcut never fires.
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            event->accept();
            return true;
        }
    }
    // Mouse events of an item view arrive at its viewport, not at the view itself, which is why
    // keys are matched against Grid1 and the mouse against the viewport. Neither mouse branch
    // returns, so the base filter still sees these events.
    if (watched == Grid1->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            Grid1DblClick();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton && AllowRightMenu && PopupMenuRight)
                PopupMenuRight->popup(mouse->globalPosition().toPoint());
        }
    }
    return TBaseFrameDataControl::eventFilter(watched, event);
}

void TBaseFrameDataGrid::Grid1DblClick()
{
    if (!IsQueryOpen() || RecordCount() == 0)
        return;
    // The button wins over the action. F_DoubleClickButton is a QPointer and turns null when the
    // button is destroyed, after which the action is used. A disabled button ignores click(), and
    // the action is not tried in its place.
    if (F_DoubleClickButton)
        F_DoubleClickButton->click();
    else if (F_DoubleClickAction)
        F_DoubleClickAction->trigger();
}

void TBaseFrameDataGrid::toggleCheckAt(int row)
{
    if (!DataSource1->HasCheckField())
        return;
    // The check belongs to the row's key, not to its position, so the row number is needed only
    // for this lookup.
    const QVariant key = DataSource1->Key(row);
    DataSource1->SetCheckedKey(key, !DataSource1->IsCheckedKey(key));
    rowsChanged();
}

void TBaseFrameDataGrid::rowsChanged()
{
    // The timer restarts on each change, so a quick series of changes delays the after-scroll work
    // until it settles, while FAction_AfterModify runs at once for every change.
    FTimerScroll->Restart();
    if (FAction_AfterModify)
        FAction_AfterModify(*this);
}

// --- export

bool TBaseFrameDataGrid::Sub_ExportToFile_ByModuleName(const QString& moduleName)
{
    // The result is false only when this check stops the export. A cancelled dialog or a failed
    // write, which has already shown its message, returns true, so true does not mean that a file
    // was written.
    if (Check_IsNoRecords())
        return false;
    if (!IsQueryOpen() || RecordCount() == 0) {
        TProcedure::MsgBox(this, QStringLiteral("一条记录也没有，导出失败！"), QStringLiteral("失败"),
                           TProcedure::MB_ICONERROR);
        return true;
    }
    const auto target =
        TExportSaveDialog::Ask(Grid1, moduleName.isEmpty() ? QStringLiteral("导出记录") : moduleName);
    if (!target)
        return true;
    const QString& fileName = target->FileName;
    const TTableExport::Format format = target->FileFormat;

    // The columns as the grid shows them: order, captions and widths; in a
    // workbook or CSV numbers and date-times are cells of their type.
    const bool workbook = format == TTableExport::Format::Excel;
    const bool typed = TTableExport::TypedCells(format);
    QStringList captions;
    QList<int> widths;
    QList<TTableExport::CellKind> kinds;
    std::vector<int> columns;
    // captions, widths, kinds and columns grow together, one entry per visible column, and must
    // stay parallel. Tag is the column's index in the model, which stays valid when the user has
    // moved columns.
    for (const TGridColumn& column : GridColumns()) {
        if (!column.Visible)
            continue;
        const TFieldDisplay& field = DataSource1->ColumnField(column.Tag);
        columns.push_back(column.Tag);
        captions << field.DisplayLabel;
        // A workbook takes its widths from the pixels the user sees now; the other formats use the
        // field's display width.
        widths << (workbook ? TTableExport::WorkbookWidthOfPixels(column.Width) : field.DisplayWidth);
        kinds << (typed ? TTableExport::KindOfField(field, DataSource1->Source().Columns())
                        : TTableExport::CellKind::Text);
    }
    // The walker hands out one record per call of the callback below, so the rows are not gathered
    // in a list first. Returning false from the callback ends the rows.
    TRowWalker walker(DataSource1->Source());
    QString error;
    const bool written = TTableExport::Write(
        captions,
        [&](QStringList& cells) {
            QSqlRecord record;
            if (!walker.Next(record))
                return false;
            for (size_t i = 0; i < columns.size(); ++i)
                cells << TTableExport::ExportCellText(DataSource1->ColumnField(columns[i]),
                                                      kinds.at(static_cast<int>(i)), record,
                                                      DataSource1->CellTextOf(record, columns[i]), format);
            return true;
        },
        fileName, format, &error, widths, kinds);
    // A read error also makes Next return false, which looks to the writer like a normal end.
    // Without asking the walker, a file cut short would be reported as a success. If the write
    // itself failed, its own error text is kept.
    if (written && walker.Failed())
        error = QStringLiteral("读取记录失败：%1").arg(DataSource1->Source().LastError());
    if (!written || walker.Failed()) {
        TProcedure::MsgBox(this, error, QStringLiteral("错误"), TProcedure::MB_ICONERROR);
        return true;
    }
    // Enter keeps the file closed: opening another program was not asked for.
    const int answer =
        TProcedure::MsgBox(this, QStringLiteral("导出成功！目标文件：%1\r\n\r\n立即打开查看吗？").arg(fileName),
                           QStringLiteral("导出成功！"),
                           TProcedure::MB_ICONINFORMATION + TProcedure::MB_YESNO + TProcedure::MB_DEFBUTTON2);
    if (answer == TProcedure::IDYES)
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    return true;
}

// --- walks over all rows

bool TBaseFrameDataGrid::Chk_SetAllChecked(bool checked)
{
    if (RecordCount() < 1 || !DataSource1->HasCheckField())
        return false;
    // When clearing, the walk is skipped and the empty set removes all checks.
    QSet<qint64> keys;
    if (checked)
        DataSource1->ForEachRecord([&](const QSqlRecord& row) {
            keys.insert(row.value(F_KeyFieldName).toLongLong());
            return true;
        });
    DataSource1->SetCheckedKeys(std::move(keys));
    rowsChanged();
    return true;
}

bool TBaseFrameDataGrid::Chk_ReverseChecked()
{
    if (RecordCount() < 1 || !DataSource1->HasCheckField())
        return false;
    // The new set is built apart and stored after the walk, because the test below reads the old
    // one. Example: rows 1, 2 and 3 with 2 checked give 1 and 3.
    QSet<qint64> keys;
    DataSource1->ForEachRecord([&](const QSqlRecord& row) {
        const qint64 key = row.value(F_KeyFieldName).toLongLong();
        if (!DataSource1->CheckedKeys().contains(key))
            keys.insert(key);
        return true;
    });
    DataSource1->SetCheckedKeys(std::move(keys));
    rowsChanged();
    return true;
}

int TBaseFrameDataGrid::Chk_GetCheckedRecordCount() const
{
    return DataSource1->HasCheckField() ? DataSource1->CheckedCount() : 0;
}

double TBaseFrameDataGrid::Chk_SumOfChecked(const QString& fieldName)
{
    double sum = 0;
    if (!DataSource1->HasCheckField() || DataSource1->CheckedCount() == 0)
        return sum;
    // Only keys are kept for checked rows, so their values have to be read by walking all records.
    // An empty or non-numeric value adds 0.
    DataSource1->ForEachRecord([&](const QSqlRecord& row) {
        if (DataSource1->IsCheckedKey(row.value(F_KeyFieldName)))
            sum += DataSource1->FieldValueOf(row, fieldName).toDouble();
        return true;
    });
    return sum;
}

bool TBaseFrameDataGrid::Chk_SetCheckedByFieldName(const QString& fieldName, const QVariant& value)
{
    if (RecordCount() < 1 || !DataSource1->HasCheckField())
        return false;
    // An integer value is compared as a number, anything else as text without regard to case, so
    // "abc" also checks a row holding "ABC".
    const bool byInteger = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong;
    QSet<qint64> keys;
    DataSource1->ForEachRecord([&](const QSqlRecord& row) {
        const QVariant cell = DataSource1->FieldValueOf(row, fieldName);
        const bool match = byInteger ? wx::db::variantToInt(cell) == value.toInt()
                                     : cell.toString().compare(value.toString(), Qt::CaseInsensitive) == 0;
        if (match)
            keys.insert(row.value(F_KeyFieldName).toLongLong());
        return true;
    });
    // Replaces the earlier checks instead of adding to them. When no row matches, all checks are
    // cleared and the result is still true.
    DataSource1->SetCheckedKeys(std::move(keys));
    rowsChanged();
    return true;
}

int TBaseFrameDataGrid::PickIntegerWithCountList(const QString& fieldName, TIntegerWithCountList& list)
{
    if (Check_IsNoRecords())
        return 0;
    // Zero and negative values are left out: for 5, 0, 5, 7 AddOne is called with 5, 5 and 7. The
    // list is not cleared first, so a caller can collect several fields in one list, and the
    // returned count covers what was already in it.
    DataSource1->ForEachRecord([&](const QSqlRecord& row) {
        const int value = wx::db::variantToInt(DataSource1->FieldValueOf(row, fieldName));
        if (value > 0)
            list.AddOne(value);
        return true;
    });
    return static_cast<int>(list.Count());
}

int TBaseFrameDataGrid::PickStringWithCountList(const QString& fieldName, TStringWithCountList& list)
{
    if (Check_IsNoRecords())
        return 0;
    // Works like the integer version, with empty texts left out instead of values below 1.
    DataSource1->ForEachRecord([&](const QSqlRecord& row) {
        const QString value = DataSource1->FieldValueOf(row, fieldName).toString();
        if (!value.isEmpty())
            list.AddOne(value);
        return true;
    });
    return static_cast<int>(list.Count());
}

TIntegerWithCountList TBaseFrameDataGrid::PickIntegerWithCountList_ReturnList(const QString& fieldName)
{
    TIntegerWithCountList list;
    PickIntegerWithCountList(fieldName, list);
    return list;
}

TStringWithCountList TBaseFrameDataGrid::PickStringWithCountList_ReturnList(const QString& fieldName)
{
    TStringWithCountList list;
    PickStringWithCountList(fieldName, list);
    return list;
}

// Moves the current row, not the checked ones, to another group. Returns false without touching
// the database when the row is already in that group, has no positive key, or the query has no
// GroupID column.
bool TBaseFrameDataGrid::Sub_Base_ChangeGroupID_AfterDrag(int newGroupID)
{
    const QString groupField = QStringLiteral("GroupID");
    if (RecordCount() < 1 || DataSource1->Source().Columns().indexOf(groupField) < 0 ||
        CurrentInteger(groupField) == newGroupID || CurrentKeyID() < 1 || F_TableName.isEmpty())
        return false;
    TAnyDB& db = DB();
    // The parameters collect in the database object, so leftovers must be cleared before the new
    // GroupID is added, or they could go into this update.
    db.ClearSqlTextAndParams();
    db.AddInParam(groupField, newGroupID);
    if (!db.DoUpdate(F_TableName, F_KeyFieldName, CurrentKeyID()))
        return false;
    // The reload comes before rowsChanged so that FAction_AfterModify sees the list as it is after
    // the move.
    RefreshAllRecords_Default();
    rowsChanged();
    return true;
}
