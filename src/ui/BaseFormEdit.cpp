/*
 * Runs a record editor that shows one of two panels in the same window: a list with its buttons,
 * or the detail page of one record. Init_001 loads the records through a subclass hook, labels the
 * columns and shows the list. Add and Modify then switch to the detail panel, and OK or Cancel
 * switches back. Changes stay in the table model until they are submitted, which is what makes
 * Cancel possible. Handlers that touch the database turn failures into exceptions and report them
 * in a message box, so none escapes into Qt's event loop.
 */
#include "BaseFormEdit.h"

#include "data/DataSetTranslator.h"
#include "ui/DialogPlacement.h"
#include "ui/Procedure.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace {

const QString errorLead = QStringLiteral("出现错误提示，内容如下：");
const QString errorTitle = QStringLiteral("错误提示");

QPushButton* addButton(QLayout* layout, QWidget* parent, const QString& text, const char* name)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    layout->addWidget(button);
    return button;
}

// submitAll() reports failure only by its return value; throwing lets the handlers treat it like
// any other error. A null query has nothing to submit and passes.
void submitOrThrow(QSqlTableModel* query)
{
    if (query && !query->submitAll())
        throw std::runtime_error(query->lastError().text().toStdString());
}

} // namespace

TBaseFormEdit::TBaseFormEdit(QWidget* parent) : QWidget(parent, Qt::Window)
{
    // The form deletes itself once a close is accepted, so it must be created with new, and its
    // pointer must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    pnlList = new QWidget(this);
    pnlList->setObjectName(QStringLiteral("pnlList"));
    auto* list = new QHBoxLayout(pnlList);
    DBGrid1 = new QTableView(pnlList);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->addWidget(DBGrid1, 1);
    auto* buttons = new QVBoxLayout;
    list->addLayout(buttons);
    btnAdd = addButton(buttons, pnlList, QStringLiteral("增 加"), "btnAdd");
    btnModify = addButton(buttons, pnlList, QStringLiteral("修 改"), "btnModify");
    btnDelete = addButton(buttons, pnlList, QStringLiteral("删 除"), "btnDelete");
    buttons->addStretch(1);
    btnClose = addButton(buttons, pnlList, QStringLiteral("关 闭"), "btnClose");
    root->addWidget(pnlList);

    pnlDetail = new QWidget(this);
    pnlDetail->setObjectName(QStringLiteral("pnlDetail"));
    auto* detail = new QVBoxLayout(pnlDetail);
    PageControl1 = new QTabWidget(pnlDetail);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    detail->addWidget(PageControl1, 1);
    auto* strip = new QHBoxLayout;
    strip->addStretch(1);
    btnOK = addButton(strip, pnlDetail, QStringLiteral("确定"), "btnOK");
    btnCancel = addButton(strip, pnlDetail, QStringLiteral("取消"), "btnCancel");
    detail->addLayout(strip);
    root->addWidget(pnlDetail);

    // Both stay hidden until Init_001 has loaded the records, so a failed load does not leave an
    // empty grid on display.
    pnlList->hide();
    pnlDetail->hide();

    DataSetTranslator1 = new TDataSetTranslator(this);
    DataSetTranslator1->setObjectName(QStringLiteral("DataSetTranslator1"));

    connect(btnAdd, &QPushButton::clicked, this, &TBaseFormEdit::btnAddClick);
    connect(btnModify, &QPushButton::clicked, this, &TBaseFormEdit::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TBaseFormEdit::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &TBaseFormEdit::btnCloseClick);
    connect(btnOK, &QPushButton::clicked, this, &TBaseFormEdit::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TBaseFormEdit::btnCancelClick);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TBaseFormEdit::DBGrid1DblClick);
}

// Sub_LoadRecords has to have called SetQuery by the time it returns true, because the column
// labels and the record count are taken from that query. When it returns false, the method ends
// without a message and without showing a panel.
void TBaseFormEdit::Init_001(const QString& moduleName, QWidget* activeControl)
{
    FModuleName = moduleName;
    m_detailFocus = activeControl;
    try {
        if (Sub_LoadRecords()) {
            applyTranslator();
            ShowPanel_List();
        }
    } catch (const std::exception& e) {
        showError(errorLead, QString::fromStdString(e.what()), errorTitle);
    }
}

// Only stores the sizes; they are applied at the next switch of panels, so this belongs before
// Init_001.
void TBaseFormEdit::SetLayoutSizes(QSize listSize, QSize detailSize)
{
    m_listSize = listSize;
    m_detailSize = detailSize;
}

void TBaseFormEdit::SetQuery(QSqlTableModel* query)
{
    m_query = query;
    // With manual submission, edits, insertions and removals are held in the model until
    // submitAll(), and revertAll() can still drop them. Any other strategy could write a row as
    // soon as the current row changes, before OK.
    if (query)
        query->setEditStrategy(QSqlTableModel::OnManualSubmit);
    DBGrid1->setModel(query);
}

bool TBaseFormEdit::IsQueryOpen() const
{
    return m_query && m_query->query().isActive();
}

void TBaseFormEdit::applyTranslator()
{
    if (!m_query || DataSetTranslator1->LangStrings1.isEmpty())
        return;
    // Kept as a member so that the pointer handed to the translator stays valid after this method
    // returns.
    m_fields = TDataSetFields(m_query->record());
    DataSetTranslator1->SetFields(&m_fields);
    DataSetTranslator1->TranslateDataSet();
    QHeaderView* header = DBGrid1->horizontalHeader();
    int visualPosition = 0;
    for (int i = 0; i < m_fields.Count(); ++i) {
        const TFieldDisplay& field = m_fields.At(i);
        // Looked up by name because the order of the fields may differ from that of the query's
        // columns. A field the query lacks is skipped and takes up no position.
        const int column = m_query->record().indexOf(field.FieldName);
        if (column < 0)
            continue;
        DBGrid1->setColumnHidden(column, !field.Visible);
        if (!field.DisplayLabel.isEmpty())
            m_query->setHeaderData(column, Qt::Horizontal, field.DisplayLabel);
        // Visible columns are lined up from the left in field order. With columns A, B, C and
        // fields C, A and a hidden B, C moves from position 2 to 0, then A, now at 1, stays at 1.
        // The current position is asked for each time because earlier moves shift the rest.
        if (field.Visible)
            header->moveSection(header->visualIndex(column), visualPosition++);
    }
}

void TBaseFormEdit::placeCentred(QSize size)
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(TxDialogPlacement::CentredOnWorkArea(screen->availableGeometry(), size));
}

void TBaseFormEdit::ShowPanel_List()
{
    pnlDetail->hide();
    pnlList->show();
    // The detail panel fixes the window's size, so the limits are lifted first; otherwise resize()
    // would be held to the detail size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(m_listSize);
    placeCentred(m_listSize);
    DBGrid1->setFocus();
    DisplayTitle_RecordCount();
}

void TBaseFormEdit::ShowPanel_Detail()
{
    pnlList->hide();
    pnlDetail->show();
    setFixedSize(m_detailSize);
    placeCentred(m_detailSize);
    if (m_detailFocus)
        m_detailFocus->setFocus();
}

bool TBaseFormEdit::IsDetailShown() const
{
    // isVisible() would also be false while the whole window is not on screen; isHidden() reflects
    // only the switching of the panel itself.
    return !pnlDetail->isHidden();
}

void TBaseFormEdit::DisplayTitle_RecordCount()
{
    int count = -1;
    if (IsQueryOpen()) {
        // The model may load rows in batches, in which case rowCount() alone would give just the
        // rows fetched so far. The title shows -1 when no query is open.
        while (m_query->canFetchMore())
            m_query->fetchMore();
        count = m_query->rowCount();
    }
    setWindowTitle(FModuleName + QStringLiteral(" [共%1条记录]").arg(count));
}

// Gives -1 when the grid has no current cell. Modify and Delete then fall back to the first row,
// and Add remembers that there is no row to return to.
int TBaseFormEdit::currentRow() const
{
    const QModelIndex index = DBGrid1->currentIndex();
    return index.isValid() ? index.row() : -1;
}

// The tests run from the most basic to the most specific, so the row count is read only from an
// existing, open query. Adding passes false because it also works on an empty table.
bool TBaseFormEdit::checkQuery(bool needRows)
{
    QString hint;
    if (!m_query)
        hint = QStringLiteral("未指定Grid.DataSource或者Grid.DataSource.DataSet！");
    else if (!IsQueryOpen())
        hint = QStringLiteral("未打开数据集DataSet！");
    else if (needRows && m_query->rowCount() == 0)
        hint = QStringLiteral("一条记录也没有！");
    if (hint.isEmpty())
        return true;
    TProcedure::ShowHintText(DBGrid1, hint, TProcedure::MB_ICONWARNING, 1500);
    return false;
}

void TBaseFormEdit::btnAddClick()
{
    try {
        if (!checkQuery(false))
            return;
        // Noted before the new row becomes current, so that Cancel can go back to it. The row is
        // appended at the end: with 5 rows it gets index 5, and rows 0 to 4 keep their numbers, so
        // the noted one stays valid.
        FBookBeforeAdd = currentRow();
        const int row = m_query->rowCount();
        if (!m_query->insertRow(row))
            throw std::runtime_error(m_query->lastError().text().toStdString());
        DBGrid1->setCurrentIndex(m_query->index(row, 0));
        // Set before Sub_InitDetailPanel runs, so the command is already known while the hook
        // fills the controls. The title comes last and replaces one the hook may have set.
        FCommand = CommandAdd;
        ShowPanel_Detail();
        Sub_InitDetailPanel();
        setWindowTitle(QStringLiteral("%1 [增加]").arg(FModuleName));
    } catch (const std::exception& e) {
        showError(errorLead, QString::fromStdString(e.what()), errorTitle);
    }
}

void TBaseFormEdit::btnModifyClick()
{
    try {
        if (!checkQuery(true))
            return;
        if (currentRow() < 0)
            DBGrid1->setCurrentIndex(m_query->index(0, 0));
        FCommand = CommandModify;
        ShowPanel_Detail();
        Sub_InitDetailPanel();
        setWindowTitle(QStringLiteral("%1 [修改]").arg(FModuleName));
    } catch (const std::exception& e) {
        showError(errorLead, QString::fromStdString(e.what()), errorTitle);
    }
}

void TBaseFormEdit::btnDeleteClick()
{
    try {
        if (!checkQuery(true))
            return;
        // The second button, No, is the default, so pressing Enter by reflex deletes nothing.
        if (TProcedure::MsgBox(this, QStringLiteral("真的要删除吗？"), QString(),
                               TProcedure::MB_YESNO | TProcedure::MB_ICONWARNING | TProcedure::MB_DEFBUTTON2) !=
            TProcedure::IDYES)
            return;
        const int row = currentRow() < 0 ? 0 : currentRow();
        // This only marks the row in the model; the submission below performs the deletion in the
        // database. A successful submission also reloads the model, so the rows are fetched and
        // counted again for the title.
        if (!m_query->removeRow(row))
            throw std::runtime_error(m_query->lastError().text().toStdString());
        submitOrThrow(m_query);
        DisplayTitle_RecordCount();
    } catch (const std::exception& e) {
        showError(errorLead, QString::fromStdString(e.what()), errorTitle);
    }
}

void TBaseFormEdit::btnCloseClick()
{
    try {
        // Pending changes are written before the form goes away. If that fails, the form stays
        // open with the changes still in the model.
        submitOrThrow(m_query);
    } catch (const std::exception& e) {
        showError(errorLead, QString::fromStdString(e.what()), errorTitle);
        return;
    }
    close();
}

void TBaseFormEdit::btnOKClick()
{
    try {
        // The hook has to do the saving, as nothing here submits the model. When it returns false
        // or throws, the detail panel stays open with the user's input.
        if (Sub_SaveRecord())
            ShowPanel_List();
    } catch (const std::exception& e) {
        showError(QStringLiteral("保存失败，提示内容如下："), QString::fromStdString(e.what()),
                  QStringLiteral("保存失败"));
    }
}

void TBaseFormEdit::btnCancelClick()
{
    try {
        if (m_query) {
            // Drops the row that Add inserted as well as any edits not yet submitted.
            m_query->revertAll();
            // The command is checked because the noted row may stem from an earlier Add and means
            // nothing after Modify. The range check covers -1 and a row that no longer exists.
            if (FCommand == CommandAdd && FBookBeforeAdd >= 0 && FBookBeforeAdd < m_query->rowCount())
                DBGrid1->setCurrentIndex(m_query->index(FBookBeforeAdd, 0));
        }
        ShowPanel_List();
    } catch (const std::exception& e) {
        showError(errorLead, QString::fromStdString(e.what()), errorTitle);
    }
}

void TBaseFormEdit::DBGrid1DblClick()
{
    // Double-clicking an empty grid is ignored silently, whereas the Modify button would show a
    // hint.
    if (m_query && m_query->rowCount() > 0)
        btnModifyClick();
}

void TBaseFormEdit::closeEvent(QCloseEvent* event)
{
    // Closing the window from the detail panel counts as Cancel and leads back to the list.
    // Ignoring the event also prevents the deletion on close, so the form is still alive when
    // btnCancelClick runs.
    if (IsDetailShown()) {
        event->ignore();
        btnCancelClick();
        return;
    }
    event->accept();
}

void TBaseFormEdit::showError(const QString& lead, const QString& text, const QString& title)
{
    TProcedure::MsgBox(this, lead + QLatin1Char('\n') + text, title, TProcedure::MB_ICONERROR);
}
