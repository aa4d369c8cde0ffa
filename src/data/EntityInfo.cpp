/*
 * Moves values between database rows and entity objects through Qt's property system, with no
 * mapping code per entity class. GetEntityInfoClass() picks the class whose properties count,
 * mappedMembers() lists them, and reading, clearing, copying and access by name work on that list.
 * ToMemberValue() converts what comes in and ToParamValue() what goes out as a parameter, so for
 * the basic types a NULL turns into 0, false, an empty text or the zero date. Names are compared
 * without regard to case. The TMyEntityInfo loaders run a query on the global database and feed
 * the result to ReadFromDataset().
 */
#include "EntityInfo.h"

#include "data/AnyDB.h"
#include "data/DataSet.h"
#include "settings/DayCount.h"

#include <QDate>
#include <QDateTime>
#include <QMetaProperty>
#include <QSqlRecord>

#include <optional>

namespace {

// A class name that begins with one of these marks the class whose properties are mapped to
// columns.
const QLatin1StringView kEntityPrefixes[] = {
    QLatin1StringView("TEntity_"),
    QLatin1StringView("TEntityInfo_"),
    QLatin1StringView("T_Entity_"),
    QLatin1StringView("T_EntityInfo_"),
};

// Left out by mappedMembers() and refused by IsMemberSelected(), so a column of such a name is not
// read into the object and no expression can select it.
const QLatin1StringView kExcludedMemberNames[] = {
    QLatin1StringView("FTableName"), QLatin1StringView("FKeyIDName"), QLatin1StringView("FKeyIDValue"),
    QLatin1StringView("TableName"),  QLatin1StringView("KeyIDName"),  QLatin1StringView("KeyIDValue"),
};

// The class name without a namespace qualification.
QString plainClassName(const QMetaObject* metaObject)
{
    const QString name = QString::fromLatin1(metaObject->className());
    // Takes the text after the last pair of colons: ns::TEntity_Item gives TEntity_Item. With the
    // qualification left on, the prefix test would fail for a class in a namespace.
    const qsizetype colons = name.lastIndexOf(QLatin1StringView("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

bool hasEntityPrefix(const QString& className)
{
    for (const QLatin1StringView prefix : kEntityPrefixes) {
        if (className.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isFloatType(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

// The mapped members of a class: its properties and those it inherits, in
// declaration order, without the excluded names.
QList<QMetaProperty> mappedMembers(const QMetaObject* memberClass)
{
    QList<QMetaProperty> members;
    // A null class gives an empty list, which lets findMember() and MemberNames() pass on the
    // result of GetEntityInfoClass() unchecked.
    if (!memberClass)
        return members;
    // Qt numbers the properties of the base classes first, so inherited members come before the
    // class's own.
    for (int i = 0; i < memberClass->propertyCount(); ++i) {
        const QMetaProperty property = memberClass->property(i);
        if (!TVorlBaseEntityInfo::IsExcludedMemberName(QString::fromLatin1(property.name())))
            members.append(property);
    }
    return members;
}

std::optional<QMetaProperty> findMember(const QMetaObject* memberClass, const QString& name)
{
    for (const QMetaProperty& property : mappedMembers(memberClass)) {
        if (name.compare(QLatin1StringView(property.name()), Qt::CaseInsensitive) == 0)
            return property;
    }
    return std::nullopt;
}

QVariant emptyMemberValue(QMetaType memberType)
{
    // An invalid QVariant stands for NULL, so clearing a member and reading a NULL column leave
    // the same value in it.
    return TVorlBaseEntityInfo::ToMemberValue(memberType, QVariant());
}

// Writes a member; a value the member cannot take leaves it at its empty value.
void writeMember(const QMetaProperty& property, void* gadget, const QVariant& value)
{
    // The object is handed over as a bare pointer that Qt takes for the start of the property's
    // class. It must therefore be the entity itself, with TVorlBaseEntityInfo at its beginning.
    if (!property.writeOnGadget(gadget, value))
        property.writeOnGadget(gadget, emptyMemberValue(property.metaType()));
}

// Copies the members the expression selects from one entity to another;
// the target's entity class decides which members are copied.
QString copyMembers(const TVorlBaseEntityInfo& source, TVorlBaseEntityInfo& target, const QString& memberExpression)
{
    const QMetaObject* sourceClass = source.GetEntityInfoClass();
    const QMetaObject* targetClass = target.GetEntityInfoClass();
    if (!sourceClass || !targetClass)
        return {};
    QStringList copied;
    // The target leads: a member with no namesake in the source keeps its value, and members that
    // only the source has are ignored.
    for (const QMetaProperty& targetMember : mappedMembers(targetClass)) {
        const QString name = QString::fromLatin1(targetMember.name());
        if (!targetMember.isWritable() || !TVorlBaseEntityInfo::IsMemberSelected(name, memberExpression))
            continue;
        const std::optional<QMetaProperty> sourceMember = findMember(sourceClass, name);
        if (!sourceMember)
            continue;
        const QVariant value = sourceMember->readOnGadget(&source);
        // Equal types are copied untouched. Others go through the conversion rules: an int 5
        // reaches a text member as "5", and the text "abc" reaches an int member as 0.
        writeMember(targetMember, &target,
                    value.metaType() == targetMember.metaType()
                        ? value
                        : TVorlBaseEntityInfo::ToMemberValue(targetMember.metaType(), value));
        copied.append(name);
    }
    return copied.join(QLatin1Char(','));
}

} // namespace

const QMetaObject* TVorlBaseEntityInfo::GetEntityInfoClass() const
{
    // Walks from the object's real class towards the base and stops at the first prefixed name, so
    // the most derived entity class wins. For a class TFoo derived from TEntity_Item the result is
    // TEntity_Item, and properties added by TFoo are not mapped. TVorlBaseEntityInfo itself is not
    // tested; when nothing matches the result is null, and reading, clearing and copying do
    // nothing.
    for (const QMetaObject* metaObject = MetaObject(); metaObject && metaObject != &staticMetaObject;
         metaObject = metaObject->superClass()) {
        if (hasEntityPrefix(plainClassName(metaObject)))
            return metaObject;
    }
    return nullptr;
}

QString TVorlBaseEntityInfo::ReadFromDataset(const TDataSet& dataSet)
{
    const QMetaObject* entityClass = GetEntityInfoClass();
    if (!entityClass)
        return {};
    const QSqlRecord record = dataSet.Record();
    if (record.isEmpty())
        return {};

    QStringList names;
    // Members without a matching column keep their present value, so an object reused for a
    // narrower query still holds the old data there unless ClearEntityInfo() is called first. The
    // returned names are the members that had a column, NULL or not.
    for (const QMetaProperty& member : mappedMembers(entityClass)) {
        if (!member.isWritable())
            continue;
        const QString name = QString::fromLatin1(member.name());
        int column = -1;
        for (int i = 0; i < record.count(); ++i) {
            if (record.fieldName(i).compare(name, Qt::CaseInsensitive) == 0) {
                column = i;
                // The first match counts when a query returns the same column name twice, as a
                // join can.
                break;
            }
        }
        if (column < 0)
            continue;
        // A NULL is passed on as an invalid QVariant, whatever the driver put into the record, so
        // that ToMemberValue() is certain to see it as null.
        const QVariant value = record.isNull(column) ? QVariant() : record.value(column);
        writeMember(member, this, ToMemberValue(member.metaType(), value));
        names.append(name);
    }
    return names.join(QLatin1Char(','));
}

bool TVorlBaseEntityInfo::ClearEntityInfo()
{
    const QMetaObject* entityClass = GetEntityInfoClass();
    if (!entityClass)
        return false;
    for (const QMetaProperty& member : mappedMembers(entityClass)) {
        if (member.isWritable())
            member.writeOnGadget(this, emptyMemberValue(member.metaType()));
    }
    return true;
}

QString TVorlBaseEntityInfo::CopyFromOtherInfo(const TVorlBaseEntityInfo& other, const QString& memberExpression)
{
    return copyMembers(other, *this, memberExpression);
}

QString TVorlBaseEntityInfo::CopyToOtherInfo(TVorlBaseEntityInfo& other, const QString& memberExpression) const
{
    return copyMembers(*this, other, memberExpression);
}

QStringList TVorlBaseEntityInfo::MemberNames() const
{
    QStringList names;
    for (const QMetaProperty& member : mappedMembers(GetEntityInfoClass()))
        names.append(QString::fromLatin1(member.name()));
    return names;
}

QVariant TVorlBaseEntityInfo::MemberValue(const QString& name) const
{
    const std::optional<QMetaProperty> member = findMember(GetEntityInfoClass(), name);
    // An unknown or excluded name gives an invalid QVariant, which differs from the 0 or empty
    // text of a known member without content.
    if (!member)
        return {};
    return ToParamValue(member->metaType(), member->readOnGadget(this));
}

bool TVorlBaseEntityInfo::SetMemberValue(const QString& name, const QVariant& value)
{
    const std::optional<QMetaProperty> member = findMember(GetEntityInfoClass(), name);
    if (!member || !member->isWritable())
        return false;
    // The conversion comes first, so "abc" for an int member stores 0 and still returns true.
    // False means an unknown or read-only member, or a value the property would not accept.
    return member->writeOnGadget(this, ToMemberValue(member->metaType(), value));
}

QList<std::pair<QString, QVariant>> TVorlBaseEntityInfo::SelectedParamValues(const QMetaObject* memberClass,
                                                                             const QString& memberExpression) const
{
    QList<std::pair<QString, QVariant>> values;
    // Reading members of a class outside this object's chain would read foreign memory.
    if (!memberClass || !MetaObject()->inherits(memberClass))
        return values;
    // Works on the class given by the caller, not on GetEntityInfoClass(), so one level of the
    // inheritance chain can be chosen, together with what it inherits.
    for (const QMetaProperty& member : mappedMembers(memberClass)) {
        const QString name = QString::fromLatin1(member.name());
        if (IsMemberSelected(name, memberExpression))
            values.append({name, ToParamValue(member.metaType(), member.readOnGadget(this))});
    }
    return values;
}

// Decides whether an expression picks a member. An empty expression picks all but the excluded
// names; "Name,Price" picks just those two; "all -Name" picks everything except Name. Blanks and
// full-width signs are accepted as separators.
bool TVorlBaseEntityInfo::IsMemberSelected(const QString& memberName, const QString& memberExpression)
{
    if (IsExcludedMemberName(memberName))
        return false;
    const QString expression = memberExpression.trimmed();
    if (expression.isEmpty())
        return true;

    const bool exclusionForm = expression.startsWith(QLatin1StringView("all"), Qt::CaseInsensitive);
    // The list gets a comma at both ends so that each entry can be found as a whole word. "all
    // -Name -Code" turns into ",-Name,-Code,": the search for ",-Name," succeeds, while a member
    // called NameEx is not hit by it.
    QString list = QLatin1Char(',') + (exclusionForm ? expression.mid(3).trimmed() : expression) + QLatin1Char(',');
    list.replace(QChar(0xFF0D), QLatin1Char('-')); // full-width minus
    list.replace(QChar(0xFF0C), QLatin1Char(',')); // full-width comma
    list.replace(QChar(0x3000), QLatin1Char(',')); // full-width blank
    list.replace(QLatin1Char(' '), QLatin1Char(','));

    // The minus must touch the name: "all - Name" becomes ",-,Name," and leaves Name selected. A
    // bare "all" leaves nothing to find, so every member that is not excluded is selected.
    if (exclusionForm)
        return !list.contains(QLatin1StringView(",-") + memberName + QLatin1Char(','), Qt::CaseInsensitive);
    return list.contains(QLatin1Char(',') + memberName + QLatin1Char(','), Qt::CaseInsensitive);
}

bool TVorlBaseEntityInfo::IsExcludedMemberName(const QString& memberName)
{
    for (const QLatin1StringView excluded : kExcludedMemberNames) {
        if (memberName.compare(excluded, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QVariant TVorlBaseEntityInfo::ToParamValue(QMetaType memberType, const QVariant& memberValue)
{
    const int typeId = memberType.id();
    if (typeId == QMetaType::QDateTime) {
        const QDateTime dateTime = memberValue.toDateTime();
        // An unset date is sent as the zero date instead of NULL; ToMemberValue() turns a NULL
        // into the same date, so both directions agree.
        return dateTime.isValid() ? dateTime : wx::zeroDateTime();
    }
    if (typeId == QMetaType::Bool)
        return QVariant(memberValue.toBool());
    if (typeId == QMetaType::Int)
        return QVariant(memberValue.toInt());
    if (isFloatType(typeId))
        return QVariant(memberValue.isNull() ? 0.0 : memberValue.toDouble());
    if (typeId == QMetaType::QString) {
        // An empty text is a value, never NULL.
        const QString text = memberValue.toString();
        // A null QString would be bound as NULL by Qt's SQL classes, so it is exchanged for an
        // empty one that is not null.
        return QVariant(text.isNull() ? QString(QLatin1StringView("")) : text);
    }
    // Types not named above pass unchanged, so a null value of such a type stays null.
    return memberValue;
}

QVariant TVorlBaseEntityInfo::ToMemberValue(QMetaType memberType, const QVariant& columnValue)
{
    const int typeId = memberType.id();
    const bool isNull = columnValue.isNull();
    if (typeId == QMetaType::QDateTime) {
        QDateTime dateTime;
        if (!isNull) {
            // A plain date becomes the start of that day. Text that is not a date gives an invalid
            // result, which the next step replaces with the zero date.
            dateTime =
                columnValue.typeId() == QMetaType::QDate ? columnValue.toDate().startOfDay() : columnValue.toDateTime();
        }
        return dateTime.isValid() ? dateTime : wx::zeroDateTime();
    }
    if (typeId == QMetaType::Bool)
        return QVariant(!isNull && columnValue.toBool());
    if (typeId == QMetaType::Int) {
        bool ok = false;
        const int value = isNull ? 0 : columnValue.toInt(&ok);
        // ok is false both for NULL and for text such as "12x", and either gives 0.
        return QVariant(ok ? value : 0);
    }
    if (isFloatType(typeId)) {
        bool ok = false;
        const double value = isNull ? 0.0 : columnValue.toDouble(&ok);
        return QVariant(ok ? value : 0.0);
    }
    if (typeId == QMetaType::QString) {
        const QString text = isNull ? QString() : columnValue.toString();
        return QVariant(text.isNull() ? QString(QLatin1StringView("")) : text);
    }
    // For other types NULL becomes a default value of the member's type, which the property can
    // take. Anything else goes on unconverted, and writeMember() falls back to the empty value if
    // the property refuses it.
    return isNull ? QVariant(memberType) : columnValue;
}

bool TMyEntityInfo::LoadSingleRecord_ByID(const QString& sql, const QString& keyFieldName, int keyID)
{
    TAnyDB* db = TAnyDB::Global();
    if (!db)
        return false;
    const std::unique_ptr<TDataSet> dataSet = db->DoSelect_DataSet(sql, keyFieldName, QVariant(keyID));
    // Without a row the object is left as it was. The key goes along as an integer here and as
    // text in LoadSingleRecord_ByNo().
    if (!dataSet || dataSet->IsEmpty())
        return false;
    // The list of names read is not checked: true means a row was found, even when none of its
    // columns matched a member.
    ReadFromDataset(*dataSet);
    return true;
}

bool TMyEntityInfo::LoadSingleRecord_ByNo(const QString& sql, const QString& keyFieldName, const QString& keyNo)
{
    TAnyDB* db = TAnyDB::Global();
    if (!db)
        return false;
    const std::unique_ptr<TDataSet> dataSet = db->DoSelect_DataSet(sql, keyFieldName, QVariant(keyNo));
    if (!dataSet || dataSet->IsEmpty())
        return false;
    // Only the record the data set stands on is read, so further rows of the result have no
    // effect.
    ReadFromDataset(*dataSet);
    return true;
}
