#pragma once

#include "data/DataSetFields.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

// The rows of one statement, read through a cursor that moves both ways.
// A dataset that failed to open is not active and holds no rows.
// A dataset on a forward-only query (for reading every row once, as lists
// and exports do) keeps no rows behind its cursor: First() is true only
// before the cursor moved, Last() and RecordCount() are not available.
//
// The column layout is read once, when the dataset opens: the Firebird
// driver answers every QSqlQuery::record() with a system-table query (and a
// transaction of its own, whose commit writes a page) for each NUMERIC
// column, so rows are built from that layout and the values by index.
class TDataSet
{
public:
    TDataSet() = default;
    // Takes an executed query; it is positioned on its first row.
    explicit TDataSet(QSqlQuery query);

    bool Active() const { return m_active; }
    bool IsEmpty() const { return !m_active || m_empty; }
    bool IsForwardOnly() const { return m_query.isForwardOnly(); }

    bool First();
    bool Next();
    bool Last();
    bool Eof() const { return IsEmpty() || m_eof; }
    // 1-based number of the current row; 0 when there is none.
    int RecNo() const;
    // Counts the rows; the current row stays where it was.
    int RecordCount();

    // The current row (names and values); empty when there is none.
    QSqlRecord Record() const;
    // The columns of the statement (names and types, no values).
    const QSqlRecord& Columns() const { return m_columns; }
    int FieldCount() const { return m_columns.count(); }
    // The value of the current row's column; invalid when there is no row.
    QVariant Value(int column) const;
    QVariant FieldValue(const QString& fieldName) const;
    bool HasField(const QString& fieldName) const;

    TDataSetFields& Fields() { return m_fields; }
    const TDataSetFields& Fields() const { return m_fields; }

    QSqlQuery& Query() { return m_query; }

private:
    QSqlQuery m_query;
    TDataSetFields m_fields;
    QSqlRecord m_columns;
    bool m_active = false;
    bool m_empty = true;
    bool m_eof = true;
};
