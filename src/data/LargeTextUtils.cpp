/*
 * Keeps long texts by number, in one table per appID, through the process-wide database object.
 * Saving tries an update first and inserts when no row was changed. That object carries parameters
 * from one call to the next, so each operation clears them before adding its own.
 */
#include "LargeTextUtils.h"

#include "data/AnyDB.h"

#include <optional>

namespace {

// Without a largeName an update leaves the stored name as it is, while an insert writes an empty
// one.
bool save(int appID, int largeID, const std::optional<QString>& largeName, const QString& largeText)
{
    TAnyDB* db = TAnyDB::Global();
    if (!db)
        return false;
    const QString table = TLargeTextUtils::TableName(appID);
    db->ClearSqlTextAndParams();
    db->AddInParam_Memo(QStringLiteral("LargeText"), largeText);
    if (largeName)
        db->AddInParam(QStringLiteral("LargeName"), *largeName);
    const bool updated = db->DoUpdate(table, QStringLiteral("LargeID"), largeID);
    // An update that matches no row still succeeds, so the row count decides.
    if (updated && db->LastUpdateRowCount > 0)
        return true;
    db->ClearSqlTextAndParams();
    db->AddInParam(QStringLiteral("LargeID"), largeID);
    db->AddInParam(QStringLiteral("LargeName"), largeName.value_or(QString()));
    db->AddInParam_Memo(QStringLiteral("LargeText"), largeText);
    return db->DoInsert(table);
}

} // namespace

QString TLargeTextUtils::TableName(int appID)
{
    // Padded to three digits: 7 gives "t_007_LargeText", 1234 stays "t_1234_LargeText".
    return QStringLiteral("t_%1_LargeText").arg(appID, 3, 10, QLatin1Char('0'));
}

QString TLargeTextUtils::ReadFromDB(int appID, int largeID)
{
    TAnyDB* db = TAnyDB::Global();
    if (!db)
        return {};
    db->ClearSqlTextAndParams();
    return db->DoSelect_ScalarStr(QStringLiteral("select LargeText from %1").arg(TableName(appID)),
                                  QStringLiteral("LargeID"), largeID);
}

bool TLargeTextUtils::SaveToDB(int appID, int largeID, const QString& largeText)
{
    return save(appID, largeID, std::nullopt, largeText);
}

bool TLargeTextUtils::SaveToDB(int appID, int largeID, const QString& largeName, const QString& largeText)
{
    return save(appID, largeID, largeName, largeText);
}
