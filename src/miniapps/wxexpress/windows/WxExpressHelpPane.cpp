#include "WxExpressHelpPane.h"

#include "core/AppDatabase.h"
#include "core/AppGlobals.h"
#include "core/BuiltInPages.h"
#include "core/MiniAppConfigList.h"
#include "data/AnyDB.h"
#include "services/MakerWebService.h"
#include "services/WebServiceRoot.h"
#include "settings/Clock.h"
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
    QString base = root;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    pane->SetHomeBase(QUrl(base));
    pane->Navigate(QUrl(TMakerWebService::WxExpressBottomUrl(base, config ? config->GetVersionAsFloat() : 0)));
}

int TWxExpressHelpPane::CountOfDay(TAnyDB& db, const QDate& day)
{
    db.ClearSqlTextAndParams();
    db.AddSqlText(QStringLiteral("select count(*) from t_005_WxExpress_Track"));
    db.AddSqlText(QStringLiteral("where CreationDateTime>=:S_DateTime and CreationDateTime<:E_DateTime"));
    db.AddWhereParam(QStringLiteral("CreationDateTime"), QStringLiteral("S_DateTime"), day.startOfDay());
    db.AddWhereParam(QStringLiteral("CreationDateTime"), QStringLiteral("E_DateTime"), day.addDays(1).startOfDay());
    return db.DoSelect_ScalarInt();
}

void TWxExpressHelpPane::Install()
{
    TBuiltInPages::TodaySendingCount = [] {
        if (!TAppGlobals::Database)
            return 0;
        return CountOfDay(TAppGlobals::Database->DB(), TClock::Now().date());
    };
}
