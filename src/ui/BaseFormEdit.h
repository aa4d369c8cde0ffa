#pragma once

#include "data/DataSetFields.h"

#include <QSize>
#include <QWidget>

class QPushButton;
class QSqlTableModel;
class QTabWidget;
class QTableView;
class TDataSetTranslator;

// A window for editing a small table: a list layout (grid and the buttons
// "增 加", "修 改", "删 除", "关 闭") and a detail layout (a page control for
// the editing controls above "确定" and "取消"), one shown at a time.
//
// A subclass puts its editing controls on PageControl1, gives the grid its
// table model (FDQuery1, manual submit) and overrides the Sub_ operations:
// Sub_LoadRecords opens the model, Sub_InitDetailPanel fills the controls
// from the current row (or defaults for a new one), Sub_SaveRecord writes
// them back and submits. Any of them may throw std::exception to report an
// error. After construction the subclass calls Init_001.
class TBaseFormEdit : public QWidget
{
    Q_OBJECT

public:
    enum : int {
        CommandAdd = 0,
        CommandModify = 2,
    };

    explicit TBaseFormEdit(QWidget* parent = nullptr);

    // Module name (the base caption) and the control to focus in the detail
    // layout; then the records are loaded and the list is shown.
    void Init_001(const QString& moduleName, QWidget* activeControl);

    // The designed sizes of the list and the detail layout.
    void SetLayoutSizes(QSize listSize, QSize detailSize);

    QSqlTableModel* FDQuery1() const { return m_query; }
    // The grid's model; the window does not take ownership.
    void SetQuery(QSqlTableModel* query);
    bool IsQueryOpen() const;

    void ShowPanel_List();
    void ShowPanel_Detail();
    bool IsDetailShown() const;
    // Caption: module name + " [共%d条记录]" (-1 when the query is not open).
    void DisplayTitle_RecordCount();

    QWidget* pnlList = nullptr;
    QTableView* DBGrid1 = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClose = nullptr;
    QWidget* pnlDetail = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    TDataSetTranslator* DataSetTranslator1 = nullptr;

    QString FModuleName;
    int FCommand = CommandAdd;
    // The row that was current before an add; -1 when none.
    int FBookBeforeAdd = -1;

protected:
    virtual bool Sub_LoadRecords() { return true; }
    virtual bool Sub_InitDetailPanel() { return true; }
    virtual bool Sub_SaveRecord() { return true; }

    void btnAddClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnCloseClick();
    void btnOKClick();
    void btnCancelClick();
    void DBGrid1DblClick();

    // Closing while the detail is shown cancels the edit and keeps the window.
    void closeEvent(QCloseEvent* event) override;

private:
    // Shows the grid's hint and returns false when there is no open query
    // (or, with needRows, no row).
    bool checkQuery(bool needRows);
    int currentRow() const;
    void applyTranslator();
    void placeCentred(QSize size);
    void showError(const QString& lead, const QString& text, const QString& title);

    QSqlTableModel* m_query = nullptr;
    QWidget* m_detailFocus = nullptr;
    QSize m_listSize{600, 400};
    QSize m_detailSize{500, 360};
    TDataSetFields m_fields;
};
