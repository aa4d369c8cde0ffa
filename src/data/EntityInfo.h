#pragma once

#include <QList>
#include <QMetaObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

class TDataSet;
class TAnyDB;

// Records held in memory as entities: objects whose members are named like
// the columns of a table. Members are enumerated through Qt's meta-object
// system: an entity class is a Q_GADGET whose class name starts with
// "TEntity_", "TEntityInfo_", "T_Entity_" or "T_EntityInfo_" and which
// declares one Q_PROPERTY(type Name MEMBER Name) per column. Working classes
// derived from it add operations but no members; they also use
// WX_ENTITY_GADGET so that the chain of class names can be walked.
//
// Member types: int ("Integer"), double ("Double"/"Float"), QDateTime
// ("TDateTime"), bool ("Boolean") and QString (any other type).
class TVorlBaseEntityInfo
{
    Q_GADGET

public:
    virtual ~TVorlBaseEntityInfo() = default;

    // The meta-object of the object's own (most derived) class.
    virtual const QMetaObject* MetaObject() const { return &staticMetaObject; }

    // The entity class of this object: its own class or the nearest parent
    // whose name has an entity prefix; none when the chain has no such class.
    const QMetaObject* GetEntityInfoClass() const;

    // Reads the dataset's current row into the members of the same name;
    // the names of the members set, joined with ",".
    QString ReadFromDataset(const TDataSet& dataSet);
    // Every member to the empty value of its type; false without entity class.
    bool ClearEntityInfo();
    // Copies the members the expression selects that both objects have;
    // the names copied, joined with ",".
    QString CopyFromOtherInfo(const TVorlBaseEntityInfo& other, const QString& memberExpression);
    QString CopyToOtherInfo(TVorlBaseEntityInfo& other, const QString& memberExpression) const;

    // Members by name, read and written with the conversion rules.
    QStringList MemberNames() const;
    QVariant MemberValue(const QString& name) const;
    bool SetMemberValue(const QString& name, const QVariant& value);

    // The members of memberClass that the expression selects, read from this
    // object as parameter values, in declaration order. memberClass is the
    // entity class or the object's own class (any class of its chain); for a
    // class outside the chain the list is empty.
    QList<std::pair<QString, QVariant>> SelectedParamValues(const QMetaObject* memberClass,
                                                            const QString& memberExpression) const;

    // True when the member expression selects the member name: an empty
    // expression selects all; "all -A -B" all but A and B; "A,B" only those.
    // Full-width "－", "，" and "　" count as "-", "," and a blank; blanks
    // separate like commas.
    static bool IsMemberSelected(const QString& memberName, const QString& memberExpression);
    // The six names (FTableName, TableName, …) that never take part in a mapping.
    static bool IsExcludedMemberName(const QString& memberName);

    // A member's value as a parameter value: a date-time always valid (the
    // zero date for none), bool, int, double (0 for NULL), a non-null text.
    static QVariant ToParamValue(QMetaType memberType, const QVariant& memberValue);
    // A column value as the member's type: NULL gives the zero date, false, 0,
    // 0.0 or an empty text.
    static QVariant ToMemberValue(QMetaType memberType, const QVariant& columnValue);
};

// Entities that load themselves by key through the process-wide database.
class TMyEntityInfo : public TVorlBaseEntityInfo
{
    Q_GADGET

public:
    const QMetaObject* MetaObject() const override { return &staticMetaObject; }

    bool LoadSingleRecord_ByID(const QString& sql, const QString& keyFieldName, int keyID);
    bool LoadSingleRecord_ByNo(const QString& sql, const QString& keyFieldName, const QString& keyNo);
};

// Put in every entity class and every class derived from one.
#define WX_ENTITY_GADGET                                                                                               \
    Q_GADGET                                                                                                           \
public:                                                                                                                \
    const QMetaObject* MetaObject() const override { return &staticMetaObject; }                                      \
                                                                                                                       \
private:
