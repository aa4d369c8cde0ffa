#pragma once

#include "miniapps/wxexpress/logic/005ExpressCompany.h"

#include <memory>
#include <vector>

class TMemIniFile;

// The couriers in the order of their sections in the company resource.
class T005ExpressCompanyList
{
public:
    static QString ResourceName() { return QStringLiteral("005_ExpressCompany"); }

    // Fills the list from the company resource; a missing resource leaves it
    // empty.
    void ReadFromRes();
    void ReadFromIni(const TMemIniFile& ini);

    const T005ExpressCompany* Find_ByCompanyID(int companyID) const;
    QString GetCompanyName_ByCompanyID(int companyID) const;

    int Count() const { return static_cast<int>(m_items.size()); }
    const T005ExpressCompany* Item(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }

    // The one list of this process, filled at initialisation.
    static T005ExpressCompanyList& Global();

private:
    std::vector<std::unique_ptr<T005ExpressCompany>> m_items;
};
