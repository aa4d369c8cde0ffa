/*
 * Loads and saves the single row of t_Sys through the global database object. Methods that reach
 * the database first clear its shared buffer, then add values, run the statement and, when
 * writing, commit.
 */
#include "Sys.h"

#include "data/AnyDB.h"

namespace {
const QString kTable = QStringLiteral("t_Sys");
}

bool TSys::LoadFromDB()
{
    TAnyDB* db = TAnyDB::Global();
    if (!db)
        return false;
    db->ClearSqlTextAndParams();
    const auto ds = db->DoSelect_DataSet(QStringLiteral("select * from t_Sys"));
    if (ds->IsEmpty())
        return false;
    ReadFromDataset(*ds);
    return true;
}

bool TSys::DB_InsertDefaultRecord_ID_1()
{
    TAnyDB* db = TAnyDB::Global();
    if (!db)
        return false;
    db->ClearSqlTextAndParams();
    db->AddInParam(QStringLiteral("ID"), 1);
    const bool ok = db->DoInsert(kTable);
    // CommitTrans() stands first so that it also runs after a failed insert; the result is true
    // only when both succeeded.
    return db->CommitTrans() && ok;
}

bool TSys::SaveToDB()
{
    // Having nothing to save counts as success.
    if (!m_useFdb || m_appID != 1)
        return true;
    TAnyDB* db = TAnyDB::Global();
    if (!db)
        return false;
    db->ClearSqlTextAndParams();
    db->AddInParam(QStringLiteral("Sum1_InputValuesText"), Sum1_InputValuesText);
    db->AddInParam(QStringLiteral("Sum2_InputValuesText"), Sum2_InputValuesText);
    db->AddInParam(QStringLiteral("Sum3_InputValuesText"), Sum3_InputValuesText);
    db->DoUpdate(kTable, QStringLiteral("ID"), 1);
    return db->CommitTrans();
}

bool TSys::SaveToDB_001_Sum_InputValuesText(int n)
{
    // The limits keep the name built below to one of the three existing fields, which serves both
    // as column and as member name.
    if (n < 1 || n > 3)
        return false;
    TAnyDB* db = TAnyDB::Global();
    if (!db)
        return false;
    const QString field = QStringLiteral("Sum%1_InputValuesText").arg(n);
    db->ClearSqlTextAndParams();
    db->AddInParam(field, MemberValue(field));
    const bool ok = db->DoUpdate(kTable, QStringLiteral("ID"), 1);
    return db->CommitTrans() && ok;
}
