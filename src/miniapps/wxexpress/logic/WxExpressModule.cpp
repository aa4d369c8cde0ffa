/*
 * Reads the company list in only while it is empty, so a list already filled is kept, then
 * registers the mini-app's hooks under their class name.
 */
#include "WxExpressModule.h"

#include "miniapps/wxexpress/logic/005ExpressCompanyList.h"
#include "miniapps/wxexpress/logic/MiniAppInterface_005_WxExpress.h"

void TWxExpressModule::Initialise()
{
    T005ExpressCompanyList& companies = T005ExpressCompanyList::Global();
    if (companies.Count() == 0)
        companies.ReadFromRes();
    TMiniAppInterfaceRegistry::Register<TMiniAppInterface_005_WxExpress>(
        QStringLiteral("TMiniAppInterface_005_WxExpress"));
}
