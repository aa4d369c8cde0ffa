/*
 * Brings the global database up to what this mini app needs, returning true only after the table
 * script has been handed to the updater; a missing database or an existing track table gives
 * false.
 */
#include "MiniAppInterface_005_WxExpress.h"

#include "data/AnyDB.h"
#include "data/DatabaseUpdateUtils.h"
#include "data/FdConnectionUtils.h"
#include "miniapps/wxexpress/005WxExpressTrack.h"

bool TMiniAppInterface_005_WxExpress::AlterDatabaseStruct()
{
    const TAnyDB* db = TAnyDB::Global();
    if (!db)
        return false;
    if (TFdConnectionUtils::IsExistTable(db->Connection(), T005WxExpressTrack::TableName()))
        return false;
    TDatabaseUpdateUtils::IfMissingTable_ExecResSql(T005WxExpressTrack::TableName(),
                                                    QStringLiteral("db_005_WxExpress_001"));
    return true;
}
