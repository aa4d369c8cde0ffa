/*
 * Forwards the schema hooks to T005WxExpressTrackSchema and counts a day's sendings with one query
 * on the track table. AlterDatabaseStruct uses the global database and fails without one, while
 * the start step and the restore check work on the connection the caller hands in.
 */
#include "MiniAppInterface_005_WxExpress.h"

#include "core/AppDatabase.h"
#include "core/AppGlobals.h"
#include "data/AnyDB.h"
#include "settings/Clock.h"
#include "miniapps/wxexpress/logic/005WxExpressTrack.h"
#include "miniapps/wxexpress/logic/005WxExpressTrackSchema.h"

bool TMiniAppInterface_005_WxExpress::AlterDatabaseStruct()
{
    const TAnyDB* db = TAnyDB::Global();
    if (!db)
        return false;
    return T005WxExpressTrackSchema::Complete(db->Connection());
}

bool TMiniAppInterface_005_WxExpress::RunStartStepIfSchemaComplete(const QSqlDatabase& db) const
{
    return T005WxExpressTrackSchema::RunStartStepIfComplete(db);
}

QString TMiniAppInterface_005_WxExpress::RestoreProblem(const QSqlDatabase& candidate) const
{
    return T005WxExpressTrackSchema::RestoreProblem(candidate);
}

int TMiniAppInterface_005_WxExpress::TodaySendingCount()
{
    if (!TAppGlobals::Database)
        return 0;
    return CountOfDay(TAppGlobals::Database->DB(), TClock::Now().date());
}

int TMiniAppInterface_005_WxExpress::CountOfDay(TAnyDB& db, const QDate& day)
{
    // Whatever query was being built on db is dropped here, so a caller must not have one half
    // done.
    db.ClearSqlTextAndParams();
    db.AddSqlText(QStringLiteral("select count(*) from t_005_WxExpress_Track"));
    // The end is exclusive: 5 March runs from its 00:00 to before 6 March 00:00, so a midnight row
    // counts once.
    db.AddSqlText(QStringLiteral("where CreationDateTime>=:S_DateTime and CreationDateTime<:E_DateTime"));
    db.AddWhereParam(QStringLiteral("CreationDateTime"), QStringLiteral("S_DateTime"), day.startOfDay());
    db.AddWhereParam(QStringLiteral("CreationDateTime"), QStringLiteral("E_DateTime"), day.addDays(1).startOfDay());
    return db.DoSelect_ScalarInt();
}
