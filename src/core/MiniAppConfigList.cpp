/*
 * Builds the list of mini-app configurations from an ini resource and keeps one list and one
 * chosen entry for the process. The list owns its entries; the current configuration is a bare
 * pointer into it, so it must be selected after the list is installed and is valid only as long as
 * that list.
 */
#include "MiniAppConfigList.h"

#include "core/MiniAppUtils.h"
#include "settings/MemIniFile.h"
#include "settings/Resources.h"

namespace {

std::unique_ptr<TMiniAppConfigList>& globalList()
{
    static std::unique_ptr<TMiniAppConfigList> list;
    return list;
}

TMiniAppConfig*& currentConfig()
{
    static TMiniAppConfig* config = nullptr;
    return config;
}

} // namespace

bool TMiniAppConfigList::LoadFromRes()
{
    const auto bytes = TResources::ReadBytes(ResourceName());
    if (!bytes)
        return false;
    LoadFromIni(TMemIniFile::FromBytes(*bytes));
    return true;
}

void TMiniAppConfigList::LoadFromIni(const TMemIniFile& ini)
{
    for (const QString& section : ini.SectionNames()) {
        const QStringList parts = section.split(QLatin1Char('_'));
        // "5_WxExpress_Title" has the three parts needed; "Default" has one and is skipped here.
        // Parts after the third are ignored.
        if (parts.size() < 3)
            continue;
        const QString idText = parts.at(0).trimmed();
        const QString appName = parts.at(1).trimmed();
        const QString chsName = parts.at(2).trimmed();
        if (idText.isEmpty() || appName.isEmpty() || chsName.isEmpty())
            continue;
        bool ok = false;
        const int appID = idText.toInt(&ok);
        if (!ok || appID <= 0)
            continue;
        auto config = std::make_unique<TMiniAppConfig>();
        config->SectionName = section;
        config->AppID = appID;
        config->AppName = appName;
        config->ChsName = chsName;
        // The defaults come first so that the section's own keys overwrite them.
        config->ReadFromIniSection(ini, QStringLiteral("Default"));
        config->ReadFromIniSection(ini, section);
        m_items.push_back(std::move(config));
    }
}

TMiniAppConfig* TMiniAppConfigList::Find_ByAppID(int appID) const
{
    // When two sections share an ID, the earlier one is found.
    for (const auto& item : m_items) {
        if (item->AppID == appID)
            return item.get();
    }
    return nullptr;
}

TMiniAppConfigList* TMiniAppConfigList::Global()
{
    return globalList().get();
}

void TMiniAppConfigList::SetGlobal(std::unique_ptr<TMiniAppConfigList> list)
{
    // The current entry may belong to the list about to be destroyed, so it is dropped first.
    currentConfig() = nullptr;
    globalList() = std::move(list);
}

TMiniAppConfig* TMiniAppConfigList::Current()
{
    return currentConfig();
}

void TMiniAppConfigList::SetCurrent(TMiniAppConfig* config)
{
    currentConfig() = config;
}

TMiniAppConfig* TMiniAppConfigList::LoadGlobalAndSelectCurrent()
{
    auto list = std::make_unique<TMiniAppConfigList>();
    // The result is not checked: an unreadable resource installs an empty list and selects
    // nothing.
    list->LoadFromRes();
    TMiniAppConfig* current = list->Find_ByAppID(TMiniAppUtils::GetAppID_ByComplier());
    // Moving the list moves only its pointer, so the entry found above stays valid.
    SetGlobal(std::move(list));
    SetCurrent(current);
    return current;
}
