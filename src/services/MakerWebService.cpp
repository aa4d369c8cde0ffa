#include "MakerWebService.h"

#include "services/xUrl.h"

QString TMakerWebService::MiniAppPageUrl(const QString& websiteBase, const QString& appIDName)
{
    // The name comes from the service's list: percent-encoded, a "#" or "&"
    // in it stays part of the value.
    return TxUrl::AddValue(TxUrl::CatUrl(websiteBase, PathMiniApps), KeyAppIDName, true, appIDName);
}

QString TMakerWebService::ClientHomeUrl(const QString& clientBase, const QString& appIDName, const QString& version,
                                        double versionNumber)
{
    QString url = TxUrl::CatUrl(clientBase, PathClientHome);
    url = TxUrl::AddValue(url, KeyAppIDName, false, appIDName);
    url = TxUrl::AddValue(url, KeyVer1, false, version);
    return TxUrl::AddValue(url, KeyVer2, versionNumber);
}

QString TMakerWebService::ClientTopUrl(const QString& clientBase, const QString& appIDName, const QString& version,
                                       double versionNumber, const QString& machineCode)
{
    QString url = TxUrl::CatUrl(clientBase, PathClientTop);
    url = TxUrl::AddValue(url, KeyAppIDName, false, appIDName);
    url = TxUrl::AddValue(url, KeyVer1, false, version);
    url = TxUrl::AddValue(url, KeyVer2, versionNumber);
    // The machine code is the one text value here added with true; the others pass false.
    url = TxUrl::AddValue(url, KeyHd, true, machineCode);
    return TxUrl::AddRand(url);
}

QString TMakerWebService::WxExpressBottomUrl(const QString& clientBase, double versionNumber)
{
    return TxUrl::AddVersion(TxUrl::CatUrl(clientBase, PathClientWxExpressBottom), versionNumber);
}

QString TMakerWebService::PopularMiniAppsUrl(const QString& clientBase)
{
    return TxUrl::AddRand(TxUrl::CatUrl(clientBase, PathPopularMiniApps));
}

QString TMakerWebService::UpdateInfoUrl(const QString& filesBase, const QString& appIDName)
{
    // arg() fills both places of the path at once: "005_WxExpress" gives
    // "update/MiniApps/005_WxExpress/005_WxExpress.txt".
    return TxUrl::CatUrl(filesBase, PathUpdateInfo.arg(appIDName));
}

QString TMakerWebService::UpdateArchiveUrl(const QString& filesBase, const QString& appIDName)
{
    // Unlike the information text, the archive address also passes through AddRand.
    return TxUrl::AddRand(TxUrl::CatUrl(filesBase, PathUpdateArchive.arg(appIDName)));
}
