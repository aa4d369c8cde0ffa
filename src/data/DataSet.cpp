#include "DataSet.h"

TDataSet::TDataSet(QSqlQuery query) : m_query(std::move(query))
{
    m_active = m_query.isActive() && m_query.isSelect();
    if (!m_active)
        return;
    m_fields = TDataSetFields(m_query.record());
    m_empty = !m_query.first();
    m_eof = m_empty;
}

bool TDataSet::First()
{
    if (IsEmpty())
        return false;
    m_eof = !m_query.first();
    return !m_eof;
}

bool TDataSet::Next()
{
    if (Eof())
        return false;
    if (!m_query.next()) {
        // Stay on the last row, as a cursor at its end does.
        m_query.last();
        m_eof = true;
        return false;
    }
    return true;
}

bool TDataSet::Last()
{
    if (IsEmpty())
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
    if (IsEmpty())
        return 0;
    const int current = m_query.at();
    m_query.last();
    const int count = m_query.at() + 1;
    m_query.seek(current);
    return count;
}

QSqlRecord TDataSet::Record() const
{
    if (IsEmpty())
        return {};
    return m_query.record();
}

QVariant TDataSet::FieldValue(const QString& fieldName) const
{
    if (IsEmpty())
        return {};
    const QSqlRecord record = m_query.record();
    for (int i = 0; i < record.count(); ++i) {
        if (record.fieldName(i).compare(fieldName, Qt::CaseInsensitive) == 0)
            return record.value(i);
    }
    return {};
}

bool TDataSet::HasField(const QString& fieldName) const
{
    return m_fields.IndexOf(fieldName) >= 0;
}
