/*
 * Runs the tab strip from the module list. A tab carries its module's ID as tab data, and lookups
 * go by that ID because positions shift as tabs come and go. A change of the current tab, by click
 * or by code, ends in onCurrentChanged(), which shows the module's window, sets the left panel and
 * then tells listeners. Code that merely adds or removes tabs blocks the bar's signals, so that no
 * module window opens as a side effect; whoever calls it must activate a tab afterwards.
 */
#include "FrameTabs.h"

#include "shell/MainFormInstance.h"
#include "shell/MdiHost.h"

#include <QHBoxLayout>
#include <QMdiArea>
#include <QHash>
#include <QMouseEvent>
#include <QScreen>

namespace {

// Keys are lower case, so a name has to be lowered before the lookup.
const QHash<QString, quint32>& colorNames()
{
    // Values as blue, green, red from high to low byte.
    static const QHash<QString, quint32> names{
        {"clblack", 0x000000},      {"clmaroon", 0x000080},  {"clgreen", 0x008000}, {"clolive", 0x008080},
        {"clnavy", 0x800000},       {"clpurple", 0x800080},  {"clteal", 0x808000},  {"clgray", 0x808080},
        {"clsilver", 0xC0C0C0},     {"clred", 0x0000FF},     {"cllime", 0x00FF00},  {"clyellow", 0x00FFFF},
        {"clblue", 0xFF0000},       {"clfuchsia", 0xFF00FF}, {"claqua", 0xFFFF00},  {"clwhite", 0xFFFFFF},
        {"clmoneygreen", 0xC0DCC0}, {"clskyblue", 0xF0CAA6}, {"clcream", 0xF0FBFF}, {"clmedgray", 0xA4A0A0},
    };
    return names;
}

// Example: 0xF0E6D2 gives red 0xD2, green 0xE6 and blue 0xF0. Bits above the low 24 are ignored.
QColor fromBgr(quint32 bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

TFrameTabs::TFrameTabs(QWidget* parent, TTabModuleList* modules)
    : QWidget(parent), m_modules(modules), m_tabBar(new QTabBar(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabBar);
    layout->addStretch();
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_tabBar->setFocusPolicy(Qt::NoFocus);
    // Mouse events go to the tab bar itself, not to this widget, so double clicks can be caught
    // only through a filter.
    m_tabBar->installEventFilter(this);
    connect(m_tabBar, &QTabBar::currentChanged, this, &TFrameTabs::onCurrentChanged);
}

void TFrameTabs::Init(const QStringList& tabLines, const QString& tabColor)
{
    // Emptying and refilling the bar changes its current tab several times. With signals blocked
    // no window is shown, and the first tab ends up current without having been activated.
    const QSignalBlocker blocker(m_tabBar);
    while (m_tabBar->count() > 0)
        m_tabBar->removeTab(0);
    m_modules->Clear();
    m_modules->Init_TabModules(tabLines);
    for (int i = 0; i < m_modules->Count(); ++i) {
        if (m_modules->Item(i)->Visible)
            addTabFor(*m_modules->Item(i), -1);
    }
    const QColor color = ColorFromText(tabColor);
    const QSize tab = TabSizeForDpi(screen() ? static_cast<int>(screen()->logicalDotsPerInch()) : 96);
    m_tabBar->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: %1px; height: %2px; padding: 0 6px; }"
                                           "QTabBar::tab:selected { font-weight: bold; border-bottom: 3px solid %3; }"
                                           "QTabBar::tab:hover { border-bottom: 3px solid %3; }")
                                .arg(tab.width())
                                .arg(tab.height())
                                .arg(color.name()));
}

QColor TFrameTabs::ColorFromText(const QString& text)
{
    const QColor fallback = fromBgr(0x0060AFFF);
    QString value = text;
    value.remove(QLatin1Char('$'));
    value = value.trimmed();
    if (value.isEmpty())
        return fallback;
    quint32 bgr = 0;
    // No hex number can start with "cl", as l is not a hex digit, so the prefix separates names
    // from numbers. "clSkyBlue" finds 0xF0CAA6; "red" fails the hex conversion and gives the
    // default.
    if (value.startsWith(QLatin1String("cl"), Qt::CaseInsensitive)) {
        const auto it = colorNames().constFind(value.toLower());
        if (it == colorNames().constEnd())
            return fallback;
        bgr = *it;
    } else {
        bool ok = false;
        bgr = value.toUInt(&ok, 16);
        if (!ok)
            return fallback;
    }
    return bgr == 0 ? fallback : fromBgr(bgr);
}

QSize TFrameTabs::TabSizeForDpi(int dotsPerInch)
{
    if (dotsPerInch < 120)
        return {80, 24};
    // Example: at 144 the scale is 136 / 96, about 1.417, which gives a tab of 113 × 34; at 120 it
    // is 112 / 96, giving 93 × 28.
    const double scale = (dotsPerInch - 8) / 96.0;
    return {static_cast<int>(std::lround(80 * scale)), static_cast<int>(std::lround(24 * scale))};
}

// Callers must block the bar's signals: the ID is stored only after the insertion, and the first
// tab of an empty bar becomes current during it, so a handler would read the ID as 0.
void TFrameTabs::addTabFor(const TTabModule& module, int index)
{
    const int at = index < 0 ? m_tabBar->addTab(module.TabCaption.trimmed())
                             : m_tabBar->insertTab(index, module.TabCaption.trimmed());
    m_tabBar->setTabData(at, module.ModuleID);
}

// Gives 0 for an index outside the bar, including the -1 that an empty bar reports as its current
// index.
int TFrameTabs::moduleIDAt(int index) const
{
    return index >= 0 && index < m_tabBar->count() ? m_tabBar->tabData(index).toInt() : 0;
}

int TFrameTabs::GetAcitveTabModuleID() const
{
    return moduleIDAt(m_tabBar->currentIndex());
}

int TFrameTabs::GetTabCount() const
{
    return m_tabBar->count();
}

int TFrameTabs::GetTabIndex_ByModuleID(int moduleID) const
{
    for (int i = 0; i < m_tabBar->count(); ++i) {
        if (moduleIDAt(i) == moduleID)
            return i;
    }
    return -1;
}

bool TFrameTabs::IsExistModuleID(int moduleID) const
{
    return GetTabIndex_ByModuleID(moduleID) >= 0;
}

// Example with tabs 10, 20, 40: ID 30 gives 2, ID 50 gives -1, and ID 5 also gives -1, so the
// first tab is never pushed from its place. The result keeps the order only if the tabs already
// ascend by ID.
int TFrameTabs::GetTabIndex_ByInsertedModuleID(int moduleID) const
{
    for (int i = 0; i < m_tabBar->count(); ++i) {
        if (moduleIDAt(i) > moduleID)
            return i > 0 ? i : -1;
    }
    return -1;
}

void TFrameTabs::AddOneTab(int moduleID)
{
    if (IsExistModuleID(moduleID))
        return;
    const TTabModule* module = m_modules->Find_ByModuleID(moduleID);
    if (!module)
        return;
    const QSignalBlocker blocker(m_tabBar);
    addTabFor(*module, GetTabIndex_ByInsertedModuleID(moduleID));
}

void TFrameTabs::SetAcitveTabModuleID(int moduleID)
{
    if (!IsExistModuleID(moduleID))
        AddOneTab(moduleID);
    // Looked up again because AddOneTab() adds nothing for an ID the module list does not know.
    const int index = GetTabIndex_ByModuleID(moduleID);
    if (index < 0)
        return;
    // setCurrentIndex() emits nothing when the index stays the same, so the handler is called
    // directly. This matters after Init(), which leaves the first tab current but its window not
    // shown.
    if (index == m_tabBar->currentIndex())
        onCurrentChanged(index);
    else
        m_tabBar->setCurrentIndex(index);
}

void TFrameTabs::SetActiveTabModuleID_FirstBusinessTab()
{
    if (m_tabBar->count() > 1)
        m_tabBar->setCurrentIndex(1);
}

void TFrameTabs::DeleteActiveTab()
{
    const int index = m_tabBar->currentIndex();
    if (index < 0)
        return;
    // The bar picks a neighbour as the new current tab, silently here; the caller has to activate
    // the tab it wants.
    const QSignalBlocker blocker(m_tabBar);
    m_tabBar->removeTab(index);
}

void TFrameTabs::onCurrentChanged(int index)
{
    const TTabModule* module = m_modules->Find_ByModuleID(moduleIDAt(index));
    if (!module)
        return;
    if (!module->ChildFormClass.isEmpty())
        TMdiHost::ShowMdiChildForm(module->ChildFormClass);
    if (TMainFormInstance* instance = TMainFormInstance::Global())
        instance->SetLeftPanelVisible(module->LeftPanelVisible);
    // Emitted last, so listeners run after the module's window and the left panel have been dealt
    // with.
    Q_EMIT ModuleActivated(module->ModuleID);
}

bool TFrameTabs::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tabBar && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int index = m_tabBar->currentIndex();
        const TTabModule* module = m_modules->Find_ByModuleID(moduleIDAt(index));
        // The tab under the mouse must also be the current one, because the active child window is
        // what gets closed. The first tab, index 0, cannot be closed this way.
        if (index > 0 && m_tabBar->tabAt(mouse->position().toPoint()) == index && module &&
            module->AllowCloseDblClick) {
            QWidget* area = TMdiHost::MdiArea() ? static_cast<QWidget*>(TMdiHost::MdiArea()) : window();
            // Drawing is held back until the previous tab's window is up, so the steps between are
            // not painted.
            area->setUpdatesEnabled(false);
            TMdiHost::CloseActiveMdiChild();
            DeleteActiveTab();
            {
                // Removing the last tab may already have made index - 1 current, in which case no
                // signal would come. Blocking the signal and calling the handler afterwards
                // activates the tab exactly once in either case.
                const QSignalBlocker blocker(m_tabBar);
                m_tabBar->setCurrentIndex(index - 1);
            }
            onCurrentChanged(index - 1);
            area->setUpdatesEnabled(true);
        }
        // Double clicks on the bar are swallowed even when they close nothing.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
