#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// One module that can appear as a tab of the main window.
struct TTabModule
{
    int ModuleID = 0;
    QString TabCaption;
    // The registered class name of the module window.
    QString ChildFormClass;
    bool Visible = true;
    bool LeftPanelVisible = false;
    bool AllowCloseDblClick = true;
};

// The modules of the configuration's "Tabs" lines, in their order.
class TTabModuleList
{
public:
    static constexpr int HomeModuleID = 801;
    static constexpr int AboutModuleID = 809;

    // Whether a class name is registered; the module windows' registry by
    // default, replaceable for tests.
    using ClassLookup = std::function<bool(const QString& className)>;
    explicit TTabModuleList(ClassLookup isRegistered = {});

    // Builds the list from the "Tabs" lines.
    void Init_TabModules(const QStringList& tabLines);
    TTabModule* AddOne_801_Home();
    TTabModule* AddOne_809_About();
    // One "Tabs" value; none when the line is invalid or its class unknown.
    TTabModule* AddOne_ConfigLine(const QString& line);

    const TTabModule* Find_ByModuleID(int moduleID) const;
    int GetFirstBusinessModuleID() const;
    int GetHomeOrFirstModuleID() const;

    int Count() const { return static_cast<int>(m_items.size()); }
    const TTabModule* Item(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    void Clear() { m_items.clear(); }

    // The list of this process.
    static TTabModuleList& Global();

    // The module that opens first, with the number of completed earlier runs
    // and the last selected module; a tab for the last module must exist.
    static int ChooseFirstModuleID(const TTabModuleList& modules, int launchCount, int lastModuleID,
                                   const std::function<bool(int moduleID)>& tabExists);

private:
    ClassLookup m_isRegistered;
    std::vector<std::unique_ptr<TTabModule>> m_items;
};
