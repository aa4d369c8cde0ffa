/*
 * Shows records in a table without in-place editing, below a toolbar, and carries the current row
 * and the column layout across reloads. After construction, AfterConstruction sets up the fields
 * and restores the saved column layout; OpenQuery then fills the model, and BeforeDestruction
 * saves the layout once. The refresh methods reload the model and choose a row through
 * MoveToLatest or LocateKey, which both end in LocateRow. Positions are remembered by record key,
 * because row numbers can shift when data is read again. Reloads, row changes and clicks feed one
 * debounce object that runs the after-scroll action.
 */
#include "BaseFrameDataGrid.h"

#include "settings/ProgramFolder.h"
#include "data/AnyDB.h"
#include "data/AnyDBHelpers.h"
#include "data/DataSetTranslator.h"
#include "ui/DataGridFooter.h"
#include "ui/Procedure.h"
#include "ui/RowChangeDebounce.h"

#include <QApplication>
#include <QToolButton>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

TBaseFrameDataGrid::TBaseFrameDataGrid(QWidget* parent, TAnyDB* db) : TBaseFrameDataControl(parent), m_db(db)
{
    // The cast is unchecked, so the base class must have installed a QVBoxLayout. Widgets appear
    // in the order they are added here: search strip, grid, footer.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());

    btnBaseRefresh = AddToolBarButton(QStringLiteral("btnBaseRefresh"), QStringLiteral("刷新"));
    btnBaseToolsBox = AddToolBarButton(QStringLiteral("btnBaseToolsBox"), QStringLiteral("工具箱"));
    btnBaseSearch = AddToolBarButton(QStringLiteral("btnBaseSearch"), QStringLiteral("查找"));
    btnBaseSearch->hide();
    buildSearchStrip();
    layout->addWidget(pnlSearch);

    DataSource1 = new TDataGridModel(this, db);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));

    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setModel(DataSource1);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->setWordWrap(false);
    Grid1->setTextElideMode(Qt::ElideRight);
    Grid1->setShowGrid(true);
    Grid1->setSortingEnabled(false);
    // The selected row stays marked while another control has the focus.
    QPalette palette = Grid1->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    Grid1->setPalette(palette);
    // Rows keep a fixed height of 18 pixels; the user can resize and move columns, but not rows.
    Grid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid1->verticalHeader()->setDefaultSectionSize(18);
    Grid1->horizontalHeader()->setSectionsMovable(true);
    Grid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Grid1->horizontalHeader()->setHighlightSections(false);
    Grid1->horizontalHeader()->setMinimumHeight(18);
    Grid1->installEventFilter(this);
    Grid1->viewport()->installEventFilter(this);
    layout->addWidget(Grid1, 1);

    GridFooter = new TDataGridFooter(Grid1, DataSource1, this);
    GridFooter->hide();
    layout->addWidget(GridFooter);

    FTimerScroll = new TRowChangeDebounce(this, 100);
    FTimerScroll->SetAction([this] {
        // The action is tested when the debounce fires, so it may be assigned after construction
        // or left empty.
        if (FAction_AfterScroll)
            FAction_AfterScroll(*this);
    });
    connect(DataSource1, &TDataGridModel::Reloaded, this, [this] { FTimerScroll->Restart(); });
    // An empty list must not pass for a period without records.
    connect(DataSource1, &TDataGridModel::ReadFailed, this, [this](const QString& error) {
        TProcedure::MsgBox(this, QStringLiteral("读取数据失败：\r\n%1").arg(error), QStringLiteral("错误"),
                           TProcedure::MB_ICONERROR);
    });
    // The selection model belongs to the model now set on the grid. Calling setModel again would
    // replace it and leave this connection behind, so the connection must follow setModel. With no
    // records a row change is ignored here, but Reloaded still restarts the debounce, so an
    // emptied list is reported too.
    connect(Grid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (RecordCount() > 0)
            FTimerScroll->Restart();
    });
    connect(Grid1, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // Clicking the row that is already current raises no currentRowChanged, so the restart is
        // repeated here.
        FTimerScroll->Restart();
        // The index holds the logical column, so the check column is recognised even after the
        // user has dragged it elsewhere.
        if (index.isValid() && DataSource1->ColumnField(index.column())
                                       .FieldName.compare(TDataGridModel::CheckedFieldName, Qt::CaseInsensitive) == 0)
            toggleCheckAt(index.row());
    });

    buildToolsMenu();
    connect(btnBaseRefresh, &QToolButton::clicked, this, [this] { Sub_Base_Refresh(); });
    connect(btnBaseToolsBox, &QToolButton::clicked, this, &TBaseFrameDataGrid::btnBaseToolsBoxClick);
    connect(btnBaseSearch, &QToolButton::clicked, this, &TBaseFrameDataGrid::btnBaseSearchClick);
}

TBaseFrameDataGrid::~TBaseFrameDataGrid()
{
    // The call is qualified because a destructor no longer reaches subclass overrides. The grid
    // and its header still exist at this point, as Qt deletes child widgets later, so their layout
    // can still be read.
    if (!m_destructionDone)
        TBaseFrameDataGrid::BeforeDestruction();
}

TAnyDB& TBaseFrameDataGrid::DB() const
{
    // Without a database of its own the frame uses the global one, which must exist by then
    // because the pointer is dereferenced untested.
    return m_db ? *m_db : *TAnyDB::Global();
}

void TBaseFrameDataGrid::SetCalcFields(const QList<QPair<QString, QMetaType>>& fields,
                                       TDataGridModel::CalcFunction function)
{
    // AfterConstruction reads this list once, so the fields must be given before it runs. The
    // function goes to the model at once.
    m_calcFields = fields;
    DataSource1->SetCalcFunction(std::move(function));
}

void TBaseFrameDataGrid::AfterConstruction()
{
    TDataSetFields fields;
    // Without a design SELECT the list starts empty and holds just the calculated fields appended
    // below.
    if (!m_designSelect.isEmpty())
        fields = TDataSetFields(DataSource1->Source().DescribeColumns(m_designSelect));
    for (const auto& [name, type] : m_calcFields) {
        TFieldDisplay calc;
        calc.FieldName = name;
        calc.DisplayLabel = name;
        calc.Type = type;
        calc.Calculated = true;
        fields.Append(calc);
    }
    if (DataSetTranslator1) {
        DataSetTranslator1->SetFields(&fields);
        DataSetTranslator1->TranslateDataSet();
        // The translator was given the address of a local list, so it is detached before that list
        // goes out of scope.
        DataSetTranslator1->SetFields(nullptr);
    }
    DataSource1->SetFields(fields);
    // Default widths come first so that the restored layout can replace them; the other way round
    // they would overwrite the user's saved widths.
    applyCharacterWidths();

    QString key = GridLayoutKey;
    // The key joins the class names of the window and the frame, so the same frame class can have
    // a separate layout in each window class. metaObject() names the concrete class only once its
    // constructor has begun, which is one reason this is not done in the base constructor.
    if (key.isEmpty() && window() != this)
        key = TGridLayoutMemory::GetGridKey(QString::fromLatin1(window()->metaObject()->className()),
                                            QString::fromLatin1(metaObject()->className()));
    m_layout = std::make_unique<TGridLayoutMemory>(TProgramFolder::OptionsFilePath(), key);
    TGridColumns columns = GridColumns();
    m_layout->RestoreLayout(columns);
    ApplyGridColumns(columns);
    // The concrete frame's buttons exist now and take the toolbar's look.
    ToolBar_SetAsMaster();
}

void TBaseFrameDataGrid::BeforeDestruction()
{
    if (m_destructionDone)
        return;
    // Set before saving, so a later call, including the one from the destructor, does nothing. If
    // AfterConstruction never ran there is no layout object and nothing is saved.
    m_destructionDone = true;
    if (m_layout)
        m_layout->SaveLayout(GridColumns());
}

void TBaseFrameDataGrid::applyCharacterWidths()
{
    const int charWidth = Grid1->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    QHeaderView* header = Grid1->horizontalHeader();
    for (int c = 0; c < DataSource1->ColumnCount(); ++c) {
        const int chars = DataSource1->ColumnField(c).DisplayWidth;
        // A width in characters becomes pixels by the width of "0" plus 4: 10 characters at 7
        // pixels give 74. Zero or less takes the header's default size.
        header->resizeSection(c, chars > 0 ? chars * charWidth + 4 : header->defaultSectionSize());
    }
}

// --- loading

bool TBaseFrameDataGrid::OpenQuery(const TRowSourceQuery& query)
{
    // A copy is completed, so the caller's query keeps its empty key field.
    TRowSourceQuery q = query;
    if (q.KeyFieldName.isEmpty())
        q.KeyFieldName = F_KeyFieldName;
    // Ticks made under the previous query are dropped before the new rows arrive.
    DataSource1->ClearChecked();
    return DataSource1->Open(q);
}

bool TBaseFrameDataGrid::OpenQuery_FromBuffer(Qt::SortOrder order)
{
    return OpenQuery(TRowSourceQuery::FromBuffer(DB(), F_KeyFieldName, order));
}

bool TBaseFrameDataGrid::IsQueryOpen() const
{
    return DataSource1->IsOpen();
}

int TBaseFrameDataGrid::RecordCount() const
{
    return DataSource1->RecordCount();
}

void TBaseFrameDataGrid::CloseDataSetAndDelay100ms()
{
    if (!IsQueryOpen())
        return;
    DataSource1->Close();
    // The emptied list is painted before the next statement runs; nothing
    // waits for a fixed time (a sleep here blocks the window on every
    // period switch and gives the engine nothing it needs).
    QApplication::processEvents();
}

void TBaseFrameDataGrid::RefreshAllRecords_Manual()
{
    // Does nothing when the query is already closed; Reopen still runs.
    CloseDataSetAndDelay100ms();
    DataSource1->Reopen();
    MoveToLatest();
}

void TBaseFrameDataGrid::RefreshAllRecords_Reopen()
{
    // Makes no choice of row, unlike the variants below.
    DataSource1->Reopen();
}

void TBaseFrameDataGrid::RefreshAllRecords_Last()
{
    DataSource1->Reopen();
    MoveToLatest();
}

void TBaseFrameDataGrid::RefreshAllRecords_HoldOld()
{
    // The key must be read before the reload, while the old row can still be found.
    const int old = CurrentKeyID();
    DataSource1->Reopen();
    // The newest record is the fallback: if the old key has gone, LocateKey fails and leaves this
    // row current. A key of 0 means there was no record to return to.
    MoveToLatest();
    if (old > 0)
        LocateKey(old);
}

void TBaseFrameDataGrid::RefreshAllRecords_LocateNew(int newID)
{
    DataSource1->Reopen();
    MoveToLatest();
    // When the new record is not in the reloaded list, the newest one stays current.
    LocateKey(newID);
}

void TBaseFrameDataGrid::RefreshAllRecords_FollowScroll()
{
    // Closes without testing whether the query is open, and lets the emptied grid paint before the
    // rows are read again.
    DataSource1->Close();
    QApplication::processEvents();
    DataSource1->Reopen();
    MoveToLatest();
}

void TBaseFrameDataGrid::RefreshAllRecords_Default()
{
    // A frame whose query was never opened is left closed.
    if (IsQueryOpen())
        RefreshCurrentRecord();
}

void TBaseFrameDataGrid::RefreshCurrentRecord()
{
    // Taken before the refresh, because the current row may be lost in it. The key is used only in
    // that case; a row that is still current is not moved.
    const QVariant key = DataSource1->Key(CurrentRow());
    DataSource1->Refresh();
    if (CurrentRow() < 0 && key.isValid())
        LocateKey(key);
}

// --- the current row

int TBaseFrameDataGrid::CurrentRow() const
{
    const QModelIndex current = Grid1->currentIndex();
    // An index at or beyond the record count also gives -1, so callers need just one test for "no
    // current row".
    return current.isValid() && current.row() < RecordCount() ? current.row() : -1;
}

bool TBaseFrameDataGrid::LocateRow(int row)
{
    if (row < 0 || row >= RecordCount() || DataSource1->ColumnCount() == 0)
        return false;
    QHeaderView* header = Grid1->horizontalHeader();
    int column = 0;
    // Finds the leftmost visible column on screen, because scrollTo ignores an index in a hidden
    // column. If logical column 0 is hidden and column 3 is shown first, the index uses 3. With
    // every column hidden it stays 0.
    for (int visual = 0; visual < header->count(); ++visual) {
        if (!header->isSectionHidden(header->logicalIndex(visual))) {
            column = header->logicalIndex(visual);
            break;
        }
    }
    const QModelIndex index = DataSource1->index(row, column);
    Grid1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Grid1->scrollTo(index, QAbstractItemView::EnsureVisible);
    return true;
}

bool TBaseFrameDataGrid::LocateKey(const QVariant& key)
{
    const int row = DataSource1->RowOfKey(key);
    // An unknown key returns false and leaves the current row as it was.
    return row >= 0 && LocateRow(row);
}

void TBaseFrameDataGrid::MoveToFirst()
{
    LocateRow(0);
}

void TBaseFrameDataGrid::MoveToLast()
{
    // An empty list gives row -1, which LocateRow rejects.
    LocateRow(RecordCount() - 1);
}

void TBaseFrameDataGrid::MoveToLatest()
{
    // In descending order the newest record is at the top, otherwise at the bottom.
    if (DataSource1->Source().Query().Order == Qt::DescendingOrder)
        MoveToFirst();
    else
        MoveToLast();
}

int TBaseFrameDataGrid::CurrentKeyID()
{
    return F_KeyFieldName.isEmpty() ? 0 : CurrentInteger(F_KeyFieldName);
}

QVariant TBaseFrameDataGrid::CurrentFieldValue(const QString& fieldName) const
{
    const int row = CurrentRow();
    return row < 0 ? QVariant() : DataSource1->FieldValue(row, fieldName);
}

int TBaseFrameDataGrid::CurrentInteger(const QString& fieldName) const
{
    return wx::db::variantToInt(CurrentFieldValue(fieldName));
}

double TBaseFrameDataGrid::CurrentFloat(const QString& fieldName) const
{
    const QVariant v = CurrentFieldValue(fieldName);
    // No current row, a missing value and a stored zero all read as 0.0; use CurrentFieldValue to
    // tell them apart.
    return v.isValid() && !v.isNull() ? v.toDouble() : 0.0;
}

QString TBaseFrameDataGrid::CurrentString(const QString& fieldName) const
{
    return CurrentFieldValue(fieldName).toString();
}

QString TBaseFrameDataGrid::CurrentFriendName() const
{
    for (const QString& name : {QStringLiteral("FriendName"), QStringLiteral("Calc_FriendName")}) {
        // The first column that exists decides, even if its text is empty; the second name is not
        // tried then.
        if (DataSource1->ColumnOfField(name) >= 0)
            return CurrentString(name);
    }
    return {};
}

int TBaseFrameDataGrid::LastWhereGroupID_Or_CurrentGroupID() const
{
    const int id = FLastWhere.GetGroupID();
    // The group of the last filter wins; only without a positive one does the current row decide.
    // The friend version below works alike.
    return id > 0 ? id : CurrentGroupID();
}

int TBaseFrameDataGrid::LastWhereFriendID_Or_CurrentFriendID() const
{
    const int id = FLastWhere.GetFriendID();
    return id > 0 ? id : CurrentFriendID();
}

bool TBaseFrameDataGrid::CurrentIsChecked() const
{
    const int row = CurrentRow();
    // Ticks belong to record keys, not row numbers, so they do not depend on where the record
    // stands in the list.
    return row >= 0 && DataSource1->HasCheckField() && DataSource1->IsCheckedKey(DataSource1->Key(row));
}

void TBaseFrameDataGrid::SetCurrentIsChecked(bool checked)
{
    const int row = CurrentRow();
    if (row >= 0 && DataSource1->HasCheckField())
        DataSource1->SetCheckedKey(DataSource1->Key(row), checked);
}

bool TBaseFrameDataGrid::Check_IsNoRecords()
{
    // A closed query counts as having no records. True means the user has been told and the caller
    // should stop.
    if (IsQueryOpen() && RecordCount() > 0)
        return false;
    TProcedure::ShowHintText(Grid1, QStringLiteral("一条记录也没有！"), TProcedure::MB_ICONERROR, 1500);
    return true;
}

void TBaseFrameDataGrid::ClearLastWhereAndTextColor()
{
    FLastWhere.Clear();
    DataSource1->ClearColumnColors();
}

void TBaseFrameDataGrid::DisableControlAndSaveBookMark()
{
    // Must be paired with EnableControlAndGoToBookMark, or the grid stays unpainted. Pairs do not
    // nest: there is one bookmark, and the first enabling call turns painting back on.
    FBookMark = DataSource1->Key(CurrentRow());
    Grid1->setUpdatesEnabled(false);
}

void TBaseFrameDataGrid::EnableControlAndGoToBookMark()
{
    // The row is restored while painting is still off, so the move is not seen as a jump.
    if (FBookMark.isValid())
        LocateKey(FBookMark);
    FBookMark = QVariant();
    Grid1->setUpdatesEnabled(true);
}

// --- columns

void TBaseFrameDataGrid::HideColumns(const QString& fieldNames)
{
    // Names may be separated by a comma, bar, slash or backslash; those without a column are
    // skipped.
    for (const QString& name : wx::db::splitNames(fieldNames, QStringLiteral(",|/\\"))) {
        const int column = DataSource1->ColumnOfField(name);
        if (column >= 0)
            Grid1->horizontalHeader()->hideSection(column);
    }
}

void TBaseFrameDataGrid::HideFooter()
{
    DataSource1->SetFooter({}, TDataGridModel::FooterKind::None);
    GridFooter->hide();
}

void TBaseFrameDataGrid::HideIndicator()
{
    Grid1->verticalHeader()->hide();
}

bool TBaseFrameDataGrid::RecNoVisible() const
{
    return !Grid1->verticalHeader()->isHidden();
}

void TBaseFrameDataGrid::SetRecNoVisible(bool visible)
{
    Grid1->verticalHeader()->setVisible(visible);
}

void TBaseFrameDataGrid::SetColumnFontColor_Blue(const QString& fieldNames)
{
    // Only comma and bar separate names here, so a slash stays part of a name, unlike in
    // HideColumns. The last argument below is true for a single name: "A" passes true, "A|B"
    // passes false for both.
    const QStringList names = wx::db::splitNames(fieldNames, QStringLiteral(",|"));
    for (const QString& name : names)
        DataSource1->SetColumnColor(name, QColor(Qt::blue), names.size() == 1);
}

void TBaseFrameDataGrid::SetColumnFontColor_Red(const QString& fieldNames)
{
    const QStringList names = wx::db::splitNames(fieldNames, QStringLiteral(",|"));
    for (const QString& name : names)
        DataSource1->SetColumnColor(name, QColor(Qt::red), names.size() == 1);
}

QStringList TBaseFrameDataGrid::VisibleColumnNames() const
{
    QStringList names;
    for (const TGridColumn& column : GridColumns()) {
        if (column.Visible)
            names.append(column.FieldName);
    }
    return names;
}

TGridColumns TBaseFrameDataGrid::GridColumns() const
{
    const QHeaderView* header = Grid1->horizontalHeader();
    TGridColumns columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // The list follows the screen order, while Tag keeps the logical index that
        // ApplyGridColumns needs to find the section again.
        columns.append({DataSource1->ColumnField(logical).FieldName, header->sectionSize(logical),
                        !header->isSectionHidden(logical), logical});
    }
    return columns;
}

void TBaseFrameDataGrid::ApplyGridColumns(const TGridColumns& columns)
{
    QHeaderView* header = Grid1->horizontalHeader();
    for (int i = 0; i < columns.size(); ++i) {
        const int logical = columns[i].Tag;
        if (logical < 0 || logical >= header->count())
            continue;
        // Read anew on each pass, since earlier moves shift the sections. Positions are filled
        // from the left: to turn A B C into C A B, C moves from 2 to 0, after which A and B
        // already stand at 1 and 2 and are not moved.
        const int from = header->visualIndex(logical);
        if (from != i)
            header->moveSection(from, i);
        // A width of zero or less keeps the present one. Visible is not applied here, so hidden
        // columns stay hidden.
        if (columns[i].Width > 0 && header->sectionSize(logical) != columns[i].Width)
            header->resizeSection(logical, columns[i].Width);
    }
}

void TBaseFrameDataGrid::ShowResetHint(const TGridResetHint& hint)
{
    TProcedure::ShowHintText(Grid1, hint.Text, hint.IconIndex, hint.HintMilliseconds);
}

void TBaseFrameDataGrid::ResetColumnsOrder()
{
    // The layout object exists only after AfterConstruction; before that the reset methods do
    // nothing and show no hint.
    if (!m_layout)
        return;
    TGridColumns columns = GridColumns();
    // The reset works on a copy of the columns, and the grid is touched only when something
    // changed. The hint is shown in both cases.
    const TGridResetHint hint = m_layout->ResetColumnsOrder(columns);
    if (hint.Changed)
        ApplyGridColumns(columns);
    ShowResetHint(hint);
}

void TBaseFrameDataGrid::ResetColumnsWidth()
{
    if (!m_layout)
        return;
    TGridColumns columns = GridColumns();
    const TGridResetHint hint = m_layout->ResetColumnsWidth(columns);
    if (hint.Changed)
        ApplyGridColumns(columns);
    ShowResetHint(hint);
}

void TBaseFrameDataGrid::ResetGrid()
{
    if (!m_layout)
        return;
    TGridColumns columns = GridColumns();
    const TGridResetHint hint = m_layout->ResetGrid(columns);
    if (hint.Changed)
        ApplyGridColumns(columns);
    ShowResetHint(hint);
}
