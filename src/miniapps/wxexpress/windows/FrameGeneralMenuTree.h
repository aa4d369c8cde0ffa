#pragma once

#include <QDateTime>
#include <QFrame>
#include <QPoint>
#include <QPointer>

#include <optional>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// A menu shown as a tree: each visible item a node, sub-items as children;
// a click on a node runs its item.
class TFrameGeneralMenuTree : public QFrame
{
    Q_OBJECT

public:
    explicit TFrameGeneralMenuTree(QWidget* parent = nullptr);

    QTreeWidget* tvMenu = nullptr;
    QPointer<QMenu> FMenu1;
    QPointer<QMenu> FMenu2;
    bool FAutoClearSelectionAfterMenuClick = false;

    void BuildTree();
    void RebuildTree() { BuildTree(); }
    QAction* SelectedMenuItem() const;
    void SetSelectedMenuItem(QAction* item);
    void DoAction_BySelecedNode();
    void SelectFirstLeafNode();
    void DisplayNodeTextByMenuItem(QAction* item);
    QTreeWidgetItem* NodeOf(const QAction* item) const;

    // The period of a menu item, by the ending of its object name: "_Today",
    // "_Yesterday", "_10Days" … ; "_OtherDays" asks in the range dialog. False
    // for a name with no known ending and for a cancelled dialog.
    static bool Get_SS_EE(const QAction* item, QDateTime& ss, QDateTime& ee);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addMenu(QMenu* menu, QTreeWidgetItem* parent, bool spacers);

    QPoint FPointWhenMouseDown{-9999, -9999};
};
