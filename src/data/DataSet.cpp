/*
 * Reads a query through a cursor whose end is a flag, m_eof, kept apart from the query's own
 * position. The constructor stores the column layout and moves to the first row, so values can be
 * read at once. When Next runs out of rows it sets the flag; a two-way query goes back to its last
 * row, while a forward-only one is left without a valid row, and Record and Value then return
 * nothing.
 */
#include "DataSet.h"

TDataSet::TDataSet(QSqlQuery query) : m_query(std::move(query))
{
    m_active = m_query.isActive() && m_query.isSelect();
    if (!m_active)
        return;
    m_columns = m_query.record();
    m_columns.clearValues();
    m_fields = TDataSetFields(m_columns);
    m_empty = !m_query.first();
    m_eof = m_empty;
}

bool TDataSet::First()
{
    if (IsEmpty())
        return false;
    if (IsForwardOnly()) {
        // at() is 0 only while the cursor is still on the first row; after one Next it is 1 and
        // there is no way back.
        m_eof = m_query.at() != 0;
        return !m_eof;
    }
    m_eof = !m_query.first();
    return !m_eof;
}

bool TDataSet::Next()
{
    if (Eof())
        return false;
    if (!m_query.next()) {
        // Stay on the last row, as a cursor at its end does.
        if (!IsForwardOnly())
            m_query.last();
        m_eof = true;
        return false;
    }
    return true;
}

bool TDataSet::Last()
{
    if (IsEmpty() || IsForwardOnly())
        return false;
    m_eof = false;
    return m_query.last();
}

int TDataSet::RecNo() const
{
    return IsEmpty() ? 0 : m_query.at() + 1;
}

int TDataSet::RecordCount()
{
    if (IsEmpty() || IsForwardOnly())
        return 0;
    const int current = m_query.at();
    m_query.last();
    const int count = m_query.at() + 1;
    m_query.seek(current);
    return count;
}

QSqlRecord TDataSet::Record() const
{
    if (IsEmpty() || !m_query.isValid())
        return {};
    QSqlRecord record = m_columns;
    for (int i = 0; i < record.count(); ++i)
        record.setValue(i, m_query.value(i));
    return record;
}

QVariant TDataSet::Value(int column) const
{
    if (IsEmpty() || column < 0 || column >= m_columns.count() || !m_query.isValid())
        return {};
    return m_query.value(column);
}

QVariant TDataSet::FieldValue(const QString& fieldName) const
{
    // QSqlRecord::indexOf ignores case, as the field names of Firebird do.
    return Value(m_columns.indexOf(fieldName));
}

// Asks the display list, which may hold fields appended through Fields() that have no column;
// FieldValue gives an invalid value for those.
bool TDataSet::HasField(const QString& fieldName) const
{
    return m_fields.IndexOf(fieldName) >= 0;
}
