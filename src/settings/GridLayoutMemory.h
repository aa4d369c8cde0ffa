#pragma once

#include <QList>
#include <QString>

// One column of a data grid as the layout memory sees it. A grid hands in its
// columns as a TGridColumns list in display order (index 0 is the leftmost
// column, hidden columns included at their place) and applies the list it
// gets back: the order of the entries is the new display order, Width the new
// width. Nothing here touches a widget.
struct TGridColumn
{
    QString FieldName; // the bound field; empty for a column bound to no field
    int Width = 0;     // pixels
    bool Visible = true;
    // The grid's own identity of the column (for a QTableView its logical
    // index). Carried along when the column moves, never read here.
    int Tag = -1;

    friend bool operator==(const TGridColumn&, const TGridColumn&) = default;
};
using TGridColumns = QList<TGridColumn>;

// One column's designed width.
struct TOriginalColumnWidth
{
    QString FieldName;
    int Width = 0;
};

class TOriginalColumnWidths
{
public:
    // Appends one entry for every column that has a field name, with its
    // current width.
    void ReadFromGrid(const TGridColumns& columns);
    // The first entry whose name matches without regard to case, or nullptr.
    // The pointer stays valid until the list changes.
    const TOriginalColumnWidth* Find_ByFieldName(const QString& fieldName) const;
    void Clear() { m_items.clear(); }
    qsizetype Count() const { return m_items.size(); }
    const QList<TOriginalColumnWidth>& Items() const { return m_items; }

private:
    QList<TOriginalColumnWidth> m_items;
};

// What a reset command asks the grid to show: a hint panel over the grid with
// this text and icon for HintMilliseconds. When Changed is true the command
// has changed the columns and the grid applies them.
struct TGridResetHint
{
    static constexpr int IconWarning = 48;     // the message-box icon codes,
    static constexpr int IconInformation = 64; // as THintPanel takes them
    static constexpr int HintMilliseconds = 1500;

    bool Changed = false;
    QString Text;
    int IconIndex = IconWarning;
};

// The remembered column order and column widths of one data grid, kept in the
// options file. Only what differs from the grid's designed layout is stored:
//
//   [DBGridOrders]
//   <grid key>=<order text>              while the order differs from the design
//   [<grid key>.ColumnWidths]
//   <field name>=<width in pixels>       one line per noticeably changed width
//
// The grid frame owns one object for its lifetime and calls it at three points:
//
//   construction: build the columns from the dataset (every column visible
//                 exactly when its field is), then RestoreLayout(columns) and
//                 apply the result;
//   destruction:  SaveLayout(columns) with the columns as they are on screen;
//   tools menu:   ResetColumnsOrder / ResetColumnsWidth / ResetGrid (columns),
//                 apply the columns when hint.Changed, show the hint.
//
// Every file access opens the options file anew (TxIniFile); a missing file
// reads as no saved layout, and write failures are not reported. A grid
// without a key (its frame has no owning form) restores nothing and saves
// nothing, but its reset commands still work.
class TGridLayoutMemory
{
public:
    TGridLayoutMemory(const QString& optionsIniFilePath, const QString& gridKey);

    // "OwnerForm.Frame.Grid1": the class names of the owning form and of the
    // grid frame, each without a leading "T" or "t", and the grid's name.
    // Empty when formClassName is empty (the frame has no owning form).
    static QString GetGridKey(const QString& formClassName, const QString& frameClassName,
                              const QString& gridName = QStringLiteral("Grid1"));
    // The section of all grids' orders ("DBGridOrders") and the section of
    // one grid's widths (the key followed by ".ColumnWidths").
    static QString OrdersSection();
    static QString WidthsSection(const QString& gridKey);

    // The field names of the visible columns that have one, in display order,
    // joined with "," without spaces.
    static QString GetColumnOrdersText(const TGridColumns& columns);
    // Moves the column named by the i-th comma-separated name to position i
    // (names compared trimmed and without regard to case). A name without a
    // column is skipped but keeps its place in the counting; a position past
    // the last column means the last one. Text that is empty after trimming
    // changes nothing.
    static void ApplyColumnOrdersText(TGridColumns& columns, const QString& text);
    // A width looks accidental when it exceeds the reference by more than 500
    // pixels, or when the reference is at least 1 and the width is more than
    // 3 times the reference.
    static bool IsOutOfMaxWidth(int newWidth, int referenceWidth);

    // Notes the designed order, applies the saved order, notes the designed
    // widths and applies the saved widths that are greater than 2 pixels and
    // not out of range against the column's current width.
    void RestoreLayout(TGridColumns& columns);
    // Writes the order under the grid key, or removes the key when the order
    // is the designed one. Then the widths that differ from the designed ones
    // by more than 5 pixels (and are not out of range): unchanged since
    // RestoreLayout, nothing is written; none, the section is erased; else
    // the section is replaced, but only when the options file already exists.
    void SaveLayout(const TGridColumns& columns) const;

    // The three commands of the grid's tools menu. Each changes only the
    // columns passed in; the file follows at SaveLayout.
    TGridResetHint ResetColumnsOrder(TGridColumns& columns) const; // "表格顺序复位"
    TGridResetHint ResetColumnsWidth(TGridColumns& columns) const; // "表格宽度复位"
    TGridResetHint ResetGrid(TGridColumns& columns) const;         // "表格复位（排列顺序、宽度）"

    bool IsColumnsOrderChanged(const TGridColumns& columns) const;
    bool IsColumnsWidthChanged(const TGridColumns& columns) const;
    // The width lines SaveLayout would store, "name=width" joined with CR LF.
    QString GetComfortableColumnWidthsStringsText(const TGridColumns& columns) const;

    const QString& OptionsIniFilePath() const { return m_iniFilePath; }
    const QString& GridKey() const { return m_gridKey; }
    // The order right after the columns were built, before RestoreLayout
    // applied anything.
    const QString& OriginalColumnOrdersText() const { return FOriginalColumnOrdersText; }
    // The widths right after the saved order was applied, before the saved
    // widths were.
    const TOriginalColumnWidths& OriginalWidths() const { return FOriginalWidths; }
    // The width lines as RestoreLayout read them from the file.
    const QString& ComfortableColumnWidthsStringsText() const { return FComfortableColumnWidthsStringsText; }

private:
    void applyOriginalWidths(TGridColumns& columns) const;

    QString m_iniFilePath;
    QString m_gridKey;
    QString FOriginalColumnOrdersText;
    TOriginalColumnWidths FOriginalWidths;
    QString FComfortableColumnWidthsStringsText;
};
