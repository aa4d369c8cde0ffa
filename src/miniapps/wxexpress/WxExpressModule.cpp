/*
 * Fills the shared courier list from its resource unless it already holds couriers.
 */
#include "WxExpressModule.h"

#include "miniapps/wxexpress/005ExpressCompanyList.h"

void TWxExpressModule::Initialise()
{
    T005ExpressCompanyList& companies = T005ExpressCompanyList::Global();
    if (companies.Count() == 0)
        companies.ReadFromRes();
}
