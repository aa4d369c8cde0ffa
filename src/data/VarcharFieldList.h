#pragma once

#include <QString>

#include <vector>

class TMemIniFile;

struct TVarcharField
{
    QString TableName;
    QString FieldName;
    int Length = 0;
};

// Declared varchar lengths by table and field, consulted by the LIKE builder.
class TVarcharFieldList
{
public:
    const TVarcharField* Find_ByFieldName(const QString& fieldName) const;
    bool IsExistField(const QString& fieldName) const { return Find_ByFieldName(fieldName) != nullptr; }
    // The smallest positive length of that field over all tables; 0 when none.
    int GetFieldLength(const QString& fieldName) const;
    void Add(const TVarcharField& field) { m_items.push_back(field); }
    int Count() const { return static_cast<int>(m_items.size()); }
    void Clear() { m_items.clear(); }
    // Appends one entry per key of the "VarCharFieldsLength" resource; false
    // when the resource is missing.
    bool LoadFromRES();
    void LoadFromIni(const TMemIniFile& ini);

private:
    std::vector<TVarcharField> m_items;
};
