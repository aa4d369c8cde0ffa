#pragma once

#include "shell/TabModule.h"

#include <QColor>
#include <QTabBar>
#include <QWidget>

// The tab strip of the main window: one tab per visible module, in module
// order; selecting a tab shows its module window.
class TFrameTabs : public QWidget
{
    Q_OBJECT

public:
    explicit TFrameTabs(QWidget* parent = nullptr, TTabModuleList* modules = &TTabModuleList::Global());

    // Builds the module list from the "Tabs" lines and adds their tabs.
    void Init(const QStringList& tabLines, const QString& tabColor);

    int AcitveTabModuleID() const { return GetAcitveTabModuleID(); }
    int GetAcitveTabModuleID() const;
    void SetAcitveTabModuleID(int moduleID);
    void SetActiveTabModuleID_FirstBusinessTab();
    int TabCount() const { return GetTabCount(); }
    int GetTabCount() const;
    bool IsExistModuleID(int moduleID) const;
    int GetTabIndex_ByModuleID(int moduleID) const;
    // Where a tab of the ID would be inserted: before the first tab of a
    // greater ID unless that is the first tab; -1 means appended.
    int GetTabIndex_ByInsertedModuleID(int moduleID) const;
    void AddOneTab(int moduleID);
    void DeleteActiveTab();

    QTabBar* TabBar() const { return m_tabBar; }
    const TTabModuleList& Modules() const { return *m_modules; }

    // "clSkyBlue", "$F0E6D2", "F0E6D2": blue, green, red from high to low
    // byte; empty, unknown or black gives the default orange.
    static QColor ColorFromText(const QString& text);
    // Tab size for the screen's pixels per inch (80 × 24 at 96).
    static QSize TabSizeForDpi(int dotsPerInch);

Q_SIGNALS:
    // A module became active through its tab.
    void ModuleActivated(int moduleID);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onCurrentChanged(int index);
    void addTabFor(const TTabModule& module, int index);
    int moduleIDAt(int index) const;

    TTabModuleList* m_modules;
    QTabBar* m_tabBar;
};
