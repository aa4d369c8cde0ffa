#pragma once

#include <QString>

// The addresses of the maker's web site, client service and file store:
// every path and query key in one place.
class TMakerWebService
{
public:
    // Web site paths.
    static inline const QString PathContact = QStringLiteral("Home/Contact");
    static inline const QString PathProductList = QStringLiteral("Home/ProductList");
    static inline const QString PathMiniApps = QStringLiteral("Home/MiniApps");
    // Client service paths.
    static inline const QString PathClientHome = QStringLiteral("MiniApps/Home");
    static inline const QString PathClientTop = QStringLiteral("MiniApps/Top");
    static inline const QString PathClientWxExpressBottom = QStringLiteral("MiniApps/App005WxExpress_Bottom");
    static inline const QString PathPopularMiniApps = QStringLiteral("MiniApps/GetPopularMiniAppsString");
    // File store paths, both "%1" the mini-app's ID name.
    static inline const QString PathUpdateInfo = QStringLiteral("update/MiniApps/%1/%1.txt");
    static inline const QString PathUpdateArchive = QStringLiteral("update/MiniApps/%1/%1.zip");
    // Query keys.
    static inline const QString KeyAppIDName = QStringLiteral("AppIDName");
    static inline const QString KeyVer1 = QStringLiteral("ver1");
    static inline const QString KeyVer2 = QStringLiteral("ver2");
    static inline const QString KeyHd = QStringLiteral("hd");

    // The site's page of a mini-app: "Home/MiniApps?AppIDName=…", the name
    // percent-encoded.
    static QString MiniAppPageUrl(const QString& websiteBase, const QString& appIDName);
    // The home tab's page.
    static QString ClientHomeUrl(const QString& clientBase, const QString& appIDName, const QString& version,
                                 double versionNumber);
    // The top pane's banner page.
    static QString ClientTopUrl(const QString& clientBase, const QString& appIDName, const QString& version,
                                double versionNumber, const QString& machineCode);
    // The help pane of the WeChat express list: "…/App005WxExpress_Bottom?version=1.08".
    static QString WxExpressBottomUrl(const QString& clientBase, double versionNumber);
    static QString PopularMiniAppsUrl(const QString& clientBase);
    static QString UpdateInfoUrl(const QString& filesBase, const QString& appIDName);
    static QString UpdateArchiveUrl(const QString& filesBase, const QString& appIDName);
};
