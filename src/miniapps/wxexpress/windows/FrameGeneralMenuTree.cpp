/*
 * Mirrors up to two menus as a tree whose nodes carry a pointer to their action, and triggers the
 * action when its node is clicked. BuildTree fills the tree from FMenu1 and FMenu2 and has to be
 * called again when the menus change; the lookups read the pointer back from the nodes. The
 * viewport's event filter tells a click from a drag and then runs the node through
 * DoAction_BySelecedNode. Get_SS_EE stands apart from the tree and turns an item's name into a
 * time range.
 */
#include "FrameGeneralMenuTree.h"

#include "miniapps/wxexpress/logic/005WxExpressPeriods.h"
#include "settings/Clock.h"
#include "ui/DlgSelectDateTimeRange.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Null for a missing node and for a spacer row, which carries no action. The stored pointer does
// not keep the action alive, so rebuild the tree after deleting actions.
QAction* actionOf(const QTreeWidgetItem* node)
{
    return node ? node->data(0, Qt::UserRole).value<QAction*>() : nullptr;
}

} // namespace

TFrameGeneralMenuTree::TFrameGeneralMenuTree(QWidget* parent) : QFrame(parent), tvMenu(new QTreeWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tvMenu);
    tvMenu->setObjectName(QStringLiteral("tvMenu"));
    tvMenu->header()->hide();
    tvMenu->setRootIsDecorated(false);
    tvMenu->setItemsExpandable(false);
    tvMenu->setExpandsOnDoubleClick(false);
    tvMenu->setMouseTracking(true);
    tvMenu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Mouse events of an item view arrive at its viewport, not at the view itself.
    tvMenu->viewport()->installEventFilter(this);
}

void TFrameGeneralMenuTree::addMenu(QMenu* menu, QTreeWidgetItem* parent, bool spacers)
{
    bool first = true;
    for (QAction* action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator() || action->text().trimmed() == QLatin1String("-"))
            continue;
        // The flag starts afresh with each call, so the two menus are not set apart: A and B in
        // the first and C in the second give A, blank, B, C.
        if (spacers && !first)
            tvMenu->addTopLevelItem(new QTreeWidgetItem(QStringList{QString()}));
        first = false;
        auto* node = new QTreeWidgetItem(QStringList{action->text().trimmed()});
        node->setData(0, Qt::UserRole, QVariant::fromValue(action));
        node->setIcon(0, action->icon());
        if (parent)
            parent->addChild(node);
        else
            tvMenu->addTopLevelItem(node);
        // Spacers go in at the top level whatever the parent is, so sub-menus must be added
        // without them.
        if (action->menu())
            addMenu(action->menu(), node, false);
    }
}

void TFrameGeneralMenuTree::BuildTree()
{
    tvMenu->clear();
    if (FMenu1)
        addMenu(FMenu1, nullptr, true);
    if (FMenu2)
        addMenu(FMenu2, nullptr, true);
    // The user cannot expand nodes here, so children would stay out of reach without this.
    tvMenu->expandAll();
}

QTreeWidgetItem* TFrameGeneralMenuTree::NodeOf(const QAction* item) const
{
    for (QTreeWidgetItemIterator it(tvMenu); *it; ++it) {
        if (actionOf(*it) == item)
            return *it;
    }
    return nullptr;
}

QAction* TFrameGeneralMenuTree::SelectedMenuItem() const
{
    return actionOf(tvMenu->currentItem());
}

void TFrameGeneralMenuTree::SetSelectedMenuItem(QAction* item)
{
    if (QTreeWidgetItem* node = NodeOf(item))
        tvMenu->setCurrentItem(node);
}

void TFrameGeneralMenuTree::DoAction_BySelecedNode()
{
    if (QAction* action = SelectedMenuItem()) {
        action->trigger();
        if (FAutoClearSelectionAfterMenuClick)
            tvMenu->setCurrentItem(nullptr);
    }
}

void TFrameGeneralMenuTree::SelectFirstLeafNode()
{
    for (QTreeWidgetItemIterator it(tvMenu); *it; ++it) {
        // Spacer rows have no children either; the action test keeps them out.
        if ((*it)->childCount() == 0 && actionOf(*it)) {
            tvMenu->setCurrentItem(*it);
            return;
        }
    }
}

void TFrameGeneralMenuTree::DisplayNodeTextByMenuItem(QAction* item)
{
    if (QTreeWidgetItem* node = NodeOf(item))
        node->setText(0, item->text().trimmed());
}

bool TFrameGeneralMenuTree::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tvMenu->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                FPointWhenMouseDown = mouse->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            // Pressed at (100, 50), a release at (104, 47) is a click and one at (105, 50) is not.
            const bool click = mouse->button() == Qt::LeftButton && std::abs(at.x() - FPointWhenMouseDown.x()) < 5 &&
                               std::abs(at.y() - FPointWhenMouseDown.y()) < 5;
            // The far-off point keeps a later release without its own left press from passing as a
            // click.
            FPointWhenMouseDown = QPoint(-9999, -9999);
            QTreeWidgetItem* node = tvMenu->itemAt(at);
            if (click && node && actionOf(node)) {
                tvMenu->setCurrentItem(node);
                DoAction_BySelecedNode();
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

bool TFrameGeneralMenuTree::Get_SS_EE(const QAction* item, QDateTime& ss, QDateTime& ee)
{
    if (!item)
        return false;
    const auto period = T005WxExpressPeriods::PeriodOfItemName(item->objectName());
    if (!period)
        return false;
    if (*period != dtCustom) {
        TxDateTime::MakeDateTimeRange(*period, TClock::Now(), ss, ee);
        return true;
    }
    // Another period: the range dialog offers the year first, then what was
    // confirmed in it last.
    TxDateTime::MakeDateTimeRange(dtThisYear, TClock::Now(), ss, ee);
    // ss and ee are already filled when the dialog opens, so a caller must go by the result, not
    // by their values.
    return TxDateTime::SelectDateRange(nullptr, ss, ee);
}
