#include "WebSite.h"

#include "core/Copyright.h"
#include "services/MakerWebService.h"
#include "services/xUrl.h"

#include <QDesktopServices>

namespace {

TWebSite::TOpener& opener()
{
    static TWebSite::TOpener current;
    return current;
}

} // namespace

void TWebSite::SetOpener(TOpener replacement)
{
    opener() = std::move(replacement);
}

void TWebSite::OpenUrl(const QUrl& url)
{
    // An empty function, the initial state, means the desktop's browser; setting an empty opener
    // restores it.
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
}

void TWebSite::OpenWebSite_MiniApps(const QString& appIDName)
{
    OpenUrl(QUrl(TMakerWebService::MiniAppPageUrl(TCopyright::Global().CompanyWebsite, appIDName)));
}

void TWebSite::OpenWebSite_ShortUrl(const QString& path)
{
    OpenUrl(QUrl(TxUrl::CatUrl(TCopyright::Global().CompanyWebsiteWithSlash(), path)));
}
