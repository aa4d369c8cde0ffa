/*
 * Builds the courier list from ini sections named "id-name" and finds couriers by a linear scan
 * over it. Sections without a positive number and a name are skipped.
 */
#include "005ExpressCompanyList.h"

#include "settings/MemIniFile.h"
#include "settings/Resources.h"
#include "settings/TextUtils.h"

void T005ExpressCompanyList::ReadFromRes()
{
    if (const auto bytes = TResources::ReadBytes(ResourceName()))
        ReadFromIni(TMemIniFile::FromBytes(*bytes));
}

void T005ExpressCompanyList::ReadFromIni(const TMemIniFile& ini)
{
    for (const QString& section : ini.SectionNames()) {
        // Only the first hyphen divides: "3-A-B" gives ID 3 and the name "A-B".
        const qsizetype hyphen = section.indexOf(QLatin1Char('-'));
        if (hyphen < 0)
            continue;
        const QString idText = wx::trimBlanks(section.left(hyphen));
        const QString name = wx::trimBlanks(section.mid(hyphen + 1));
        if (idText.isEmpty() || name.isEmpty())
            continue;
        bool ok = false;
        const int id = idText.toInt(&ok, 10);
        if (!ok || id <= 0)
            continue;
        auto company = std::make_unique<T005ExpressCompany>();
        company->CompanyID = id;
        company->CompanyName = name;
        company->LinkUrlTemplate = ini.ReadString(section, QStringLiteral("url"));
        // Reading appends and doesn't clear, so a second read would double the entries. The
        // couriers live on the heap, so pointers handed out stay valid when the vector grows.
        m_items.push_back(std::move(company));
    }
}

const T005ExpressCompany* T005ExpressCompanyList::Find_ByCompanyID(int companyID) const
{
    // If two sections share an ID, the earlier one wins.
    for (const auto& company : m_items) {
        if (company->CompanyID == companyID)
            return company.get();
    }
    return nullptr;
}

QString T005ExpressCompanyList::GetCompanyName_ByCompanyID(int companyID) const
{
    const T005ExpressCompany* company = Find_ByCompanyID(companyID);
    return company ? company->CompanyName : QString();
}

T005ExpressCompanyList& T005ExpressCompanyList::Global()
{
    static T005ExpressCompanyList list;
    return list;
}
