/*
 * Steps a grid's sort with each click and keeps the record, the title arrow and the query's index
 * in agreement. Sort_ByColumn clears everything for a column that cannot be sorted and passes
 * others on to Sort_ByColumn_ByDataFieldName; both ways end with First.
 */
#include "DBGridSortRecord.h"

void TDBGridSortRecord::ClearData()
{
    FLastColumn = NoColumn;
    FLastMarker = 0;
}

void TDBGridSortRecord::ClearDataAndMarker(TTarget& target)
{
    // The arrow must go before ClearData forgets which column held it.
    if (FLastColumn != NoColumn)
        target.SetTitleMarker(FLastColumn, 0);
    target.SetIndexFieldNames(QString());
    ClearData();
}

void TDBGridSortRecord::ClearDataAndMarker_First(TTarget& target)
{
    ClearDataAndMarker(target);
    target.First();
}

QString TDBGridSortRecord::GetDataFieldName_ByCalcFieldName(const QString& /*calcFieldName*/) const
{
    return QString();
}

void TDBGridSortRecord::Sort_ByColumn(TTarget& target, int column)
{
    if (column == NoColumn || target.IsCalculatedColumn(column) || !target.ColumnHasQuery(column)) {
        ClearDataAndMarker_First(target);
        return;
    }
    Sort_ByColumn_ByDataFieldName(target, column, target.ColumnFieldName(column));
}

void TDBGridSortRecord::Sort_ByColumn_ByDataFieldName(TTarget& target, int column, const QString& dataFieldName)
{
    int marker = 1;
    // The column stays recorded at marker 0, so a fourth click gives (0 + 1) % 3 = 1 and sorts
    // descending again.
    if (column == FLastColumn)
        marker = (FLastMarker + 1) % 3;
    else if (FLastColumn != NoColumn)
        target.SetTitleMarker(FLastColumn, 0);
    FLastColumn = column;
    FLastMarker = marker;
    target.SetTitleMarker(column, marker);

    switch (marker) {
    case 1:
        target.SetIndexFieldNames(dataFieldName + QStringLiteral(":D"));
        break;
    case 2:
        target.SetIndexFieldNames(dataFieldName);
        break;
    default:
        target.SetIndexFieldNames(QString());
        break;
    }
    target.First();
}
