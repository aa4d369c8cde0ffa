#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Pages of the maker's web site, opened in the user's default browser.
class TWebSite
{
public:
    // The site's introduction of a mini-app ("Home/MiniApps?AppIDName=…").
    static void OpenWebSite_MiniApps(const QString& appIDName);
    // A page under the site's address.
    static void OpenWebSite_ShortUrl(const QString& path);
    // Any address in the default browser.
    static void OpenUrl(const QUrl& url);

    // Where the addresses go; the desktop's default browser unless replaced
    // (tests record the addresses instead of starting a browser).
    using TOpener = std::function<void(const QUrl&)>;
    static void SetOpener(TOpener opener);
};
