/*
 * Gives the pane its built-in help page, then navigates to the web service's page, or shows the
 * built-in one at once when the service root is empty.
 */
#include "WxExpressHelpPane.h"

#include "core/BuiltInPages.h"
#include "core/MiniAppConfigList.h"
#include "services/MakerWebService.h"
#include "services/WebServiceRoot.h"
#include "ui/WebPane.h"

void TWxExpressHelpPane::Load(TWebPane* pane)
{
    pane->SetBuiltInPage(&TBuiltInPages::Help);
    const QString root = TWebServiceRoot::ClientRootUrl();
    if (root.isEmpty()) {
        pane->ShowBuiltIn();
        return;
    }
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    // The home base and the page address share this one slash-terminated root.
    QString base = root;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    pane->SetHomeBase(QUrl(base));
    pane->Navigate(QUrl(TMakerWebService::WxExpressBottomUrl(base, config ? config->GetVersionAsFloat() : 0)));
}
