/*
 * Gathers what an update run needs into one record, taking each value from the running mini-app's
 * config or the update settings and using a fallback when either is absent.
 */
#include "Update_UI.h"

#include "core/AppGlobals.h"
#include "core/Copyright.h"
#include "core/MiniAppConfig.h"
#include "core/MiniAppConfigList.h"
#include "services/MakerWebService.h"
#include "settings/Options.h"
#include "update/UpdateSignature.h"

#include <QCoreApplication>
#include <QDir>

TUpdateParamRecord TUpdate_UI::MakeParams()
{
    TUpdateParamRecord r;
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    const TOptions_Update* settings = TAppGlobals::Options ? TAppGlobals::Options->Update : nullptr;
    QString filesBase = settings ? settings->FileStoreUrl.trimmed() : QString();
    // A setting of spaces alone counts as unset here, since it was trimmed first.
    if (filesBase.isEmpty())
        filesBase = TCopyright::Global().FilesRootUrl;
    // Must be filled before the two URLs below, which are built from it; without a config it is
    // empty and the version is 0.
    r.AppIDName = config ? config->GetAppID_AppName() : QString();
    r.RemoteTxtUrl = TMakerWebService::UpdateInfoUrl(filesBase, r.AppIDName);
    r.RemoteZipUrl = TMakerWebService::UpdateArchiveUrl(filesBase, r.AppIDName);
    r.CurrentVersion = config ? config->GetVersionAsFloat() : 0;
    r.ZipPassword = settings ? settings->ArchivePassword : TOptions_Update::DefaultArchivePassword;
    r.PublicKey = TUpdateSignature::MakerPublicKey();
    r.MasterDir = QDir::cleanPath(QCoreApplication::applicationDirPath()) + QLatin1Char('/');
    return r;
}
