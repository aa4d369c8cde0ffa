#pragma once

#include "data/DataSetFields.h"
#include "data/PagedRowSource.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QSet>
#include <QSqlRecord>

#include <functional>

class TBackgroundCount;

// The rows of a record grid: a paged row source shown through translated
// fields. The columns are the visible fields in their order, with the
// fields' captions and alignments; calculated fields are filled per row by
// the owner's function. A Boolean calculated field "Calc_Checked" gives the
// rows check boxes; the ticks are kept by key, so they survive paging.
class TDataGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using CalcFunction = std::function<QVariant(const QString& fieldName, const QSqlRecord& row)>;
    enum class FooterKind { None, Sum, Count, Min, Max };

    static const QString CheckedFieldName; // "Calc_Checked"

    // Rows come from the database object given, or from the global one.
    explicit TDataGridModel(QObject* parent = nullptr, TAnyDB* db = nullptr);

    TPagedRowSource& Source() { return m_source; }
    const TPagedRowSource& Source() const { return m_source; }

    // The translated fields (calculated ones included); the columns follow
    // their visibility and order.
    void SetFields(const TDataSetFields& fields);
    const TDataSetFields& Fields() const { return m_fields; }
    void SetCalcFunction(CalcFunction function) { m_calc = std::move(function); }

    // Opening, reopening with the same query, closing: each resets the model.
    bool Open(const TRowSourceQuery& query);
    bool Reopen();
    // Re-reads the rows in place (same count when nothing changed).
    bool Refresh();
    void Close();
    bool IsOpen() const { return m_source.IsOpen(); }
    int RecordCount() const { return m_source.IsOpen() ? m_source.RowCount() : 0; }
    // A query with a page statement opens on its first page and is counted
    // beside the window (a thread with its own connection); until then the
    // rows are those known so far.
    bool IsCounting() const { return m_source.IsOpen() && !m_source.IsCountKnown(); }

    // Columns.
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    const TFieldDisplay& ColumnField(int column) const;
    // The column of a field name (without regard to case); -1 when it is
    // not a visible column.
    int ColumnOfField(const QString& fieldName) const;
    void SetColumnColor(const QString& fieldName, const QColor& color, bool title);
    void ClearColumnColors();

    // Rows.
    QSqlRecord Record(int row) const;
    QVariant Key(int row) const;
    int RowOfKey(const QVariant& key) const;
    // A field's value in a row: stored, calculated or the check mark.
    QVariant FieldValue(int row, const QString& fieldName) const;
    QVariant FieldValueOf(const QSqlRecord& record, const QString& fieldName) const;
    // The text a cell shows.
    QString CellText(int row, int column) const;
    QString CellTextOf(const QSqlRecord& record, int column) const;
    // Visits every row of the list in order (not through the page cache).
    bool ForEachRecord(const std::function<bool(const QSqlRecord&)>& visit) const;

    // Check boxes.
    bool HasCheckField() const;
    bool IsCheckedKey(const QVariant& key) const { return m_checked.contains(key.toLongLong()); }
    void SetCheckedKey(const QVariant& key, bool checked);
    // Replaces all ticks at once (walks over every row).
    void SetCheckedKeys(QSet<qint64> keys);
    const QSet<qint64>& CheckedKeys() const { return m_checked; }
    void ClearChecked();
    int CheckedCount() const { return static_cast<int>(m_checked.size()); }

    // Footers: one aggregate per field, computed over all rows when the list
    // opens.
    void SetFooter(const QString& fieldName, FooterKind kind);
    bool HasFooters() const { return !m_footerKinds.isEmpty(); }
    QString FooterText(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // After every open, reopen, refresh and close.
    void Reloaded();
    // Opening, reopening or re-reading failed: the rows could not be read
    // (a damaged database, a lost connection). The list is then empty; the
    // owner tells the user, since an empty list alone says nothing.
    void ReadFailed(const QString& error);
    // The count of a query counted beside the window came: the rows are
    // all there now (or the first CountCap of them).
    void Counted();

private:
    void rebuildColumns();
    // Emits ReadFailed when a read did not succeed and the source says why.
    void reportFailure(bool ok);
    void computeFooters();
    void startCount();
    void applyCount(int rows);
    int recordIndex(const QSqlRecord& record, const QString& fieldName) const;

    mutable TPagedRowSource m_source;
    TDataSetFields m_fields;
    std::vector<int> m_columns; // field indices of the visible fields, in order
    CalcFunction m_calc;
    QHash<QString, QColor> m_cellColors;
    QHash<QString, QColor> m_titleColors;
    QSet<qint64> m_checked;
    QHash<QString, FooterKind> m_footerKinds;
    QHash<QString, QVariant> m_footerValues;
    TBackgroundCount* m_counter = nullptr;
};
