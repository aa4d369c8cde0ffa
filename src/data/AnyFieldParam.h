#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

enum class TAnyParamDirection { pdIn, pdWhere };
enum class TAnyParamValueType { vtVariant, vtMemo, vtStream };

// One pending parameter of the database object.
struct TAnyFieldParam
{
    QString FieldName;
    QString ParamName;
    TAnyParamDirection ParamDirection = TAnyParamDirection::pdIn;
    TAnyParamValueType ParamValueType = TAnyParamValueType::vtVariant;
    QVariant VariantValue = 0;
    QString MemoValue;
    QByteArray StreamValue;
};

// The pending parameters in insertion order, with the WHERE, INSERT and
// UPDATE texts built from them.
class TAnyFieldParamList
{
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TAnyFieldParam* Items(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    TAnyFieldParam* Add();
    // A new parameter with its names, direction and kind set.
    TAnyFieldParam* Add(TAnyParamDirection direction, const QString& fieldName, const QString& paramName,
                        TAnyParamValueType valueType);
    void Delete(int index);
    // Removes the last parameter of that name (either direction).
    bool DeleteParam(const QString& paramName);
    void Clear();
    TAnyFieldParam* FindParam(const QString& paramName, TAnyParamDirection direction) const;
    TAnyFieldParam* FindInParam(const QString& paramName) const;
    TAnyFieldParam* FindWhereParam(const QString& paramName) const;
    int GetNextLikeID() const { return Count() + 1; }

    // " where A=:A and B=:B", or empty without condition parameters.
    QString GetWhereText() const;
    // "Insert Into T(A,B) Values(:A,:B)", or empty without value parameters.
    QString GetInsertText(const QString& tableName) const;
    // "Update T Set A=:A,B=:B ", or empty without value parameters.
    QString GetUpdateText(const QString& tableName) const;

private:
    std::vector<std::unique_ptr<TAnyFieldParam>> m_items;
};
