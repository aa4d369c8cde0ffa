/*
 * Keeps the pending parameters in one ordered list and turns them into SQL fragments. Direction
 * decides where an entry goes: pdIn entries feed the insert and update texts, pdWhere entries the
 * condition. The fragments contain placeholders only, so the values must be bound separately under
 * the same ParamName.
 */
#include "AnyFieldParam.h"

#include <QStringList>

TAnyFieldParam* TAnyFieldParamList::Add()
{
    m_items.push_back(std::make_unique<TAnyFieldParam>());
    // The list keeps ownership. Each entry has its own allocation, so this pointer survives later
    // additions and is valid until the entry is removed.
    return m_items.back().get();
}

TAnyFieldParam* TAnyFieldParamList::Add(TAnyParamDirection direction, const QString& fieldName,
                                        const QString& paramName, TAnyParamValueType valueType)
{
    TAnyFieldParam* param = Add();
    param->FieldName = fieldName;
    param->ParamName = paramName;
    param->ParamDirection = direction;
    param->ParamValueType = valueType;
    return param;
}

void TAnyFieldParamList::Delete(int index)
{
    // An index out of range is ignored.
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

bool TAnyFieldParamList::DeleteParam(const QString& paramName)
{
    // Searching from the end removes the newest of several equal names, whereas FindParam returns
    // the oldest.
    for (int i = Count() - 1; i >= 0; --i) {
        if (Items(i)->ParamName.compare(paramName, Qt::CaseInsensitive) == 0) {
            Delete(i);
            return true;
        }
    }
    return false;
}

void TAnyFieldParamList::Clear()
{
    while (!m_items.empty())
        m_items.pop_back();
}

TAnyFieldParam* TAnyFieldParamList::FindParam(const QString& paramName, TAnyParamDirection direction) const
{
    for (const auto& p : m_items) {
        // Names match regardless of case, and direction must match too, so one name can serve as
        // both a value and a condition.
        if (p->ParamDirection == direction && p->ParamName.compare(paramName, Qt::CaseInsensitive) == 0)
            return p.get();
    }
    return nullptr;
}

TAnyFieldParam* TAnyFieldParamList::FindInParam(const QString& paramName) const
{
    return FindParam(paramName, TAnyParamDirection::pdIn);
}

TAnyFieldParam* TAnyFieldParamList::FindWhereParam(const QString& paramName) const
{
    return FindParam(paramName, TAnyParamDirection::pdWhere);
}

QString TAnyFieldParamList::GetWhereText() const
{
    QStringList conditions;
    for (const auto& p : m_items) {
        if (p->ParamDirection == TAnyParamDirection::pdWhere)
            conditions.append(QStringLiteral("%1=:%2").arg(p->FieldName, p->ParamName));
    }
    return conditions.isEmpty() ? QString() : QStringLiteral(" where ") + conditions.join(QLatin1String(" and "));
}

QString TAnyFieldParamList::GetInsertText(const QString& tableName) const
{
    QStringList fields;
    QStringList values;
    for (const auto& p : m_items) {
        if (p->ParamDirection == TAnyParamDirection::pdIn) {
            // Both lists grow together, which keeps each column opposite its own placeholder.
            fields.append(p->FieldName);
            values.append(QLatin1Char(':') + p->ParamName);
        }
    }
    if (fields.isEmpty())
        return {};
    return QStringLiteral("Insert Into %1(%2) Values(%3)")
        .arg(tableName, fields.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
}

QString TAnyFieldParamList::GetUpdateText(const QString& tableName) const
{
    QStringList sets;
    for (const auto& p : m_items) {
        if (p->ParamDirection == TAnyParamDirection::pdIn)
            sets.append(QStringLiteral("%1=:%2").arg(p->FieldName, p->ParamName));
    }
    if (sets.isEmpty())
        return {};
    // No condition is included: unless GetWhereText is appended, the statement updates every row.
    return QStringLiteral("Update %1 Set %2 ").arg(tableName, sets.join(QLatin1Char(',')));
}
