#pragma once

#include "data/AnyDB.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSchema.h"
#include "miniapps/wxexpress/logic/MiniAppInterface_005_WxExpress.h"
#include "miniapps/wxexpress/logic/WxExpressModule.h"
#include "support/TempDatabase.h"

#include <cstdio>

// The number of tracks a benchmark fills in: BENCH_TRACKS, else a million.
inline int benchTrackCount()
{
    const int wanted = qEnvironmentVariableIntValue("BENCH_TRACKS");
    return wanted > 0 ? wanted : 1000000;
}

// Opens the benchmark's temporary track database as the program opens its
// own: the global connection, the module, the schema steps, a reconnection.
inline bool openTrackDatabase(TTempDatabase& temp, TAnyDB_QtSql_Firebird& db)
{
    if (!temp.IsReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(temp.ErrorText()));
        return false;
    }
    db.SetConnectionParams_Local_UTF8(temp.FdbPath());
    if (!db.OpenConnection())
        return false;
    TAnyDB::SetGlobal(&db);
    TWxExpressModule::Initialise();
    // True when the step changed the database; a database made complete
    // before (a kept one) is left as it is.
    TMiniAppInterface_005_WxExpress().AlterDatabaseStruct();
    db.ReopenConnection();
    return T005WxExpressTrackSchema::IsComplete(db.Connection());
}
