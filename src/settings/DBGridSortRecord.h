#pragma once

#include <QString>

// The click-to-sort state of a grid: the column sorted last and the arrow in
// its title (0 none, 1 down = descending, 2 up = ascending). Clicking the same
// column again steps the arrow 1, 2, 0; another column starts at 1 and the
// previous one loses its arrow.
//
// Columns are the grid's own column numbers (-1: none). The grid reaches its
// titles and its query through a TTarget that it implements itself.
class TDBGridSortRecord
{
public:
    class TTarget
    {
    public:
        virtual ~TTarget() = default;
        // The column's field name; calculated columns and columns without a
        // field are never sorted.
        virtual QString ColumnFieldName(int column) const = 0;
        virtual bool IsCalculatedColumn(int column) const = 0;
        // Whether the column's dataset is a query that can be sorted.
        virtual bool ColumnHasQuery(int column) const = 0;
        virtual void SetTitleMarker(int column, int marker) = 0;
        // "FIELD:D" descending, "FIELD" ascending, empty for the natural order.
        virtual void SetIndexFieldNames(const QString& indexFieldNames) = 0;
        virtual void First() = 0;
    };

    static constexpr int NoColumn = -1;

    int FLastColumn = NoColumn;
    int FLastMarker = 0;
    QString FCalcFieldMapping;

    void ClearData();
    // Removes the arrow of the last column and the query's index, then ClearData.
    void ClearDataAndMarker(TTarget& target);
    void ClearDataAndMarker_First(TTarget& target);
    // Calculated columns have no data field to sort on: always empty.
    QString GetDataFieldName_ByCalcFieldName(const QString& calcFieldName) const;
    void Sort_ByColumn(TTarget& target, int column);
    void Sort_ByColumn_ByDataFieldName(TTarget& target, int column, const QString& dataFieldName);
};
