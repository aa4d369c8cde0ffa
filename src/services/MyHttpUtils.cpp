/*
 * Joins the client root to the list's path, keeping an empty root empty.
 */
#include "MyHttpUtils.h"

#include "services/MakerWebService.h"
#include "services/WebServiceRoot.h"

QString TMyHttpUtils::PopularMiniAppsAddress()
{
    const QString root = TWebServiceRoot::ClientRootUrl();
    return root.isEmpty() ? QString() : TMakerWebService::PopularMiniAppsUrl(root);
}
