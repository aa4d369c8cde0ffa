#pragma once

#include <QString>

// Identity of the hosted mini-app.
class TMiniAppUtils
{
public:
    // The ID of the mini-app this executable is built for.
    static int GetAppID_ByComplier();
    // "005" for 5; IDs of three or more digits are written unchanged.
    static QString MakeAppID00N(int appID);
    // "005_WxExpress".
    static QString MakeAppIDName(int appID, const QString& appName);
};
