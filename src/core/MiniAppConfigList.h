#pragma once

#include "core/MiniAppConfig.h"

#include <memory>
#include <vector>

class TMemIniFile;

// The mini-app configurations in the order of their sections.
class TMiniAppConfigList
{
public:
    static QString ResourceName() { return QStringLiteral("MiniAppConfigs_ini"); }

    // Fills the list from the configuration resource; false when the
    // resource cannot be read.
    bool LoadFromRes();
    void LoadFromIni(const TMemIniFile& ini);

    TMiniAppConfig* Find_ByAppID(int appID) const;
    int Count() const { return static_cast<int>(m_items.size()); }
    TMiniAppConfig* Item(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }

    // The configuration list and the current configuration of this process.
    static TMiniAppConfigList* Global();
    static void SetGlobal(std::unique_ptr<TMiniAppConfigList> list);
    static TMiniAppConfig* Current();
    static void SetCurrent(TMiniAppConfig* config);
    // Loads the configuration resource as the process-wide list and selects
    // the entry of this build's mini-app; none when it has no such entry.
    static TMiniAppConfig* LoadGlobalAndSelectCurrent();

private:
    std::vector<std::unique_ptr<TMiniAppConfig>> m_items;
};
