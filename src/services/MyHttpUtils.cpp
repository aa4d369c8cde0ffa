#include "MyHttpUtils.h"

#include "services/MakerWebService.h"
#include "services/WebServiceRoot.h"
#include "services/xIdHttp.h"

QString TMyHttpUtils::PopularMiniAppsAddress()
{
    const QString root = TWebServiceRoot::ClientRootUrl();
    return root.isEmpty() ? QString() : TMakerWebService::PopularMiniAppsUrl(root);
}

QString TMyHttpUtils::DoHttp_GetPopularMiniAppsString()
{
    const QString address = PopularMiniAppsAddress();
    if (address.isEmpty())
        return {};
    QString text;
    if (!TxIdHttp::HttpGet_GetResponseText(address, text, TxIdHttp::DefaultTimeoutMs))
        return {};
    return text;
}
