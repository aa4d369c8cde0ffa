#include "Update_UI.h"

#include "core/AppGlobals.h"
#include "core/Copyright.h"
#include "shell/FlashUpdateForMaster2019.h"
#include "shell/MainForm.h"
#include "shell/MainFormInstance.h"
#include "core/MiniAppConfig.h"
#include "core/MiniAppConfigList.h"
#include "services/MakerWebService.h"
#include "settings/Options.h"
#include "update/UpdateSignature.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>

namespace {

QWidget* mainWindow()
{
    if (TMainFormInstance* instance = TMainFormInstance::Global(); instance && instance->Form)
        return instance->Form;
    return QApplication::activeWindow();
}

} // namespace

TUpdateParamRecord TUpdate_UI::MakeParams()
{
    TUpdateParamRecord r;
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    const TOptions_Update* settings = TAppGlobals::Options ? TAppGlobals::Options->Update : nullptr;
    QString filesBase = settings ? settings->FileStoreUrl.trimmed() : QString();
    if (filesBase.isEmpty())
        filesBase = TCopyright::Global().FilesRootUrl;
    r.AppIDName = config ? config->GetAppID_AppName() : QString();
    r.RemoteTxtUrl = TMakerWebService::UpdateInfoUrl(filesBase, r.AppIDName);
    r.RemoteZipUrl = TMakerWebService::UpdateArchiveUrl(filesBase, r.AppIDName);
    r.CurrentVersion = config ? config->GetVersionAsFloat() : 0;
    r.ZipPassword = settings ? settings->ArchivePassword : TOptions_Update::DefaultArchivePassword;
    r.PublicKey = TUpdateSignature::MakerPublicKey();
    r.MasterDir = QDir::cleanPath(QCoreApplication::applicationDirPath()) + QLatin1Char('/');
    return r;
}

bool TUpdate_UI::Update_Auto()
{
    return TxFlashUpdateForMaster2019::Update_Auto(MakeParams(), mainWindow());
}

bool TUpdate_UI::Update_Manual()
{
    return TxFlashUpdateForMaster2019::Update_Manual(MakeParams(), mainWindow());
}

void TUpdate_UI::Install()
{
    TMainForm::AutoUpdateCheck = [] { Update_Auto(); };
    TMainForm::ManualUpdate = [] { Update_Manual(); };
    TMainForm::DeleteUpdateDirTick = [](int) {
        return TxFlashUpdateForMaster2019::DeleteUpdateDir(TxFlashUpdateForMaster2019::UpdateDirOf(MakeParams()));
    };
}
