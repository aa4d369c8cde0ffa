/*
 * Chooses the client service's root: "none" in any case turns it off, a blank setting gives the
 * maker's address, and other text is used trimmed.
 */
#include "WebServiceRoot.h"

#include "core/AppGlobals.h"
#include "core/Copyright.h"
#include "settings/Options.h"

QString TWebServiceRoot::Resolve(const QString& setting, const QString& makerAddress)
{
    const QString value = setting.trimmed();
    if (value.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return {};
    return value.isEmpty() ? makerAddress : value;
}

QString TWebServiceRoot::ClientRootUrl()
{
    // Without options the setting counts as blank.
    const QString setting = TAppGlobals::Options ? TAppGlobals::Options->WebService->ClientRootUrl : QString();
    return Resolve(setting, TCopyright::Global().ClientRootUrl);
}
