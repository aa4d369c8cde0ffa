// The parameter operations of the database object that read entities.
#include "data/AnyDB.h"

#include "data/EntityInfo.h"

namespace {

enum class ParamKind { In, Where };

// One parameter per member of memberClass that the expression selects,
// values read from info; the names added, joined with ",".
QString addParams_ByClass(TAnyDB& db, ParamKind kind, const TVorlBaseEntityInfo& info, const QMetaObject* memberClass,
                          const QString& memberExpression)
{
    // A null class adds no parameters and returns an empty string, the same result as an
    // expression that selects no member.
    if (!memberClass)
        return {};
    QStringList names;
    // The parameters and the returned names keep the order of the selection, so selected members A
    // and B give "A,B".
    for (const auto& [name, value] : info.SelectedParamValues(memberClass, memberExpression)) {
        if (kind == ParamKind::In)
            db.AddInParam(name, value);
        else
            db.AddWhereParam(name, value);
        names.append(name);
    }
    return names.join(QLatin1Char(','));
}

} // namespace

QString TAnyDB::AddInParams_FromEntifyInfo(const TVorlBaseEntityInfo& info, const QString& memberExpression)
{
    // The class whose members may be selected comes from GetEntityInfoClass() here and from
    // MetaObject() in the _FromObject variants. The values are read from the same info either way.
    return addParams_ByClass(*this, ParamKind::In, info, info.GetEntityInfoClass(), memberExpression);
}

QString TAnyDB::AddInParams_FromObject(const TVorlBaseEntityInfo& info, const QString& memberExpression)
{
    return addParams_ByClass(*this, ParamKind::In, info, info.MetaObject(), memberExpression);
}

QString TAnyDB::AddWhereParams_FromEntityInfo(const TVorlBaseEntityInfo& info, const QString& memberExpression)
{
    return addParams_ByClass(*this, ParamKind::Where, info, info.GetEntityInfoClass(), memberExpression);
}

QString TAnyDB::AddWhereParams_FromObject(const TVorlBaseEntityInfo& info, const QString& memberExpression)
{
    return addParams_ByClass(*this, ParamKind::Where, info, info.MetaObject(), memberExpression);
}

QString TAnyDB::ReadSingleRecord_EntityInfo(const TDataSet* dataSet, TVorlBaseEntityInfo& info)
{
    // Without a dataset, info stays untouched and the result is an empty string. Otherwise the
    // entity does the reading and its return value is passed on.
    return dataSet ? info.ReadFromDataset(*dataSet) : QString();
}
