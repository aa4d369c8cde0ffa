/*
 * Keeps the display settings of a dataset's fields in a vector whose order is the display order.
 * The constructor takes names and types from a record, with the name as first caption; lookups
 * then go by name through IndexOf, because Move changes the indexes. Pointers from FindField lead
 * into the vector and must not be kept across Append or Move.
 */
#include "DataSetFields.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QStringList>

TDataSetFields::TDataSetFields(const QSqlRecord& record)
{
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        TFieldDisplay display;
        display.FieldName = field.name();
        display.DisplayLabel = field.name();
        display.Type = field.metaType();
        m_fields.push_back(display);
    }
}

int TDataSetFields::IndexOf(const QString& fieldName) const
{
    const QString name = fieldName.trimmed();
    for (size_t i = 0; i < m_fields.size(); ++i) {
        // The first match wins when a statement returns the same name twice.
        if (m_fields[i].FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

TFieldDisplay* TDataSetFields::FindField(const QString& fieldName)
{
    const int index = IndexOf(fieldName);
    return index < 0 ? nullptr : &m_fields[static_cast<size_t>(index)];
}

const TFieldDisplay* TDataSetFields::FindField(const QString& fieldName) const
{
    const int index = IndexOf(fieldName);
    return index < 0 ? nullptr : &m_fields[static_cast<size_t>(index)];
}

void TDataSetFields::Move(int from, int to)
{
    if (from < 0 || from >= Count())
        return;
    // from is valid here, so there is at least one field and the upper bound is not below 0. to is
    // the index after the removal: with A B C D, Move(0, 2) gives B C A D.
    to = std::clamp(to, 0, Count() - 1);
    TFieldDisplay field = m_fields[static_cast<size_t>(from)];
    m_fields.erase(m_fields.begin() + from);
    m_fields.insert(m_fields.begin() + to, std::move(field));
}

QStringList TDataSetFields::VisibleFieldNames() const
{
    QStringList names;
    for (const TFieldDisplay& f : m_fields) {
        if (f.Visible)
            names.append(f.FieldName);
    }
    return names;
}

bool TFieldDisplay::IsNumberType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}
