/*
 * Turns the configuration's tab lines into an ordered list of modules and picks the one to open
 * first. The words Home and About add built-in modules, and other lines are parsed and kept only
 * if their class is registered. Order matters, since the first entry serves as the home or first
 * business module. The list owns its entries through unique pointers, so pointers handed out stay
 * valid as it grows, until Clear or its destruction.
 */
#include "TabModule.h"

#include "shell/FormRegistry.h"

TTabModuleList::TTabModuleList(ClassLookup isRegistered) : m_isRegistered(std::move(isRegistered))
{
    if (!m_isRegistered)
        m_isRegistered = [](const QString& name) { return TFormRegistry::IsRegistered(name); };
}

void TTabModuleList::Init_TabModules(const QStringList& tabLines)
{
    // Lines are appended to what the list already holds, so filling it afresh needs Clear first.
    // Invalid lines are skipped without a message.
    for (const QString& entry : tabLines) {
        const QString line = entry.trimmed();
        if (line.isEmpty())
            continue;
        if (line.compare(QLatin1String("Home"), Qt::CaseInsensitive) == 0)
            AddOne_801_Home();
        else if (line.compare(QLatin1String("About"), Qt::CaseInsensitive) == 0)
            AddOne_809_About();
        else
            AddOne_ConfigLine(entry);
    }
}

TTabModule* TTabModuleList::AddOne_801_Home()
{
    auto module = std::make_unique<TTabModule>(
        TTabModule{HomeModuleID, QStringLiteral("首页"), QStringLiteral("TFormHome"), true, false, true});
    m_items.push_back(std::move(module));
    return m_items.back().get();
}

TTabModule* TTabModuleList::AddOne_809_About()
{
    auto module = std::make_unique<TTabModule>(
        TTabModule{AboutModuleID, QStringLiteral("关于"), QStringLiteral("TFormAbout"), true, false, true});
    m_items.push_back(std::move(module));
    return m_items.back().get();
}

TTabModule* TTabModuleList::AddOne_ConfigLine(const QString& line)
{
    // An example: "5,Send,FormSend,Visible=0" gives ID 5, caption Send and a hidden tab, with
    // FormSend looked up first and TFormSend after it.
    const QStringList items = line.trimmed().split(QLatin1Char(','));
    if (items.size() < 3)
        return nullptr;
    bool ok = false;
    int id = items.at(0).trimmed().toInt(&ok, 10);
    // An unreadable number becomes 0, which the check for positive IDs below rejects.
    if (!ok)
        id = 0;
    const QString caption = items.at(1);
    const QString className = items.at(2);
    bool visible = true;
    bool leftPanelVisible = false;
    for (qsizetype i = 3; i < items.size(); ++i) {
        const qsizetype eq = items.at(i).indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = items.at(i).left(eq).trimmed();
        const QString value = items.at(i).mid(eq + 1).trimmed();
        bool* target = nullptr;
        if (name.compare(QLatin1String("Visible"), Qt::CaseInsensitive) == 0)
            target = &visible;
        else if (name.compare(QLatin1String("LeftPanelVisible"), Qt::CaseInsensitive) == 0)
            target = &leftPanelVisible;
        // Only "1" and "0" change an option; other values and unknown names leave the default, and
        // the last valid setting of a repeated name wins.
        if (target && value == QLatin1String("1"))
            *target = true;
        else if (target && value == QLatin1String("0"))
            *target = false;
    }
    if (id <= 0 || caption.isEmpty() || className.size() < 5)
        return nullptr;
    // The name under which the lookup succeeded is stored, so the window can later be created from
    // it without trying the prefix again.
    QString registered;
    if (m_isRegistered(className))
        registered = className;
    else if (m_isRegistered(QLatin1Char('T') + className))
        registered = QLatin1Char('T') + className;
    else
        return nullptr;
    // The last value also comes from `visible`: a tab configured as hidden gets AllowCloseDblClick
    // false as well.
    m_items.push_back(
        std::make_unique<TTabModule>(TTabModule{id, caption, registered, visible, leftPanelVisible, visible}));
    return m_items.back().get();
}

const TTabModule* TTabModuleList::Find_ByModuleID(int moduleID) const
{
    // With duplicate IDs, which are not refused on adding, the earliest entry is found.
    for (const auto& module : m_items) {
        if (module->ModuleID == moduleID)
            return module.get();
    }
    return nullptr;
}

int TTabModuleList::GetFirstBusinessModuleID() const
{
    if (m_items.empty())
        return 0;
    // Home is passed over only in first place. The list 801, 5 gives 5, and 5, 801 gives 5 too;
    // 801 alone gives 1, and an empty list 0.
    if (m_items.front()->ModuleID != HomeModuleID)
        return m_items.front()->ModuleID;
    return m_items.size() > 1 ? m_items.at(1)->ModuleID : 1;
}

int TTabModuleList::GetHomeOrFirstModuleID() const
{
    return m_items.empty() ? 0 : m_items.front()->ModuleID;
}

TTabModuleList& TTabModuleList::Global()
{
    static TTabModuleList list;
    return list;
}

int TTabModuleList::ChooseFirstModuleID(const TTabModuleList& modules, int launchCount, int lastModuleID,
                                        const std::function<bool(int moduleID)>& tabExists)
{
    // Counts 0 to 2 open the first business module. From 3 on the last used module returns if its
    // tab exists, except at 10, 20, 30 and so on, where the first entry of the list opens, which
    // is Home when Home leads it.
    if (launchCount <= 2)
        return modules.GetFirstBusinessModuleID();
    if (launchCount < 10 || launchCount % 10 != 0)
        return tabExists(lastModuleID) ? lastModuleID : modules.GetFirstBusinessModuleID();
    return modules.GetHomeOrFirstModuleID();
}
