/*
 * Creates the hook object of a mini-app by looking up its class name in the registry, falling back
 * to one that does nothing, so callers never get null.
 */
#include "MiniAppInterface.h"

#include "core/MiniAppConfigList.h"

std::unique_ptr<TMiniAppInterface> TMiniAppInterfaceFactory::CreateOneInstance()
{
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    return CreateForAppIDName(config ? config->GetAppID_AppName() : QString());
}

std::unique_ptr<TMiniAppInterface> TMiniAppInterfaceFactory::CreateForAppIDName(const QString& appIDName)
{
    if (auto hook = TMiniAppInterfaceRegistry::Create(QStringLiteral("TMiniAppInterface_") + appIDName))
        return hook;
    return std::make_unique<TMiniAppInterface_None>();
}
