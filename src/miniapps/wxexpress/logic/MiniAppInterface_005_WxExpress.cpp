#include "MiniAppInterface_005_WxExpress.h"

#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSchema.h"

bool TMiniAppInterface_005_WxExpress::AlterDatabaseStruct()
{
    const TAnyDB* db = TAnyDB::Global();
    if (!db)
        return false;
    return T005WxExpressTrackSchema::Complete(db->Connection());
}

QString TMiniAppInterface_005_WxExpress::RequiredTableForRestore() const
{
    return T005WxExpressTrack::TableName();
}
