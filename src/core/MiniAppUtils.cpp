/*
 * Supplies the built-in mini-app ID and the formatted names derived from it.
 */
#include "MiniAppUtils.h"

#ifndef WXEXPRESS_APP_ID
// Used only when the build defines no ID.
#define WXEXPRESS_APP_ID 5
#endif

int TMiniAppUtils::GetAppID_ByComplier()
{
    return WXEXPRESS_APP_ID;
}

QString TMiniAppUtils::MakeAppID00N(int appID)
{
    return QStringLiteral("%1").arg(appID, 3, 10, QLatin1Char('0'));
}

QString TMiniAppUtils::MakeAppIDName(int appID, const QString& appName)
{
    return MakeAppID00N(appID) + QLatin1Char('_') + appName;
}
