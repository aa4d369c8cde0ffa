#pragma once

#include "data/DataSetFields.h"
#include "data/PagedRowSource.h"
#include "settings/GridLayoutMemory.h"
#include "settings/LastWhere.h"
#include "settings/WithCountLists.h"
#include "ui/BaseFrameDataControl.h"
#include "ui/DataGridModel.h"

#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class TAnyDB;
class TDataGridFooter;
class TDataSetTranslator;
class TRowChangeDebounce;

// The base of every record list: a read-only grid over one query, shown
// through the query's translator (only the listed columns, in order, with
// captions, widths and alignments), with the user's column order and widths
// remembered, a tools menu (first/last row, layout reset, export), an
// optional search strip, check-box rows and the operations a concrete list
// needs to reload while keeping or moving the current row.
//
// A concrete frame, in its constructor: creates DataSetTranslator1 with its
// lines, declares its calculated fields (SetCalcFields), gives the design
// statement (SetDesignSelect), sets F_KeyFieldName, F_DoubleClickButton and
// the like, then calls AfterConstruction(). It loads rows with OpenQuery (or
// OpenQuery_FromBuffer after filling the database object's buffer).
class TBaseFrameDataGrid : public TBaseFrameDataControl
{
    Q_OBJECT

public:
    explicit TBaseFrameDataGrid(QWidget* parent = nullptr, TAnyDB* db = nullptr);
    ~TBaseFrameDataGrid() override;

    // --- components
    QTableView* Grid1 = nullptr;
    TDataGridModel* DataSource1 = nullptr;
    TDataGridFooter* GridFooter = nullptr;
    QToolButton* btnBaseRefresh = nullptr;
    QToolButton* btnBaseToolsBox = nullptr;
    QToolButton* btnBaseSearch = nullptr;
    QMenu* PopupMenuBaseToolsBox = nullptr;
    QAction* popMoveToFirst = nullptr;
    QAction* popMoveToLast = nullptr;
    QAction* popResetColumnsOrder = nullptr;
    QAction* popResetColumnsWidth = nullptr;
    QAction* popResetGrid = nullptr;
    QAction* popBaseExportToXls = nullptr;
    QFrame* pnlSearch = nullptr;
    QLabel* lblKeywords = nullptr;
    QFrame* pnlSearchComboBox = nullptr;
    QComboBox* cboKey = nullptr;
    QPushButton* btnSearchOK = nullptr;
    QPushButton* btnSearchCancel = nullptr;
    // Set by concrete frames that have them.
    TDataSetTranslator* DataSetTranslator1 = nullptr;
    QMenu* PopupMenuRight = nullptr;
    QMenu* PopupMenuToolsBox = nullptr; // takes the place of the base tools menu

    // --- settings of the concrete frame
    QString F_TableName;
    QString F_KeyFieldName;
    QPointer<QAbstractButton> F_DoubleClickButton;
    QPointer<QAction> F_DoubleClickAction;
    using FrameAction = std::function<void(TBaseFrameDataGrid& sender)>;
    FrameAction FAction_AfterScroll; // 100 ms after the last row change
    FrameAction FAction_AfterModify; // at once after a row was changed
    bool AllowRightMenu = true;
    // The condition of the last load; concrete frames set it when they load.
    TLastWhere FLastWhere;
    // The grid's key in the options file; empty: built from the owning
    // window's and the frame's class names when AfterConstruction runs.
    QString GridLayoutKey;

    void SetCalcFields(const QList<QPair<QString, QMetaType>>& fields, TDataGridModel::CalcFunction function);
    void SetDesignSelect(const QString& selectText) { m_designSelect = selectText; }
    // Builds the columns (design statement, calculated fields, translator,
    // widths in characters), then restores the remembered layout.
    virtual void AfterConstruction();
    // Saves the layout; runs once (the destructor calls it when no one did).
    virtual void BeforeDestruction();

    // --- loading
    bool OpenQuery(const TRowSourceQuery& query);
    bool OpenQuery_FromBuffer(Qt::SortOrder order = Qt::AscendingOrder);
    bool IsQueryOpen() const;
    int RecordCount() const;
    void CloseDataSetAndDelay100ms();
    void RefreshAllRecords_Manual();
    void RefreshAllRecords_Reopen();
    void RefreshAllRecords_Last();
    void RefreshAllRecords_HoldOld();
    void RefreshAllRecords_LocateNew(int newID);
    void RefreshAllRecords_FollowScroll();
    void RefreshAllRecords_Default();
    void RefreshCurrentRecord();
    virtual void Sub_Base_Refresh() { RefreshAllRecords_Manual(); }

    // --- the current row
    int CurrentRow() const;
    bool LocateRow(int row);
    bool LocateKey(const QVariant& key);
    void MoveToFirst();
    void MoveToLast();
    // The row with the highest key: the last of a list in ascending order,
    // the first of one in descending order (where a list opens).
    void MoveToLatest();
    int CurrentKeyID() override;
    int GetCurrentKeyID_InGrid() { return CurrentKeyID(); }
    QVariant CurrentFieldValue(const QString& fieldName) const;
    int CurrentInteger(const QString& fieldName) const;
    double CurrentFloat(const QString& fieldName) const;
    QString CurrentString(const QString& fieldName) const;
    int CurrentTrackID() const { return CurrentInteger(QStringLiteral("TrackID")); }
    int CurrentGroupID() const { return CurrentInteger(QStringLiteral("GroupID")); }
    int CurrentFriendID() const { return CurrentInteger(QStringLiteral("FriendID")); }
    int CurrentExamID() const { return CurrentInteger(QStringLiteral("ExamID")); }
    int CurrentRuleID() const { return CurrentInteger(QStringLiteral("RuleID")); }
    int CurrentSalesID() const { return CurrentInteger(QStringLiteral("SalesID")); }
    int CurrentDetailID() const { return CurrentInteger(QStringLiteral("DetailID")); }
    int CurrentChangeID() const { return CurrentInteger(QStringLiteral("ChangeID")); }
    int CurrentInID() const { return CurrentInteger(QStringLiteral("InID")); }
    int CurrentOutID() const { return CurrentInteger(QStringLiteral("OutID")); }
    int CurrentInOutID() const { return CurrentInteger(QStringLiteral("InOutID")); }
    int CurrentArticleID() const { return CurrentInteger(QStringLiteral("ArticleID")); }
    double CurrentPrice() const { return CurrentFloat(QStringLiteral("Price")); }
    QString CurrentAccountName() const { return CurrentString(QStringLiteral("AccountName")); }
    QString CurrentReason() const { return CurrentString(QStringLiteral("Reason")); }
    QString CurrentFriendName() const;
    // The ID of the last load's condition when positive, else the current row's.
    int LastWhereGroupID_Or_CurrentGroupID() const;
    int LastWhereFriendID_Or_CurrentFriendID() const;
    bool CurrentIsChecked() const;
    void SetCurrentIsChecked(bool checked);

    bool Check_IsNoRecords();
    void ClearLastWhereAndTextColor();
    void DisableControlAndSaveBookMark();
    void EnableControlAndGoToBookMark();

    // --- columns
    void HideColumns(const QString& fieldNames);
    void HideFooter();
    void HideIndicator();
    bool RecNoVisible() const;
    void SetRecNoVisible(bool visible);
    void SetColumnFontColor_Blue(const QString& fieldNames);
    void SetColumnFontColor_Red(const QString& fieldNames);
    // The visible columns' field names in display order.
    QStringList VisibleColumnNames() const;
    TGridColumns GridColumns() const;
    void ApplyGridColumns(const TGridColumns& columns);
    TGridLayoutMemory* LayoutMemory() const { return m_layout.get(); }
    void ResetColumnsOrder();
    void ResetColumnsWidth();
    void ResetGrid();

    // --- tools (BaseFrameDataGridTools.cpp)
    bool Sub_ExportToFile_ByModuleName(const QString& moduleName = {});
    bool Chk_SetAllChecked(bool checked);
    bool Chk_ClearChecked() { return Chk_SetAllChecked(false); }
    bool Chk_ReverseChecked();
    int Chk_GetCheckedRecordCount() const;
    double Chk_SumOfChecked(const QString& fieldName);
    bool Chk_SetCheckedByFieldName(const QString& fieldName, const QVariant& value);
    int PickIntegerWithCountList(const QString& fieldName, TIntegerWithCountList& list);
    int PickStringWithCountList(const QString& fieldName, TStringWithCountList& list);
    TIntegerWithCountList PickIntegerWithCountList_ReturnList(const QString& fieldName);
    TStringWithCountList PickStringWithCountList_ReturnList(const QString& fieldName);
    virtual bool Sub_Base_ChangeGroupID_AfterDrag(int newGroupID);
    bool Sub_Base_ChangeGroupID_AfterMove(int newGroupID) { return Sub_Base_ChangeGroupID_AfterDrag(newGroupID); }

    TRowChangeDebounce* TimerScroll() const { return FTimerScroll; }
    TAnyDB& DB() const;

Q_SIGNALS:
    // The search strip's "查找" (also Enter in cboKey).
    void SearchRequested(const QString& keyword);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void Grid1DblClick();
    void btnBaseSearchClick();
    void btnBaseToolsBoxClick();
    void ShowResetHint(const TGridResetHint& hint);

private:
    void buildSearchStrip();
    void buildToolsMenu();
    void applyCharacterWidths();
    void toggleCheckAt(int row);
    void rowsChanged();

    TAnyDB* m_db = nullptr;
    TRowChangeDebounce* FTimerScroll = nullptr;
    QString m_designSelect;
    QList<QPair<QString, QMetaType>> m_calcFields;
    std::unique_ptr<TGridLayoutMemory> m_layout;
    QVariant FBookMark;
    bool m_destructionDone = false;
};
